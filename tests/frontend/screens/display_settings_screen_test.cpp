/*
 * Drives the display settings screen with fake pad input and checks the texts of its rows, the
 * stepping through values and how a choice reaches the settings. The screen talks to a table of
 * callbacks, which read and write the fixture's Display through one global pointer. A frame here
 * moves the clock, reads the menu input and then updates the screen; Render is called apart from
 * that. An accepted resolution stays pending until the test calls ApplyPending, and the next
 * Render then brings the screen back to browsing, while a shadow level is in force at once.
 */
#include "frontend/screens/display_settings_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "frontend/menu_input.h"

namespace {

// The display settings as the render layer keeps them: the lists offered,
// the settings in force, the pending change the frame start takes and the
// shadow level the game started with.
struct Display {
  DisplaySettings current;
  DisplaySettings pending;  // AA 0: none
  DisplayModeList modes{};
  MultisampleList samples{};
  // The shadow test expects the high level to be offered at 1001 slots and not at this default of
  // 512.
  uint32_t slots = 512;
  int32_t shadowsAtStart = 1;
  Display() {
    const int32_t sizes[3][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& m : sizes) modes.modes[modes.count++] = {m[0], m[1]};
    for (int32_t aa : {1, 2, 4}) samples.samples[samples.count++] = aa;
    // The size equals the last mode added above, so one step forward in the resolution row has to
    // wrap.
    current = DisplaySettings{1280, 1024, 1, false, 1, true};
  }
  // The frame loop's next frame start.
  bool ApplyPending() {
    // The offered levels start at 1, which leaves 0 free to mean that nothing waits. Resetting
    // pending after the copy makes each change apply once.
    if (pending.AA == 0) return false;
    current = pending;
    pending = DisplaySettings{};
    return true;
  }
  bool Pending() const { return pending.AA != 0; }
};
// The callbacks below capture nothing and find the fixture's data through this pointer, so it must
// be set before the screen uses them.
Display* g_display = nullptr;

// The entries are matched by position, so their order has to follow the fields of
// DisplaySettingsAccess.
const DisplaySettingsAccess kAccess = {
    [](DisplaySettings* out) {
      *out = g_display->current;
      return true;
    },
    []() -> const DisplayModeList& { return g_display->modes; },
    []() -> const MultisampleList& { return g_display->samples; },
    [] { return g_display->slots; },
    [] { return g_display->shadowsAtStart; },
    [](const DisplaySettings& s) { g_display->pending = s; },
    [] { return g_display->Pending(); },
    [](uint32_t level) {
      // Writes to the settings in force and not to pending, so a shadow change needs no frame
      // start. Levels above 3 are dropped.
      if (level <= 3) g_display->current.SHA = int32_t(level);
    }};

class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 1000;
    g_display = &display;
    SetDisplaySettingsAccess(&kAccess);
  }
  void TearDown() override {
    // The table is taken out before the pointer is cleared, so no callback can be reached while
    // g_display is null.
    SetDisplaySettingsAccess(nullptr);
    g_display = nullptr;
    ResetAllGameState();
  }
  void Frame() {
    CFrameTimer::m_gameTimeMs += 500;
    ReadMenuInput();
    screen.Update();
  }
  // Writes a fresh press: up in the previous sample, down in the current one. Frame does not copy
  // current to previous, so a test that holds a button has to set previous itself.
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
  EXPECT_TRUE(display.Pending());
  EXPECT_EQ(screen.state, kDisplayWaiting);
  Press(kPadDpadRight);  // ignored while the change is pending
  EXPECT_EQ(screen.row, kDisplayResolution);
  // A render during the wait must not end it; only once ApplyPending has emptied the pending
  // change does a render return to browsing.
  screen.Render();
  EXPECT_EQ(screen.state, kDisplayWaiting);
  EXPECT_TRUE(display.ApplyPending());  // the frame loop's next frame start
  EXPECT_EQ(display.current.width, 800);
  EXPECT_EQ(display.current.height, 600);
  EXPECT_TRUE(display.current.WIN) << "the windowed flag is kept";
  screen.Render();
  EXPECT_EQ(screen.state, kDisplayBrowsing);
  EXPECT_EQ(screen.currentMode, 0);
}

TEST_F(DisplaySettingsTest, AntiAliasingBelowTwoShowsOff) {
  const std::pair<int32_t, const char*> cases[] = {{1, "FEM_OFF"}, {2, "2"}, {4, "4"}};
  for (const auto& [level, text] : cases) {
    display.current.AA = level;
    screen.Open();
    EXPECT_EQ(Value(kDisplayAntiAlias), text) << level;
  }
}

TEST_F(DisplaySettingsTest, ShadowLevelsCycleByTheAdapter) {
  for (int32_t slots : {512, 1001}) {
    display.slots = slots;
    display.current.SHA = 0;
    screen.Open();
    screen.row = kDisplayShadows;
    Press(kPadA);
    std::vector<std::string> seen;
    // From level 0, four steps give 1, 2, 3, 0 with 1001 slots, and 1, 2, 0, 1 with 512, where the
    // high level is left out.
    for (int i = 0; i < 4; ++i) {
      Press(kPadDpadRight);
      seen.push_back(Value(kDisplayShadows));
    }
    const std::vector<std::string> expected =
        slots > 1000 ? std::vector<std::string>{"FEDS_LOW", "FEDS_MED", "FEDS_HIGH", "FEM_OFF"}
                     : std::vector<std::string>{"FEDS_LOW", "FEDS_MED", "FEM_OFF", "FEDS_LOW"};
    EXPECT_EQ(seen, expected) << slots;
    // With 512 slots the edit stands on low here, so showing off again proves that back drops the
    // edited level.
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
    // From the second frame on both samples are down, so there is no new press, and 2.5 seconds of
    // holding still count as one step.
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
  display.slots = 2000;
  screen.Open();  // shadows were low at start-up
  screen.row = kDisplayShadows;
  Press(kPadA);
  // Two steps from low, which is 1, reach 3; the 2000 slots make that level available.
  Press(kPadDpadRight);
  Press(kPadDpadRight);
  Press(kPadA);
  EXPECT_EQ(display.current.SHA, 3);
  EXPECT_FALSE(display.Pending());
  screen.Render();
  EXPECT_EQ(screen.state, kDisplayBrowsing);
  EXPECT_EQ(screen.currentShadows, 3);
  // The start level 1 and the new level 3 are both on, so no restart is asked for; going from 0 to
  // 1 below does ask.
  EXPECT_FALSE(screen.ShowsRestartMessage());

  display.shadowsAtStart = 0;  // a game started with shadows off
  display.current.SHA = 0;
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
