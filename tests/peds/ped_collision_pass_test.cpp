#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "peds/ped.h"
#include "peds/ped_control.h"
#include "peds/ped_collision.h"
#include "peds/ped_damage.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/ped_provider.h"
#include "peds/player_ped.h"
#include "tests/peds/hit_services.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/collision/builtin_col_models.h"
#include "world/entities/object.h"
#include "world/entities/world_collision.h"

namespace {

class PedCollisionPassTest : public WorldTest {
 protected:
  // The peds answer the pose model while a test runs.
  ScopedProvider<PedService, PedProvider> peds_;
  void SetUp() override {
    WorldTest::SetUp();
    CColModel::InitialiseBuiltInModels();
    ResetPlayerWallState();
  }
  void TearDown() override {
    for (CPed* p : made) {
      CWorld::Remove(p);
      delete p;
    }
    ShutdownBuiltInColModels();
    WorldTest::TearDown();
  }
  // A building of one solid box spanning min..max about its position.
  CBuilding* Box(int32_t index, const CVector& at, const CVector& min, const CVector& max) {
    AddModel(index, min, max);
    CColModel* col = CModelInfo::GetModelInfo(index)->colModel;
    col->data = new CColData;
    col->data->boxes = static_cast<CColBox*>(MemAllocate(sizeof(CColBox)));
    new (col->data->boxes) CColBox();
    col->data->boxes[0].Set(min, max, 0, 0);
    col->data->numBoxes = 1;
    col->hasParts = 1;
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(index);
    b->SetPositionXYZ(at.x, at.y, at.z);
    b->SetFlag(kEfCollidable, true);
    CWorld::Add(b);
    return b;
  }
  // An object of one solid box spanning min..max about its position: the
  // sector walks meet it, not the collider cache.
  CObject* BoxObject(int32_t index, const CVector& at, const CVector& min, const CVector& max) {
    CBuilding* b = Box(index, CVector(1000, 1000, 0), min, max);
    CWorld::Remove(b);
    delete b;
    auto* o = new CObject;
    o->SetModelIndexNoCreate(index);
    o->SetPositionXYZ(at.x, at.y, at.z);
    o->physFlagsA = 0;
    o->SetFlag(kEfCollidable, true);
    o->SetFlag(kEfUsesCollision, true);
    CWorld::Add(o);
    return o;
  }
  // Another building of a model already made.
  CBuilding* Copy(int32_t index, const CVector& at) {
    auto* b = new CBuilding;
    b->SetModelIndexNoCreate(index);
    b->SetPositionXYZ(at.x, at.y, at.z);
    b->SetFlag(kEfCollidable, true);
    CWorld::Add(b);
    return b;
  }
  CPed* Ped(const CVector& at, bool inWorld = true) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (!p) return nullptr;
    made.push_back(p);
    p->SetPositionXYZ(at.x, at.y, at.z);
    p->SetFlag(kEfUsesCollision, true);
    p->SetFlag(kEfCollidable, true);
    if (inWorld) CWorld::Add(p);
    return p;
  }
  std::vector<CPed*> made;
  NeutralHitServices neutral_;
};

