/*
 * Drives the pad code with simulated devices and a fake clock. A test connects devices, attaches
 * them, sets their state, runs one or more 20 ms frames, and then queries values, presses and
 * releases. Record 0 of g_pads takes the keyboard, mouse and generic controllers, while gamepads
 * go into the records from 1 up. Much of the state is static, so the fixture resets it before each
 * test, and devices must be connected before the attach step that enumerates them.
 */
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/paths_control.h"
#include "platform/input_control.h"
#include "app/core/pad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad_buttons.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "tests/support/case_names.h"
#include "tests/app/core/input_services.h"

namespace in = plat::input;

namespace {

class PadTest : public ::testing::Test {
 protected:
  // As a member it is built before SetUp runs and destroyed after TearDown, so it spans the whole
  // test.
  NeutralInputServices neutral_;
  void SetUp() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    plat::SetLogMuted(true);
    plat::DisarmAllFaults();
    in::ResetInput();
    ResetControllerSettingsState();
    ResetPadState();
    ResetUserInputState();
    ResetPreferencesState();
    // Must follow ResetPreferencesState. With vibration at 0 no vibration would start, as the
    // vibration test shows.
    CPreferences::s_record.vibration = 1;
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_timeStep = 1.0f;  // 20 ms
    in::Open();
    ResetAllPads();
  }
  void TearDown() override {
    ResetUserInputState();
    plat::DisarmAllFaults();
    plat::SetLogMuted(false);
    in::ResetInput();
  }
  // One frame of 20 ms.
  static void Frame() {
    // Both clocks move before the dispatch, so activity seen in this frame is stamped with the new
    // game time.
    plat::clock::AdvanceMs(20);
    CFrameTimer::m_gameTimeMs += 20;
    DispatchAllPadEvents();
  }
  static void AttachKeyboard() {
    // Controllers and gamepads have to be connected before this point for the enumeration to find
    // them.
    InitKeyboardAndMouse();
    EnumerateGameControllers();
  }
  static void AttachGamepad(uint16_t motors = 0) {
    in::ConnectGamepad(0, in::GamepadCaps{1, motors, motors});
    AttachKeyboard();
  }
  static void Sticks(int16_t lx, int16_t ly) {
    // Starts from a fresh state, so each call also puts triggers and buttons back to their
    // defaults.
    in::GamepadState st;
    st.thumbLX = lx;
    st.thumbLY = ly;
    in::SetGamepadState(0, st);
  }
};

struct DeadZoneCase {
  float x, y;        // stick deflection as the pad reports it, -1 .. 1
  float wantLength;  // after the dead zone
};

class DeadZoneTest : public PadTest, public ::testing::WithParamInterface<DeadZoneCase> {};

