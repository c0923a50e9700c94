// The SDL window system through SDL's offscreen driver (no display needed):
// SDL's events, pushed as a real desktop would send them, come out as queued
// messages and input-device state; the OpenGL back end draws into its window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/window_sdl.h"
#include "platform/input.h"
#include "platform/input_control.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/support/case_names.h"
#include "tests/support/gpu_scenes.h"

#if GAME_TEST_SDL
#include <SDL2/SDL.h>
#endif

namespace win = plat::window;
namespace in = plat::input;

namespace {

// The scan code is a plain int so that the table can also hold values outside SDL's enum, such as
// -1 and 300. A code of 0 means the key has no mapping.
struct KeyCase {
  const char* name;
  int scancode;
  uint8_t code;
};

class SdlKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SdlKeyTest, MapsToSetOneCode) {
  EXPECT_EQ(win::KeyCodeOfSdlScancode(GetParam().scancode), GetParam().code);
}

// Scan codes are the USB usage numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, SdlKeyTest,
    ::testing::Values(
        KeyCase{"LetterA", 4, 0x1E}, KeyCase{"LetterZ", 29, 0x2C}, KeyCase{"Digit1", 30, 0x02},
        KeyCase{"Digit0", 39, 0x0B}, KeyCase{"Escape", 41, 0x01}, KeyCase{"Return", 40, 0x1C},
        KeyCase{"Space", 44, 0x39}, KeyCase{"F12", 69, 0x58}, KeyCase{"Up", 82, 0xC8},
        KeyCase{"Left", 80, 0xCB}, KeyCase{"PadEnter", 88, 0x9C}, KeyCase{"LeftShift", 225, 0x2A},
        KeyCase{"RightCtrl", 228, 0x9D}, KeyCase{"RightGui", 231, 0xDC}, KeyCase{"Unknown", 0, 0},
        KeyCase{"NonUsHash", 50, 0}, KeyCase{"PastTable", 300, 0}, KeyCase{"Negative", -1, 0}),
    CaseName());

// One button or one axis at a time is set on an otherwise idle reading, and the whole resulting
// state is compared, so a value that leaks into another field fails the case too.
struct PadCase {
  const char* name;
  int button;     // -1: none
  int axis;       // -1: none
  int16_t value;  // of the axis
  uint16_t buttons;
  int16_t lx, ly, rx, ry;
  uint8_t lt, rt;
};

class SdlPadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(SdlPadTest, GivesGamepadState) {
  const PadCase& c = GetParam();
  win::SdlPadReading r;
  // The -1 markers must not be used as indexes, hence the two guards.
  if (c.button >= 0) r.buttons[c.button] = true;
  if (c.axis >= 0) r.axes[c.axis] = c.value;
  const in::GamepadState s = win::GamepadStateOf(r);
  EXPECT_EQ(s.buttons, c.buttons);
  EXPECT_EQ(s.thumbLX, c.lx);
  EXPECT_EQ(s.thumbLY, c.ly);
  EXPECT_EQ(s.thumbRX, c.rx);
  EXPECT_EQ(s.thumbRY, c.ry);
  EXPECT_EQ(s.leftTrigger, c.lt);
  EXPECT_EQ(s.rightTrigger, c.rt);
}

// Vertical axes change sign, since SDL counts down as positive: 1000 becomes -1000. Negating
// -32768 would give 32768, which does not fit in 16 bits, so full up is expected as 32767.
// Triggers scale from 0..32767 to 0..255 and are cut, not rounded: 16384 * 255 / 32767 is about
// 127.5 and gives 127. A trigger below zero gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SdlPadTest,
    ::testing::Values(PadCase{"Idle", -1, -1, 0, 0, 0, 0, 0, 0, 0, 0},
                      PadCase{"A", 0, -1, 0, 0x1000, 0, 0, 0, 0, 0, 0},
                      PadCase{"Y", 3, -1, 0, 0x8000, 0, 0, 0, 0, 0, 0},
                      PadCase{"Back", 4, -1, 0, 0x0020, 0, 0, 0, 0, 0, 0},
                      PadCase{"GuideHasNoBit", 5, -1, 0, 0, 0, 0, 0, 0, 0, 0},
                      PadCase{"Start", 6, -1, 0, 0x0010, 0, 0, 0, 0, 0, 0},
                      PadCase{"RightShoulder", 10, -1, 0, 0x0200, 0, 0, 0, 0, 0, 0},
                      PadCase{"DpadUp", 11, -1, 0, 0x0001, 0, 0, 0, 0, 0, 0},
                      PadCase{"DpadRight", 14, -1, 0, 0x0008, 0, 0, 0, 0, 0, 0},
                      PadCase{"LeftStickRight", -1, 0, 1000, 0, 1000, 0, 0, 0, 0, 0},
                      PadCase{"LeftStickDownIsNegative", -1, 1, 1000, 0, 0, -1000, 0, 0, 0, 0},
                      PadCase{"LeftStickFullUp", -1, 1, -32768, 0, 0, 32767, 0, 0, 0, 0},
                      PadCase{"RightStickUp", -1, 3, -200, 0, 0, 0, 0, 200, 0, 0},
                      PadCase{"LeftTriggerFull", -1, 4, 32767, 0, 0, 0, 0, 0, 255, 0},
                      PadCase{"RightTriggerHalf", -1, 5, 16384, 0, 0, 0, 0, 0, 0, 127},
                      PadCase{"TriggerBelowZero", -1, 5, -5, 0, 0, 0, 0, 0, 0, 0}),
    CaseName());

