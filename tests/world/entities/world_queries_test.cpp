#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/world/entities/world_col_support.h"
#include "world/region/world_provider.h"
#include "world/entities/safe_ref.h"
#include "services/ped_service.h"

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
  struct PlayerPeds : PedService {
    CEntity* PlayerPedEntity() override { return g_player; }
  } peds;
  ScopedService<PedService> pedsGuard{&peds};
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
  // The world service answers the same, naming the point and the entity.
  WorldProvider world;
  CVector at;
  CEntity* hit = nullptr;
  ASSERT_TRUE(world.FirstLineHit(CVector(-10, 0, 1), CVector(10, 0, 1), 0x1, &at, &hit));
  EXPECT_EQ(hit, near);
  EXPECT_NEAR(at.x, -3.5f, 1e-4f);
  EXPECT_FALSE(world.FirstLineHit(CVector(-10, 0, 90), CVector(10, 0, 90), 0x1, &at, &hit));
  EXPECT_EQ(hit, nullptr) << "a miss names nothing";
}

// What the world service answers its callers of the line and ground tests:
// the ground under a point, one entity against a line, the roof over the
// camera but the player, and the nearest object of a model.
TEST_F(WorldQueriesTest, TheWorldServiceTestsTheGroundLinesAndModelsForItsCallers) {
  Building(30, CVector(10, 10, 0));
  CBuilding* wall = Building(32, CVector(-30, 0, 0));
  WorldProvider world;
  CVector hit, normal;
  ASSERT_TRUE(world.TestVerticalLine(CVector(10, 10, 5), -5.0f, hit, normal));
  EXPECT_NEAR(hit.z, 1.0f, 1e-4f);
  EXPECT_NEAR(normal.z, 1.0f, 1e-4f);
  EXPECT_FALSE(world.TestVerticalLine(CVector(100, 100, 5), -5.0f, hit, normal));
  bool ground = false;
  EXPECT_TRUE(world.ProbeGround(CVector(10, 10, 5), -5.0f, ground));
  EXPECT_TRUE(ground);
  EXPECT_TRUE(world.ProbeGround(CVector(100, 100, 5), -5.0f, ground));
  EXPECT_FALSE(ground);

  EXPECT_TRUE(world.LineHitsEntity(CVector(-40, 0, 1), CVector(-20, 0, 1), wall));
  EXPECT_FALSE(world.LineHitsEntity(CVector(-40, 0, 6), CVector(-20, 0, 6), wall));
  EXPECT_FALSE(world.LineHitsEntity(CVector(-40, 0, 1), CVector(-20, 0, 1), nullptr));
  EXPECT_FALSE(world.ShellGroundBelow(10, 10, 1)) << "no shell models loaded";

  // The roof: the wall over a camera counts, the player standing there not.
  g_player = Ped(31, CVector(60, 0, 5));
  struct PlayerPeds : PedService {
    CEntity* PlayerPedEntity() override { return g_player; }
  } peds;
  ScopedService<PedService> pedsGuard{&peds};
  EXPECT_TRUE(world.LineHitIgnoringPlayer(CVector(-40, 0, 1), CVector(-20, 0, 1)));
  EXPECT_FALSE(world.LineHitIgnoringPlayer(CVector(60, 0, 0), CVector(60, 0, 10)));
  EXPECT_EQ(CWorld::ms_ignoredEntity, nullptr) << "the ignored entity is put back";

  CObject* far = Object(31, CVector(50, 50, 1));
  CObject* near = Object(31, CVector(44, 50, 1));
  EXPECT_EQ(world.NearestOfModel(31, CVector(40, 50, 1), 10.0f), near);
  EXPECT_EQ(world.NearestOfModel(31, CVector(54, 50, 1), 10.0f), far);
  EXPECT_EQ(world.NearestOfModel(31, CVector(-90, 50, 1), 10.0f), nullptr);
  EXPECT_EQ(world.NearestOfModel(30, CVector(10, 10, 1), 10.0f), nullptr) << "buildings are not";

  // Only peds stop the line to a point of interest.
  CEntity* walker = Ped(31, CVector(0, 30, 1));
  EXPECT_EQ(world.FirstPedOnLine(CVector(-10, 30, 1), CVector(10, 30, 1)), walker);
  EXPECT_EQ(world.FirstPedOnLine(CVector(-40, 0, 1), CVector(-20, 0, 1)), nullptr) << "a wall";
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
      CWorld::TestSweptSphere(CVector(-0.5f, 10, 1), CVector(5, 10, 1), 0.5f, c, e, 0x1, 15, 1));
  EXPECT_TRUE(
      CWorld::TestSweptSphere(CVector(0.5f, 10, 1), CVector(5, 10, 1), 0.5f, c, e, 0x1, 15, 1));
  EXPECT_NE(e, nullptr);
  EXPECT_LT(c.depth, 1.0f);
}