TEST_P(DeadZoneTest, RadialDeadZone) {
  AttachGamepad();
  const DeadZoneCase& c = GetParam();
  // The pad reports x with the opposite sign to thumbLX, hence the minus. An x of 1 becomes
  // -32768, which fits int16_t, but a y of 1 would become 32768, so it is held to 32767.
  Sticks(static_cast<int16_t>(-c.x * 32768.0f),
         static_cast<int16_t>(std::fmin(c.y * 32768.0f, 32767.0f)));
  Frame();
  const float x = GetPadButtonValue(kPadLeftStickX, kPrimaryPad);
  const float y = GetPadButtonValue(kPadLeftStickY, kPrimaryPad);
  EXPECT_NEAR(std::sqrt(x * x + y * y), c.wantLength, 1e-4f);
  if (c.wantLength > 0.0f) {
    // A positive dot product shows that the scaling has not flipped the stick.
    EXPECT_GT(x * c.x + y * c.y, 0.0f);  // same direction
  }
  // The raw value skips the dead zone: a deflection of 0.39 still reads 0.39 here, though the
  // processed stick reads 0.
  EXPECT_NEAR(GetPadButtonValue(kPadRawStickFirst, kPrimaryPad), c.x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Table, DeadZoneTest,
                         ::testing::Values(DeadZoneCase{0.5f, 0.0f, 0.16667f},
                                           DeadZoneCase{0.39f, 0.0f, 0.0f},
                                           DeadZoneCase{0.0f, -0.7f, 0.5f},
                                           DeadZoneCase{1.0f, 1.0f, 1.0f},
                                           DeadZoneCase{0.4f, 0.0f, 0.0f}),
                         CaseName());

TEST_F(PadTest, TriggerAbove29SetsItsButton) {
  AttachGamepad();
  // 29 and 30 straddle the threshold, and the final 0 checks that the button lets go after a full
  // pull.
  for (int value : {29, 30, 255, 0}) {
    in::GamepadState st;
    st.leftTrigger = static_cast<uint8_t>(value);
    st.rightTrigger = static_cast<uint8_t>(value);
    in::SetGamepadState(0, st);
    Frame();
    EXPECT_EQ(GetPadButtonValue(kPadLeftTrigger, kPrimaryPad), value > 29 ? 1.0f : 0.0f) << value;
    EXPECT_EQ(GetPadButtonValue(kPadRightTrigger, kPrimaryPad), value > 29 ? 1.0f : 0.0f) << value;
  }
  EXPECT_TRUE(IsPadXInput(kPrimaryPad));
  // The gamepad in record 1 becomes the primary pad, and record 0 drops to secondary.
  EXPECT_EQ(GetPrimaryPadIndex(), 1);
  EXPECT_EQ(GetSecondaryPadIndex(), 0);
}

TEST_F(PadTest, HeldKeyPressesInTheFirstFrameOnly) {
  AttachKeyboard();
  in::SetKey(203, true);  // action 0
  std::vector<bool> pressed, released;
  std::vector<float> value;
  for (int f = 0; f < 4; ++f) {
    // The key goes up before the fourth dispatch, so the release and the value 0 both show in that
    // frame.
    if (f == 3) in::SetKey(203, false);
    Frame();
    pressed.push_back(IsPadButtonBeingPressed(kPadDpadLeft, kPrimaryPad));
    released.push_back(IsPadButtonBeingReleased(kPadDpadLeft, kPrimaryPad));
    value.push_back(GetPadButtonValue(kPadDpadLeft, kPrimaryPad));
  }
  EXPECT_EQ(pressed, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(released, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(value, (std::vector<float>{1, 1, 1, 0}));
  // Bound keys are not raw inputs; unbound ones are.
  in::SetKey(28, true);
  in::SetKey(203, true);
  Frame();
  EXPECT_TRUE(IsRawInputPressed(28, kPrimaryPad, false));
  EXPECT_FALSE(IsRawInputPressed(203, kPrimaryPad, false));
  EXPECT_EQ(GetFirstChangedInput(kPrimaryPad), 28);
}

TEST_F(PadTest, ThirtyFirstPressOverwritesTheFirstEntry) {
  AttachKeyboard();
  for (int i = 0; i < 31; ++i) {
    // Press 0 is action 0, presses 1 to 29 are action 1, and press 30 is action 8. The history has
    // 30 slots, so the last press lands in slot 0 again and the next free slot is 1.
    const int key = i == 0 ? 203 : (i == 30 ? 57 : 205);  // actions 0, 1 ..., 8
    in::SetKey(key, true);
    Frame();
    // A frame with the key up is needed between presses, because a held key counts as pressed only
    // once.
    in::SetKey(key, false);
    Frame();
  }
  int32_t next = -1;
  const uint16_t* history = GetPadButtonHistory(0, &next);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(history[0], 1u << 8);
  EXPECT_EQ(history[1], 1u << 1);
  EXPECT_EQ(history[29], 1u << 1);
}

TEST_F(PadTest, VibrationCountsDownAndStops) {
  AttachGamepad(1000);
  StartPadVibration(kPrimaryPad, 100, 128, true);
  ASSERT_FALSE(in::VibrationCalls().empty());
  // Strength is scaled from 256 steps to the 16-bit motor range: 128 * 65535 / 256 is 32767 in
  // integer arithmetic.
  EXPECT_EQ(in::VibrationCalls().back().left, 128 * 65535 / 256);
  EXPECT_EQ(in::VibrationCalls().back().right, 0);
  EXPECT_TRUE(IsPadZeroVibrating());
  // Four frames take 80 of the 100 ms, leaving 20. The fifth uses up the rest and sends 0 to the
  // motor.
  for (int f = 0; f < 4; ++f) Frame();
  EXPECT_EQ(g_pads[1].vibrationTimeMs, 20);
  Frame();
  EXPECT_FALSE(IsPadZeroVibrating());
  EXPECT_EQ(in::VibrationCalls().back().left, 0);
  // Held: a stop only takes 5 ms off.
  StartPadVibration(kPrimaryPad, 100, 200, false);
  HoldPadVibration(kPrimaryPad);
  StopPadVibration(kPrimaryPad);
  EXPECT_EQ(g_pads[1].vibrationTimeMs, 95);
  // Paused, or switched off in the preferences: nothing starts.
  StopAllPadVibration();
  StopAllPadVibration();
  EXPECT_EQ(g_pads[1].vibrationTimeMs, 85);
  CFrameTimer::m_userPause = 1;
  StartPadVibration(kPrimaryPad, 300, 200, false);
  // Cleared before the next attempt, so that the preference alone accounts for the second refusal.
  CFrameTimer::m_userPause = 0;
  EXPECT_EQ(g_pads[1].vibrationTimeMs, 85);
  CPreferences::s_record.vibration = 0;
  StartPadVibration(kPrimaryPad, 300, 200, false);
  EXPECT_EQ(g_pads[1].vibrationTimeMs, 85);
}

TEST_F(PadTest, PadWithoutMotorsNeverVibrates) {
  AttachGamepad(0);
  StartPadVibration(kPrimaryPad, 100, 128, true);
  EXPECT_FALSE(IsPadZeroVibrating());
}

TEST_F(PadTest, ControllerCodesFollowEachOther) {
  in::ControllerInfo a;
  a.axes = 2;
  a.hats = 1;
  a.buttons = 4;
  in::ControllerInfo b;
  b.axes = 3;
  b.hats = 1;
  b.buttons = 2;
  in::AddController(a);
  const int second = in::AddController(b);
  AttachKeyboard();
  ASSERT_EQ(g_pads[0].controllerCount, 2);
  // Each axis takes two codes, each hat four and each button one, so the first controller uses 12.
  // The second has 6 axis codes and 4 hat codes before its first button, which puts that button 22
  // past kFirstControllerCode.
  const int32_t firstBlock = 2 * 2 + 4 * 1 + 4;
  const int32_t code = kFirstControllerCode + firstBlock + 2 * 3 + 4 * 1;
  EXPECT_EQ(code, 288);
  const DecodedInput d = DecodeInputCode(kPrimaryPad, code);
  EXPECT_EQ(d.controller, 1);
  EXPECT_EQ(d.kind, InputCodeKind::kButton);
  EXPECT_EQ(d.index, 0);

  in::ControllerState st;
  st.buttons[0] = 0x80;
  // Axis values are scaled by 1000, so -500 reads as 0.5 in size. The two codes of one axis give
  // the same size with opposite signs.
  st.axes[1] = -500;
  st.axes[2] = 60;    // inside the dead zone of 85
  st.hats[0] = 9000;  // right
  in::SetControllerState(second, st);
  Frame();
  const CPad& p = g_pads[0];
  EXPECT_EQ(p.InputValue(p.current, code), 1.0f);
  const int32_t axes = kFirstControllerCode + firstBlock;
  EXPECT_FLOAT_EQ(p.InputValue(p.current, axes + 2), -0.5f);  // axis 1 positive
  EXPECT_FLOAT_EQ(p.InputValue(p.current, axes + 3), 0.5f);   // axis 1 negative
  EXPECT_EQ(p.InputValue(p.current, axes + 4), 0.0f);
  const int32_t hat = axes + 6;  // down, up, left, right
  EXPECT_EQ(p.InputValue(p.current, hat + 3), 1.0f);
  EXPECT_EQ(p.InputValue(p.current, hat + 0), 0.0f);
  // The second controller has two buttons, at code and code + 1, so code + 2 belongs to no device.
  EXPECT_EQ(p.InputValue(p.current, code + 2), 0.0f);  // past the last controller
  EXPECT_EQ(DecodeInputCode(kPrimaryPad, code + 2).kind, InputCodeKind::kNone);
}

TEST_F(PadTest, DeviceCountsAreHeldToTheTables) {
  // Asks for far more axes, hats, buttons and devices than the records hold. The attach step must
  // trim the counts so that the later read stays within each controller's data block.
  in::ControllerInfo big;
  big.axes = 50;
  big.hats = 40;
  big.buttons = 100000;
  big.forceFeedback = 1;
  for (int i = 0; i < 7; ++i) in::AddController(big);
  for (int u = 0; u < 4; ++u) in::ConnectGamepad(u, in::GamepadCaps{});
  AttachKeyboard();
  const CPad& p = g_pads[0];
  EXPECT_EQ(p.controllerCount, kMaxPadControllers);
  for (int c = 0; c < p.controllerCount; ++c) {
    EXPECT_LE(p.controllers[c].dataSize, kControllerDataBytes);
    // Layout of a data block: 4 bytes for an axis, 8 for a hat and 1 for a button. The trimmed
    // counts must fit together, not just one by one.
    EXPECT_LE(4 * p.controllers[c].axes + 8 * p.controllers[c].hats + p.controllers[c].buttons,
              kControllerDataBytes);
  }
  in::ControllerState st;
  for (auto& b : st.buttons) b = 0x80;
  in::SetControllerState(0, st);
  Frame();
  int gamepads = 0;
  // Four gamepads are connected but three are kept, since record 0 does not take one.
  for (int r = 1; r < kPadRecords; ++r) gamepads += g_pads[r].isXInput;
  EXPECT_EQ(gamepads, 3);
  // Queries with any pad number or index stay inside the records.
  for (int pad : {-1, 4, 99})
    for (int index : {-5, 0, 24, 40, 41, 1000}) {
      EXPECT_EQ(GetPadButtonValue(index, pad), 0.0f);
      EXPECT_FALSE(IsPadButtonBeingPressed(index, pad));
      EXPECT_EQ(GetPadAxisWithDeadZone(index, pad, 0.2f), 0.0f);
    }
  for (int32_t code : {-1, 265, 766, 1 << 30}) EXPECT_FALSE(IsRawInputPressed(code, 0, true));
}

TEST_F(PadTest, RestartAttachesTheSameDevicesOnce) {
  in::ControllerInfo pad;
  pad.axes = 2;
  pad.buttons = 8;
  in::AddController(pad);
  in::ConnectGamepad(2, in::GamepadCaps{1, 5, 5});
  // Initialise runs repeatedly with no Shutdown between, so it has to replace the earlier devices
  // rather than append to them.
  for (int i = 0; i < 3; ++i) {
    UserInputManager::Initialise();
    EXPECT_EQ(g_pads[0].controllerCount, 1);
    EXPECT_EQ(GetPrimaryPadIndex(), 1);
    // Records fill in the order gamepads are found, not by user number: user 2 lands in record 1
    // and record 2 stays empty.
    EXPECT_EQ(g_pads[1].xinputUser, 2);
    EXPECT_FALSE(g_pads[2].isXInput);
  }
  UserInputManager::Shutdown();
}

TEST_F(PadTest, LostKeyboardIsAcquiredAndReadAgain) {
  AttachKeyboard();
  in::SetKey(57, true);
  const int before = in::AcquireCount(in::Device::kKeyboard);
  plat::ArmFault(plat::Fault::kInputLost, 1);
  // Calls the dispatch directly to see its result. The lost device is acquired again and read
  // within the same call, so the held key is not missed for a frame.
  EXPECT_TRUE(DispatchPadEvents(0));
  EXPECT_EQ(in::AcquireCount(in::Device::kKeyboard), before + 1);
  EXPECT_EQ(GetPadButtonValue(kPadB, kPrimaryPad), 1.0f);
  // A failed read: the device is idle for the frame and no event goes out.
  plat::ArmFault(plat::Fault::kInputRead, 1);
  EXPECT_FALSE(DispatchPadEvents(0));
  // Key 57 is still down in the simulated keyboard, so the 0 comes from the failed read.
  EXPECT_EQ(GetPadButtonValue(kPadB, kPrimaryPad), 0.0f);
}

// An active frame injects one mouse move. If that move were read back as input, it would make the
// next frame active too and the nudging would never end.
TEST_F(PadTest, ActiveFrameNudgesTheMouseAndTheNudgeIsNotInput) {
  AttachKeyboard();
  in::SetKey(57, true);
  Frame();
  EXPECT_EQ(in::InjectedMouseMoves(), 1);
  in::SetKey(57, false);
  Frame();  // the key let go: still active this frame, then the nudge reads as no move
  Frame();
  EXPECT_EQ(g_pads[0].current.mouse.dx, 0);
  const int moves = in::InjectedMouseMoves();
  Frame();
  EXPECT_EQ(in::InjectedMouseMoves(), moves);
}

TEST_F(PadTest, AHeldKeyAnywhereInTheTableMakesTheFrameActive) {
  AttachKeyboard();
  // The values cover both ends of the table and both sides of 8, 64 and 128, where a scan that
  // works in blocks could skip a key.
  for (int key : {0, 1, 7, 8, 63, 64, 127, 128, 200, 255}) {
    SCOPED_TRACE(key);
    // Settle: no key, and the last nudge read back as no move.
    for (int i = 0; i < 3; ++i) Frame();
    // An idle frame must leave this time alone; otherwise the check after the key press would
    // prove nothing.
    const uint32_t idleSince = g_pads[0].lastActivityMs;
    Frame();
    EXPECT_EQ(g_pads[0].lastActivityMs, idleSince);
    in::SetKey(key, true);
    Frame();
    EXPECT_EQ(g_pads[0].lastActivityMs, CFrameTimer::m_gameTimeMs);
    in::SetKey(key, false);
  }
}

TEST_F(PadTest, RightStickHeldToTheSensitivityAsALength) {
  AttachKeyboard();
  CControllerSettings::s_mouseSensitivity = 2.0f;
  // Mouse x moves drive the right stick: -2 dx s / 128.
  in::AddMouseMove(49, 0, 0);  // 48 after the nudge correction
  // With 48 counts and sensitivity 2: -2 * 48 * 2 / 128 = -1.5, inside the limit of 2.
  Frame();
  EXPECT_FLOAT_EQ(GetPadButtonValue(kPadRightStickX, kPrimaryPad), -1.5f);
  Frame();
  // About 100 counts would give roughly -3.1, which is cut to the sensitivity, -2.
  in::AddMouseMove(101, 0, 0);
  Frame();
  EXPECT_FLOAT_EQ(GetPadButtonValue(kPadRightStickX, kPrimaryPad), -2.0f);
}

TEST_F(PadTest, KeyboardStickBlendsOver200Ms) {
  AttachKeyboard();
  in::SetKey(30, true);  // action 16: left stick x
  Frame();
  // The blend starts from 0 in the frame that first sees the key. Five more frames make 100 of the
  // 200 ms, or 0.5, and ten make the full 1.
  EXPECT_FLOAT_EQ(GetPadButtonValue(kPadLeftStickX, kPrimaryPad), 0.0f);
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_FLOAT_EQ(GetPadButtonValue(kPadLeftStickX, kPrimaryPad), 0.5f);
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_FLOAT_EQ(GetPadButtonValue(kPadLeftStickX, kPrimaryPad), 1.0f);
  EXPECT_FLOAT_EQ(GetPadButtonValue(kPadRawStickFirst, kPrimaryPad), 1.0f);
}

TEST_F(PadTest, TemporaryMapDoesNotTurnAHeldKeyIntoAPress) {
  AttachKeyboard();
  in::SetKey(57, true);  // action 8
  Frame();
  int32_t map[kKeyMapActions];
  // Copies the defaults so that action 9 is the only binding that changes.
  for (int a = 0; a < kKeyMapActions; ++a) map[a] = kDefaultKeyMap[a];
  map[9] = 57;  // a minigame binds the held key to action 9 as well
  CControllerSettings::SetButtonMap(map);
  Frame();
  // Action 8 was already down under the old map, so it is no new press. Action 9 goes from up to
  // down as its binding changes, and so does count as one.
  EXPECT_FALSE(IsPadButtonBeingPressed(kPadB, kPrimaryPad));
  EXPECT_TRUE(IsPadButtonBeingPressed(kPadY, kPrimaryPad));
  CControllerSettings::RestoreButtonMap();
  Frame();
  EXPECT_FALSE(IsPadButtonBeingPressed(kPadB, kPrimaryPad));
  EXPECT_TRUE(IsPadButtonBeingReleased(kPadY, kPrimaryPad));
}

TEST_F(PadTest, KeyMapNamingAMissingControllerIsReplaced) {
  // A writable array, because mkdtemp fills in the X characters in place.
  char tmpl[] = "/tmp/zgame_keymap_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  plat::SetSaveFolder(tmpl);
  // 270 lies in the range of controller codes, and this test connects no controller, so the entry
  // has to fall back to its default.
  CControllerSettings::s_keyMap[4] = 270;
  AttachKeyboard();
  ValidateKeyMap();
  EXPECT_EQ(CControllerSettings::s_keyMap[4], kDefaultKeyMap[4]);
  plat::SetSaveFolder("");
  // With an error_code, a failed clean-up does not throw out of the test.
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}

}  // namespace

namespace {

// FakeRider reads these on each call, so the test can put the player in a vehicle between two
// frames.
bool g_inVehicle = false;
bool g_onBike = false;

struct FakeRider : PedService {
  bool PlayerInVehicle() override { return g_inVehicle; }
  bool PlayerOnBike() override { return g_onBike; }
  bool PlayerUnarmed() override { return true; }
};

TEST_F(PadTest, DrivingCopiesTheMovementKeysAndBikesSwapTheTriggers) {
  FakeRider rider;
  // Declared after rider, so it is destroyed first and never outlives the object it points to.
  ScopedService<PedService> peds{&rider};
  g_inVehicle = false;
  g_onBike = false;
  AttachKeyboard();
  in::SetKey(17, true);         // action 17: forward
  in::SetMouseButton(0, true);  // action 12
  Frame();
  EXPECT_EQ(GetPadButtonValue(kPadA, kPrimaryPad), 0.0f);
  EXPECT_EQ(GetPadButtonValue(kPadRightTrigger, kPrimaryPad), 1.0f);
  // On foot the movement key counts only when the second argument is true; in a vehicle it counts
  // without it.
  EXPECT_FALSE(IsPadUsingKeyboardMovement(kPrimaryPad, false));
  EXPECT_TRUE(IsPadUsingKeyboardMovement(kPrimaryPad, true));
  g_inVehicle = true;
  g_onBike = true;
  Frame();
  EXPECT_EQ(GetPadButtonValue(kPadA, kPrimaryPad), 1.0f);  // action 7 takes action 17
  // The same mouse button is still held: on a bike its action moves from the right trigger to the
  // left.
  EXPECT_EQ(GetPadButtonValue(kPadRightTrigger, kPrimaryPad), 0.0f);
  EXPECT_EQ(GetPadButtonValue(kPadLeftTrigger, kPrimaryPad), 1.0f);
  EXPECT_TRUE(IsPadUsingKeyboardMovement(kPrimaryPad, false));
}

TEST_F(PadTest, DominantAxisAndAxisDeadZone) {
  AttachGamepad();
  in::GamepadState st;
  st.thumbLX = -16000;  // x about 0.49
  st.thumbLY = 29000;   // y about 0.89
  st.leftTrigger = 128;
  in::SetGamepadState(0, st);
  Frame();
  // Only the axis with the larger deflection keeps its value; the smaller reads 0. An index that
  // is not a stick axis, such as kPadA, gives its ordinary value.
  EXPECT_EQ(GetPadStickDominant(kPadLeftStickX, kPrimaryPad), 0.0f);
  EXPECT_GT(GetPadStickDominant(kPadLeftStickY, kPrimaryPad), 0.0f);
  EXPECT_EQ(GetPadStickDominant(kPadA, kPrimaryPad), GetPadButtonValue(kPadA, kPrimaryPad));
  const float t = 128.0f / 255.0f;
  EXPECT_FLOAT_EQ(GetPadAxisWithDeadZone(0, kPrimaryPad, 0.0f), t);
  // With t about 0.502 this gives 0.302 / 0.402, or about 0.752. A dead zone of 0 returns t
  // itself, where the same formula would give 1, and a dead zone above t gives 0.
  EXPECT_FLOAT_EQ(GetPadAxisWithDeadZone(0, kPrimaryPad, 0.2f), (t - 0.2f) / (t * 0.8f));
  EXPECT_EQ(GetPadAxisWithDeadZone(0, kPrimaryPad, 0.6f), 0.0f);
}

}  // namespace
