/*
 * Drives the flag-pinning lesson by calling its steps directly instead of playing it frame by
 * frame. Begin starts a level and leaves the information screen, Drop carries one flag from the
 * tray to a point and lets go, and the tests then read the score, the time left and the end state.
 * Begin has to come first, because Drop reads the tray slots of a lesson under way. The set tests
 * also compare the started lesson with the static map table it loads from.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/core/controller_settings.h"
#include "minigames/classes/class_geography.h"
#include "minigames/framework/minigame_draw.h"
#include "minigames/framework/minigame_factory.h"
#include "tests/minigames/minigame_fixture.h"

namespace {

class GeographyTest : public MinigameTest {
 protected:
  // A lesson on `level` under way, its information screen left.
  static void Begin(ClassGeography& g, int32_t level) {
    // The field is set one below the wanted level because Start moves on by one: afterwards the
    // lesson holds the set that GeoMapSetOfLevel gives for `level`.
    g.level = level - 1;
    g.Start();
    Release();
    Hold({7});  // the information screen answered
    g.Update();
    Release();
    // A fatal assertion in a helper returns from the helper only, so the calling test runs on
    // after it fails.
    ASSERT_FALSE(g.dialog.open);
    g.hudEnabled = 1;
  }
  // Carries flag k from its tray slot and lets go at `at`.
  static void Drop(ClassGeography& g, int32_t k, GeoPoint at) {
    // The slot is read at the moment of the call, so a flag that has moved up into a freed slot is
    // still found.
    g.cursor = g.traySlot[k];
    // A drop leaves a slide running; it is cut short here so that the next flag can be taken at
    // once.
    g.slideActive = false;
    g.PickUp();
    ASSERT_EQ(g.heldFlag, k);
    g.cursor = at;
    g.Release();
  }
};

struct SetCase {
  int32_t level;
  // Not the level minus one: level 2 uses set 3 and level 3 uses set 1.
  int32_t setNumber;
  int32_t flags;
  // Three textures a flag and one more: 16 flags give 3 x 16 + 1 = 49.
  int32_t textures;
  // Each flag is worth 6.25, so 16 flags reach 100 but 8 flags only 50.
  float fullScore;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of SetCase.
void PrintTo(const SetCase& c, std::ostream* os) { *os << "level " << c.level; }
class GeographySetTest : public GeographyTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(GeographySetTest, TheLevelLoadsItsSetAndEveryPinScores) {
  const SetCase& c = GetParam();
  const GeoMapSet* set = GeoMapSetOfLevel(c.level);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->setNumber, c.setNumber);
  EXPECT_EQ(set->flagCount, c.flags);
  EXPECT_EQ(GeoSetTextureCount(c.setNumber), c.textures);
  for (int32_t k = 0; k < set->flagCount; ++k) {
    EXPECT_GE(set->flags[k].x, -280.0f) << k;
    EXPECT_LE(set->flags[k].x, 295.37f) << k;
    // No point lies above y 140, which keeps them clear of the tray, where a drop at y 160 costs
    // nothing.
    EXPECT_GE(set->flags[k].y, -185.0f) << k;
    EXPECT_LE(set->flags[k].y, 140.0f) << k;
  }
  EXPECT_FLOAT_EQ(float(c.flags) * kGeoFlagScore, c.fullScore);
  ClassGeography g;
  Begin(g, c.level);
  EXPECT_EQ(g.mapSet, c.setNumber);
  EXPECT_EQ(g.flagCount, c.flags);
  // On level 1 the pins start at 2 x 16 + 1 = 33, leaving indices 33 to 48, one for each of the 16
  // flags.
  EXPECT_EQ(g.pinTexture[0], 2 * c.flags + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GeographySetTest,
    ::testing::Values(SetCase{1, 0, 16, 49, 100.0f}, SetCase{2, 3, 15, 46, 93.75f},
                      SetCase{3, 1, 15, 46, 93.75f}, SetCase{6, 5, 13, 40, 81.25f},
                      SetCase{8, 7, 8, 25, 50.0f}, SetCase{9, 8, 9, 28, 56.25f}),
    [](const ::testing::TestParamInfo<SetCase>& info) {
      return "Level" + std::to_string(info.param.level);
    });

TEST_F(GeographyTest, ALevelOutsideOneToNineLoadsAndJudgesNothing) {
  for (int32_t level : {0, 10, -3}) {
    ClassGeography g;
    Begin(g, level);
    EXPECT_EQ(g.flagCount, 0) << level;
    // This is where the first tray slot lies on a loaded level, so a flag would be picked up here
    // if there were one.
    g.cursor = GeoPoint{-250.0f, 180.0f};
    g.PickUp();
    EXPECT_FALSE(g.holding) << level;
    g.Release();
    EXPECT_FLOAT_EQ(g.score, 0.0f);
  }
}

TEST_F(GeographyTest, APinWithinTheRadiusScoresAndTheNextFlagTakesTheSlot) {
  ClassGeography g;
  Begin(g, 1);
  // Exactly 10 from Italy's point pins it.
  Drop(g, 0, GeoPoint{-10.0f + 10.0f, 60.0f});
  EXPECT_TRUE(g.placed[0]);
  EXPECT_TRUE(g.validOperation);
  EXPECT_FLOAT_EQ(g.score, 6.25f);
  // Flag 9 (index 8) slides up into the freed slot.
  EXPECT_FLOAT_EQ(g.traySlot[8].x, -250.0f);
  EXPECT_FLOAT_EQ(g.traySlot[8].y, 180.0f);
  EXPECT_TRUE(g.slideActive);
  EXPECT_EQ(g.slideTexture, g.flagTexture[8]);
  Drop(g, 1, GeoPoint{-35.0f, -25.0f});
  Drop(g, 2, GeoPoint{-105.0f, 25.0f});
  // Three pins at 6.25 make 18.75, which is 1875 in hundredths.
  EXPECT_FLOAT_EQ(g.score * 100.0f, 1875.0f);
}

TEST_F(GeographyTest, AWrongDropOverTheMapCostsFiveSecondsOnceAndOneInTheTrayNothing) {
  ClassGeography g;
  Begin(g, 1);
  g.timeLeft = 100.0f;
  Drop(g, 0, GeoPoint{-35.0f, -25.0f});  // Italy on Germany's point
  EXPECT_FALSE(g.placed[0]);
  EXPECT_TRUE(g.invalidOperation);
  EXPECT_TRUE(g.penaltyActive);
  // The second wrong drop falls while the first penalty is still running, so it must not add
  // another 5 s.
  Drop(g, 1, GeoPoint{100.0f, 100.0f});
  // The limit of 200 steps turns a penalty that never ends into a failed check instead of a hang.
  for (int i = 0; i < 200 && g.penaltyActive; ++i) g.StepPenalty();
  EXPECT_FALSE(g.penaltyActive);
  EXPECT_FLOAT_EQ(g.timeLeft, 95.0f) << "two quick wrong drops cost 5 s";
  // The flag stays set from the earlier drops, so it is cleared to show that the tray drop doesn't
  // set it again.
  g.invalidOperation = false;
  Drop(g, 2, GeoPoint{0.0f, 160.0f});
  EXPECT_FALSE(g.invalidOperation);
  EXPECT_FALSE(g.penaltyActive);
  EXPECT_TRUE(g.slideActive) << "the flag slides back";
}

TEST_F(GeographyTest, WhileSnappedTheHandPinsFromTwenty) {
  ClassGeography g;
  Begin(g, 1);
  g.cursor = GeoPoint{-10.0f + 9.0f, 60.0f};
  g.UpdateSnap();
  ASSERT_TRUE(g.snapped);
  EXPECT_FLOAT_EQ(g.snapRadius, 20.0f);
  // The cursor stays where it is; a release 19 away still pins.
  Drop(g, 0, GeoPoint{-10.0f + 19.0f, 60.0f});
  // Drop moves the cursor without calling UpdateSnap, so the widened radius still holds at the
  // release; 19 would be outside the usual 10.
  EXPECT_TRUE(g.placed[0]);
}

TEST_F(GeographyTest, PinningTheLastFlagEndsWithSuccess) {
  ClassGeography g;
  Begin(g, 8);  // eight flags: 50 at most, so only a full map wins
  for (int32_t k = 0; k < 8; ++k) {
    ASSERT_TRUE(g.active) << k;
    Drop(g, k, g.target[k]);
  }
  EXPECT_TRUE(g.success);
  EXPECT_FALSE(g.active);
  EXPECT_EQ(g.mapComplete, 1);
}

TEST_F(GeographyTest, TheTimeOutPassesOnlyFromSeventyFive) {
  for (float score : {75.0f, 50.0f}) {
    ClassGeography g;
    Begin(g, 1);
    g.score = score;
    // Less than one frame of 0.02 s, so a single Update runs the time out.
    g.timeLeft = 0.01f;
    g.Update();
    EXPECT_FALSE(g.active);
    EXPECT_EQ(g.success, score >= 75.0f ? 1 : 0) << score;
  }
}

TEST_F(GeographyTest, OceaniaOnANarrowScreenMovesEveryPointTwentyLeft) {
  ClassGeography g;
  Begin(g, 8);
  const GeoMapSet* set = GeoMapSetOfLevel(8);
  // The shift depends on the screen the tests run with, so it is measured on the first point and
  // then required of all eight.
  const float shift = set->flags[0].x - g.target[0].x;
  EXPECT_TRUE(shift == 0.0f || shift == 20.0f);
  for (int32_t k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(set->flags[k].x - g.target[k].x, shift);
}

TEST_F(GeographyTest, TheCursorStaysOnTheBoard) {
  ClassGeography g;
  Begin(g, 1);
  g.cursor = GeoPoint{0.0f, 0.0f};
  for (int i = 0; i < 100; ++i) {
    Hold({1, 3});
    g.MoveCursor();
  }
  // The right edge follows the screen's scale, so x only has an upper bound, while y must come to
  // rest exactly at 210.
  EXPECT_LE(g.cursor.x, 320.0f / MGScaleX() - 30.0f);
  EXPECT_FLOAT_EQ(g.cursor.y, 210.0f);
}

TEST_F(GeographyTest, TheLessonTurnsTheStickClampOffAndRaisesTheSensitivityUntilItEnds) {
  CControllerSettings::s_mouseSensitivity = 1.0f;
  {
    ClassGeography g;
    Begin(g, 1);
    EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.6f);
    g.End();
    EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.0f);
  }
  // Destroying the lesson after End must not change the restored sensitivity a second time.
  EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.0f);
}

}  // namespace
