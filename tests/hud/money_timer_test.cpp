/*
 * Checks two HUD counters: the money, which rolls towards a new amount, and the mission timer with
 * its ring colour and title. The roll tests hand Roll a time in milliseconds, so no clock has to
 * move. The timer's Render reads the countdown from the shared g_MissionTimer, which follows the
 * game time that SetUp puts at 10000.
 */
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/hud_mission_timer.h"
#include "hud/hud_money.h"

namespace {

class MoneyTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override { ResetAllGameState(); }
};

TEST_F(MoneyTimerTest, AGainCountsUpOverTheRollTimeThenStaysOneMore) {
  HUDMoney money;
  money.rollTime = 1.0f;
  money.Reset();
  uint32_t now = 10000;
  // The first call with a new amount starts the roll, so delta holds the whole change while shown
  // has not moved. Later calls with the same amount advance it: 500 ms of 1000 gives 50.
  money.Roll(100, now);
  EXPECT_FLOAT_EQ(money.delta, 100.0f);
  EXPECT_NEAR(money.shown, 0.0f, 1e-3f);
  money.Roll(100, now + 500);
  EXPECT_NEAR(money.shown, 50.0f, 1e-3f);
  money.Roll(100, now + 1000);
  EXPECT_FLOAT_EQ(money.shown, 100.0f);
  EXPECT_FLOAT_EQ(money.delta, 0.0f) << "the change line goes as it settles";
  EXPECT_EQ(money.rollEnd, now + 2000) << "and the counter stays one more roll time";
}

TEST_F(MoneyTimerTest, ALossRollsDownAndReadsNegative) {
  HUDMoney money;
  money.rollTime = 0.5f;
  // Setting last and shown together starts the counter settled at 300. Halfway through the 0.5 s
  // roll, 100 of the 200 lost are gone.
  money.last = 300;
  money.shown = 300.0f;
  money.Roll(100, 10000);
  EXPECT_FLOAT_EQ(money.delta, -200.0f);
  money.Roll(100, 10250);
  EXPECT_NEAR(money.shown, 200.0f, 1e-3f);
}

TEST_F(MoneyTimerTest, TheMoneyCounterHidesOnceSettledUnlessForced) {
  HUDMoney money;
  EXPECT_FALSE(money.IsVisible());
  money.ShowForced();
  EXPECT_TRUE(money.IsVisible());
  money.SetVisible(false);
  EXPECT_TRUE(money.IsVisible()) << "it cannot be hidden from outside";
  money.Reset();
  EXPECT_FALSE(money.IsVisible());
}

TEST_F(MoneyTimerTest, TheTimerFlashesRedTwiceASecondInItsLastThirty) {
  HUDMissionTimer timer;
  timer.colour = {0, 200, 0, 255};
  // Above thirty seconds the ring keeps the timer's own colour.
  EXPECT_EQ(timer.RingColour(45.0f), timer.colour);
  // At 29.95 s: t = 59.9, u = 0.1 → fully red.
  const CColourRGBA red = timer.RingColour(29.95f);
  EXPECT_GE(red.r, 149);
  EXPECT_LE(red.g, 2);
  // Half a second later it is red again.
  EXPECT_GE(timer.RingColour(29.45f).r, 149);
  EXPECT_LT(timer.RingColour(29.75f).r, 150);
}

TEST_F(MoneyTimerTest, TheTimerCannotBeHiddenAndPausingErasesItsTitle) {
  HUDMissionTimer timer;
  timer.SetVisible(false);
  EXPECT_TRUE(timer.IsVisible());
  timer.SetTitle("TIMER_T");
  g_MissionTimer.SetDuration(60);
  g_MissionTimer.SetRunning(true);
  CFrameTimer::m_gameTimeMs += 5000;
  timer.Render();
  EXPECT_EQ(timer.shownSeconds, 55);
  EXPECT_STREQ(timer.title, "TIMER_T");
  // A paused timer makes Render clear both the seconds and the title. After the pause the time
  // returns as 55, since game time has not moved.
  g_MissionTimer.SetPaused(true);
  timer.Render();
  EXPECT_EQ(timer.shownSeconds, -1);
  EXPECT_EQ(timer.title[0], 0);
  g_MissionTimer.SetPaused(false);
  timer.Render();
  EXPECT_EQ(timer.shownSeconds, 55);
  timer.SetTitle(nullptr);
  EXPECT_EQ(timer.title[0], 0);
}

}  // namespace