TEST_F(PedCollisionPassTest, GroundUnderThePedByHeight) {
  CBuilding* ground = Box(100, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  struct Case {
    float z;
    bool standing;
    float endZ;
  };
  // On the ground, a step above it (reached by the second, longer test), and
  // well above it.
  const Case cases[] = {{0.0f, true, 0.0f}, {0.5f, true, 0.0f}, {3.0f, false, 2.992f}};
  for (const Case& c : cases) {
    CPed* p = Ped(CVector(0, 0, c.z));
    ASSERT_NE(p, nullptr);
    p->physFlagsA = kPhysAGravity;
    p->ProcessCollision(0);
    SCOPED_TRACE(c.z);
    EXPECT_EQ(p->GetPedFlag(kPedFlagStanding) != 0, c.standing);
    EXPECT_EQ(p->GetPedFlag(kPedFlagAirborne) != 0, !c.standing);
    EXPECT_NEAR(p->GetPosition().z, c.endZ, 0.01f);
    EXPECT_EQ(p->groundContact.entity, c.standing ? ground : nullptr);
    if (c.standing) EXPECT_EQ(p->moveSpeed.z, 0.0f);
    CWorld::Remove(p);
  }
}

TEST_F(PedCollisionPassTest, FallingPedLandsAndStops) {
  Box(100, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  CPed* p = Ped(CVector(0, 0, 0.6f));
  ASSERT_NE(p, nullptr);
  p->physFlagsA = kPhysAGravity;
  p->SetPedFlag(kPedFlagAirborne, 1);
  bool landed = false;
  for (int32_t i = 0; i < 60 && !landed; ++i) {
    p->ProcessCollision(0);
    landed = p->GetPedFlag(kPedFlagStanding) != 0;
  }
  EXPECT_TRUE(landed);
  EXPECT_NEAR(p->GetPosition().z, 0.0f, 1e-4f);
  EXPECT_EQ(p->moveSpeed.z, 0.0f);
}

TEST_F(PedCollisionPassTest, WalkingIntoAWallPushesOutAndNotesIt) {
  Box(100, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  // A wall whose face is at x = 1, facing -x.
  Box(101, CVector(), CVector(1, -5, 0), CVector(2, 5, 3));
  CPed* p = Ped(CVector(0.5f, 0, 0));
  ASSERT_NE(p, nullptr);
  p->physFlagsA = kPhysAGravity;
  p->facts.Heading = -1.5707964f;  // facing +x
  // Each step the walk's root motion moves it 0.2 on.
  for (int32_t i = 0; i < 10; ++i) {
    p->rootMotionDelta = CVector(0.2f, 0.0f, 0.0f);
    p->rootMotionPending = 1;
    p->ProcessCollision(0);
  }
  EXPECT_LE(p->GetPosition().x, 1.0f - kPedColRadius + 0.01f);
  // The wall's normal, folded with the ground's.
  EXPECT_TRUE(p->hasWallNormal1);
  EXPECT_LT(p->wallNormal1.x, -0.5f);
  EXPECT_GT(p->wallNormal1.z, 0.5f);
  EXPECT_EQ(p->GetPedFlag(kPedFlagWallBump), 1);
  EXPECT_TRUE(p->GetPedFlag(kPedFlagStanding));
}

TEST_F(PedCollisionPassTest, PlayerWallFramesCountAndClear) {
  Box(100, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  Box(101, CVector(), CVector(1, -5, 0), CVector(2, 5, 3));
  // No player slot: the player's type makes the player.
  CPed* player = Ped(CVector(0.7f, 0, 0));
  ASSERT_NE(player, nullptr);
  player->facts.Faction = kPedTypePlayer1;
  player->physFlagsA = kPhysAGravity;
  player->ProcessCollision(0);
  EXPECT_GE(GetPlayerWallState().wallFrames, 1);
  EXPECT_NEAR(GetPlayerWallState().wallNormal.x, -1.0f, 1e-3f);
  player->SetPositionXYZ(-3.0f, 0, 0);
  player->ProcessCollision(0);
  EXPECT_EQ(GetPlayerWallState().wallFrames, 0);
  EXPECT_EQ(GetPlayerWallState().cornerFrames, 0);
}

TEST_F(PedCollisionPassTest, PedOutsideTheWorldOnlyMoves) {
  CPed* p = Ped(CVector(0, 0, 5.0f), false);
  ASSERT_NE(p, nullptr);
  p->physFlagsA = 0;
  p->rootMotionDelta = CVector(0.0f, 0.1f, 0.0f);
  p->rootMotionPending = 1;
  p->ProcessCollision(1);
  EXPECT_NEAR(p->GetPosition().y, 0.1f, 1e-6f);
  EXPECT_EQ(p->GetPosition().z, 5.0f);
  EXPECT_EQ(p->groundContact.entity, nullptr);
}

// On the board the board's forces move the ped; the root motion its cycles gave meanwhile is
// dropped, not kept to throw the ped forward once it steps off.
TEST_F(PedCollisionPassTest, ABoardRiderMovesByItsSpeedAloneAndKeepsNoRootMotion) {
  CPed* p = Ped(CVector(0, 0, 5.0f), false);
  ASSERT_NE(p, nullptr);
  p->physFlagsA = 0;
  p->SetPedFlag(kPedFlagBoardPhysics, 1);
  p->moveSpeed = CVector(0.1f, 0.0f, 0.0f);
  p->rootMotionDelta = CVector(0.0f, 2.0f, 0.0f);
  p->rootMotionPending = 1;
  p->ownVelocity = CVector(0.0f, 2.0f, 0.0f);
  const float step = CFrameTimer::m_timeStep;
  p->ProcessCollision(1);
  EXPECT_NEAR(p->GetPosition().x, 0.1f * step, 1e-6f);
  EXPECT_NEAR(p->GetPosition().y, 0.0f, 1e-6f);
  EXPECT_EQ(p->rootMotionPending, 0);
  p->SetPedFlag(kPedFlagBoardPhysics, 0);
  p->moveSpeed = CVector();
  p->ProcessCollision(1);
  EXPECT_NEAR(p->GetPosition().y, 0.0f, 1e-6f) << "nothing left over for the walk";
}

TEST_F(PedCollisionPassTest, HardBoardLandingCostsHealth) {
  Box(100, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  struct Case {
    float z;
    float lost;
  };
  const Case cases[] = {{-0.31f, 1.0f}, {-0.3f, 0.0f}};
  for (const Case& c : cases) {
    CPed* p = Ped(CVector(0, 0, 0.0f));
    ASSERT_NE(p, nullptr);
    p->physFlagsA = 0;
    p->SetPedFlag(kPedFlagBoardPhysics, 1);
    p->SetHealth(50.0f);
    p->physFlagsB |= kPhysBFixed;  // the board's own move is not under test
    p->moveSpeed = CVector(0, 0, c.z);
    p->ResolveCollisions(false, false);
    SCOPED_TRACE(c.z);
    EXPECT_FLOAT_EQ(p->GetHealth(), 50.0f - c.lost);
    EXPECT_LE(p->moveSpeed.z, 0.0f);
    CWorld::Remove(p);
  }
}

TEST_F(PedCollisionPassTest, GrapplePartnerMovesAlongFlat) {
  Box(100, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  CPed* a = Ped(CVector(0, 0, 0));
  CPed* b = Ped(CVector(0, 2.0f, 0));
  ASSERT_TRUE(a && b);
  a->physFlagsA = b->physFlagsA = 0;
  a->SetGrappleTarget(b);
  a->rootMotionDelta = CVector(0.1f, 0.0f, 0.0f);
  a->rootMotionPending = 1;
  a->ProcessCollision(1);
  EXPECT_NEAR(b->GetPosition().x, a->GetPosition().x, 1e-5f);
  EXPECT_NEAR(b->GetPosition().y, 2.0f, 1e-5f);
  a->ProcessCollision(0);  // without the pass flag the partner stays
  EXPECT_NEAR(b->GetPosition().x, 0.1f, 1e-5f);
}

TEST_F(PedCollisionPassTest, BlastOnAPedInTheWorldGoesDownItsDamagePath) {
  // A ped with a model of the standard ped's bounds, standing in the world.
  AddModel(102, CVector(-kPedColRadius, -kPedColRadius, 0.0f),
           CVector(kPedColRadius, kPedColRadius, 1.9f));
  CPed* p = Ped(CVector(0, 0, 0), false);
  ASSERT_NE(p, nullptr);
  p->SetModelIndexNoCreate(102);
  p->SetFlag(kEfPhysical, true);
  p->mass = p->turnMass = 70.0f;
  CWorld::Add(p);
  p->SetHealth(100.0f);
  struct Case {
    const char* name;
    bool invulnerable;
    bool hit;
  };
  const Case cases[] = {{"Plain", false, true}, {"Invulnerable", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p->actionTree.actionState = PedActionState{};
    p->SetPedFlag(kPedFlagInvulnerable, c.invulnerable ? 1 : 0);
    CWorld::ApplyBlast(-1, CVector(0.5f, 0, 1.0f), 3.0f, 1.0f, 1.0f, 10.0f, nullptr, false);
    EXPECT_EQ(p->actionTree.actionState.flagByte, c.hit ? 1 : 0);
    EXPECT_EQ(p->GetHealth(), 100.0f);  // the reaction's tracks pay, not the hit
  }
}

struct ScanCase {
  const char* name;
  int32_t near;     // 1 x 1 x 1 posts around the ped, 1.5 units apart, five a row
  bool farPost;     // and one 30 units away
  bool transition;  // the camera's transitions run
  int32_t count;
  uint8_t direct;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class PedColliderScanTest : public PedCollisionPassTest,
                            public ::testing::WithParamInterface<ScanCase> {};

TEST_P(PedColliderScanTest, KeepsTheBuildingsAround) {
  const ScanCase& c = GetParam();
  struct TransitionCamera : CameraService {
    bool transition = false;
    bool InTransition() override { return transition; }
  } camera;
  camera.transition = c.transition;
  ScopedService<CameraService> guard{&camera};
  CBuilding* far = Box(110, CVector(30, 30, 0), CVector(0, 0, 0), CVector(1, 1, 1));
  if (!c.farPost) {
    CWorld::Remove(far);
    delete far;
  }
  for (int32_t i = 0; i < c.near; ++i)
    Copy(110, CVector(-4.0f + 1.5f * static_cast<float>(i % 5), -4.0f + 1.5f * (i / 5), 0));
  CPed* p = Ped(CVector(0, 0, 0));
  ASSERT_NE(p, nullptr);
  p->ScanNearbyColliders();
  EXPECT_EQ(p->nearbyColliderCount, c.count);
  EXPECT_EQ(p->scanCollidersDirectly, c.direct);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PedColliderScanTest,
    ::testing::Values(ScanCase{"NearPostsCached", 3, true, false, 3, 0},
                      ScanCase{"FarPostLeftOut", 0, true, false, 0, 0},
                      ScanCase{"TwentyFourFit", 24, false, false, 24, 0},
                      ScanCase{"TwentyFifthTurnsToTheWorld", 25, false, false, 24, 1},
                      ScanCase{"CameraTransitionTurnsToTheWorld", 3, false, true, 0, 1}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

TEST_F(PedCollisionPassTest, CollidersRescanAfterAUnitAndForgetDeletedBuildings) {
  Box(120, CVector(2, 0, 0), CVector(0, 0, 0), CVector(1, 1, 1));
  CPed* p = Ped(CVector(0, 0, 0));
  ASSERT_NE(p, nullptr);
  p->ScanNearbyColliders();
  ASSERT_EQ(p->nearbyColliderCount, 1);
  CBuilding* later = Copy(120, CVector(-2, 0, 0));
  p->SetPositionXYZ(0.9f, 0, 0);
  p->ScanNearbyColliders();
  EXPECT_EQ(p->nearbyColliderCount, 1);
  p->SetPositionXYZ(0, 1.0f, 0);
  p->ScanNearbyColliders();
  EXPECT_EQ(p->nearbyColliderCount, 2);
  // A building deleted after the scan is passed by.
  CWorld::Remove(later);
  delete later;
  EXPECT_EQ((p->nearbyColliders[0].Get() == nullptr) + (p->nearbyColliders[1].Get() == nullptr), 1);
  // The tests take the ped's spheres where it stands.
  CColContact c;
  p->SetPositionXYZ(-1.5f, 0.5f, 0.0f);
  EXPECT_FALSE(p->TestCollidersSphere(CVector(-1.5f, 0.5f, 1.0f), 1.5f, c));
  p->SetPositionXYZ(2.5f, 0.5f, 0.0f);
  EXPECT_TRUE(p->TestCollidersSphere(CVector(2.5f, 0.5f, 1.0f), 1.5f, c));
}

// The buildings' bounds are read once for a ped's passes and again at its
// next: a wall that stops colliding between two passes, or comes back, is
// met as it stands at each.
TEST_F(PedCollisionPassTest, EachPassMeetsTheBuildingsAsTheyStandThen) {
  Box(130, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  // A wall whose face is at x = 1, facing -x.
  CBuilding* wall = Box(131, CVector(), CVector(1, -5, 0), CVector(2, 5, 3));
  CPed* p = Ped(CVector(0.9f, 0, 0));
  ASSERT_NE(p, nullptr);
  auto passAt = [&](float x) {
    p->SetPositionXYZ(x, 0, 0);
    p->ResolveCollisions(false, false);
    return p->GetPosition().x;
  };
  const float pushed = passAt(0.9f);
  ASSERT_EQ(p->nearbyColliderCount, 2);
  EXPECT_LT(pushed, 0.9f) << "pushed out of the wall";
  wall->SetFlag(kEfCollidable, false);
  EXPECT_EQ(passAt(0.9f), 0.9f) << "a wall that no longer collides";
  EXPECT_EQ(p->nearbyColliderCount, 2) << "the same cache, not scanned again";
  wall->SetFlag(kEfCollidable, true);
  EXPECT_EQ(passAt(0.9f), pushed) << "the wall back";
  // Outside the passes the tests read the buildings as they stand too.
  CColContact c;
  p->SetPositionXYZ(0.9f, 0, 0);
  wall->SetFlag(kEfCollidable, false);
  EXPECT_FALSE(p->TestCollidersSphere(CVector(0.9f, 0, 1.0f), 0.5f, c));
  wall->SetFlag(kEfCollidable, true);
  EXPECT_TRUE(p->TestCollidersSphere(CVector(0.9f, 0, 1.0f), 0.5f, c));
}

// A turned wall, whose matrix is made afresh at each ask: the passes over
// the cached buildings push the ped out to the same bits as the direct walk
// over the sectors, and a wall turned further between two collision updates
// is met as it stands at each (the kept matrices are made again each update).
TEST_F(PedCollisionPassTest, ATurnedWallMeetsThePedAsTheDirectWalkDoes) {
  Box(130, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  CBuilding* wall = Box(131, CVector(), CVector(1, -5, 0), CVector(2, 5, 3));
  CPed* p = Ped(CVector(0.9f, 0, 0));
  ASSERT_NE(p, nullptr);
  auto passAt = [&](bool direct) {
    p->SetPositionXYZ(0.9f, 0.2f, 0);
    p->ScanNearbyColliders();
    if (direct) p->scanCollidersDirectly = 1;
    p->ResolveCollisions(false, false);
    return p->GetPosition();
  };
  for (const float heading : {0.2f, 0.35f}) {
    wall->SetHeading(heading);
    const CVector cached = passAt(false);
    ASSERT_EQ(p->nearbyColliderCount, 2);
    ASSERT_EQ(p->scanCollidersDirectly, 0);
    const CVector direct = passAt(true);
    EXPECT_LT(cached.x, 0.9f) << heading;
    EXPECT_EQ(std::memcmp(&cached, &direct, sizeof cached), 0) << heading;
    EXPECT_EQ(p->motion.groundEntity != nullptr, true) << heading;
    p->scanCollidersDirectly = 0;
  }
  wall->SetHeading(0.2f);
  const CVector less = passAt(false);
  wall->SetHeading(0.35f);
  EXPECT_NE(passAt(false).y, less.y) << "the wall as it stands at the second pass";
}

struct ProbeCase {
  const char* name;
  int32_t flag;  // the board flag raised, 0: none
  float x;       // where the ped stands on a ground that ends at x = 10
  bool hits[4];  // ahead, behind, left, right
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class PedBoardProbeTest : public PedCollisionPassTest,
                          public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PedBoardProbeTest, ProbesTheGroundAroundTheBoard) {
  const ProbeCase& c = GetParam();
  Box(130, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  CPed* p = Ped(CVector(c.x, 0, 0));
  ASSERT_NE(p, nullptr);
  p->physFlagsA = kPhysAGravity;
  p->facts.Heading = -1.5707964f;  // facing +x, towards the edge
  p->SetHeading(p->facts.Heading);
  if (c.flag) p->SetPedFlag(c.flag, 1);
  p->ProcessCollision(0);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p->motion.probes[i].hit, c.hits[i]);
    EXPECT_FLOAT_EQ(p->motion.probes[i].normal.z, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PedBoardProbeTest,
    ::testing::Values(
        ProbeCase{"OnFootNoProbes", 0, 0.0f, {false, false, false, false}},
        ProbeCase{"BoardPhysics", kPedFlagBoardPhysics, 0.0f, {true, true, true, true}},
        ProbeCase{"OnTheSkateboard", kPedFlagOnSkateboard, 0.0f, {true, true, true, true}},
        ProbeCase{"AtTheEdgeTheProbeAheadMisses",
                  kPedFlagBoardPhysics,
                  9.95f,
                  {false, true, true, true}}),
    [](const ::testing::TestParamInfo<ProbeCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A handle kept while its slot is reused 128 times and more never names the
// new occupant; each occupant's own handle still does.
TEST_F(PedCollisionPassTest, AStaleHandleNeverNamesALaterOccupant) {
  CPed* first = Ped(CVector(1, 1, 1));
  ASSERT_NE(first, nullptr);
  const int32_t kept = CPed::GetScriptHandle(first);
  ASSERT_GE(kept, 0);
  ASSERT_EQ(CPed::FromScriptHandle(kept), first);
  const int32_t slot = CPed::SlotOfScriptHandle(kept);
  CWorld::Remove(first);
  made.clear();
  delete first;
  for (int reuse = 1; reuse <= 300; ++reuse) {
    CPed* next = Ped(CVector(1, 1, 1));
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(CPools::GetPedPool()->GetIndex(next), slot);
    const int32_t handle = CPed::GetScriptHandle(next);
    EXPECT_EQ(CPed::FromScriptHandle(handle), next) << reuse;
    EXPECT_EQ(CPed::FromScriptHandle(kept), nullptr) << reuse;
    EXPECT_LT(handle, 1 << 24);  // exact as a script's float
    CWorld::Remove(next);
    made.clear();
    delete next;
  }
  ResetPedHandleEras();
}

// A ped's ground walk may answer from the sector walk of the pass before it
// when that pass left the ped where it was: it meets the objects where the
// ped stands then, after a push too, and the next passes walk again.
TEST_F(PedCollisionPassTest, TheGroundWalkMeetsTheObjectsWhereThePedStandsThen) {
  CObject* floor = BoxObject(140, CVector(), CVector(-10, -10, -1), CVector(10, 10, 0));
  CPed* p = Ped(CVector(0, 0, 0.02f));
  ASSERT_NE(p, nullptr);
  p->ResolveCollisions(false, false);
  EXPECT_FALSE(p->GetPedFlag(kPedFlagAirborne));
  EXPECT_EQ(p->groundContact.entity, floor);
  EXPECT_EQ(p->GetPosition().z, 0.0f);
  // A wall object the ped stands in pushes it out; the floor stays its ground.
  CObject* wall = BoxObject(141, CVector(), CVector(0.2f, -5, 0), CVector(1.2f, 5, 3));
  p->SetPositionXYZ(0, 0, 0.02f);
  p->ResolveCollisions(false, false);
  EXPECT_LT(p->GetPosition().x, 0.2f - kPedColRadius + 0.01f);
  EXPECT_EQ(p->groundContact.entity, floor);
  EXPECT_FALSE(p->GetPedFlag(kPedFlagAirborne));
  // A floor raised where the ped was pushed to is met as it stands now.
  CObject* step = BoxObject(142, CVector(p->GetPosition().x, 0, 0), CVector(-0.05f, -0.05f, 0),
                            CVector(0.05f, 0.05f, 0.01f));
  p->SetPositionXYZ(0, 0, 0.02f);
  p->ResolveCollisions(false, false);
  EXPECT_EQ(p->groundContact.entity, step);
  EXPECT_NEAR(p->GetPosition().z, 0.01f, 1e-6f);
  // Passes from one place, the floor taken away between them: the second
  // walks again and finds no ground.
  for (CObject* o : {step, wall}) {
    CWorld::Remove(o);
    delete o;
  }
  p->SetPositionXYZ(0, 0, 0.02f);
  p->ResolveCollisions(false, false);
  EXPECT_EQ(p->groundContact.entity, floor);
  CWorld::Remove(floor);
  delete floor;
  p->SetPositionXYZ(0, 0, 0.02f);
  p->ResolveCollisions(false, false);
  EXPECT_EQ(p->groundContact.entity, nullptr);
  EXPECT_TRUE(p->GetPedFlag(kPedFlagAirborne));
}

}  // namespace
