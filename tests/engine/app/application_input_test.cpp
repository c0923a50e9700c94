// The application's input: its creation over the platform's devices and
// the built-in keys read each frame (Escape and START+SELECT quit, F2
// configures the devices, F11 and pad B toggle the trackers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/ni_application.h"
#include "engine/core/ni_headless_renderer.h"
#include "platform/clock_control.h"
#include "platform/input_control.h"
#include "platform/log.h"
#include "platform/window.h"
#include "platform/window_control.h"
#include "tests/support/engine_scope.h"

namespace {

// Shared by the whole file because the callback is a plain function; SetUp empties it so that one
// test cannot see another's messages.
std::vector<std::string> g_messages;
void Keep(const char* text, const char*, void*) { g_messages.push_back(text); }

class InputApp : public NiApplication {
 public:
  InputApp() : NiApplication("i", 64, 48) {}
  // A headless renderer lets Initialize get past its renderer step without a graphics device.
  bool CreateRenderer() override {
    m_spRenderer = new NiHeadlessRenderer(64, 48);
    return true;
  }
  bool OnWindowDestroy(uint32_t, uint32_t) override {
    ++destroys;
    return false;
  }
  void ConfigureInputDevices() override {
    ++configures;
    NiApplication::ConfigureInputDevices();
  }
  // One frame's input as the frame step reads it.
  void Step() {
    // The clock is in fake mode and stands still unless advanced. Devices are then read before
    // ProcessInput acts on what was read.
    plat::clock::AdvanceMs(16.0);
    UpdateInput();
    ProcessInput();
  }
  int destroys = 0;
  int configures = 0;
};

class ApplicationInputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plat::window::Reset();
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::input::ResetInput();
    NiInputSystem::ResetProcessState();
    ResetEngineApplicationState();
    g_messages.clear();
    // Installed after the resets and removed first in TearDown, so g_messages holds just what the
    // test itself provokes.
    SetEngineMessageCallback(&Keep);
  }
  void TearDown() override {
    SetEngineMessageCallback(nullptr);
    ResetEngineApplicationState();
    plat::input::ResetInput();
    plat::window::Reset();
    EngineTest::TearDown();
  }
  // Handles what the frame posted; the number of destroy messages seen.
  static void Pump(InputApp& app) {
    // Pending is tested first because ProcessMessage on an empty queue runs a frame instead of
    // returning. The loop also ends when ProcessMessage returns false, which is how a quit shows
    // itself.
    while (plat::window::Pending() > 0 && app.ProcessMessage()) {
    }
  }
};

TEST_F(ApplicationInputTest, WithoutAWindowCreationFailsWithItsMessage) {
  InputApp app;
  EXPECT_FALSE(app.Initialize());
  // Comparing the whole list also proves that the failure is reported once.
  EXPECT_EQ(g_messages, std::vector<std::string>{"CreateInputSystem: Creation failed."});
  app.Terminate();
}

TEST_F(ApplicationInputTest, TheBuiltInKeysQuitConfigureAndToggleTheTrackers) {
  InputApp app;
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"Zuridoze Application"}));
  ASSERT_NE(app.CreateMainWindow(1), 0u);
  plat::window::SetWindowProc(&EngineWindowProc);
  // The pad is connected before Initialize, so that the input system finds it when it is created.
  plat::input::ConnectGamepad(0, plat::input::GamepadCaps{});
  ASSERT_TRUE(app.Initialize());
  NiInputSystem* input = app.GetInputSystem();
  ASSERT_TRUE(input);
  EXPECT_TRUE(input->GetKeyboard());
  EXPECT_TRUE(input->GetMouse());
  EXPECT_TRUE(input->GetGamePad(0));
  EXPECT_EQ(input->GetMode(), NiInputSystem::kImmediate);
  EXPECT_FALSE(app.m_bTrackersShown);

  plat::input::SetKey(0x57, true);  // F11, key code 85
  app.Step();
  EXPECT_TRUE(app.m_bTrackersShown);
  // The toggle reacts to the change from up to down. F11 is still held in this second frame, so
  // nothing changes.
  app.Step();
  EXPECT_TRUE(app.m_bTrackersShown) << "held: no second toggle";
  // F11 is released in the same frame that pad B goes down, so the one toggle seen next comes from
  // the pad.
  plat::input::SetKey(0x57, false);
  plat::input::GamepadState pad;
  pad.buttons = 0x80;  // the right stick's press: pad button B
  plat::input::SetGamepadState(0, pad);
  app.Step();
  EXPECT_FALSE(app.m_bTrackersShown);

  plat::input::SetKey(0x3C, true);  // F2
  app.Step();
  // F2 stays down over two frames but configures the devices once, like the held F11.
  app.Step();
  EXPECT_EQ(app.configures, 1);

  pad.buttons = 0x10;  // START alone
  plat::input::SetGamepadState(0, pad);
  app.Step();
  Pump(app);
  EXPECT_EQ(app.destroys, 0);
  // 0x30 is START (0x10) together with SELECT (0x20). The step itself just posts the request, so
  // the destroy count rises when Pump handles the messages.
  pad.buttons = 0x30;  // START and SELECT
  plat::input::SetGamepadState(0, pad);
  app.Step();
  Pump(app);
  EXPECT_EQ(app.destroys, 1);
  app.Terminate();
  EXPECT_EQ(app.GetInputSystem(), nullptr);
}

TEST_F(ApplicationInputTest, EscapeEndsTheProgram) {
  InputApp app;
  ASSERT_TRUE(plat::window::RegisterWindowClass(plat::WindowClass{"Zuridoze Application"}));
  ASSERT_NE(app.CreateMainWindow(1), 0u);
  plat::window::SetWindowProc(&EngineWindowProc);
  ASSERT_TRUE(app.Initialize());
  // Key code 1 is Escape. No gamepad is connected here, so the quit comes from the keyboard alone.
  plat::input::SetKey(1, true);
  app.Step();
  Pump(app);
  EXPECT_EQ(app.destroys, 1);
  app.Terminate();
}

}  // namespace
