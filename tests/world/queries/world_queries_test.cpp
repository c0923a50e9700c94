#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/world/queries/world_col_support.h"
#include "world/entities/safe_ref.h"

namespace {

CEntity* g_player = nullptr;

class WorldQueriesTest : public WorldColTest {
 protected:
  void SetUp() override {
    WorldColTest::SetUp();
    g_player = nullptr;
    // A floor 40 x 40 whose top is z = 1 at (10, 10).
    BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1));
    SphereModel(31, 1.0f);
    BoxModel(32, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 5));  // a wall across x
    BoxModel(33, CVector(-0.5f, -5, 0), CVector(0.5f, 5, 5), kSurfaceGlass);
  }
};

TEST_F(WorldQueriesTest, GroundHeightsOverEmptySpace) {
  bool found = true;
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(10, 10, 0x1F), 20.0f);
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeightBelow(10, 10, 5, &found, 0x1F), 0.0f);
  EXPECT_FALSE(found);
}

TEST_F(WorldQueriesTest, GroundHeightsOverAFloor) {
  CBuilding* floor = Building(30, CVector(10, 10, 0));
  bool found = false;
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(10, 10, 0x1), 1.0f);
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeightBelow(12, 8, 5, &found, 0x1), 1.0f);
  EXPECT_TRUE(found);
  // The ground heights leave no reference on the floor behind.
  EXPECT_EQ(floor->CountSafeReferences(), 0);
  // Not in the chosen lists: nothing.
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(10, 10, 0x8), 20.0f);
}

TEST_F(WorldQueriesTest, AContactOwnsItsEntityReference) {
  CBuilding* floor = Building(30, CVector(10, 10, 0));
  {
    CColContact c;
    CEntity* e = nullptr;
    ASSERT_TRUE(CWorld::TestVerticalLine(CVector(10, 10, 5), -5, c, e, 0x1, nullptr));
    EXPECT_EQ(c.entity, floor);
    EXPECT_EQ(floor->CountSafeReferences(), 1);
    {
      // Copies register their own slots and release them.
      CColContact copy = c;
      std::vector<CColContact> more(3, c);
      EXPECT_EQ(copy.entity, floor);
      EXPECT_EQ(floor->CountSafeReferences(), 5);
      more.clear();
      copy.Clear();
      EXPECT_EQ(copy.entity, nullptr);
      EXPECT_EQ(floor->CountSafeReferences(), 1);
    }
    // A second hit into the same contact keeps one registration.
    ASSERT_TRUE(CWorld::TestVerticalLine(CVector(11, 10, 5), -5, c, e, 0x1, nullptr));
    EXPECT_EQ(floor->CountSafeReferences(), 1);
  }
  // Out of scope: nothing is left for the purge to read.
  EXPECT_EQ(floor->CountSafeReferences(), 0);
  // A contact outliving its entity is nulled, not left dangling.
  CColContact kept;
  CEntity* e = nullptr;
  ASSERT_TRUE(CWorld::TestVerticalLine(CVector(10, 10, 5), -5, kept, e, 0x1, nullptr));
  CWorld::Remove(floor);
  delete floor;
  EXPECT_EQ(kept.entity, nullptr);
}

TEST_F(WorldQueriesTest, SlopeAllowanceFollowsTheNormal) {
  Building(31, CVector(0, 0, 0));
  // Off the sphere's centre by 0.6: the hit is at z 0.8 with normal z 0.8.
  bool found = false;
  EXPECT_NEAR(CWorld::GetGroundHeightBelow(0.6f, 0, 5, &found, 1), 0.8f, 1e-4f);
  EXPECT_NEAR(CWorld::GetPedGroundHeight(0.6f, 0, 5, &found, 1), 0.8f + 0.2f * 0.43f, 1e-4f);
  CColContact c;
  CEntity* e = nullptr;
  ASSERT_TRUE(CWorld::TestVerticalLineWithSlope(CVector(0.6f, 0, 5), -5, c, e, 1, nullptr));
  EXPECT_NEAR(c.point.z, 0.8f + 0.2f * 0.43f, 1e-4f);
  EXPECT_EQ(c.entity, e);
}