#if GAME_TEST_SDL

// One SDL window system in the offscreen driver, installed behind the queue.
class SdlWindowTest : public ::testing::Test {
 protected:
  // The driver is chosen before the window system is created, because SDL reads the variable when
  // its video part starts. The system must be in use before the window is created, and the input
  // devices are opened last. If no SDL system can be made, the test is skipped with the reason
  // given.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    win::Reset();
    in::ResetInput();
    std::string why;
    auto system = win::CreateSdlWindowSystem(&why);
    if (!system) GTEST_SKIP() << why;
    win::UseSystem(std::move(system));
    ASSERT_TRUE(win::RegisterWindowClass(plat::WindowClass{"test window"}));
    handle_ = win::Create("test window", "test window", 64, 48, false, 1);
    ASSERT_NE(handle_, 0u);
    ASSERT_NE(win::OpenSdlWindow(), nullptr);
    ASSERT_TRUE(in::Open());
    // Creating the window may already have queued messages; they are thrown away so that the first
    // Peek in a test sees the event that test pushed.
    Drain();
  }
  // GoogleTest calls this even when SetUp skipped or failed part-way, so it must cope with a
  // window that was never created.
  void TearDown() override {
    win::Reset();
    in::ResetInput();
  }
  // Relies on Peek removing what it returns; the loop ends once the queue is empty.
  static void Drain() {
    plat::Message m;
    while (win::Peek(&m)) {
    }
  }
  // Needs the SDL window to be open, which SetUp has asserted.
  static uint32_t WindowId() { return SDL_GetWindowID(win::OpenSdlWindow()); }
  plat::WindowHandle handle_ = 0;
};

// The fields a and b are read according to the type: data1 and data2 for window events, while key
// events use only a, as the scan code.
struct MessageCase {
  const char* name;
  uint32_t type;   // SDL event type
  uint8_t detail;  // window event, or the mouse button
  int32_t a, b;    // data1/data2, scan code, motion
  uint32_t id;     // the message expected; kMsgNone for none
  uint64_t wparam;
  int64_t lparam;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SdlMessageTest : public SdlWindowTest, public ::testing::WithParamInterface<MessageCase> {};

// Pushes one SDL event and looks at the first message that Peek returns, which must carry the plat
// handle of the window and not SDL's window id.
TEST_P(SdlMessageTest, EventBecomesMessage) {
  const MessageCase& c = GetParam();
  SDL_Event e{};
  e.type = c.type;
  // SDL_Event is a union, so only the member that belongs to the type may be filled in.
  if (c.type == SDL_WINDOWEVENT) {
    e.window.windowID = WindowId();
    e.window.event = c.detail;
    e.window.data1 = c.a;
    e.window.data2 = c.b;
  } else if (c.type == SDL_KEYDOWN || c.type == SDL_KEYUP) {
    e.key.windowID = WindowId();
    e.key.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_Scancode(c.a);
  }
  // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value on
  // error.
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  plat::Message m;
  if (c.id == plat::kMsgNone) {
    EXPECT_FALSE(win::Peek(&m)) << "message " << m.id;
    return;
  }
  ASSERT_TRUE(win::Peek(&m));
  EXPECT_EQ(m.window, handle_);
  EXPECT_EQ(m.id, c.id);
  EXPECT_EQ(m.wparam, c.wparam);
  EXPECT_EQ(m.lparam, c.lparam);
}

// A resize packs the width into the low 16 bits and the height above them. The shift binds tighter
// than the or, so 800 by 600 gives 600 * 65536 + 800 = 39322400. Focus changes share one message
// id and differ in wparam: 1 for gained, 0 for lost. Events without a counterpart must leave the
// queue empty.
INSTANTIATE_TEST_SUITE_P(
    Table, SdlMessageTest,
    ::testing::Values(
        MessageCase{"Close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, 0, 0, plat::kMsgClose, 0, 0},
        MessageCase{"FocusLost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0,
                    plat::kMsgActivateApp, 0, 0},
        MessageCase{"FocusGained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0,
                    plat::kMsgActivateApp, 1, 0},
        MessageCase{"Minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, 0, 0, plat::kMsgSize,
                    plat::kSizeMinimised, 0},
        MessageCase{"Resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600,
                    plat::kMsgSize, plat::kSizeRestored, 800 | 600 << 16},
        MessageCase{"ShownIsQuiet", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, 0, 0, plat::kMsgNone, 0,
                    0},
        MessageCase{"KeyDown", SDL_KEYDOWN, 0, SDL_SCANCODE_W, 0, plat::kMsgKeyDown, 0x11, 0},
        MessageCase{"KeyUp", SDL_KEYUP, 0, SDL_SCANCODE_ESCAPE, 0, plat::kMsgKeyUp, 0x01, 0},
        MessageCase{"UnmappedKeyIsQuiet", SDL_KEYDOWN, 0, SDL_SCANCODE_NONUSHASH, 0, plat::kMsgNone,
                    0, 0}),
    CaseName());

TEST_F(SdlWindowTest, FocusLostMakesTheWindowInactive) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = WindowId();
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  plat::Message m;
  ASSERT_TRUE(win::Peek(&m));
  // Peek only hands the message over; the test dispatches it before asking for the active state.
  win::Dispatch(m);
  EXPECT_FALSE(win::IsActive());
}

// No Peek is called between pushing and reading, so the device reads themselves have to take in
// the waiting SDL events.
TEST_F(SdlWindowTest, KeysAndMouseReachTheDevices) {
  SDL_Event e{};
  // The state field stays zero, which is SDL_RELEASED, so the event type alone has to mark the key
  // as pressed.
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_SPACE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // Cleared before each reuse, because the members of the union share their bytes and the key's
  // fields would otherwise show through in the motion event.
  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = 5;
  e.motion.yrel = -3;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);

