/*
 * Drives the input devices without hardware, through timed script text, direct calls that set
 * device state, and armed faults. Script text is parsed into events, which are handed over by
 * SetScript or loaded by Open, and which take effect once the fake clock reaches their time. Input
 * state, clock, faults, environment override and data root are shared by the whole process, so the
 * fixture resets what the tests change.
 */
#include "platform/clock_control.h"
#include "platform/environment_control.h"
#include "platform/faults.h"
#include "platform/input_control.h"
#include "platform/paths_control.h"
#include "platform/input.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"

namespace in = plat::input;

namespace {

class InputTest : public ::testing::Test {
 protected:
  // With the fake clock, time moves only through AdvanceMs, which makes the script timing exact.
  // The override is cleared so that a script named in the developer's own test run does not linger
  // from an earlier case.
  void SetUp() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    plat::SetLogMuted(true);
    plat::ClearLog();
    plat::DisarmAllFaults();
    in::ResetInput();
    plat::environment::ClearOverride("GAME_INPUT_SCRIPT");
  }
  void TearDown() override {
    plat::environment::ClearOverride("GAME_INPUT_SCRIPT");
    plat::SetDataRoot("");
    plat::SetLogMuted(false);
    in::ResetInput();
  }
  // Bit 0x80 marks a pressed key. Tests call this straight after moving the clock, so due script
  // events must be visible by the time the read returns.
  static bool KeyDown(int code) {
    uint8_t keys[in::kKeyCount];
    EXPECT_EQ(in::ReadKeyboard(keys), in::ReadStatus::kOk);
    return (keys[code] & 0x80) != 0;
  }
  // mkstemp writes the final name into the template, which therefore has to be a local array and
  // not a literal. fclose also closes the descriptor, and the caller removes the file.
  static std::string TempFile(const std::string& text) {
    char tmpl[] = "/tmp/zgame_input_XXXXXX";
    const int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return tmpl;
  }
};

TEST_F(InputTest, ScriptLinesParseAndBadOnesAreSkipped) {
  const char* text =
      "# demo\n"
      "100 key 57 down\n"
      "200 key 57 up   # let go\n"
      "\n"
      "300 mouse 5 -3\n"
      "300 mousebutton 1 down\r\n"
      "400 pad 0 connect 100 200\n"
      "500 pad 0 buttons 0x1000\n"
      "500 pad 0 triggers 30 0\n"
      "600 pad 0 sticks -32768 0 0 32767\n"
      "700 pad 0 disconnect\n"
      // Bad: out of range, unknown words, missing or extra fields.
      "10 key 256 down\n"
      "10 key -1 down\n"
      "10 key 57 sideways\n"
      "-5 key 1 down\n"
      "10 pad 4 connect\n"
      "10 pad 0 buttons 65536\n"
      "10 pad 0 sticks 1 2 3\n"
      "10 pad 0 triggers 1 256\n"
      "10 mousebutton 4 down\n"
      "10 jump\n"
      "99999999999 key 1 down\n";
  std::vector<in::InputEvent> events;
  // False reports that some line was bad, yet the nine good lines are still delivered in order.
  EXPECT_FALSE(in::ParseScript(text, &events));
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events[0].timeMs, 100u);
  EXPECT_EQ(events[0].index, 57);
  EXPECT_EQ(events[1].values[0], 0);
  EXPECT_EQ(events[2].kind, in::InputEvent::Kind::kMouseMove);
  EXPECT_EQ(events[2].values[1], -3);
  EXPECT_EQ(events[4].values[1], 200);
  EXPECT_EQ(events[5].values[0], 0x1000);
  EXPECT_EQ(events[7].values[0], -32768);
  EXPECT_EQ(events[8].kind, in::InputEvent::Kind::kPadDisconnect);
  // A null output is allowed when only the verdict matters.
  EXPECT_TRUE(in::ParseScript("1 key 2 down\n", nullptr));
}

TEST_F(InputTest, EventsApplyWhenTheirTimeComes) {
  std::vector<in::InputEvent> events;
  // The line for 50 ms comes before those for 20 ms on purpose: events must apply by time, not by
  // their place in the text.
  ASSERT_TRUE(in::ParseScript(
      "50 key 30 up\n20 key 30 down\n20 pad 1 connect 1 1\n40 pad 1 buttons 4\n", &events));
  in::SetScript(events);
  ASSERT_TRUE(in::Open());
  EXPECT_FALSE(KeyDown(30));
  in::GamepadState st;
  EXPECT_FALSE(in::GetGamepadState(1, &st));
  // At 20 ms the key goes down and pad 1 connects; its buttons follow at 40 ms and the key's
  // release at 50 ms.
  plat::clock::AdvanceMs(20);
  EXPECT_TRUE(KeyDown(30));
  EXPECT_TRUE(in::GetGamepadState(1, &st));
  EXPECT_EQ(st.buttons, 0);
  EXPECT_EQ(in::ControllerCount(), 1);
  plat::clock::AdvanceMs(20);
  EXPECT_TRUE(in::GetGamepadState(1, &st));
  EXPECT_EQ(st.buttons, 4);
  plat::clock::AdvanceMs(10);
  EXPECT_FALSE(KeyDown(30));
  EXPECT_EQ(in::PendingScriptEvents(), 0u);
}

