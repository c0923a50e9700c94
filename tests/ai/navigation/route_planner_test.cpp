#include <gtest/gtest.h>

#include "ai/ai_provider.h"
#include "ai/navigation/route_planner.h"
#include "ai/navigation/walkable_walks.h"
#include "tests/ai/navigation/nav_mesh_support.h"

namespace {

class PlannerTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    SetWalkClearanceRadius(0.35f);
  }
  void TearDown() override {
    SetWalkClearanceRadius(0.35f);
    NavMeshTest::TearDown();
  }
  static bool Plan(NavRoute& r, const CVector& from, const CVector& to, int32_t depth = 50) {
    MeshLocateHint hint;
    return RoutePlanner::PlanRouteFromPoint(&r, from, to, 2, &hint, depth, 0, true, nullptr);
  }
  // Every planner search leaves each triangle open again.
  static void ExpectAllOpen(const CColModel& m) {
    for (int32_t t = 0; t < m.data->numTriangles; ++t)
      ASSERT_TRUE(m.data->triangles[t].flags & kTriangleOpen) << "triangle " << t;
  }
  // A wall of missing cells across column 5, open only in the top row.
  static std::vector<int32_t> Wall(int32_t columns, int32_t rows, int32_t column, int32_t gapRow) {
    std::vector<int32_t> holes;
    for (int32_t y = 0; y < rows; ++y)
      if (y != gapRow) holes.push_back(y * columns + column);
    return holes;
  }
};

TEST_F(PlannerTest, SameTriangleIsAStraightWalkOfGoalAndStart) {
  AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  NavRoute r;
  ASSERT_TRUE(Plan(r, {1.6f, 1.2f, 0}, {1.8f, 1.3f, 0}));
  EXPECT_EQ(r.state, kRouteComplete);
  ASSERT_EQ(r.count, 1);  // the start was not snapped: only the goal is pushed
  EXPECT_EQ(r.waypoints[0].point.x, 1.8f);
}

TEST_F(PlannerTest, RoutesAroundAWall) {
  CColModel* m = AddMesh(40, Grid(10, 6, 1.0f, 1, Wall(10, 6, 5, 5)), CVector(0, 0, 0));
  NavRoute r;
  const CVector from(2.5f, 1.3f, 0), to(8.5f, 1.3f, 0);
  ASSERT_TRUE(Plan(r, from, to));
  EXPECT_EQ(r.state, kRouteComplete);
  ASSERT_GE(r.count, 3);
  EXPECT_EQ(r.waypoints[0].point.x, to.x);  // goal at the bottom
  EXPECT_EQ(r.Last()->point.x, from.x);     // the start on top
  float highest = 0;
  for (int32_t i = 0; i < r.count; ++i) highest = std::max(highest, r.waypoints[i].point.y);
  EXPECT_GT(highest, 5.0f);  // through the gap
  EXPECT_GT(r.Length(), 6.0f + 2 * 3.5f);
  // Neighbouring waypoints can be walked between with bare lines.
  ScopedWalkClearance bare(0.0f);
  for (int32_t i = r.count - 1; i > 0; --i)
    EXPECT_TRUE(WalkBetweenLocations(r.waypoints[i], r.waypoints[i - 1], 0, 0, false, nullptr))
        << i;
  ExpectAllOpen(*m);
}

TEST_F(PlannerTest, NoRouteBetweenSeparateMeshesFailsAtOnce) {
  AddMesh(40, Grid(4, 4, 1.0f, 1), CVector(0, 0, 0));
  AddMesh(41, Grid(4, 4, 1.0f, 2), CVector(10, 0, 0));
  NavRoute r;
  r.state = kRouteComplete;
  EXPECT_FALSE(Plan(r, {1.5f, 1.2f, 0}, {11.5f, 1.2f, 0}));
  EXPECT_EQ(r.state, kRouteFailed);
  EXPECT_EQ(r.count, 0);
  EXPECT_FALSE(RoutePlanner::PlanRouteBetweenPoints({1.5f, 1.2f, 0}, {11.5f, 1.2f, 0}, 2, &r, 0));
}

TEST_F(PlannerTest, IslandsInOneMeshGiveAPartialRouteNeverAComplete) {
  CColModel* m = AddMesh(40, Grid(10, 6, 1.0f, 1, Wall(10, 6, 5, -1)), CVector(0, 0, 0));
  NavRoute r;
  ASSERT_TRUE(Plan(r, {1.5f, 1.3f, 0}, {8.5f, 1.3f, 0}));
  EXPECT_EQ(r.state, kRoutePartial);
  // It ends at the wall, as near the goal as this side allows.
  EXPECT_NEAR(r.waypoints[0].point.x, 5.0f, 1.01f);
  EXPECT_FALSE(RoutePlanner::PlanRouteBetweenPoints({1.5f, 1.3f, 0}, {8.5f, 1.3f, 0}, 2, &r, 0));
  ExpectAllOpen(*m);
}

