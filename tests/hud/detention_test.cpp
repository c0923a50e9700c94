/*
 * Checks the detention meter, whose Step turns points into a level, a bar fill, a colour and a
 * pulse, and whose ShowOffence keeps one timed message. Time comes from the global frame timer,
 * set to 10 s by the fixture and moved by hand, so no test waits. The last test covers a different
 * component, the clock warnings, whose visibility depends on the game clock and on the story
 * service.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "gameplay/game_clock.h"
#include "hud/hud_clock_warnings.h"
#include "hud/hud_detention.h"
#include "services/story_service.h"
#include "tests/support/scoped_service.h"

namespace {

class DetentionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 10000;
    meter.lowColour = {0, 200, 0, 100};
    meter.highColour = {200, 0, 0, 200};
  }
  void TearDown() override { ResetAllGameState(); }
  HUDDetention meter;
};

TEST_F(DetentionTest, ColourAndLevelFollowTheThresholds) {
  struct Row {
    int32_t points;
    int32_t level;
    uint8_t r, g;
    float fill;
  };
  // Scale 100, thresholds 30 and 60.
  const Row rows[] = {{0, 0, 0, 200, 0.0f},    {30, 0, 0, 200, 0.3f},  {31, 1, 100, 100, 0.31f},
                      {60, 1, 100, 100, 0.6f}, {61, 3, 200, 0, 0.61f}, {500, 3, 200, 0, 1.0f},
                      {-5, 0, 0, 200, 0.0f}};
  for (const Row& r : rows) {
    // Each row starts from the same phase, so the pulse left by the row before has no influence.
    meter.pulsePhase = 0.0f;
    meter.Step(r.points, 100, 30, 60, false);
    EXPECT_EQ(meter.level, r.level) << r.points;
    EXPECT_EQ(meter.barColour.r, r.r) << r.points;
    EXPECT_EQ(meter.barColour.g, r.g) << r.points;
    EXPECT_FLOAT_EQ(meter.fill, r.fill) << r.points;
  }
}

TEST_F(DetentionTest, NoPointsLeavesTheBarEmptyAndTheIconAtRest) {
  meter.Step(0, 100, 30, 60, false);
  EXPECT_EQ(meter.fill, 0.0f);
  EXPECT_EQ(meter.pulsePhase, 0.0f);
  EXPECT_EQ(meter.barColour, meter.lowColour);
  EXPECT_EQ(meter.iconColour, (CColourRGBA{235, 235, 235, 128}));
  EXPECT_FLOAT_EQ(meter.iconScale, 1.0f);
}

TEST_F(DetentionTest, AChaseKeepsThePulseGoingAtFullSpeed) {
  meter.Step(0, 100, 30, 60, true);
  // A chase adds 30 to the phase per step even with no points. The pulse follows the sine of the
  // phase in degrees, so 30 gives 0.5, and so does 390 after twelve more steps.
  EXPECT_FLOAT_EQ(meter.pulsePhase, 30.0f);
  EXPECT_NEAR(meter.pulse, 0.5f, 1e-5f);
  EXPECT_NEAR(meter.iconScale, 1.3f, 1e-5f);
  // The alpha grows by a quarter at pulse 0.5.
  EXPECT_EQ(meter.barColour.a, 125);
  for (int i = 0; i < 12; ++i) meter.Step(0, 100, 30, 60, true);
  EXPECT_FLOAT_EQ(meter.pulsePhase, 390.0f);
  EXPECT_NEAR(meter.pulse, 0.5f, 1e-4f);
}

TEST_F(DetentionTest, AnEmptyScaleShowsAnEmptyBar) {
  // A scale of 0 must not be divided by; the fill is 0 whatever the points.
  meter.Step(40, 0, 0, 0, false);
  EXPECT_EQ(meter.fill, 0.0f);
}

TEST_F(DetentionTest, AMessageShowingIsKeptUnlessForced) {
  meter.ShowOffence(nullptr, 3, true);
  EXPECT_EQ(meter.messageKey[0], 0);
  meter.ShowOffence("PN_FIGHT", 5, false);
  EXPECT_STREQ(meter.messageKey, "PN_FIGHT");
  // A message lasts 3 s: 10 + 3 = 13. The forced one at 12 s ends at 15, so at 15.5 s an unforced
  // one is accepted again.
  EXPECT_FLOAT_EQ(meter.messageEndTime, 13.0f);
  CFrameTimer::m_gameTimeMs = 12000;
  meter.ShowOffence("PN_TRESPASS", 5, false);
  EXPECT_STREQ(meter.messageKey, "PN_FIGHT");
  meter.ShowOffence("PN_TRESPASS", 9, true);
  EXPECT_STREQ(meter.messageKey, "PN_TRESPASS");
  EXPECT_FLOAT_EQ(meter.messageEndTime, 15.0f);
  CFrameTimer::m_gameTimeMs = 15500;
  meter.ShowOffence("A_KEY_FAR_LONGER_THAN_THIRTY_ONE_CHARACTERS", 1, false);
  EXPECT_EQ(std::string(meter.messageKey).size(), 31u);
}

TEST_F(DetentionTest, TheMessageFadesInOverItsFirstSixTenths) {
  EXPECT_FLOAT_EQ(HUDDetention::MessageEnvelope(3.0f), 0.0f);
  // The argument is the time left. At 2.7 half of the 0.6 s fade has passed, and 0.5 squared is
  // 0.25. At 1.2 half of the remaining 2.4 s is gone, and 1 - 0.25 is 0.75.
  EXPECT_NEAR(HUDDetention::MessageEnvelope(2.7f), 0.25f, 1e-5f);
  EXPECT_NEAR(HUDDetention::MessageEnvelope(2.4f), 1.0f, 1e-5f);
  EXPECT_NEAR(HUDDetention::MessageEnvelope(1.2f), 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(HUDDetention::MessageEnvelope(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(HUDDetention::MessageEnvelope(-1.0f), 0.0f);
}

TEST_F(DetentionTest, ResetShowsItAgain) {
  meter.SetVisible(false);
  meter.ShowOffence("PN_FIGHT", 1, true);
  meter.Reset();
  EXPECT_TRUE(meter.IsVisible());
  EXPECT_EQ(meter.messageKey[0], 0);
  EXPECT_EQ(meter.fill, 1.0f);
}

class MissionRunning : public StoryService {
 public:
  bool AnyMissionActive() override { return true; }
};

TEST_F(DetentionTest, ClockWarningsShowOnlyWhileTheClockGoesOutsideMissions) {
  HUDClockWarnings warnings;
  EXPECT_TRUE(warnings.IsVisible());
  CGameClock::SetScriptPaused(true);
  EXPECT_FALSE(warnings.IsVisible());
  CGameClock::SetScriptPaused(false);
  {
    MissionRunning running;
    // The service is declared before its guard, so it outlives the guard when the block ends.
    ScopedService<StoryService> story(&running);
    EXPECT_FALSE(warnings.IsVisible());
    warnings.locked = true;
    EXPECT_TRUE(warnings.IsVisible()) << "a locked component answers its own flag";
    warnings.SetVisible(false);
    EXPECT_FALSE(warnings.IsVisible());
  }
}

}  // namespace
