/*
 * Checks what a ped can see, in two parts: the view cone, which is pure geometry, and the line of
 * sight, whose answers are cached per entity. The query stamp goes up by one for each question put
 * to the world, so the tests compare it before and after a call to tell a cached answer from a
 * fresh one. Cached answers go stale only through AgeCache or Reset, which the tests call by hand
 * in place of running frames.
 */
#include "ai/perception/ped_vision.h"

#include <gtest/gtest.h>

#include "tests/ai/ai_world_support.h"
#include "tests/support/case_names.h"

namespace {

class PedVisionTest : public AiWorldTest {};

struct ConeCase {
  const char* name;
  float degreesOff;  // from straight ahead, to the left
  float distance;    // horizontal
  float height;      // of the point above the ped
  bool want;
};

class PedViewConeTest : public PedVisionTest, public ::testing::WithParamInterface<ConeCase> {};

TEST_P(PedViewConeTest, HorizontalRangeAndHalfAngle) {
  const ConeCase& c = GetParam();
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(p, nullptr);
  PedAI* ai = GetPedAI(p);
  ASSERT_NE(ai, nullptr);
  const float a = c.degreesOff * kPi / 180.0f;
  // Heading 0 faces +y and left is -x, hence the minus on the sine. At 46 degrees and distance 10
  // the point is about (-7.2, 6.9). The height is added to the ped's own z of 1.
  const CVector point(-std::sin(a) * c.distance, std::cos(a) * c.distance, 1.0f + c.height);
  EXPECT_EQ(ai->vision.IsInViewCone(point), c.want);
}

// The angle cases close in on the edge from 44 and 46 degrees. The height cases show that distance
// is measured along the ground: 50 up and 10 away is 51 in a straight line, yet in range.
INSTANTIATE_TEST_SUITE_P(Table, PedViewConeTest,
                         ::testing::Values(ConeCase{"AheadInRange", 0, 10, 0, true},
                                           ConeCase{"AheadJustBeyond", 0, 20.1f, 0, false},
                                           ConeCase{"BeyondHowEverHigh", 0, 20.1f, -30, false},
                                           ConeCase{"HighAboveInRange", 0, 10, 50, true},
                                           ConeCase{"FortyFourDegrees", 44, 10, 0, true},
                                           ConeCase{"FortySixDegrees", 46, 10, 0, false},
                                           ConeCase{"Behind", 180, 5, 0, false}),
                         CaseName());

TEST_F(PedVisionTest, AWallHidesAndTheCacheKeepsTheAnswer) {
  CPed* observer = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* seen = MakePed(CVector(0, 12, 1), kPi);
  ASSERT_TRUE(observer && seen);
  PedAI* ai = GetPedAI(observer);
  EXPECT_TRUE(ai->vision.CanSee(seen->AsEntity()));
  // A wall put up now is not seen until the cached answer ages out.
  Building(kWallModel, CVector(0, 6, 0));
  // The direct test does not use the cache, so it notices the wall at once while CanSee still
  // gives the old answer.
  EXPECT_FALSE(ai->vision.TestLineOfSight(seen->AsEntity(), 0));
  // Read after the direct test, so that only the CanSee calls below are measured.
  const uint32_t stamp = GetQueryStamp();
  EXPECT_TRUE(ai->vision.CanSee(seen->AsEntity()));
  EXPECT_TRUE(ai->vision.CanSee(seen->AsEntity()));
  EXPECT_EQ(GetQueryStamp(), stamp);
  // Nine rounds of ageing are enough to outlast any entry's life.
  for (int i = 0; i < 9; ++i) ai->vision.AgeCache();
  EXPECT_EQ(ai->vision.CachedCount(), 0);
  EXPECT_FALSE(ai->vision.CanSee(seen->AsEntity()));
  EXPECT_EQ(GetQueryStamp(), stamp + 1);
  // Itself: always; null: never; neither asks the world.
  EXPECT_TRUE(ai->vision.CanSee(observer->AsEntity()));
  EXPECT_FALSE(ai->vision.CanSee(nullptr));
  EXPECT_EQ(GetQueryStamp(), stamp + 1);
}

TEST_F(PedVisionTest, EyeOverrideLooksOverTheWall) {
  CPed* observer = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(observer, nullptr);
  Building(kWallModel, CVector(0, 6, 0));
  PedAI* ai = GetPedAI(observer);
  const CVector over(0, 12, 8);
  EXPECT_FALSE(ai->vision.CanSeePoint(CVector(0, 12, 1)));
  // From 8 up to a point 8 up the line runs level and passes over the wall, though the ped itself
  // has not moved.
  ai->vision.SetEyeOverride(CVector(0, 0, 8));
  EXPECT_TRUE(ai->vision.CanSeePoint(over));
  ai->vision.Reset();
  EXPECT_FALSE(ai->vision.CanSeePoint(CVector(0, 12, 1)));
}

TEST_F(PedVisionTest, AFullCacheStoresNothingMore) {
  CPed* observer = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(observer, nullptr);
  PedAI* ai = GetPedAI(observer);
  std::vector<CObject*> things;
  // One object more than the cache holds. Each gets its own spot, at most about 22 degrees off
  // straight ahead.
  for (int i = 0; i < CPedVision::kCacheSize + 1; ++i) {
    things.push_back(new CObject);
    things.back()->SetPositionXYZ(static_cast<float>(i % 5) - 2.0f,
                                  5.0f + static_cast<float>(i) * 0.5f, 1.0f);
    ai->vision.CanSee(things.back());
  }
  EXPECT_EQ(ai->vision.CachedCount(), CPedVision::kCacheSize);
  const uint32_t stamp = GetQueryStamp();
  // The last object found no room, so asking twice costs two questions; had the first answer been
  // stored, the stamp would rise by one.
  ai->vision.CanSee(things.back());
  ai->vision.CanSee(things.back());
  EXPECT_EQ(GetQueryStamp(), stamp + 2);
  for (CObject* o : things) delete o;
}

// The cache's live count follows each writer: CanSee fills an entry, ageing
// empties them, Reset empties all, and an empty cache fills again. At each
// step a cached entity is answered without asking the world and any other
// with one question.
TEST_F(PedVisionTest, TheCacheAnswersAfterFillingAgeingAndReset) {
  CPed* observer = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(observer, nullptr);
  PedAI* ai = GetPedAI(observer);
  CObject a, b;
  a.SetPositionXYZ(-1.0f, 6.0f, 1.0f);
  b.SetPositionXYZ(1.0f, 8.0f, 1.0f);
  uint32_t stamp = GetQueryStamp();
  EXPECT_TRUE(ai->vision.CanSee(&a));
  for (int i = 0; i < 3; ++i) ai->vision.AgeCache();  // every entry lives 4 frames or more
  EXPECT_TRUE(ai->vision.CanSee(&b));
  // One question each for a and b. The assertion also moves the expected stamp on, so the later
  // checks count from here. Three rounds of ageing were too few to drop a, which leaves two
  // entries.
  EXPECT_EQ(GetQueryStamp(), stamp += 2);
  EXPECT_EQ(ai->vision.CachedCount(), 2);
  EXPECT_TRUE(ai->vision.CanSee(&a));
  EXPECT_TRUE(ai->vision.CanSee(&b));
  EXPECT_EQ(GetQueryStamp(), stamp);
  for (int i = 0; i < 9; ++i) ai->vision.AgeCache();
  EXPECT_EQ(ai->vision.CachedCount(), 0);
  // Ageing an empty cache must not push the live count below 0; the count of 1 after the refill
  // depends on it.
  ai->vision.AgeCache();
  EXPECT_TRUE(ai->vision.CanSee(&a));
  EXPECT_EQ(GetQueryStamp(), stamp += 1);
  EXPECT_TRUE(ai->vision.CanSee(&a));
  EXPECT_EQ(GetQueryStamp(), stamp);
  EXPECT_EQ(ai->vision.CachedCount(), 1);
  ai->vision.Reset();
  EXPECT_EQ(ai->vision.CachedCount(), 0);
  // The same check on a cache emptied by Reset instead of by age. Afterwards both objects cost a
  // question again.
  ai->vision.AgeCache();
  EXPECT_TRUE(ai->vision.CanSee(&b));
  EXPECT_TRUE(ai->vision.CanSee(&a));
  EXPECT_EQ(GetQueryStamp(), stamp += 2);
  EXPECT_TRUE(ai->vision.CanSee(&b));
  EXPECT_EQ(GetQueryStamp(), stamp);
  EXPECT_EQ(ai->vision.CachedCount(), 2);
}

}  // namespace
