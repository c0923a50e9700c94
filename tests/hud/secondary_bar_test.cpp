/*
 * Checks the secondary health bar: how its fraction is worked out, how a track times the flash and
 * the pulse, and what hiding, rendering and resetting leave behind. General sets up a plain value
 * and maximum as the source, so no ped or prop is needed. Where timing matters, the track is
 * stepped directly by a fixed 0.02 s.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/hud_secondary_bar.h"

namespace {

class SecondaryBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_timeStep = 1.0f;
  }
  void TearDown() override { ResetAllGameState(); }
  HUDSecondaryHealthBar bar;
  void General(float max, float value) {
    bar.generalActive = true;
    bar.generalMax = max;
    bar.generalValue = value;
  }
};

TEST_F(SecondaryBarTest, AGeneralBarIsAtLeastFivePercentAndAtMostFull) {
  struct Row {
    float max, value, fraction;
  };
  // 3 of 100 is lifted from 0.03 to 0.05, but an exact 0 stays empty. A maximum of 0 gives 0 as
  // well, and so does a negative value.
  const Row rows[] = {{100, 3, 0.05f},  {100, 0, 0.0f}, {100, 50, 0.5f},
                      {100, 250, 1.0f}, {0, 5, 0.0f},   {100, -4, 0.0f}};
  for (const Row& r : rows) {
    General(r.max, r.value);
    EXPECT_FLOAT_EQ(bar.Fraction1(), r.fraction) << r.value << "/" << r.max;
  }
  bar.generalActive = false;
  EXPECT_EQ(bar.Fraction1(), 0.0f) << "no source, no bar";
  EXPECT_EQ(bar.Fraction2(), 0.0f);
}

TEST_F(SecondaryBarTest, ADropFlashesThenTheLowHealthPulseRuns) {
  SecondaryBarTrack t;
  float drain = 0.0f;
  t.Step(0.3f, false, 0.02f, &drain);
  EXPECT_EQ(t.hitFlash, 0.0f);
  t.Step(0.2f, false, 0.02f, &drain);
  // The step that starts the flash and the pulse also takes its own 0.02 off them, leaving 0.38
  // and 0.70. The drain is the loss itself, 0.3 - 0.2.
  EXPECT_FLOAT_EQ(t.hitFlash, 0.4f - 0.02f);
  EXPECT_NEAR(t.lowPulse, 0.72f - 0.02f, 1e-6f);
  EXPECT_NEAR(drain, 0.1f, 1e-6f);
  // The pulse, not the flash, colours the frame while both run.
  EXPECT_GT(HUDSecondaryHealthBar::FrameColour(t).r, HUDSecondaryHealthBar::FrameColour(t).g);
  int restarts = 0;
  float before = t.lowPulse;
  // 80 steps of 0.02 s make 1.6 s. A pulse lasts about 36 steps, so it starts again near steps 36
  // and 72. The flash ends after some 19 steps, which leaves about 61 for the drain to shrink.
  for (int i = 0; i < 80; ++i) {
    t.Step(0.2f, false, 0.02f, &drain);
    if (t.lowPulse > before) ++restarts;
    before = t.lowPulse;
  }
  EXPECT_EQ(restarts, 2) << "a pulse of 0.72 s repeats";
  EXPECT_LT(drain, 0.001f) << "the loss shrinks once the flash is over";
}

TEST_F(SecondaryBarTest, AQuietBarDoesNotFlashButStillPulses) {
  SecondaryBarTrack t;
  t.previous = 0.5f;
  t.Step(0.1f, true, 0.02f, nullptr);
  EXPECT_EQ(t.hitFlash, 0.0f);
  EXPECT_GT(t.lowPulse, 0.0f);
  const SecondaryBarTrack rest;
  EXPECT_EQ(HUDSecondaryHealthBar::FrameColour(rest), (CColourRGBA{16, 16, 16, 255}));
}

TEST_F(SecondaryBarTest, HidingClearsTheFightLayoutAndQuiet) {
  bar.SetVisible(true);
  bar.largeStyle = true;
  bar.fightLayout = true;
  bar.quiet = true;
  bar.SetVisible(false);
  EXPECT_FALSE(bar.FightLayoutOn());
  EXPECT_FALSE(bar.quiet);
  EXPECT_TRUE(bar.largeStyle);
}

TEST_F(SecondaryBarTest, FillColourAndTitles) {
  bar.fullColour = {0, 200, 0, 99};
  bar.lowColour = {200, 0, 0, 255};
  EXPECT_EQ(bar.FillColour(0.9f).g, 200);
  EXPECT_EQ(bar.FillColour(0.5f), (CColourRGBA{210, 210, 10, 99}));
  // Exactly one third already takes the low colour, with red 200 where the middle band gives 210.
  // The middle band's alpha of 99 comes from the full colour.
  EXPECT_EQ(bar.FillColour(1.0f / 3.0f).r, 200);
  bar.SetTitle1("BOSS");
  EXPECT_TRUE(bar.hasTitle1);
  bar.SetTitle1(nullptr);
  EXPECT_FALSE(bar.hasTitle1);
  bar.SetTitle2(std::string(100, 'T').c_str());
  // The key is cut to 64 characters and must still end in a terminator, which the string
  // constructor relies on.
  EXPECT_EQ(std::string(bar.title2Key).size(), 64u);
  bar.SetPeds(nullptr, nullptr);
  bar.SetProp(nullptr);
  EXPECT_EQ(bar.Fraction1(), 0.0f);
}

TEST_F(SecondaryBarTest, RenderFollowsTheGeneralValue) {
  // The first render takes in the full level; only against that does 4 of 10 count as a drop and
  // start the flash.
  General(10, 10);
  bar.Render();
  General(10, 4);
  bar.Render();
  EXPECT_FLOAT_EQ(bar.shown1, 0.4f);
  EXPECT_GT(bar.track1.hitFlash, 0.0f);
  bar.Reset();
  EXPECT_FALSE(bar.generalActive);
  EXPECT_EQ(bar.fade, 1.0f);
}

}  // namespace
