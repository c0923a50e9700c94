// The queue with a window system behind it: creation opens the system's
// window, reads pump its events, destruction closes it, rumble reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/input_control.h"
#include "platform/window.h"
#include "platform/window_control.h"

namespace win = plat::window;
namespace in = plat::input;

namespace {

// Lives in the fixture, not in the fake, so the calls can still be read after the window layer has
// destroyed the system it owns.
struct Log {
  std::vector<std::string> calls;
  int pumps = 0;
};

// Posts one message and presses key 0x1E on its first pump.
class FakeSystem final : public plat::WindowSystem {
 public:
  explicit FakeSystem(Log* log, bool opens) : log_(log), opens_(opens) {}
  const char* Name() const override { return "fake"; }
  bool Open(const std::string& title, int w, int h, bool full, bool shown) override {
    log_->calls.push_back("open:" + title + ":" + std::to_string(w) + "x" + std::to_string(h) +
                          (full ? ":full" : ":windowed") + (shown ? ":shown" : ":hidden"));
    return opens_;
  }
  void Close() override { log_->calls.push_back("close"); }
  void Pump() override {
    // Acts on the first pump only; posting every time would refill the queue and a loop that
    // drains it would never end. The window is looked up at pump time, so the message carries the
    // handle of the window open then.
    if (log_->pumps++ == 0) {
      win::Post(plat::Message{win::Main(), plat::kMsgUser, 7, 0});
      in::SetKey(0x1E, true);
    }
  }
  bool Rumble(int user, uint16_t l, uint16_t r) override {
    log_->calls.push_back("rumble:" + std::to_string(user) + ":" + std::to_string(l) + ":" +
                          std::to_string(r));
    // Accepts every request, so a refusal seen by a test must come from the input layer.
    return true;
  }

 private:
  Log* log_;
  bool opens_;
};

class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::Reset();
    in::ResetInput();
    // Create is given this class name in the tests, so it is registered after the reset, which
    // would otherwise drop it.
    ASSERT_TRUE(win::RegisterWindowClass(plat::WindowClass{"game"}));
  }
  // Resetting here removes the fake while log_ still exists; the fake holds a plain pointer to it
  // and logs its close.
  void TearDown() override {
    win::Reset();
    in::ResetInput();
  }
  Log log_;
};

TEST_F(WindowSystemTest, CreateOpensAndDestroyCloses) {
  win::UseSystem(std::make_unique<FakeSystem>(&log_, true));
  const plat::WindowHandle h = win::Create("game", "Caption", 640, 480, false, 0);
  ASSERT_NE(h, 0u);
  win::Destroy(h);
  win::Destroy(h);  // a second destroy finds nothing open
  EXPECT_EQ(log_.calls,
            (std::vector<std::string>{"open:Caption:640x480:windowed:hidden", "close"}));
}

TEST_F(WindowSystemTest, AFailedOpenStillGivesAHeadlessWindow) {
  win::UseSystem(std::make_unique<FakeSystem>(&log_, false));
  // Open is called and returns false, yet the handle is still valid. Removing the system
  // afterwards must not call Close, since nothing was opened.
  EXPECT_NE(win::Create("game", "game", 1, 1, true, 1), 0u);
  win::UseSystem(nullptr);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"open:game:1x1:full:shown"}))
      << "nothing open, nothing to close";
}

TEST_F(WindowSystemTest, PeekPumpsWhenTheQueueIsEmpty) {
  win::UseSystem(std::make_unique<FakeSystem>(&log_, true));
  const plat::WindowHandle h = win::Create("game", "game", 64, 64, false, 1);
  // Queued before any read, so the first Peek returns it without pumping. The second finds the
  // queue empty, pumps and gets the fake's message with 7; the third pumps again, but the fake
  // adds nothing.
  win::Post(plat::Message{h, plat::kMsgUser, 1, 0});
  plat::Message m;
  ASSERT_TRUE(win::Peek(&m));
  EXPECT_EQ(m.wparam, 1u);
  EXPECT_EQ(log_.pumps, 0) << "queued messages come first";
  ASSERT_TRUE(win::Peek(&m));
  EXPECT_EQ(m.wparam, 7u);
  EXPECT_EQ(m.window, h);
  EXPECT_FALSE(win::Peek(&m));
}

TEST_F(WindowSystemTest, InputReadsPumpAndRumbleReachesTheSystem) {
  win::UseSystem(std::make_unique<FakeSystem>(&log_, true));
  ASSERT_TRUE(in::Open());
  uint8_t keys[in::kKeyCount] = {};
  // No window is created and Peek is not called, so the key can only have come from a pump made by
  // this read. A held key reads as 0x80.
  ASSERT_EQ(in::ReadKeyboard(keys), in::ReadStatus::kOk);
  EXPECT_EQ(keys[0x1E], 0x80);
  // Refused before it reaches the system: the log at the end holds just the later call.
  EXPECT_FALSE(in::SetGamepadVibration(1, 5, 6)) << "no pad in slot 1";
  in::ConnectGamepad(1, in::GamepadCaps{});
  EXPECT_TRUE(in::SetGamepadVibration(1, 5, 6));
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"rumble:1:5:6"}));
}

TEST_F(WindowSystemTest, ResetRemovesTheSystem) {
  win::UseSystem(std::make_unique<FakeSystem>(&log_, true));
  win::Create("game", "game", 64, 64, false, 1);
  // The open window is closed before the system is let go, so "close" is the last entry.
  win::Reset();
  EXPECT_EQ(win::System(), nullptr);
  EXPECT_EQ(log_.calls.back(), "close");
}

}  // namespace
