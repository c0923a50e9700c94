// Rails: the point chain, bounds, pools, and the rail prop's approach and
// grab tests.
#include "world/entities/rail.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/general_maths.h"
#include "tests/support/world_fixture.h"
#include "app/core/pool.h"
#include "world/entities/rail_prop.h"

namespace {

// Compares each component to within 1e-5, leaving room for float rounding.
void ExpectVec(const CVector& a, const CVector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The rail pools are shut down and set up again so that the used counts start from zero. Several
// tests never delete their rails and leave them to the shutdown in TearDown.
class RailTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RailPools::ShutDown();
    RailPools::Initialise();
  }
  void TearDown() override {
    RailPools::ShutDown();
    WorldTest::TearDown();
  }
  // Record type 0 starts a rail and type 1 adds a point to it, so the first point must go in as 0.
  // The rail stays in the pools after the builder is gone, and a caller that needs its slots back
  // deletes it.
  static RailPointList* Build(const std::vector<CVector>& points) {
    RailBuilder b;
    for (size_t i = 0; i < points.size(); ++i)
      EXPECT_TRUE(b.AddRecord(i == 0 ? 0 : 1, points[i].x, points[i].y, points[i].z));
    return b.GetRail();
  }
};

// With a single point the extent is zero, so the radius is just the fixed margin of 3.
TEST_F(RailTest, AOnePointRailHasThatCentreAndRadiusThree) {
  RailPointList* rail = Build({CVector(4, 5, 6)});
  CVector centre;
  float heading = 1.0f;
  rail->ComputeBounds(&centre, &heading);
  EXPECT_FLOAT_EQ(rail->GetRadius(), 3.0f);
  ExpectVec(centre, CVector(4, 5, 6));
}

TEST_F(RailTest, BoundsSpanThePoints) {
  // The centre is the middle of the bounding box, not the mean of the points: x spans 0 to 6 and y
  // 0 to 8, giving (3, 4, 0), while the mean x would be 4.
  RailPointList* rail = Build({CVector(0, 0, 0), CVector(6, 0, 0), CVector(6, 8, 0)});
  CVector centre;
  float heading = 0.0f;
  rail->ComputeBounds(&centre, &heading);
  ExpectVec(centre, CVector(3, 4, 0));
  EXPECT_FLOAT_EQ(rail->GetRadius(), 8.0f);  // |(3, 4, 0)| + 3
}

// The rail keeps its own walk position: GetFirstPoint resets it and GetNextPoint moves it on.
// Running past the end must not wrap round to the start. GetPointAfter works from the point it is
// given and returns null for the last point or one that is not on the rail.
TEST_F(RailTest, WalkEndsAndStaysEnded) {
  RailPointList* rail = Build({CVector(0, 0, 0), CVector(1, 0, 0)});
  RailPoint* first = rail->GetFirstPoint();
  ASSERT_NE(first, nullptr);
  RailPoint* second = rail->GetNextPoint();
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->x, 1.0f);
  EXPECT_EQ(rail->GetNextPoint(), nullptr);
  EXPECT_EQ(rail->GetNextPoint(), nullptr);
  EXPECT_EQ(rail->GetPointAfter(first), second);
  EXPECT_EQ(rail->GetPointAfter(second), nullptr);
  RailPoint stray(0, 0, 0);  // not on the rail
  EXPECT_EQ(rail->GetPointAfter(&stray), nullptr);
}

TEST_F(RailTest, DestroyingARailReturnsItsPoints) {
  RailPointList* rail = Build({CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0)});
  EXPECT_EQ(RailPools::PointPool()->GetNoOfUsedSpaces(), 3);
  EXPECT_EQ(RailPools::ListPool()->GetNoOfUsedSpaces(), 1);
  delete rail;
  EXPECT_EQ(RailPools::PointPool()->GetNoOfUsedSpaces(), 0);
  EXPECT_EQ(RailPools::ListPool()->GetNoOfUsedSpaces(), 0);
}