TEST_F(WorldQueriesTest, LineOfSightAcrossAWall) {
  Building(32, CVector(0, 0, 0));
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(-10, 0, 1), CVector(10, 0, 1), 0x1));
  EXPECT_TRUE(CWorld::IsLineOfSightClear(CVector(-10, 0, 6), CVector(10, 0, 6), 0x1));
  EXPECT_TRUE(CWorld::IsLineOfSightClear(CVector(-10, 0, 1), CVector(10, 0, 1), 0x8));
  // Across many sectors, diagonally both ways.
  Building(32, CVector(120, 80, 0));
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(-200, -150, 1), CVector(300, 210, 1), 0x1));
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(300, 210, 1), CVector(-200, -150, 1), 0x1));
}

TEST_F(WorldQueriesTest, PlayerFirstBlocksWithoutThePedsBit) {
  g_player = Ped(31, CVector(0, 0, 1));
  WorldHooks hooks;
  hooks.findPlayerPed = [] { return g_player; };
  CWorld::SetHooks(hooks);
  EXPECT_TRUE(CWorld::IsLineOfSightClear(CVector(-10, 0, 1), CVector(10, 0, 1), 0x1));
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(-10, 0, 1), CVector(10, 0, 1), 0x1 | 0x20));
}

TEST_F(WorldQueriesTest, GlassFlags) {
  Building(33, CVector(0, 0, 0));
  const CVector a(-10, 0, 1), b(10, 0, 1);
  EXPECT_FALSE(CWorld::IsLineOfSightClear(a, b, 0x1));
  EXPECT_TRUE(CWorld::IsLineOfSightClear(a, b, 0x1 | 0x40));  // glass ignored
  // 0x100 is cleared before the model test: glass still blocks.
  EXPECT_FALSE(CWorld::IsLineOfSightClear(a, b, 0x1 | 0x100));
  CColContact c;
  CEntity* e = nullptr;
  EXPECT_TRUE(CWorld::FindFirstLineHit(a, b, c, e, 0x1 | 0x100, false, 0));
}

TEST_F(WorldQueriesTest, FirstLineHitTakesTheNearest) {
  CBuilding* near = Building(32, CVector(-3, 0, 0));
  Building(32, CVector(4, 0, 0));
  CColContact c;
  CEntity* e = nullptr;
  ASSERT_TRUE(CWorld::FindFirstLineHit(CVector(-10, 0, 1), CVector(10, 0, 1), c, e, 0x1, false, 0));
  EXPECT_EQ(e, near);
  EXPECT_NEAR(c.point.x, -3.5f, 1e-4f);
  EXPECT_NEAR(c.depth, 6.5f / 20.0f, 1e-5f);
  // From the other side the other wall is nearest.
  ASSERT_TRUE(CWorld::FindFirstLineHit(CVector(10, 0, 1), CVector(-10, 0, 1), c, e, 0x1, false, 0));
  EXPECT_NE(e, near);
}

TEST_F(WorldQueriesTest, ExcludedModelsHideOnlyFromFirstLineHit) {
  Building(32, CVector(0, 0, 0));
  CWorld::AddExcludedModel(32);
  CColContact c;
  CEntity* e = reinterpret_cast<CEntity*>(&c);
  EXPECT_FALSE(
      CWorld::FindFirstLineHit(CVector(-10, 0, 1), CVector(10, 0, 1), c, e, 0x1, false, 0));
  EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(-10, 0, 1), CVector(10, 0, 1), 0x1));
  CWorld::ClearExcludedModels();
}

TEST_F(WorldQueriesTest, EndsOutsideTheWorldOrNotFinite) {
  Building(32, CVector(880, 0, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  CColContact c;
  CEntity* e = nullptr;
  // First hit refuses any end outside the square.
  EXPECT_FALSE(
      CWorld::FindFirstLineHit(CVector(870, 0, 1), CVector(2000, 0, 1), c, e, 0x1, false, 0));
  EXPECT_FALSE(CWorld::FindFirstLineHit(CVector(nan, 0, 1), CVector(0, 0, 1), c, e, 0x1, false, 0));
  // Line of sight walks the grid clamped and still sees the wall; a line
  // that is not finite is refused as blocked.
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(870, 0, 1), CVector(5000, 3, 1), 0x1));
  EXPECT_TRUE(CWorld::IsLineOfSightClear(CVector(-5000, -5000, 1), CVector(-4000, 7000, 1), 0x1));
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(0, 0, 1), CVector(inf, 0, 1), 0x1));
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(0, nan, 1), CVector(1, 0, 1), 0x1));
  EXPECT_FALSE(CWorld::TestVerticalLine(CVector(nan, 0, 1), -5, c, e, 0x1, nullptr));
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(1e9f, -1e9f, 0x1), 20.0f);
}