TEST_F(PlannerTest, StartOrGoalOffTheMesh) {
  AddMesh(40, Grid(6, 6, 1.0f, 1), CVector(0, 0, 0));
  NavRoute r;
  // Far off: nothing to snap to.
  EXPECT_FALSE(Plan(r, {1.5f, 1.2f, 0}, {30, 30, 0}));
  EXPECT_EQ(r.state, kRouteFailed);
  EXPECT_FALSE(Plan(r, {-30, 1.2f, 0}, {4.5f, 4.2f, 0}));
  // Just beside the border: snapped, the bare goal point stays the final waypoint.
  ASSERT_TRUE(Plan(r, {1.5f, 1.2f, 0}, {7.0f, 3.2f, 0.5f}));
  EXPECT_EQ(r.state, kRouteComplete);
  EXPECT_EQ(r.waypoints[0].mesh, nullptr);
  EXPECT_EQ(r.waypoints[0].point.x, 7.0f);
  ASSERT_NE(r.Second(), nullptr);
  EXPECT_NE(r.Second()->mesh, nullptr);
  // A snapped start is pushed last.
  ASSERT_TRUE(Plan(r, {-1.0f, 3.2f, 0.5f}, {4.5f, 3.2f, 0}));
  EXPECT_NE(r.Last()->mesh, nullptr);
  EXPECT_LT(r.Last()->point.x, 0.1f);
}

TEST_F(PlannerTest, AnObstacleAppearingOnTheRouteIsPlannedAround) {
  CColModel* m = AddMesh(40, Grid(10, 6, 1.0f, 1), CVector(0, 0, 0));
  NavRoute r;
  const CVector from(1.5f, 2.3f, 0), to(8.5f, 2.3f, 0);
  ASSERT_TRUE(Plan(r, from, to));
  EXPECT_EQ(r.count, 1);  // straight
  // A door locks across the middle: its triangles are blocked.
  for (float y = 0.5f; y < 5.0f; y += 0.5f)
    CWalkableMeshQueryService::SetPathableInRadius({5.0f, y, 1.0f}, 0.3f, 2.0f, false);
  EXPECT_FALSE(CanWalkStraight(from, to, nullptr, 0, 2));
  ASSERT_TRUE(Plan(r, from, to));
  EXPECT_EQ(r.state, kRouteComplete);
  EXPECT_GE(r.count, 3);
  float highest = 0;
  for (int32_t i = 0; i < r.count; ++i) highest = std::max(highest, r.waypoints[i].point.y);
  EXPECT_GT(highest, 5.0f);
  // Blocked triangles stay blocked; the rest are open again.
  int32_t blocked = 0;
  for (int32_t t = 0; t < m->data->numTriangles; ++t)
    blocked += (m->data->triangles[t].flags & kTriangleBlocked) ? 1 : 0;
  EXPECT_GT(blocked, 0);
  ExpectAllOpen(*m);
  // A goal on a blocked triangle is refused.
  EXPECT_FALSE(Plan(r, from, {5.0f, 2.5f, 0}));
}

TEST_F(PlannerTest, ADepthLimitGivesAPartialRoute) {
  AddMesh(40, Grid(20, 6, 1.0f, 1, Wall(20, 6, 10, 5)), CVector(0, 0, 0));
  NavRoute r;
  ASSERT_TRUE(Plan(r, {1.5f, 1.3f, 0}, {18.5f, 1.3f, 0}, 4));
  EXPECT_EQ(r.state, kRoutePartial);
  EXPECT_LE(r.count, 5);
}

TEST_F(PlannerTest, GoalOnADropTriangleIsReplacedByTheGroundBelow) {
  ColFileModel g = MakeWalkableGrid(4, 1, 1.0f);
  g.faces[6].surface = g.faces[7].surface = kWalkClassDrop;  // the last cell, a slope
  g.vertices[4].z = g.vertices[9].z = 1.0f;
  FitColBounds(g);
  BuildColAdjacency(g, 1);
  AddMesh(40, g, CVector(0, 0, 0));
  NavRoute r;
  ASSERT_TRUE(Plan(r, {0.5f, 0.3f, 0}, {3.5f, 0.4f, 0.6f}));
  EXPECT_NE(TriangleWalkClass(*r.waypoints[0].mesh, r.waypoints[0].triangle), kWalkClassDrop);
  EXPECT_LT(r.waypoints[0].point.x, 3.01f);
}

