/*
 * Checks that the map screen sets the radar's view mode through the HUD service and gives it back
 * on closing. A fake radar keeps the mode and counts the writes, which tells a repeated request
 * from a real change.
 */
#include "frontend/screens/map_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/menu_input.h"
#include "services/hud_service.h"
#include "tests/support/scoped_service.h"

namespace {

class FakeRadar : public HudService {
 public:
  int32_t RadarViewMode() override { return mode; }
  void SetRadarViewMode(int32_t m) override {
    mode = m;
    ++sets;
  }
  int32_t mode = 0;
  int32_t sets = 0;
};

class MapScreenTest : public ::testing::Test {
 protected:
  // The reset registers the real providers: the fake goes in after it.
  void SetUp() override {
    ResetAllGameState();
    guard = std::make_unique<ScopedService<HudService>>(&radar);
  }
  void TearDown() override {
    // The fake leaves the service before the reset, the reverse of the order in SetUp.
    guard.reset();
    ResetAllGameState();
  }
  void Press(int button) {
    CFrameTimer::m_gameTimeMs += 500;
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
    ReadMenuInput();
    screen.Update();
    g_pads[0].current.actions[button] = 0.0f;
    // The release is read but no update follows, so the screen sees a single frame for each press.
    ReadMenuInput();
  }
  FakeRadar radar;
  std::unique_ptr<ScopedService<HudService>> guard;
  FEMap screen;
};

TEST_F(MapScreenTest, OpeningShowsTheFramedMapAndClosingGivesTheRadarBack) {
  screen.Open();
  EXPECT_EQ(radar.mode, kMapViewFramed);
  screen.Close();
  EXPECT_EQ(radar.mode, 0);
}

TEST_F(MapScreenTest, AcceptShowsTheFullMapAndBackTheFramedOneEachOnlyOnAChange) {
  screen.Open();
  // Open writes the mode itself, so the later counts are taken relative to this one.
  const int32_t afterOpen = radar.sets;
  Press(kPadB);  // already framed: nothing changes
  EXPECT_EQ(radar.sets, afterOpen);
  Press(kPadA);
  EXPECT_EQ(radar.mode, kMapViewFull);
  EXPECT_EQ(radar.sets, afterOpen + 1);
  // The full map is already shown, so a second accept must not write the mode again.
  Press(kPadA);
  EXPECT_EQ(radar.sets, afterOpen + 1);
  Press(kPadB);
  EXPECT_EQ(radar.mode, kMapViewFramed);
  EXPECT_EQ(radar.sets, afterOpen + 2);
}

}  // namespace