TEST_F(InputTest, OpenLoadsTheScriptOnceFromTheEnvironmentOrTheDataTree) {
  const std::string file = TempFile("0 key 2 down\n");
  plat::environment::SetOverride("GAME_INPUT_SCRIPT", file);
  EXPECT_TRUE(in::Open());
  EXPECT_TRUE(KeyDown(2));
  // A second open (a restart) neither reloads nor replays it.
  in::SetKey(2, false);
  EXPECT_TRUE(in::Open());
  EXPECT_FALSE(KeyDown(2));
  EXPECT_EQ(in::OpenCount(), 2);
  std::filesystem::remove(file);

  // The reset forgets that a script was loaded, so the next Open looks for one again, this time in
  // the data root.
  in::ResetInput();
  plat::environment::ClearOverride("GAME_INPUT_SCRIPT");
  char tmpl[] = "/tmp/zgame_input_root_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::ofstream(std::string(tmpl) + "/input_script.txt") << "0 key 3 down\n";
  plat::SetDataRoot(tmpl);
  EXPECT_TRUE(in::Open());
  EXPECT_TRUE(KeyDown(3));
  std::filesystem::remove_all(tmpl);

  in::ResetInput();
  // A script that cannot be read does not make Open fail; input simply starts with no keys held.
  plat::environment::SetOverride("GAME_INPUT_SCRIPT", "/nonexistent/zgame/script.txt");
  EXPECT_TRUE(in::Open());
  EXPECT_FALSE(KeyDown(3));
}

TEST_F(InputTest, FaultsFailOrLoseTheRead) {
  in::Open();
  uint8_t keys[in::kKeyCount];
  // A count of 1 affects only the next read, so the one after it succeeds again.
  plat::ArmFault(plat::Fault::kInputLost, 1);
  EXPECT_EQ(in::ReadKeyboard(keys), in::ReadStatus::kLost);
  EXPECT_EQ(in::ReadKeyboard(keys), in::ReadStatus::kOk);
  plat::ArmFault(plat::Fault::kInputRead, 1);
  in::MouseState m;
  EXPECT_EQ(in::ReadMouse(&m), in::ReadStatus::kFailed);
  in::ConnectGamepad(0, in::GamepadCaps{});
  in::GamepadState st;
  // The mouse read used up the earlier fault, so it is armed again for the gamepad.
  plat::ArmFault(plat::Fault::kInputRead, 1);
  EXPECT_FALSE(in::GetGamepadState(0, &st));
  EXPECT_TRUE(in::GetGamepadState(0, &st));
}

TEST_F(InputTest, MouseReportsMovesSinceTheLastRead) {
  in::Open();
  // Both ways of moving the mouse add up until a read: 3 + 1 = 4 across and 4 + 0 = 4 down.
  in::AddMouseMove(3, 4, 1);
  in::MoveMouse(1, 0);
  in::MouseState m;
  ASSERT_EQ(in::ReadMouse(&m), in::ReadStatus::kOk);
  EXPECT_EQ(m.dx, 4);
  EXPECT_EQ(m.dy, 4);
  EXPECT_EQ(m.wheel, 1);
  ASSERT_EQ(in::ReadMouse(&m), in::ReadStatus::kOk);
  EXPECT_EQ(m.dx, 0);
  // The sum of these two moves does not fit in 32 bits; it must stop at INT32_MAX and not wrap to
  // a negative move.
  in::AddMouseMove(INT32_MAX, 0, 0);
  in::AddMouseMove(INT32_MAX, 0, 0);
  ASSERT_EQ(in::ReadMouse(&m), in::ReadStatus::kOk);
  EXPECT_EQ(m.dx, INT32_MAX);
}

TEST_F(InputTest, GamepadSlotsOutOfRangeAreRefused) {
  in::Open();
  in::GamepadState st;
  // Valid slots are 0 to 3, so these are one below, one above and far outside.
  for (int user : {-1, 4, 100}) {
    in::ConnectGamepad(user, in::GamepadCaps{});
    EXPECT_FALSE(in::GetGamepadState(user, &st));
    EXPECT_FALSE(in::SetGamepadVibration(user, 1, 1));
  }
  EXPECT_EQ(in::ControllerCount(), 0);
  in::ControllerState cs;
  EXPECT_EQ(in::ReadController(3, &cs), in::ReadStatus::kFailed);
}

}  // namespace