TEST_F(PlannerTest, FindsTheNearestTriangleOfAClass) {
  ColFileModel g = MakeWalkableGrid(6, 1, 1.0f);
  g.faces[10].surface = g.faces[11].surface = 9;
  BuildColAdjacency(g, 1);
  CColModel* m = AddMesh(40, g, CVector(0, 0, 0));
  WalkableLocation found;
  ASSERT_TRUE(RoutePlanner::FindNearestOfClass(Locate({0.5f, 0.3f, 0}), 9, found));
  EXPECT_EQ(TriangleWalkClass(*found.mesh, found.triangle), 9);
  EXPECT_NEAR(found.point.x, 5.0f, 0.01f);
  EXPECT_FALSE(RoutePlanner::FindNearestOfClass(Locate({0.5f, 0.3f, 0}), 7, found));
  ExpectAllOpen(*m);
}

TEST_F(PlannerTest, FleesAwayFromTheThreat) {
  AddMesh(40, Grid(12, 12, 1.0f, 1), CVector(0, 0, 0));
  NavRoute r;
  ASSERT_TRUE(
      RoutePlanner::PlanFleeRoute(&r, {5.5f, 5.3f, 0}, {4.5f, 5.3f, 0}, 3.0f, 4.0f, 2, nullptr));
  EXPECT_EQ(r.state, kRouteComplete);
  EXPECT_GT(r.waypoints[0].point.x, 8.0f);
  // Already farther than the flee distance, with no straight walk: nothing to do.
  EXPECT_FALSE(
      RoutePlanner::PlanFleeRoute(&r, {11.8f, 5.3f, 0}, {0.5f, 5.3f, 0}, 3.0f, 4.0f, 2, nullptr));
  EXPECT_EQ(r.state, kRouteFailed);
}

TEST(NavRouteOps, StackRules) {
  NavRoute r;
  for (int32_t i = 0; i < kNavRouteCapacity + 2; ++i)
    r.PushWaypoint(WalkableLocation{nullptr, i, CVector(static_cast<float>(i), 0, 0)});
  EXPECT_EQ(r.count, kNavRouteCapacity);
  EXPECT_EQ(r.state, kRoutePartial);
  EXPECT_EQ(r.First()->triangle, 2);  // the far end went first
  EXPECT_FALSE(r.InsertFirst(WalkableLocation{}));
  EXPECT_EQ(r.At(0), nullptr);
  r.Reset();
  r.PushWaypoint(WalkableLocation{nullptr, 0, CVector(1, 0, 0)});
  NavRoute other;
  other.PushWaypoint(WalkableLocation{nullptr, 1, CVector(1, 0, 0)});
  other.PushWaypoint(WalkableLocation{nullptr, 2, CVector(2, 0, 0)});
  r.Append(other);
  ASSERT_EQ(r.count, 2);  // the other's first equals our last: skipped
  EXPECT_EQ(r.Last()->triangle, 2);
  r.PopLast();
  r.PopLast();
  r.PopLast();
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.Last(), nullptr);
}

}  // namespace

namespace {

// The path-to-entity condition's reachability is the planner's whole route:
// around a wall yes, across islands or onto another mesh no.
TEST_F(PlannerTest, TheAIAnswersReachabilityWithTheRoutePlanner) {
  AIProvider ai;
  AddMesh(40, Grid(10, 6, 1.0f, 1, Wall(10, 6, 5, 5)), CVector(0, 0, 0));
  AddMesh(41, Grid(10, 6, 1.0f, 2, Wall(10, 6, 5, -1)), CVector(20, 0, 0));
  EXPECT_TRUE(ai.CanReach({2.5f, 1.3f, 0}, {8.5f, 1.3f, 0}, 2, 0.3f)) << "through the gap";
  EXPECT_FALSE(ai.CanReach({21.5f, 1.3f, 0}, {28.5f, 1.3f, 0}, 2, 0.3f)) << "only a partial route";
  EXPECT_FALSE(ai.CanReach({2.5f, 1.3f, 0}, {22.5f, 1.3f, 0}, 2, 0.3f)) << "another mesh";
  EXPECT_FALSE(ai.CanReach({2.5f, 1.3f, 0}, {2.5f, 40.0f, 0}, 2, 0.3f)) << "off the mesh";
}

}  // namespace
