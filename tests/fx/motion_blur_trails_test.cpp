/*
 * Exercises a pool of motion blur trails directly, with no effect system loaded. Add hands out an
 * id, and that id is the handle for feeding pairs, moving the reference, releasing and finding the
 * trail. Pairs are read back oldest first, so most tests append a few with a telling x and check
 * which ones come out where. Update drives the thinning and the countdown of released trails. The
 * strip tests go on to Render and look at the quads and vertices it leaves behind.
 */
#include "fx/motion_blur_trails.h"

#include <gtest/gtest.h>

#include "fx/particle_renderer.h"
#include "render/im3d.h"
#include "tests/fx/fx_fixture.h"

namespace {

// The alpha of 200 is what the fade test divides: three pairs make two steps of 100 each.
const uint8_t kWhite[4] = {255, 255, 255, 200};

TEST(MotionBlurTrailsTest, IdsStartAtTwoAndThinningOneIsExact) {
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(5, 1.0f, kWhite, 2);
  EXPECT_EQ(id, 2);
  ASSERT_NE(trails.Find(id), nullptr);
  EXPECT_EQ(trails.Find(id)->thinning, 1.0f);
  EXPECT_EQ(trails.Find(0), nullptr);
  EXPECT_EQ(trails.Find(-1), nullptr);
  // The second trail takes the next id, and a thinning argument of 0 is stored as 0.97, while 1
  // above is kept as given.
  EXPECT_EQ(trails.Add(5, 0.0f, kWhite, 2), 3);
  EXPECT_FLOAT_EQ(trails.Find(3)->thinning, 0.97f);
}

TEST(MotionBlurTrailsTest, ACapacityOfFiveKeepsTheNewestFivePairs) {
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(5, 1.0f, kWhite, 2);
  for (int i = 0; i < 8; ++i)
    trails.AppendPair(id, CVector(float(i), 0, 0), CVector(float(i), 0, 1));
  const MotionBlurTrail* t = trails.Find(id);
  ASSERT_NE(t, nullptr);
  // Eight pairs go into room for five, so those with x 0, 1 and 2 are dropped; index 0 is then x 3
  // and index 4 is x 7.
  EXPECT_EQ(t->pairCount, 5);
  for (int i = 0; i < 5; ++i) {
    CVector a, b;
    t->Pair(i, &a, &b);
    EXPECT_FLOAT_EQ(a.x, float(i + 3)) << "pair " << i;
  }
}

TEST(MotionBlurTrailsTest, PointsKeepTheirPlaceRelativeToTheReference) {
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(5, 1.0f, kWhite, 2);
  trails.SetReference(id, CVector(10, 0, 0));
  trails.AppendPair(id, CVector(11, 0, 0), CVector(12, 0, 0));
  // Moving the reference after the append must carry the pair along: 11 lay 1 past the reference
  // at 10, so it now reads 1 past 20.
  trails.SetReference(id, CVector(20, 0, 0));
  CVector a, b;
  trails.Find(id)->Pair(0, &a, &b);
  EXPECT_FLOAT_EQ(a.x, 21.0f);
  EXPECT_FLOAT_EQ(b.x, 22.0f);
}

TEST(MotionBlurTrailsTest, AddPointPlacesAPairAcrossTheView) {
  g_particleRenderer.Reset();  // the camera at the origin
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(5, 1.0f, kWhite, 2);
  trails.AddPoint(id, CVector(0, 10, 0), 0.5f);
  trails.AddPoint(id, CVector(2, 10, 0), 0.5f);
  // Repeated at the same point: the newest pair again.
  trails.AddPoint(id, CVector(2, 10, 0), 0.5f);
  const MotionBlurTrail* t = trails.Find(id);
  ASSERT_EQ(t->pairCount, 3);
  CVector a, b;
  t->Pair(0, &a, &b);
  EXPECT_FLOAT_EQ(a.x, 0.0f);
  EXPECT_FLOAT_EQ(b.x, 0.0f);
  t->Pair(1, &a, &b);
  // Moving along x, seen along y: the pair stands along z, 0.5 each way.
  EXPECT_NEAR(a.x, 2.0f, 1e-5f);
  // Which end points up is left open, so only the length is checked here and the next line asks
  // for opposite ends.
  EXPECT_NEAR(std::fabs(a.z), 0.5f, 1e-5f);
  EXPECT_NEAR(a.z, -b.z, 1e-5f);
  CVector a2, b2;
  t->Pair(2, &a2, &b2);
  EXPECT_FLOAT_EQ(a2.z, a.z);
}

TEST(MotionBlurTrailsTest, AReleasedTrailLastsTwoUpdatesThenIsFreed) {
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(5, 1.0f, kWhite, 2);
  trails.ReleaseTrail(id);
  EXPECT_EQ(trails.Find(id)->releaseCountdown, 2);
  trails.ReleaseTrail(id);  // a second release does not restart it
  trails.Update();
  ASSERT_NE(trails.Find(id), nullptr);
  EXPECT_EQ(trails.Find(id)->releaseCountdown, 1);
  // This takes the countdown from 1 to 0, which frees the slot, so the id stops resolving and
  // nothing is left in use.
  trails.Update();
  EXPECT_EQ(trails.Find(id), nullptr);
  EXPECT_EQ(trails.InUse(), 0);
}

TEST(MotionBlurTrailsTest, WithEveryTrailMoreImportantTrailZeroIsTaken) {
  CMotionBlurTrails trails;
  int32_t ids[CMotionBlurTrails::kTrails];
  // Fills the whole pool, so the next Add has to take a slot from someone. The Update after each
  // Add gives the trails different ages, with slot 0 the oldest.
  for (int32_t& id : ids) {
    id = trails.Add(5, 1.0f, kWhite, 5);
    trails.Update();
  }
  // An importance of 1 is below everyone's 5, yet the newcomer is not refused.
  const int32_t id = trails.Add(5, 1.0f, kWhite, 1);
  EXPECT_EQ(trails.Find(ids[0]), nullptr);
  EXPECT_EQ(&trails.TrailAt(0), trails.Find(id));
  // At equal importance the oldest goes: trail 0 is the oldest as well.
  const int32_t again = trails.Add(5, 1.0f, kWhite, 5);
  EXPECT_EQ(trails.Find(ids[1]), nullptr);
  EXPECT_EQ(&trails.TrailAt(1), trails.Find(again));
}

TEST(MotionBlurTrailsTest, ThinningNarrowsEachPair) {
  CMotionBlurTrails trails;
  // An argument of 0 selects the 0.97 seen in the first test, so one Update must pull both ends
  // inwards without letting them cross.
  const int32_t id = trails.Add(5, 0.0f, kWhite, 2);
  trails.AppendPair(id, CVector(0, 0, 1), CVector(0, 0, -1));
  trails.Update();
  CVector a, b;
  trails.Find(id)->Pair(0, &a, &b);
  EXPECT_LT(a.z, 1.0f);
  EXPECT_GT(b.z, -1.0f);
  EXPECT_GT(a.z, b.z);
}

TEST(MotionBlurStripTest, ATrailOfFewerThanThreePairsDrawsNothing) {
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(10, 1.0f, kWhite, 2);
  trails.AppendPair(id, CVector(0, 0, 0), CVector(0, 0, 1));
  trails.AppendPair(id, CVector(1, 0, 0), CVector(1, 0, 1));
  trails.Render();
  EXPECT_EQ(trails.QuadsDrawn(), 0u);
}

TEST(MotionBlurStripTest, TheStripFadesFromNothingAtTheOldestPair) {
  CMotionBlurTrails trails;
  const int32_t id = trails.Add(10, 1.0f, kWhite, 2);
  for (int i = 0; i < 3; ++i)
    trails.AppendPair(id, CVector(float(i), 0, 0), CVector(float(i), 0, 1));
  trails.Update();
  trails.Render();
  // Quads lie between neighbouring pairs, so three pairs give two.
  ASSERT_EQ(trails.QuadsDrawn(), 2u);
  // Once a frame only.
  trails.Render();
  EXPECT_EQ(trails.QuadsDrawn(), 2u);
  // Each quad has four vertices of its own, so index 6 is vertex 2 of the second quad, at the
  // newest pair, as index 2 is at the middle pair.
  const RwIm3DVertex* v = trails.Vertices();
  // Step = 200 / 2: the oldest pair 0, then 100, then 200.
  EXPECT_EQ(v[0].colour[3], 0);
  EXPECT_EQ(v[2].colour[3], 100);
  EXPECT_EQ(v[6].colour[3], 200);
  // v is 1 on A and 0 on B; with no offset u runs 0 (older) to 1 (newer).
  EXPECT_EQ(v[0].v, 1.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[3].u, 1.0f);
  RwIm3DShutdown();
}

}  // namespace
