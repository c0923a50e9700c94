/*
 * Checks how world objects become obstacles on the walkable mesh, how close ones are grouped, and
 * how removal and clearing undo this. An object can be added directly or queued; one without
 * collision data waits in a pending list until a later pass. Groups are rings linked through
 * nextInGroup, with their ids handed out from a 64-bit mask. Obstacles, queues and mask are shared
 * state, so the tests watch their counts as well as single obstacles.
 */
#include <gtest/gtest.h>

#include "ai/navigation/dynamic_obstacles.h"
#include "tests/ai/navigation/nav_mesh_support.h"

namespace {

class ObstaclesTest : public NavMeshTest {
 protected:
  void SetUp() override {
    NavMeshTest::SetUp();
    // One mesh of 20 by 20 cells of size 1, so anything placed past 20 is off it.
    AddMesh(40, Grid(20, 20, 1.0f, 1), CVector(0, 0, 0));
    // A unit box centred on the object in plan, with its base at the object's own height.
    BoxModel(kCrate, CVector(-0.5f, -0.5f, 0), CVector(0.5f, 0.5f, 1));
  }
  CObject* Crate(float x, float y, float z = 0.0f) { return Object(kCrate, CVector(x, y, z)); }
  static constexpr int32_t kCrate = 60;
};

TEST_F(ObstaclesTest, AQueuedCrateBecomesAFourCornerObstacleOnce) {
  CObject* c = Crate(5, 5);
  QueueEntityObstacle(c);
  QueueEntityObstacle(c);
  // Queueing does not look for duplicates; the second entry is dropped when the list is processed.
  EXPECT_EQ(ObstacleAddListCount(), 2);
  ProcessPendingObstacles();
  ProcessObstacleAddList();
  EXPECT_EQ(ObstacleAddListCount(), 0);
  ASSERT_EQ(ObstacleCount(), 1);
  const DynamicObstacle& o = *GetObstacle(0);
  EXPECT_EQ(o.cornerCount, 4u);
  EXPECT_EQ(o.entity, c);
  EXPECT_NEAR(o.centre[0], 5.0f, 1e-5f);
  // Half the diagonal of a unit square: sqrt(0.5 * 0.5 + 0.5 * 0.5).
  EXPECT_NEAR(o.radius, 0.7071f, 1e-3f);
  EXPECT_TRUE(PointInAnyObstacle(nullptr, CVector(5.2f, 4.9f, 0.5f)));
  EXPECT_FALSE(PointInAnyObstacle(nullptr, CVector(5.2f, 4.9f, 3.0f)));  // above it
  // The first argument names an obstacle to skip. With the only crate skipped, nothing contains
  // the point.
  EXPECT_FALSE(PointInAnyObstacle(&o, CVector(5.2f, 4.9f, 0.5f)));
  // Exactly on an edge is outside.
  EXPECT_FALSE(PointInObstacle(o, CVector(5.5f, 5.0f, 0.5f), 0.5f, 0.5f));
  bool inside = false;
  EXPECT_TRUE(IsPointInObstacleOnMesh(CVector(5.1f, 5.1f, 0.2f), &inside));
  EXPECT_TRUE(inside);
  EXPECT_FALSE(IsPointInObstacleOnMesh(CVector(50, 50, 0), &inside));
  RemoveEntityObstacle(c);
  EXPECT_EQ(ObstacleCount(), 0);
}

TEST_F(ObstaclesTest, NotAnObstacleOffTheMeshOrWithoutCollisionYet) {
  AddEntityObstacle(Crate(40, 40));
  EXPECT_EQ(ObstacleCount(), 0);
  CObject* c = Crate(3, 3);
  CColModel* col = c->GetColModel();
  // Kept aside so that the same data can be put back below, as if it had just been loaded.
  CColData* data = col->data;
  col->data = nullptr;
  AddEntityObstacle(c);
  EXPECT_EQ(ObstaclePendingCount(), 1);
  ProcessPendingObstacles();
  // A pass that finds the data still absent keeps the crate waiting instead of dropping it.
  EXPECT_EQ(ObstaclePendingCount(), 1);
  col->data = data;
  // The pending pass runs before the add list, so what the first lets through can still be placed
  // by the second.
  ProcessPendingObstacles();
  ProcessObstacleAddList();
  EXPECT_EQ(ObstaclePendingCount(), 0);
  EXPECT_EQ(ObstacleCount(), 1);
}

TEST_F(ObstaclesTest, CloseCratesGroupUnlessApartInHeight) {
  CObject* a = Crate(5, 5);
  CObject* b = Crate(6.5f, 5);  // 0.5 apart
  AddEntityObstacle(a);
  AddEntityObstacle(b);
  ASSERT_EQ(ObstacleCount(), 2);
  EXPECT_NE(GetObstacle(0)->groupId, kNoObstacleGroup);
  EXPECT_EQ(GetObstacle(0)->groupId, GetObstacle(1)->groupId);
  // The first group takes the lowest id, 0, which is bit 0 of the mask.
  EXPECT_EQ(ObstacleGroupMask(), 1u);
  // A third crate 0.5 along but lifted 3 above the others' height range.
  CObject* c = Crate(8, 5, 5.0f);
  DynamicObstacle o;
  // Builds into a local obstacle that is never added, so the height ranges can be compared without
  // touching the groups.
  ASSERT_TRUE(BuildObstacleFromBox(o, c, CVector(-0.5f, -0.5f, 0), CVector(0.5f, 0.5f, 1)));
  EXPECT_FALSE(o.zLow < GetObstacle(1)->zHigh && o.zHigh > GetObstacle(1)->zLow);
}

TEST_F(ObstaclesTest, RemovingTheMiddleOfAChainUngroupsTheEnds) {
  CObject* a = Crate(5, 5);
  CObject* b = Crate(6.5f, 5);
  CObject* c = Crate(8, 5);
  for (CObject* e : {a, b, c}) AddEntityObstacle(e);
  ASSERT_EQ(ObstacleCount(), 3);
  // The middle crate is 0.5 from each neighbour, but the ends are 2 apart. Without it neither end
  // is close to anything, so the group dissolves and its id is freed.
  RemoveEntityObstacle(b);
  ASSERT_EQ(ObstacleCount(), 2);
  EXPECT_EQ(FindEntityObstacle(a)->groupId, kNoObstacleGroup);
  EXPECT_EQ(FindEntityObstacle(c)->groupId, kNoObstacleGroup);
  EXPECT_EQ(ObstacleGroupMask(), 0u);
}

TEST_F(ObstaclesTest, RemovingOneOfThreeMutuallyCloseRegroupsTheRest) {
  CObject* a = Crate(5, 5);
  CObject* b = Crate(6.3f, 5);
  // Each pair of the three is 0.3 apart, so the first two stay close without this one.
  CObject* c = Crate(5.6f, 6.3f);
  for (CObject* e : {a, b, c}) AddEntityObstacle(e);
  ASSERT_EQ(ObstacleCount(), 3);
  RemoveEntityObstacle(c);
  const DynamicObstacle* oa = FindEntityObstacle(a);
  const DynamicObstacle* ob = FindEntityObstacle(b);
  ASSERT_NE(oa->groupId, kNoObstacleGroup);
  EXPECT_EQ(oa->groupId, ob->groupId);
  // The remaining two form a closed ring: each points at the other, and neither link is null or
  // still leads to the removed crate.
  EXPECT_EQ(oa->nextInGroup, ob);
  EXPECT_EQ(ob->nextInGroup, oa);
}

// Group ids run out after 64 groups: a further pair stays ungrouped (it
// must not share "no group" as if it were one), until an id is freed.
TEST_F(ObstaclesTest, PastSixtyFourGroupsAPairStaysApartUntilAnIdIsFree) {
  ClearAllObstacles();
  static DynamicObstacle pairs[65][2];
  // Static storage keeps its contents if the test runs again in the same process, so each pair is
  // reset first.
  for (auto& p : pairs) p[0] = p[1] = DynamicObstacle{};
  for (int i = 0; i < 64; ++i) JoinObstacleGroups(pairs[i][0], pairs[i][1]);
  EXPECT_EQ(ObstacleGroupMask(), ~uint64_t{0});
  JoinObstacleGroups(pairs[64][0], pairs[64][1]);
  EXPECT_EQ(pairs[64][0].nextInGroup, nullptr);
  EXPECT_EQ(pairs[64][0].groupId, kNoObstacleGroup);
  EXPECT_EQ(pairs[64][1].groupId, kNoObstacleGroup);
  // Ids were given out in order, so splitting pair 3 frees id 3, the only one the waiting pair can
  // then get.
  SplitObstacleGroup(pairs[3][0]);
  JoinObstacleGroups(pairs[64][0], pairs[64][1]);
  EXPECT_EQ(pairs[64][0].nextInGroup, &pairs[64][1]);
  EXPECT_EQ(pairs[64][0].groupId, 3);
  // Pair 3 is split a second time here, which leaves the mask at 0. Splitting through one member
  // is enough to free a pair's id.
  for (auto& p : pairs) SplitObstacleGroup(p[0]);
  EXPECT_EQ(ObstacleGroupMask(), 0u);
}

TEST_F(ObstaclesTest, CornerRulesForDegenerateBoxes) {
  DynamicObstacle o;
  // Returns the index of the corner, or -1 when it is refused.
  EXPECT_EQ(AddObstacleCorner(o, 0, 0, 0, 1), 0);
  EXPECT_EQ(AddObstacleCorner(o, 1, 0, 0, 1), 1);
  EXPECT_EQ(AddObstacleCorner(o, 2, 0, 0, 1), -1);  // collinear: refused
  EXPECT_EQ(o.cornerCount, 2u);
  // Two corners enclose no area, so even a point on the line between them is outside.
  EXPECT_FALSE(PointInObstacle(o, CVector(0.5f, 0, 0.5f), 0, 1));
  EXPECT_GE(AddObstacleCorner(o, 1, 1, 0, 1), 0);
  EXPECT_GE(AddObstacleCorner(o, 0, 1, 0, 1), 0);
  EXPECT_EQ(o.cornerCount, 4u);
  EXPECT_EQ(AddObstacleCorner(o, 5, 5, 0, 1), -1);  // full
  DynamicObstacle triangle;
  AddObstacleCorner(triangle, 0, 0, 0, 1);
  AddObstacleCorner(triangle, 1, 0, 0, 1);
  AddObstacleCorner(triangle, 1, 1, 0, 1);
  // Here it is the position that refuses the corner, not the limit, as there is still room for a
  // fourth.
  EXPECT_EQ(AddObstacleCorner(triangle, 0.7f, 0.3f, 0, 1), -1);  // inside: not added
  EXPECT_EQ(triangle.cornerCount, 3u);
  EXPECT_TRUE(PointInObstacle(o, CVector(0.5f, 0.5f, 0.5f), 0, 1));
  // A zero-width box gives fewer corners and contains nothing.
  DynamicObstacle flat;
  CObject* c = Crate(3, 3);
  // Building still succeeds for a box without width; it is the corner count that shows how little
  // is left of it.
  ASSERT_TRUE(BuildObstacleFromBox(flat, c, CVector(0, -0.5f, 0), CVector(0, 0.5f, 1)));
  EXPECT_LT(flat.cornerCount, 4u);
  EXPECT_FALSE(PointInObstacle(flat, CVector(3, 3, 0.5f), 0, 1));
  // The obstacle must be unused: this one already belongs to the crate from the build above.
  EXPECT_FALSE(BuildObstacleFromBox(flat, c, CVector(), CVector(1, 1, 1)));  // has an entity
}

TEST_F(ObstaclesTest, ClearingEmptiesEverything) {
  AddEntityObstacle(Crate(5, 5));
  // 1.5 from the first crate, close enough to group with it, so the mask has something to clear.
  AddEntityObstacle(Crate(6.5f, 5));
  QueueEntityObstacle(Crate(9, 9));
  ClearAllObstacles();
  EXPECT_EQ(ObstacleCount(), 0);
  EXPECT_EQ(ObstacleAddListCount(), 0);
  EXPECT_EQ(ObstacleGroupMask(), 0u);
}

}  // namespace