TEST_F(WorldQueriesTest, SweptSphereTestFlagsChooseThePartsAndTheOptionTheNormal) {
  // One model: a triangle (x + y <= 1 at z = 0) met first, then a box.
  CColModel* m = NewModel(40);
  m->data->vertices = AllocParts<CColVertex>(3);
  m->data->vertices[0].Set(CVector(0, 0, 0));
  m->data->vertices[1].Set(CVector(1, 0, 0));
  m->data->vertices[2].Set(CVector(0, 1, 0));
  m->data->vertexCount = 3;
  m->data->triangles = AllocParts<CColTriangle>(1);
  m->data->triangles[0] = {0, 2, 1, 0, 0};  // facing up
  m->data->numTriangles = 1;
  m->data->boxes = AllocParts<CColBox>(1);
  m->data->boxes[0].Set(CVector(-6, -1, -1), CVector(-5, 2, 1), 0);
  m->data->numBoxes = 1;
  FitBounds(m, CVector(-6, -1, -1), CVector(1, 2, 1));
  Building(40, CVector(0, 0, 0));
  // A sphere of 0.5 skimming about 0.3 above the triangle (sinking slowly,
  // so it moves against the triangle's face) first meets its long edge near
  // x = 1.07; the box's face stops it at x = -4.5.
  const CVector start(3, 0.5f, 0.3f), end(-8, 0.5f, 0.2f);
  const float face = 7.5f / 11.0f;
  struct Case {
    const char* name;
    uint32_t parts;
    uint8_t option;
    bool hit;
    bool edge;        // met at the triangle's edge, else at the box
    bool edgeNormal;  // the sweep's normal, else the part's face normal
  } cases[] = {
      {"all parts, sweep normal", 15, 1, true, true, true},
      {"all parts, triangle normal", 15, 0, true, true, false},
      {"triangles only", 8, 1, true, true, true},
      {"boxes only", 2, 1, true, false, false},
      {"boxes only, no option", 2, 0, true, false, false},
      {"spheres only", 1, 1, false, false, false},
      {"no parts", 0, 1, false, false, false},
  };
  for (const Case& k : cases) {
    CColContact c;
    CEntity* e = nullptr;
    ASSERT_EQ(CWorld::TestSweptSphere(start, end, 0.5f, c, e, 0x1, k.parts, k.option), k.hit)
        << k.name;
    if (!k.hit) continue;
    if (k.edge) {
      EXPECT_GT(c.depth, 0.1f) << k.name;
      EXPECT_LT(c.depth, 0.25f) << k.name;
    } else {
      EXPECT_NEAR(c.depth, face, 1e-3f) << k.name;
    }
    if (k.edgeNormal) {
      // Out from the edge towards the sphere's centre: along (1, 1) and up.
      EXPECT_NEAR(c.normal.x, c.normal.y, 1e-3f) << k.name;
      EXPECT_GT(c.normal.x, 0.4f) << k.name;
      EXPECT_GT(c.normal.z, 0.4f) << k.name;
      EXPECT_LT(c.normal.z, 0.8f) << k.name;
    } else if (k.edge) {
      EXPECT_NEAR(c.normal.z, 1.0f, 1e-3f) << k.name;  // the triangle's own normal
    } else {
      EXPECT_NEAR(c.normal.x, 1.0f, 1e-3f) << k.name;  // the box's face
    }
  }
}

TEST_F(WorldQueriesTest, FirstSphereHit) {
  CBuilding* wall = Building(32, CVector(0, 0, 0));
  EXPECT_EQ(CWorld::FindFirstSphereHit(CVector(1.2f, 0, 1), 1.0f, nullptr, 0x1), wall);
  EXPECT_EQ(CWorld::FindFirstSphereHit(CVector(3, 0, 1), 1.0f, nullptr, 0x1), nullptr);
  EXPECT_EQ(CWorld::FindFirstSphereHit(CVector(1.2f, 0, 1), 1.0f, wall, 0x1), nullptr);
  EXPECT_EQ(wall->CountSafeReferences(), 0);
}

int g_poseModelAsks = 0;