  uint8_t keys[in::kKeyCount] = {};
  ASSERT_EQ(in::ReadKeyboard(keys), in::ReadStatus::kOk);
  EXPECT_EQ(keys[0x39], 0x80);
  EXPECT_EQ(keys[0x1E], 0);
  in::MouseState mouse;
  ASSERT_EQ(in::ReadMouse(&mouse), in::ReadStatus::kOk);
  EXPECT_EQ(mouse.dx, 5);
  EXPECT_EQ(mouse.dy, -3);
  // One wheel step counts as 120, so two steps towards the user give -240.
  EXPECT_EQ(mouse.wheel, -240);
  EXPECT_EQ(mouse.buttons[0], 0);
  EXPECT_EQ(mouse.buttons[1], 0x80) << "the right button is button 1";
  // The first read consumed the motion, so a second one without new events must report none.
  ASSERT_EQ(in::ReadMouse(&mouse), in::ReadStatus::kOk);
  EXPECT_EQ(mouse.dx, 0) << "moves are reported once";

  // A key stays down across reads until its release arrives.
  e = SDL_Event{};
  e.type = SDL_KEYUP;
  e.key.keysym.scancode = SDL_SCANCODE_SPACE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_EQ(in::ReadKeyboard(keys), in::ReadStatus::kOk);
  EXPECT_EQ(keys[0x39], 0);
}

// Destroying through the plat handle must also take away the SDL window behind it, so that
// OpenSdlWindow gives null.
TEST_F(SdlWindowTest, DestroyClosesTheSdlWindow) {
  win::Destroy(handle_);
  EXPECT_EQ(win::OpenSdlWindow(), nullptr);
  EXPECT_FALSE(in::SetGamepadVibration(0, 1, 1)) << "no pad is attached";
}

TEST_F(SdlWindowTest, OpenGlDrawsIntoTheWindow) {
  std::string why;
  // Works on the window that SetUp opened. A machine without usable OpenGL skips the test here and
  // does not fail it.
  auto system = plat::gpu::CreateGlSystemOnWindow(&why);
  if (!system) GTEST_SKIP() << why;
  std::unique_ptr<plat::gpu::Device> d;
  ASSERT_EQ(
      plat::gpu::CreateDeviceWithFallbacks(*system, 0, gpu_scenes::SmallTarget(), &d, nullptr),
      plat::gpu::Result::kOk);
  const plat::gpu::Image image = gpu_scenes::Draw(*d, gpu_scenes::Scene::kClear);
  ASSERT_FALSE(image.rgba.empty());
  // Checks the first pixel against the scene's clear colour; the tolerance of 3 allows for
  // rounding in the colour conversion.
  EXPECT_NEAR(image.rgba[0], 0x40, 3);
  EXPECT_NEAR(image.rgba[1], 0x80, 3);
  EXPECT_NEAR(image.rgba[2], 0xC0, 3);
  EXPECT_EQ(d->Present(), plat::gpu::Result::kOk);
}

#endif

// Stands outside the SDL condition, so it also runs in builds without the SDL tests. Reset makes
// sure that no window is left from an earlier test, and the refusal must come with a reason.
TEST(SdlWindowSystem, GlNeedsAnOpenWindow) {
  plat::window::Reset();
  std::string why;
  EXPECT_EQ(plat::gpu::CreateGlSystemOnWindow(&why), nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