TEST_F(WorldQueriesTest, SweptSphereSeesOnlyTheStartSector) {
  // Sector border at x = 0 (index 18); the wall lies wholly in x > 0.
  Building(32, CVector(2, 10, 0));
  CColContact c;
  CEntity* e = nullptr;
  EXPECT_FALSE(
      CWorld::TestSweptSphere(CVector(-0.5f, 10, 1), CVector(5, 10, 1), 0.5f, c, e, 0x1, 0, 0));
  EXPECT_TRUE(
      CWorld::TestSweptSphere(CVector(0.5f, 10, 1), CVector(5, 10, 1), 0.5f, c, e, 0x1, 0, 0));
  EXPECT_NE(e, nullptr);
  EXPECT_LT(c.depth, 1.0f);
}

TEST_F(WorldQueriesTest, FirstSphereHit) {
  CBuilding* wall = Building(32, CVector(0, 0, 0));
  EXPECT_EQ(CWorld::FindFirstSphereHit(CVector(1.2f, 0, 1), 1.0f, nullptr, 0x1), wall);
  EXPECT_EQ(CWorld::FindFirstSphereHit(CVector(3, 0, 1), 1.0f, nullptr, 0x1), nullptr);
  EXPECT_EQ(CWorld::FindFirstSphereHit(CVector(1.2f, 0, 1), 1.0f, wall, 0x1), nullptr);
  EXPECT_EQ(wall->CountSafeReferences(), 0);
}

TEST_F(WorldQueriesTest, AnEntityInManySectorsIsTestedOnce) {
  // The floor straddles four sectors; the stamp keeps it to one test and
  // the walk finds it from any of them.
  Building(30, CVector(0, 0, 0));
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(-5, -5, 1), 1.0f);
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(5, 5, 1), 1.0f);
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(-15, -15, 0), CVector(15, 15, 0), 1));
}

}  // namespace

namespace {

int g_pedTests = 0;

class PedSphereTestTest : public WorldQueriesTest {};

TEST_F(PedSphereTestTest, EachCollidablePedInReachIsAskedOnce) {
  WorldCollisionHooks hooks;
  hooks.pedTestSphere = [](CEntity*, CEntity*, const CMatrix&) { ++g_pedTests; };
  SetWorldCollisionHooks(hooks);
  g_pedTests = 0;
  CObject* swinger = Object(31, CVector(0, 0, 1));
  Ped(31, CVector(0.5f, 0, 1));  // straddles the sector border at x 0: asked once
  Ped(31, CVector(2, 1, 1));
  TestPed* far = Ped(31, CVector(300, 0, 1));
  TestPed* ghost = Ped(31, CVector(-1, 0, 1));
  ghost->SetFlag(kEfCollidable, false);
  CMatrix target;
  target.position = CVector(1.5f, 0, 1);
  CWorld::PedSphereTest(swinger, swinger->GetMatrix(), target);
  EXPECT_EQ(g_pedTests, 2);
  (void)far;
}

TEST_F(PedSphereTestTest, SweptSphereSkipsDeadPedsUnlessIncluded) {
  WorldCollisionHooks hooks;
  hooks.pedIsDead = [](const CEntity*) { return true; };
  SetWorldCollisionHooks(hooks);
  Ped(31, CVector(5, 10, 1));
  CColContact c;
  CEntity* e = nullptr;
  EXPECT_FALSE(
      CWorld::TestSweptSphere(CVector(1, 10, 1), CVector(9, 10, 1), 0.3f, c, e, 0x4, 0, 0));
  CWorld::ms_includePeds1 = 1;
  EXPECT_TRUE(CWorld::TestSweptSphere(CVector(1, 10, 1), CVector(9, 10, 1), 0.3f, c, e, 0x4, 0, 0));
  CWorld::ms_includePeds1 = 0;
}

}  // namespace
