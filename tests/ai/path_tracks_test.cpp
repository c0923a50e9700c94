/*
 * Drives FollowPathTrack through whole paths with no real ped movement. MakePath registers a path
 * with the PathManager, Order queues a FollowPathObjective naming it, and the track reads that
 * order in Start and acts on it in each Update. What the track asks of the ped lands in PathMover,
 * where the tests read it back. Waiting is timed by CFrameTimer::m_gameTimeMs, which the tests
 * move by hand, so the step passed to Update does not bring a wait to its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acttree/controller/path_tracks.h"
#include "ai/paths/path_manager.h"
#include "app/core/name_hash.h"
#include "services/script_service.h"
#include "tests/ai/errand_track_support.h"

namespace {

// The recording mover, with the motion intention and the tether's answer too.
struct PathMover : FakeMover {
  PedActionRequests* ActionRequests(CPed*) override { return &requests; }
  void SetMotionDirections(CPed*, const CVector& d) override { facing = d; }
  void StopMoving(CPed*) override { ++stops; }
  // A negative reach returns false and leaves *d untouched, so the caller has to fall back on its
  // own distance.
  bool PathNodeReachedDistance(CPed*, float* d) override {
    if (reach < 0.0f) return false;
    *d = reach;
    return true;
  }
  // The answer and the anchor are set separately by a test; the anchor is written only when the
  // caller passes somewhere to put it.
  int32_t TetherHold(CPed*, const CVector&, CVector* anchor) override {
    if (anchor) *anchor = tetherAnchor;
    return tether;
  }
  PedActionRequests requests;
  CVector facing;
  int32_t stops = 0;
  int32_t tether = 0;
  CVector tetherAnchor;
  float reach = -1.0f;  // below 0: no script has set one
};

// One point of a test path: wait is in seconds and heading in degrees, and actions run in the
// order listed.
struct PointSpec {
  CVector at;
  float wait = 0.0f;
  float heading = 0.0f;
  std::vector<PathAction> actions;
};

PointSpec Pt(const CVector& at) {
  PointSpec p;
  p.at = at;
  return p;
}

class PathTracksTest : public ErrandTracksTest {
 protected:
  void SetUp() override {
    ErrandTracksTest::SetUp();
    // The manager is created after the base fixture is up and deleted before the base goes down,
    // so paths exist only inside the base's lifetime.
    PathManager::Create();
  }
  void TearDown() override {
    PathManager::Delete();
    ErrandTracksTest::TearDown();
  }
  // Returns the index an order needs, found by the fixed name "Errand". A test should therefore
  // call this once: a second path would carry the same name and the lookup could not tell them
  // apart.
  int32_t MakePath(const std::vector<PointSpec>& points) {
    PathManager* m = PathManager::Get();
    EXPECT_NE(m->AddPlacementPath(3, ComputeNameHash("Errand"), 1, 255), nullptr);
    for (const PointSpec& s : points) {
      // The list lives for one turn of the loop, so the address put in pt.actions is good only
      // until AddPlacementPoint returns.
      PathActionList list;
      for (const PathAction& a : s.actions) list.Add(a);
      PathPoint pt;
      pt.position = s.at;
      pt.yawPitchRoll = CVector(s.heading, 0, 0);
      pt.waitTime = s.wait;
      pt.actions = s.actions.empty() ? nullptr : &list;
      EXPECT_TRUE(m->AddPlacementPoint(pt));
    }
    return m->FindPathIndexByName("Errand");
  }
  // Queues the order before any track starts, since Start looks for it in the queue. The returned
  // pointer lets a test read or edit the order while it is still queued.
  FollowPathObjective* Order(int32_t path, int32_t mode, float speed = 0.3f) {
    auto* o = new FollowPathObjective(ped_);
    o->pathIndex = path;
    o->mode = mode;
    o->speed = speed;
    Queue().AddObjective(o);
    return o;
  }
  void PlacePed(const CVector& at) { ped_->SetPositionXYZ(at.x, at.y, at.z); }
  static std::vector<PointSpec> Square() {
    return {Pt(CVector(0, 0, 1)), Pt(CVector(10, 0, 1)), Pt(CVector(10, 10, 1)),
            Pt(CVector(0, 10, 1))};
  }
  // Declared before its guard: members are destroyed in reverse, so the guard that holds this
  // address goes first.
  PathMover paths_;
  ScopedService<PedService> pathGuard_{&paths_};
};

// Index 1 is followed by 2 on the way out and by 0 on the way back, so the index alone cannot give
// the next one; the track has to keep the direction as well.
TEST_F(PathTracksTest, BackAndForthTurnsAtBothEnds) {
  Order(MakePath(Square()), 2);
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  std::vector<int32_t> seen{0};
  int32_t i = 0;
  for (int n = 0; n < 7; ++n) {
    ASSERT_TRUE(t.NextIndex(i));
    seen.push_back(i);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 0, 1}));
  // Both ends stop a back-and-forth walker; the middle does not.
  EXPECT_TRUE(t.IsStopPoint(0));
  EXPECT_TRUE(t.IsStopPoint(3));
  EXPECT_FALSE(t.IsStopPoint(1));
}

// Covers an empty queue and an order whose index 57 belongs to no path. After a failed Start,
// Update must also return false and send no move order.
TEST_F(PathTracksTest, NoPathEndsTheTrack) {
  FollowPathTrack none;
  EXPECT_FALSE(none.Start(&context_));
  EXPECT_FALSE(none.Update(0.03f));
  Order(57, 1);
  FollowPathTrack missing;
  EXPECT_FALSE(missing.Start(&context_));
  EXPECT_FALSE(missing.Update(0.03f));
  EXPECT_TRUE(paths_.orders.empty());
}

struct SpeedCase {
  float orderSpeed;
  float moved;
};

class PathSpeed : public PathTracksTest, public ::testing::WithParamInterface<SpeedCase> {};

// The ped stands half a unit off the first side, at y = 0.5. The order aims at y = 0 with x above
// 2, so the track steers to a spot further along the side, not straight across to it.
TEST_P(PathSpeed, WalksTowardsTheNextPointAtTheOrdersSpeed) {
  Order(MakePath(Square()), 1, GetParam().orderSpeed);
  PlacePed(CVector(2, 0.5f, 1));
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.03f));
  // Asserted, not just expected, because the lines below index orders[0].
  ASSERT_EQ(paths_.orders.size(), 1u);
  EXPECT_EQ(paths_.orders[0].flags, 0x20C1Cu);
  EXPECT_FLOAT_EQ(paths_.orders[0].speed, GetParam().moved);
  EXPECT_FLOAT_EQ(paths_.orders[0].radius, 0.3f);
  // Along the first side, ahead of the ped.
  EXPECT_GT(paths_.orders[0].point.x, 2.0f);
  EXPECT_NEAR(paths_.orders[0].point.y, 0.0f, 1e-4f);
  EXPECT_EQ(t.Current(), 1);
}

// A negative speed is the ped's own walking pace.
INSTANTIATE_TEST_SUITE_P(Paths, PathSpeed,
                         ::testing::Values(SpeedCase{0.3f, 0.3f}, SpeedCase{-1.0f, 1.1f}));

TEST_F(PathTracksTest, AWaitingTimeHoldsThePedFacingThePointsHeading) {
  std::vector<PointSpec> pts = Square();
  pts[1].wait = 2.5f;
  pts[1].heading = 180.0f;
  Order(MakePath(pts), 1);
  PlacePed(CVector(9.5f, 0, 1));
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  // Set to a non-zero value so that the 0 checked below must have been written by the track.
  paths_.requests.IntentionSpeed = 1.0f;
  EXPECT_TRUE(t.Update(0.03f));  // steers on to point 1
  EXPECT_EQ(t.Current(), 1);
  EXPECT_TRUE(t.Update(0.03f));  // reaches it and waits
  // A lower bound, so points counted earlier do not upset the check.
  const int32_t reached = svc::AI().PathPointsReached();
  EXPECT_GE(reached, 1);
  // On foot the heading less 90 degrees: 90 degrees faces -x.
  EXPECT_NEAR(paths_.facing.x, -1.0f, 1e-5f);
  EXPECT_NEAR(paths_.facing.y, 0.0f, 1e-5f);
  EXPECT_EQ(paths_.requests.IntentionSpeed, 0.0f);
  const size_t moves = paths_.orders.size();
  // The wait of 2.5 s is 2500 ms from the Update that reached the point. At 2499 ms no new order
  // goes out; one more millisecond ends the wait and the ped walks on to point 2.
  CFrameTimer::m_gameTimeMs += 2499;
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_EQ(paths_.orders.size(), moves);
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_EQ(t.Current(), 2);
  EXPECT_GT(paths_.orders.size(), moves);
}

// Each action's time starts when that action begins. With 1 s and 2 s the second begins at 1000
// ms, still holds at 2999 ms and is done at 3000 ms, when the track moves to point 2.
TEST_F(PathTracksTest, ActionsRunOneAfterTheOther) {
  std::vector<PointSpec> pts = Square();
  PathAction face;
  face.actionType = 0;
  face.orientation = CVector(90, 0, 0);  // less 90: faces +y
  face.waitTime = 1.0f;
  PathAction stop;
  stop.actionType = 1;
  stop.waitTime = 2.0f;
  pts[1].actions = {face, stop};
  Order(MakePath(pts), 1);
  PlacePed(CVector(9.5f, 0, 1));
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(t.Update(0.03f));  // the first action
  EXPECT_NEAR(paths_.facing.y, 1.0f, 1e-5f);
  // Cleared so that a turn made by the second action would show; type 1 must leave it at zero.
  paths_.facing = CVector();
  paths_.requests.IntentionSpeed = 1.0f;
  CFrameTimer::m_gameTimeMs += 1000;
  EXPECT_TRUE(t.Update(0.03f));  // the second: stands, no turn
  EXPECT_EQ(paths_.requests.IntentionSpeed, 0.0f);
  EXPECT_EQ(paths_.facing.MagnitudeSqr(), 0.0f);
  EXPECT_EQ(t.Current(), 1);
  CFrameTimer::m_gameTimeMs += 1999;
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_EQ(t.Current(), 1);
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_TRUE(t.Update(0.03f));  // the actions done, on to the next point
  EXPECT_EQ(t.Current(), 2);
}

TEST_F(PathTracksTest, TheScriptsReachDistanceDecidesWhenAPointIsReached) {
  // One path serves all three cases. The point under test is the middle one, which is not an end
  // of the once-through path.
  const int32_t path =
      MakePath({Pt(CVector(0, 0, 1)), Pt(CVector(10, 0, 1)), Pt(CVector(20, 0, 1))});
  struct Case {
    float reach;
    int32_t current;
  };
  // Five units short of the second point: not reached at the default 3, reached at 6.
  for (const Case& c : {Case{-1.0f, 1}, Case{4.0f, 1}, Case{6.0f, 2}}) {
    // Drops the previous case's order, so that the new track finds its own.
    Queue().Clear();
    Order(path, 0);
    PlacePed(CVector(2, 0, 1));
    // Every case begins with no script distance. At x = 2 the ped is 8 units from point 1, so the
    // first Update only settles on that point.
    paths_.reach = -1.0f;
    FollowPathTrack t;
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.03f));
    ASSERT_EQ(t.Current(), 1);
    PlacePed(CVector(5, 0, 1));
    paths_.reach = c.reach;
    EXPECT_TRUE(t.Update(0.03f));
    EXPECT_EQ(t.Current(), c.current) << c.reach;
  }
}

// On finishing, Update returns false and the track itself removes the order from the queue, so a
// pointer returned by Order must not be used after that.
TEST_F(PathTracksTest, AOnceThroughPathEndsAndTakesItsOrderOut) {
  Order(MakePath({Pt(CVector(0, 0, 1)), Pt(CVector(10, 0, 1))}), 0);
  PlacePed(CVector(9.8f, 0, 1));
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.IsStopPoint(1));
  EXPECT_TRUE(t.Update(0.03f));  // the last point is a stop: steer straight at it
  EXPECT_EQ(t.Current(), 1);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_EQ(Queue().count, 0u);
}

TEST_F(PathTracksTest, TheOrderKeepsThePlaceBetweenRuns) {
  FollowPathObjective* o = Order(MakePath(Square()), 1);
  PlacePed(CVector(4, 0.5f, 1));
  {
    // The inner block destroys the first track, so the second can learn the place only from
    // nodeIndex in the order.
    FollowPathTrack t;
    ASSERT_TRUE(t.Start(&context_));
    EXPECT_TRUE(t.Update(0.03f));
    EXPECT_TRUE(t.End());
  }
  EXPECT_EQ(o->nodeIndex, 1);
  FollowPathTrack again;
  ASSERT_TRUE(again.Start(&context_));
  EXPECT_EQ(again.Current(), 1);
}

// From (4, 0.5) to the anchor at (4, -5) is straight down y, hence the facing (0, -1). Update
// still returns true: the track goes on while the ped is held.
TEST_F(PathTracksTest, AWayOutOfTheTetherStandsTurnedToItsAnchor) {
  Order(MakePath(Square()), 1);
  PlacePed(CVector(4, 0.5f, 1));
  paths_.tether = 2;
  paths_.tetherAnchor = CVector(4, -5, 1);
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(paths_.orders.empty());
  EXPECT_EQ(paths_.stops, 1);
  EXPECT_NEAR(paths_.facing.y, -1.0f, 1e-5f);
}

// The order's script functions hear of each point reached and left and each
// action begun: the ped's handle first, then the path, the point and (for an
// action) its number; a slot left empty hears nothing.
struct WaypointScripts : ScriptService {
  struct Call {
    int32_t slot;
    std::vector<int32_t> numbers;
  };
  void CallObjectiveCallbackNumbers(const ObjectiveCallbackSlot& s, CPed*, const int32_t* n,
                                    int32_t count) override {
    // The callback pointer is read as the address of an int32_t holding the slot's number, so a
    // test must plant such an address in each slot it fills. The numbers are copied because n
    // belongs to the caller.
    calls.push_back({*static_cast<int32_t*>(s.callback), std::vector<int32_t>(n, n + count)});
  }
  void ReleaseObjectiveCallback(ObjectiveCallbackSlot&) override {}
  std::vector<Call> calls;
};

TEST_F(PathTracksTest, TheOrdersScriptFunctionsHearOfEachPointAndAction) {
  WaypointScripts scripts;
  ScopedService<ScriptService> guard{&scripts};
  std::vector<PointSpec> pts = Square();
  PathAction stop;
  stop.actionType = 1;
  stop.waitTime = 1.0f;
  pts[1].actions = {stop};
  const int32_t path = MakePath(pts);
  FollowPathObjective* o = Order(path, 1);
  int32_t ids[3] = {0, 1, 2};
  o->callbacks[0].callback = &ids[0];
  o->callbacks[2].callback = &ids[2];
  PlacePed(CVector(9.5f, 0, 1));
  FollowPathTrack t;
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_TRUE(t.Update(0.03f));
  // Only the last two calls are examined, since the track may have reported earlier points.
  // Reaching point 1 comes first, then its action 0.
  ASSERT_GE(scripts.calls.size(), 2u);
  const WaypointScripts::Call& reached = scripts.calls[scripts.calls.size() - 2];
  EXPECT_EQ(reached.slot, 0);
  EXPECT_EQ(reached.numbers, (std::vector<int32_t>{path, 1}));
  EXPECT_EQ(scripts.calls.back().slot, 2);
  EXPECT_EQ(scripts.calls.back().numbers, (std::vector<int32_t>{path, 1, 0}));
  for (const WaypointScripts::Call& c : scripts.calls) EXPECT_NE(c.slot, 1) << "left: unset";
  // The order outlives this function's locals, so the addresses of ids are taken out before they
  // dangle.
  for (ObjectiveCallbackSlot& slot : o->callbacks) slot.callback = nullptr;
}

}  // namespace