TEST_F(RailTest, AFullPointPoolGivesNullWithNoSideEffects) {
  std::vector<RailPoint*> points;
  for (int32_t i = 0; i < kRailPointPoolSize; ++i) points.push_back(new RailPoint(0, 0, 0));
  // When the pool is full, new yields null rather than throwing, so callers have to test the
  // result.
  EXPECT_EQ(new RailPoint(1, 2, 3), nullptr);
  RailBuilder b;
  EXPECT_FALSE(b.AddRecord(0, 0, 0, 0));
  // A rail must not be taken from the list pool when its first point could not be made.
  EXPECT_EQ(RailPools::ListPool()->GetNoOfUsedSpaces(), 0);
  for (RailPoint* p : points) delete p;
  std::vector<RailPointList*> rails;
  // One point per rail, so the points in use equal the rails. The same count after the failed
  // record shows that its point was given back.
  for (int32_t i = 0; i < kRailListPoolSize; ++i) rails.push_back(Build({CVector(0, 0, 0)}));
  RailBuilder full;
  EXPECT_FALSE(full.AddRecord(0, 0, 0, 0));  // no rail: its point goes back
  EXPECT_EQ(RailPools::PointPool()->GetNoOfUsedSpaces(), kRailListPoolSize);
  for (RailPointList* r : rails) delete r;
}

// A straight rail along x at height 1, its prop at the middle.
struct RailScene {
  RailPointList* rail;
  CObject* prop;
};

class RailPropTest : public RailTest {
 protected:
  // The rail runs from x = 0 to x = 10, so ComputeBounds puts the prop at (5, 0, 1). Nothing here
  // ties the two together; the update functions take prop and rail side by side.
  RailScene Scene() {
    AddModel(700, CVector(-1, -1, -1), CVector(1, 1, 1));
    RailScene s;
    s.rail = Build({CVector(0, 0, 1), CVector(10, 0, 1)});
    CVector centre;
    float heading;
    s.rail->ComputeBounds(&centre, &heading);
    s.prop = MakeObject(700, centre);
    return s;
  }
};

TEST_F(RailPropTest, ApproachWithinThreeQuartersOfAUnit) {
  RailScene s = Scene();
  struct Case {
    float y;
    bool approach;
  };
  // The probe runs from the player forward (+y) 0.3; the rail lies at y = 0.
  for (const Case c : {Case{-1.0f, true}, Case{-1.04f, true}, Case{-1.06f, false}}) {
    PlayerRailState state;
    RailPlayer player;
    player.position = CVector(5, c.y, 1);
    player.forward = CVector(0, 1, 0);
    UpdateRailApproach(s.prop, s.rail, player, state);
    EXPECT_EQ(state.approach, c.approach) << c.y;
    if (c.approach) {
      EXPECT_EQ(state.railProp, s.prop);
      ExpectVec(state.grabPosition, CVector(5, 0, 1));
      ExpectVec(state.grabDirection, CVector(10, 0, 0));
    }
  }
  // Near the rail's first point the approach is dropped.
  PlayerRailState state;
  RailPlayer player;
  // The probe ends at y = -0.2, well within reach, so only the closeness to the first point can
  // refuse it.
  player.position = CVector(0.1f, -0.5f, 1);
  player.forward = CVector(0, 1, 0);
  UpdateRailApproach(s.prop, s.rail, player, state);
  EXPECT_FALSE(state.approach);
  EXPECT_EQ(state.railProp, nullptr);
  // A jumping player is not tested.
  player.position = CVector(5, -0.5f, 1);
  // Mid-rail at y = -0.5 would otherwise qualify, which leaves the jump as the only reason for
  // refusal.
  player.playingJump = true;
  UpdateRailApproach(s.prop, s.rail, player, state);
  EXPECT_FALSE(state.approach);
}

// A global, since the lambda that counts mounts captures nothing.
int g_mounts = 0;

