/*
 * Rides a ped along a straight path of three points under a flee-on-path order and checks the
 * speed asked of the mover for different pursuer positions, then the order's progress and end.
 * RiderMover supplies the rider's statistics and records the ride orders; the path manager is
 * built for each test and deleted after it.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "acttree/controller/bike_path_tracks.h"
#include "ai/paths/path_manager.h"
#include "app/core/name_hash.h"
#include "tests/ai/errand_track_support.h"

namespace {

// The recording mover with the rider's statistics.
struct RiderMover : FakeMover {
  // An index without an entry gives 0 but still returns true, so the track never sees a statistic
  // as missing.
  bool PedStat(CPed*, int32_t index, int32_t& out) override {
    auto it = stats.find(index);
    out = it == stats.end() ? 0 : it->second;
    return true;
  }
  std::map<int32_t, int32_t> stats{{27, 5},   {28, 10}, {29, 20},  {24, 80}, {25, 90},
                                   {26, 100}, {35, 50}, {37, 120}, {14, 60}};
};

class BikePathTest : public ErrandTracksTest {
 protected:
  void SetUp() override {
    ErrandTracksTest::SetUp();
    PathManager::Create();
    PathManager* m = PathManager::Get();
    ASSERT_NE(m->AddPlacementPath(3, ComputeNameHash("Escape"), 1, 255), nullptr);
    // AddPlacementPoint names no path, so these points rely on the path having been added just
    // before.
    for (float x : {0.0f, 40.0f, 80.0f}) {
      PathPoint pt;
      pt.position = CVector(x, 0, 1);
      ASSERT_TRUE(m->AddPlacementPoint(pt));
    }
    path_ = m->FindPathIndexByName("Escape");
  }
  void TearDown() override {
    PathManager::Delete();
    ErrandTracksTest::TearDown();
  }
  // The raw pointer goes into the queue; the caller reads it only while the order is still there.
  FollowPathObjective* Order() {
    auto* o = new FleeOnPathOnBikeObjective(ped_);
    o->pathIndex = path_;
    o->mode = 0;
    Queue().AddObjective(o);
    return o;
  }
  // Returns the speed of the last ride order, or -1 if none was given, which matches no expected
  // pace.
  float RideWithPursuerAt(const CVector& at) {
    Order();
    ped_->SetPositionXYZ(10, 0.5f, 1);
    CPed* pursuer = MakePed(at, 0);
    svc::AI().SetFocus(ped_, pursuer->AsEntity());
    FleeOnPathOnBikeTrack t;
    EXPECT_TRUE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.03f));
    EXPECT_FALSE(rider_.orders.empty());
    return rider_.orders.empty() ? -1.0f : rider_.orders.back().speed;
  }
  RiderMover rider_;
  ScopedService<PedService> riderGuard_{&rider_};
  int32_t path_ = -1;
};

// The ped faces +y: a pursuer south of it is behind.
TEST_F(BikePathTest, APursuerFarBehindLetsTheRiderEase) {
  EXPECT_FLOAT_EQ(RideWithPursuerAt(CVector(10, -30, 1)), 1.0f);
}

TEST_F(BikePathTest, APursuerCloseBehindPushesTheRiderOn) {
  // Beyond a (5) but inside c (20): from statistic 24 towards 26.
  EXPECT_NEAR(RideWithPursuerAt(CVector(10, -12.0f, 1)), 0.8f + 0.2f * 0.5f, 1e-4f);
}

TEST_F(BikePathTest, APursuerAheadFarOffGivesTheTopPace) {
  EXPECT_FLOAT_EQ(RideWithPursuerAt(CVector(10, 40, 1)), 1.2f);
}

TEST_F(BikePathTest, TheOrderKnowsTheNextPointAndEndsAtTheLast) {
  FollowPathObjective* o = Order();
  ped_->SetPositionXYZ(10, 0.5f, 1);
  FleeOnPathOnBikeTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_EQ(o->nodeIndex, 1);  // the point after the one the frame began at
  ped_->SetPositionXYZ(79.5f, 0, 1);
  // The loop is bounded so that an order that never ends fails the test instead of hanging it.
  for (int i = 0; i < 4 && Queue().count > 0; ++i) t.Update(0.03f);
  EXPECT_EQ(Queue().count, 0u);
}

}  // namespace
