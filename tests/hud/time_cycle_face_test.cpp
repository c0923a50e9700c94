/*
 * Checks the clock face of the HUD: the rectangle it takes from its layout record, the angles and
 * corners of its hands, and when it shows. Each test works on its own face object, but the stopped
 * flag of the game clock is static and shared, so it is put back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/binary_table.h"
#include "app/core/preferences.h"
#include "gameplay/game_clock.h"
#include "hud/hud_time_cycle.h"
#include "tests/hud/hud_fixture.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"

namespace {

class TimeCycleFaceTest : public hudfixture::HudTest {
 protected:
  void TearDown() override {
    CGameClock::s_stopped = false;
    hudfixture::HudTest::TearDown();
  }
  HUDTimeCycle face;
};

TEST_F(TimeCycleFaceTest, EmptyUntilLoadedThenTheRecordsRectangle) {
  // An unloaded face holds huge values of opposite sign instead of a usable rectangle.
  EXPECT_EQ(face.rect[0], 1000000.0f);
  EXPECT_EQ(face.rect[1], -1000000.0f);
  TutorialRecordSpec spec;
  spec.x = 20, spec.y = 10, spec.width = 64, spec.height = 64;
  const std::vector<uint8_t> table = BuildHtb({{"Time_Cycle", BuildTimeCycleRecord(spec)}});
  HtbArchive* a = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->LoadRecord(&face, "Time_Cycle"));
  DeleteHtbArchive(a);
  const HUDRect want = face.ConvertRect(20, 10, 64, 64);
  EXPECT_FLOAT_EQ(face.rect[0], want.left);
  EXPECT_FLOAT_EQ(face.rect[3], want.top + want.height);
}

TEST_F(TimeCycleFaceTest, HandAnglesFollowTheClock) {
  EXPECT_FLOAT_EQ(HUDTimeCycle::MinuteAngle(15), 90.0f);
  // Hour 15 is 3 on the dial, 3 x 30 = 90 degrees, and 30 minutes add half an hour's step, 15.
  EXPECT_FLOAT_EQ(HUDTimeCycle::HourAngle(15, 30), 105.0f);
  EXPECT_FLOAT_EQ(HUDTimeCycle::HourAngle(0, 0), 0.0f);
}

TEST_F(TimeCycleFaceTest, AHandTurnsAboutTheCentre) {
  face.rect[0] = 100, face.rect[1] = 100, face.rect[2] = 200, face.rect[3] = 200;
  const float sx = CPreferences::s_scale2D[kScale2DX], sy = CPreferences::s_scale2D[kScale2DY];
  float x[4], y[4];
  face.HandCorners(0.0f, x, y);
  EXPECT_FLOAT_EQ(x[0], 150.0f - 4.0f * sx);
  EXPECT_FLOAT_EQ(y[0], 150.0f - 64.0f * sy);
  face.HandCorners(90.0f, x, y);
  // A quarter turn takes (-4, -64) to (64, -4).
  EXPECT_NEAR(x[0], 150.0f + 64.0f * sx, 1e-3f);
  // The scale is applied after the turn, so the hand's length of 64 now takes the x scale.
  EXPECT_NEAR(y[0], 150.0f - 4.0f * sy, 1e-3f);
}

TEST_F(TimeCycleFaceTest, HiddenWhileTheClockStandsStillUnlessForced) {
  EXPECT_TRUE(face.IsVisible());
  CGameClock::s_stopped = true;
  EXPECT_FALSE(face.IsVisible());
  face.SetVisible(true);
  EXPECT_TRUE(face.IsVisible());
  // Reset drops the forced showing, so the stopped clock hides the face again.
  face.Reset();
  EXPECT_FALSE(face.IsVisible());
}

}  // namespace
