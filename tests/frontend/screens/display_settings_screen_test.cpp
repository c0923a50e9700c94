#include "frontend/screens/display_settings_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/display_choices_test_control.h"

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "frontend/menu_input.h"
#include "platform/settings.h"
#include "platform/settings_control.h"

namespace {

// The lists offered and the settings in force, as the settings store holds them.
struct Display {
  DisplayChoices choices;
  Display() {
    const int32_t modes[3][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& m : modes) {
      choices.modes[choices.modeCount][0] = m[0];
      choices.modes[choices.modeCount][1] = m[1];
      ++choices.modeCount;
    }
    for (int32_t aa : {1, 2, 4}) choices.antiAliasLevels[choices.antiAliasCount++] = aa;
    choices.pixelShaderSlots = 512;
  }
  void Offer() { display::SetOfferedChoices(&choices); }
  static void Set(const char* key, int64_t value) {
    plat::settings::SetInt(std::string("user/Display/") + key, value);
  }
};

class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::settings::SetMemoryOnly(true);
    plat::settings::Clear();
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 1000;
    Display::Set("Width", 1280);
    Display::Set("Height", 1024);
    Display::Set("Shadows", 1);
    display.Offer();
  }
  void TearDown() override {
    ResetAllGameState();
    plat::settings::Clear();
    plat::settings::SetMemoryOnly(false);
  }
  void Frame() {
    CFrameTimer::m_gameTimeMs += 500;
    ReadMenuInput();
    screen.Update();
  }
  void Down(int button) {
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
  }
  void Up(int button) {
    g_pads[0].previous.actions[button] = 1.0f;
    g_pads[0].current.actions[button] = 0.0f;
  }
  // One frame with the button pressed, then one with it let go.
  void Press(int button) {
    Down(button);
    Frame();
    Up(button);
    Frame();
  }
  std::string Value(int32_t which) const {
    char text[64];
    screen.ValueText(which, text, sizeof text);
    return text;
  }
  Display display;
  FEDisplaySettings screen;
};

TEST_F(DisplaySettingsTest, OneForwardStepFromTheLastModeShowsTheFirst) {
  screen.Open();
  EXPECT_EQ(Value(kDisplayResolution), "1280 x 1024");
  Press(kPadA);
  ASSERT_EQ(screen.state, kDisplayEditing);
  Press(kPadDpadRight);
  EXPECT_EQ(Value(kDisplayResolution), "800 x 600");
  Press(kPadA);
  EXPECT_TRUE(display::IsChangePending());
  EXPECT_EQ(screen.state, kDisplayWaiting);
  Press(kPadDpadRight);  // ignored while the change is pending
  EXPECT_EQ(screen.row, kDisplayResolution);
  screen.Render();
  EXPECT_EQ(screen.state, kDisplayWaiting);
  EXPECT_TRUE(display::ApplyPendingChange());  // the frame loop's next frame start
  EXPECT_EQ(plat::settings::GetInt("user/Display/Width"), 800);
  EXPECT_EQ(plat::settings::GetInt("user/Display/Height"), 600);
  EXPECT_EQ(plat::settings::GetInt("user/Display/Windowed"), 1);
  screen.Render();
  EXPECT_EQ(screen.state, kDisplayBrowsing);
  EXPECT_EQ(screen.currentMode, 0);
}

TEST_F(DisplaySettingsTest, AntiAliasingBelowTwoShowsOff) {
  const std::pair<int32_t, const char*> cases[] = {{1, "FEM_OFF"}, {2, "2"}, {4, "4"}};
  for (const auto& [level, text] : cases) {
    Display::Set("AntiAlias", level);
    screen.Open();
    EXPECT_EQ(Value(kDisplayAntiAlias), text) << level;
  }
}

TEST_F(DisplaySettingsTest, ShadowLevelsCycleByTheAdapter) {
  for (int32_t slots : {512, 1001}) {
    display.choices.pixelShaderSlots = slots;
    display.Offer();
    Display::Set("Shadows", 0);
    screen.Open();
    screen.row = kDisplayShadows;
    Press(kPadA);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
      Press(kPadDpadRight);
      seen.push_back(Value(kDisplayShadows));
    }
    const std::vector<std::string> expected =
        slots > 1000 ? std::vector<std::string>{"FEDS_LOW", "FEDS_MED", "FEDS_HIGH", "FEM_OFF"}
                     : std::vector<std::string>{"FEDS_LOW", "FEDS_MED", "FEM_OFF", "FEDS_LOW"};
    EXPECT_EQ(seen, expected) << slots;
    Press(kPadB);
    EXPECT_EQ(screen.state, kDisplayBrowsing);
    EXPECT_EQ(Value(kDisplayShadows), "FEM_OFF");
  }
}

TEST_F(DisplaySettingsTest, HoldingADirectionStepsOnce) {
  screen.Open();
  Down(kPadDpadDown);
  for (int i = 0; i < 5; ++i) {
    Frame();
    g_pads[0].previous.actions[kPadDpadDown] = 1.0f;
  }
  EXPECT_EQ(screen.row, 1);
  Up(kPadDpadDown);
  Frame();
  Press(kPadDpadUp);
  EXPECT_EQ(screen.row, 0);
  Press(kPadDpadUp);
  EXPECT_EQ(screen.row, 3);  // wraps
}

TEST_F(DisplaySettingsTest, ShadowsApplyAtOnceAndWarnOnlyAcrossOnAndOff) {
  display.choices.pixelShaderSlots = 2000;
  display.Offer();
  screen.Open();  // shadows were low at start-up
  screen.row = kDisplayShadows;
  Press(kPadA);
  Press(kPadDpadRight);
  Press(kPadDpadRight);
  Press(kPadA);
  EXPECT_EQ(plat::settings::GetInt("user/Display/Shadows"), 3);
  EXPECT_FALSE(display::IsChangePending());
  screen.Render();
  EXPECT_EQ(screen.state, kDisplayBrowsing);
  EXPECT_EQ(screen.currentShadows, 3);
  EXPECT_FALSE(screen.ShowsRestartMessage());

  display::ResetDisplayChoices();  // a game started with shadows off
  display.Offer();
  Display::Set("Shadows", 0);
  screen.Open();
  screen.row = kDisplayShadows;
  Press(kPadA);
  Press(kPadDpadRight);
  Press(kPadA);
  screen.Render();
  EXPECT_EQ(screen.currentShadows, 1);
  EXPECT_TRUE(screen.ShowsRestartMessage());
}

}  // namespace