TEST_F(RailPropTest, GrabPointKeepsSixTenthsFromTheEnds) {
  RailScene s = Scene();
  RailGrabActions actions;
  actions.mount = [](CEntity*) { ++g_mounts; };
  struct Case {
    float x, attachX;
  };
  // On a rail from 0 to 10 the attach x is kept between 0.6 and 9.4: 0.3 moves up to 0.6, 9.9
  // moves down to 9.4, and 5 stays. Each grab must call the mount hook exactly once.
  for (const Case c : {Case{5.0f, 5.0f}, Case{0.3f, 0.6f}, Case{9.9f, 9.4f}}) {
    g_mounts = 0;
    PlayerRailState state;
    RailPlayer player;
    player.position = CVector(c.x, 0.1f, 1.0f);
    player.heading = 0.2f;
    UpdateRailGrab(s.prop, s.rail, player, state, actions);
    EXPECT_TRUE(state.grab);
    EXPECT_NEAR(state.attachPoint.x, c.attachX, 1e-5f) << c.x;
    EXPECT_EQ(g_mounts, 1);
  }
}

// The rail can be held facing either way along its segment, and the player's heading picks the
// closer one. The resulting heading is exactly along the rail, not the player's own 1.5. The
// second call reuses a state that already has a grab, so the heading must be worked out afresh.
TEST_F(RailPropTest, GrabTakesTheSegmentDirectionNearerThePlayersHeading) {
  RailScene s = Scene();
  PlayerRailState state;
  RailPlayer player;
  player.position = CVector(5, 0.1f, 1.0f);
  player.heading = -1.5f;  // facing +x
  UpdateRailGrab(s.prop, s.rail, player, state, {});
  EXPECT_NEAR(state.heading, GetHeadingFromTo(CVector(0, 0, 0), CVector(1, 0, 0)), 1e-5f);
  player.heading = 1.5f;  // facing -x
  UpdateRailGrab(s.prop, s.rail, player, state, {});
  EXPECT_NEAR(state.heading, GetHeadingFromTo(CVector(1, 0, 0), CVector(0, 0, 0)), 1e-5f);
}

CMatrix g_attachMatrix;

// The matrix handed to the hook has to agree with the state: its position is the attach point and
// its forward gives the rail heading that was chosen, not the player's raw -1.5.
TEST_F(RailPropTest, TheAttachMatrixFacesTheGrabHeadingAtTheAttachPoint) {
  RailScene s = Scene();
  RailGrabActions actions;
  actions.setAttachMatrix = [](const CMatrix& m) { g_attachMatrix = m; };
  PlayerRailState state;
  RailPlayer player;
  player.position = CVector(5, 0.1f, 1.0f);
  player.heading = -1.5f;
  UpdateRailGrab(s.prop, s.rail, player, state, actions);
  ASSERT_TRUE(state.grab);
  ExpectVec(g_attachMatrix.position, state.attachPoint);
  EXPECT_NEAR(HeadingOfForward(g_attachMatrix.forward), state.heading, 1e-5f);
}

TEST_F(RailPropTest, NoGrabAwayFromTheRail) {
  RailScene s = Scene();
  PlayerRailState state;
  // Set beforehand so that the check below proves a failed grab test clears an old grab rather
  // than leaving it.
  state.grab = true;
  RailPlayer player;
  player.position = CVector(5, 0.5f, 1.0f);  // 0.5 off: not near
  UpdateRailGrab(s.prop, s.rail, player, state, {});
  EXPECT_FALSE(state.grab);
  // The player has not moved and is still 0.5 off the rail, so it is the hold alone that skips the
  // distance test. The probe point is then the player's own position.
  state.railHold = true;  // holding on: grabbed at once
  UpdateRailGrab(s.prop, s.rail, player, state, {});
  EXPECT_TRUE(state.grab);
  ExpectVec(state.probePoint, player.position);
  ClearRailState(state, false);
  EXPECT_FALSE(state.grab || state.railHold || state.approach);
}

}  // namespace