TEST_F(WorldQueriesTest, AnEntityInManySectorsIsTestedOnce) {
  // The floor straddles four sectors; the walk finds it from any of them.
  Building(30, CVector(0, 0, 0));
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(-5, -5, 1), 1.0f);
  EXPECT_FLOAT_EQ(CWorld::GetGroundHeight(5, 5, 1), 1.0f);
  EXPECT_FALSE(CWorld::IsLineOfSightClear(CVector(-15, -15, 0), CVector(15, 15, 0), 1));
  // A ped as large, over the same four sectors, asked for its pose model once
  // per test: a line through all four sectors, above it, tests it once.
  struct Poses : PedService {
    bool PoseColModel(const CEntity* ped, CColModel*& out) override {
      ++g_poseModelAsks;
      out = ped->GetColModel();
      return true;
    }
  } poses;
  ScopedService<PedService> posesGuard{&poses};
  Ped(30, CVector(0, 0, 0));
  for (const auto& [from, to] : {std::pair{CVector(-15, -15, 5), CVector(15, 15, 5)},
                                 std::pair{CVector(-15, 15, 5), CVector(15, -15, 5)}}) {
    g_poseModelAsks = 0;
    CColContact c;
    CEntity* e = nullptr;
    EXPECT_FALSE(CWorld::FindFirstLineHit(from, to, c, e, kWorldListPeds, true, 0));
    EXPECT_EQ(g_poseModelAsks, 1);
  }
}

}  // namespace

namespace {

int g_pedTests = 0;

class PedSphereTestTest : public WorldQueriesTest {};

TEST_F(PedSphereTestTest, EachCollidablePedInReachIsAskedOnce) {
  struct SphereTests : PedService {
    void TestSphereAgainstPed(CEntity*, CEntity*, const CMatrix&) override { ++g_pedTests; }
  } tests;
  ScopedService<PedService> testsGuard{&tests};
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
  struct DeadPeds : PedService {
    bool IsPedDead(const CEntity*) override { return true; }
  } dead;
  ScopedService<PedService> deadGuard{&dead};
  Ped(31, CVector(5, 10, 1));
  CColContact c;
  CEntity* e = nullptr;
  EXPECT_FALSE(
      CWorld::TestSweptSphere(CVector(1, 10, 1), CVector(9, 10, 1), 0.3f, c, e, 0x4, 15, 1));
  CWorld::ms_includePeds1 = 1;
  EXPECT_TRUE(
      CWorld::TestSweptSphere(CVector(1, 10, 1), CVector(9, 10, 1), 0.3f, c, e, 0x4, 15, 1));
  CWorld::ms_includePeds1 = 0;
}

// The world provider answers with a model's own bounds, which the entities'
// bounds tests then read in place: the same answers as asking it, and a
// stand-in world's answers still win.
TEST_F(WorldQueriesTest, BoundsTestsReadTheModelsOwnBoundsAsTheWorldAnswers) {
  CBuilding* plain = Building(32, CVector(10, 10, 0));
  CBuilding* turned = Building(30, CVector(-30, 20, 2));
  turned->SetHeading(0.7f);
  CObject* moving = Object(31, CVector(5, -5, 1));
  moving->moveSpeed = CVector(0.25f, -0.5f, 0.125f);
  struct Case {
    CEntity* entity;
    float speedSum;
  };
  const Case cases[] = {{plain, 0.0f}, {turned, 0.0f}, {moving, 0.875f}};
  const float margins[] = {0.0f, 0.3f, 1.0f};
  for (const Case& c : cases) {
    const CColModel* model = c.entity->GetColModel();
    ASSERT_NE(model, nullptr);
    ColModelBounds asked, read;
    ASSERT_TRUE(svc::World().ColModelBoundsOf(model, asked));
    ASSERT_TRUE(c.entity->GetColBounds(read));
    EXPECT_EQ(std::memcmp(&asked, &read, sizeof asked), 0);
    CVector centre;
    c.entity->GetBoundCentre(centre);
    for (float margin : margins)
      for (float step = -1.5f; step <= 1.5f; step += 0.25f) {
        const float reach = asked.sphereRadius + margin + c.speedSum;
        const CVector p = centre + CVector(reach + step * 0.01f, step, 0.0f);
        EXPECT_EQ(c.entity->IsPointNearBounds(p, margin),
                  (p - centre).Magnitude() < asked.sphereRadius + (margin + c.speedSum))
            << margin << " " << step;
      }
  }
  // A world that gives every model a sphere of radius 4 at its origin.
  struct Fours : WorldService {
    bool ColModelBoundsOf(const CColModel*, ColModelBounds& out) override {
      out.sphereRadius = 4.0f;
      return true;
    }
  } fours;
  ScopedService<WorldService> guard{&fours};
  ColModelBounds b;
  ASSERT_TRUE(plain->GetColBounds(b));
  EXPECT_EQ(b.sphereRadius, 4.0f);
  EXPECT_EQ(b.boxMax.x, 0.0f);
  EXPECT_TRUE(plain->IsPointNearBounds(CVector(13.9f, 10, 0), 0.0f));
  EXPECT_FALSE(plain->IsPointNearBounds(CVector(14.1f, 10, 0), 0.0f));
}

}  // namespace
