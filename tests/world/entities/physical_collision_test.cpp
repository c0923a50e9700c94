/*
 * Runs moving bodies against small hand-built scenes of spheres, boxes and meshes, with speeds
 * chosen so that the outcome can be worked out on paper. PhysicalCollisionTest holds the common
 * models and a fixed game clock, and the later fixtures build on it. The first tests run
 * ProcessCollision steps, while the impulse and effect tests call the inner steps directly with a
 * contact of their own. Projectile state sits in the file-level g_info and damage is counted in
 * g_damageCalls; SetUp resets both, and tests that loop over cases reset what they need again.
 */
#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "services/ped_service.h"
#include "tests/world/entities/world_col_support.h"
#include "world/collision/col_model_pair.h"
#include "world/models/model_indices.h"

namespace {

// The tested code reaches this record through Projectiles, so a test sets launcher and launchTime
// here before a step and reads bounceCount after it.
ProjectileInfo g_info;
int32_t g_damageCalls = 0;

// Every projectile has the test's record.
struct Projectiles : WeaponService {
  ProjectileInfo* ProjectileInfoOf(const CEntity*) override { return &g_info; }
};

// A ped and an object that count the damage they are given instead of taking it.
class CountingPed : public TestPed {
 public:
  using CEntity::ApplyDamage;
  // Declaring this overload alone would hide any others inherited from CEntity, hence the
  // using-declaration above it.
  bool ApplyDamage(const EntityDamage&) override {
    ++g_damageCalls;
    return true;
  }
};
class CountingObject : public CObject {
 public:
  using CEntity::ApplyDamage;
  bool ApplyDamage(const EntityDamage&) override {
    ++g_damageCalls;
    return true;
  }
};

// Puts the models on fixed numbers that the tests repeat as literals. Model 34, a sphere of radius
// 0.5, is the body they use, so its centre stops 0.5 short of any surface it touches.
class PhysicalCollisionTest : public WorldColTest {
 protected:
  Projectiles projectiles_;
  ScopedService<WeaponService> projectilesGuard_{&projectiles_};
  uint32_t savedTime_ = 0;
  void SetUp() override {
    WorldColTest::SetUp();
    g_info = ProjectileInfo{};
    savedTime_ = CFrameTimer::m_gameTimeMs;
    // Launch times are given relative to this value. The clock is a static that outlives the test,
    // so TearDown puts the old time back.
    CFrameTimer::m_gameTimeMs = 1000;
    g_damageCalls = 0;
    BoxModel(30, CVector(-20, -20, -1), CVector(20, 20, 1));  // floor, top z = 1
    SphereModel(34, 0.5f);
    BoxModel(35, CVector(-0.5f, -20, 0), CVector(0.5f, 20, 10));  // wall across x
    BoxModel(36, CVector(-20, -0.5f, 0), CVector(20, 0.5f, 10));  // wall across y
  }
  void TearDown() override {
    CFrameTimer::m_gameTimeMs = savedTime_;
    WorldColTest::TearDown();
  }
};

TEST_F(PhysicalCollisionTest, DroppedObjectLandsRestsAndTurnsStatic) {
  Building(30, CVector(10, 10, 0));
  CObject* o = Object(34, CVector(10, 10, 4), true);
  // The floor's top is at 1, so the sphere comes to lie with its centre at 1.5, which is 2.5 below
  // the start.
  o->moveSpeed = CVector(0, 0, -0.2f);
  bool rested = false;
  for (int frame = 0; frame < 200 && !IsEntityStatic(o); ++frame) {
    o->ProcessControl();
    // ProcessControl is the step that turns the body static, and the loop then ends without
    // another collision step.
    if (IsEntityStatic(o)) break;
    o->ProcessCollision(0);
    // Never below the floor's top plus the sphere's radius.
    ASSERT_GE(o->GetPosition().z, 1.5f - 1e-3f) << "frame " << frame;
    // Collected over the frames, since the flag need not still be set when the loop ends.
    rested |= (o->physFlagsB & kPhysBResting) != 0;
    // The object layer's contact response: a resting body loses its fall.
    if (o->physFlagsB & kPhysBResting) o->moveSpeed = CVector();
  }
  EXPECT_TRUE(rested);
  EXPECT_TRUE(IsEntityStatic(o));
  EXPECT_NEAR(o->GetPosition().z, 1.5f, 0.06f);
}

TEST_F(PhysicalCollisionTest, DropUndoneThenSweptSeparately) {
  Building(30, CVector(10, 10, 0));
  CObject* o = Object(34, CVector(10, 10, 1.6f));
  // The gap to the floor is 0.1 and the move is 0.5, so the full step would end at 1.1, which is
  // 0.4 too deep. The result has to lie between contact at 1.5 and the start at 1.6.
  o->moveSpeed = CVector(0, 0, -0.5f);
  o->ProcessCollision(0);
  EXPECT_TRUE(o->physFlagsB & kPhysBResting);
  EXPECT_GE(o->GetPosition().z, 1.5f);
  EXPECT_LT(o->GetPosition().z, 1.6f);
}

TEST_F(PhysicalCollisionTest, SlidingIntoACornerStopsAfterTheThirdSweep) {
  Building(35, CVector(12, 10, 0));  // wall at x 11.5 .. 12.5
  Building(36, CVector(10, 12, 0));  // wall at y 11.5 .. 12.5
  CObject* o = Object(34, CVector(10, 10, 3));
  // Both walls are met at the same moment, after 1 of the 3 units on each axis, and the whole move
  // would end at 13, beyond them. The centre may get no further than 11, the wall's face at 11.5
  // less the radius.
  o->moveSpeed = CVector(3, 3, 0);
  o->ProcessCollision(0);
  const CVector& p = o->GetPosition();
  EXPECT_LE(p.x, 11.0f + 1e-3f);
  EXPECT_LE(p.y, 11.0f + 1e-3f);
  // Keeps the test from passing with a body that did not move: it has to cover half of the free
  // unit on each axis.
  EXPECT_GT(p.x, 10.5f);
  EXPECT_GT(p.y, 10.5f);
  EXPECT_TRUE(o->GetFlag(kEfHitFixed));
}

TEST_F(PhysicalCollisionTest, ProjectileBouncesOffAPedWithThreeQuarters) {
  CountingPed* ped = Ped<CountingPed>(34, CVector(12, 10, 1));
  CObject* p = Object(34, CVector(10, 10, 1));
  p->SetFlag(kEfProjectile, true);
  // The elasticity must not matter here: the expected speed is 1.5 * 0.75 = 1.125 backwards, far
  // more than a factor of 0.1 would return.
  p->elasticity = 0.1f;
  p->moveSpeed = CVector(1.5f, 0, 0);
  // With no launcher the ped cannot count as the owner, who would be spared at first.
  g_info.launcher = nullptr;
  p->ProcessCollision(0);
  EXPECT_NEAR(p->moveSpeed.x, -1.5f * 0.75f, 1e-4f);
  EXPECT_EQ(g_damageCalls, 1);
  EXPECT_EQ(g_info.bounceCount, 1);
  (void)ped;
}

TEST_F(PhysicalCollisionTest, OwnerIsImmuneToItsProjectileFor200ms) {
  CountingPed* ped = Ped<CountingPed>(34, CVector(12, 10, 1));
  CObject* p = Object(34, CVector(10, 10, 1));
  p->SetFlag(kEfProjectile, true);
  g_info.launcher = ped;
  g_info.launchTime = 900;
  // With a launch at 900 the projectile's ages are 100, 199 and 200 ms, and 200 is the first at
  // which the owner is hit.
  for (uint32_t now : {1000u, 1099u, 1100u}) {
    CFrameTimer::m_gameTimeMs = now;
    // Back to zero in each round, because a projectile that has already bounced does no damage to
    // a ped.
    g_info.bounceCount = 0;
    g_damageCalls = 0;
    p->SetPositionXYZ(10, 10, 1);
    p->moveSpeed = CVector(1.5f, 0, 0);
    p->ProcessCollision(0);
    EXPECT_EQ(g_damageCalls, now - 900 < 200 ? 0 : 1) << now;
  }
}

TEST_F(PhysicalCollisionTest, DartSticksLosesGravityAndStopsColliding) {
  // Makes the sphere model count as the dart for one step. This is a global and other tests use
  // model 34 for ordinary bodies, so it is reset straight after the step.
  MI_dart = 34;
  Building(30, CVector(10, 10, -5));  // ground for the gravity probe
  Building(35, CVector(12, 10, 0));
  CObject* d = Object(34, CVector(10, 10, 3), true);
  d->SetFlag(kEfProjectile, true);
  d->moveSpeed = CVector(2, 0, 0);
  d->ProcessCollision(0);
  MI_dart = -1;
  EXPECT_EQ(d->moveSpeed.x, 0.0f);
  EXPECT_FALSE(d->physFlagsA & kPhysAGravity);
  EXPECT_TRUE(d->GetFlag(kEfStatic));
  EXPECT_FALSE(d->GetFlag(kEfCollidable));
  // Contact is at 11.0, and the full move would have ended at 12, inside the wall.
  EXPECT_LE(d->GetPosition().x, 11.1f);
}

TEST_F(PhysicalCollisionTest, ProjectileRestingOnAFloorTurnsStatic) {
  Building(30, CVector(10, 10, 0));
  // Only 0.002 above contact, while the step of 0.005 would end 0.003 too low, so the floor is met
  // at very low speed.
  CObject* p = Object(34, CVector(10, 10, 1.502f));
  p->SetFlag(kEfProjectile, true);
  p->moveSpeed = CVector(0, 0, -0.005f);
  p->ProcessCollision(0);
  EXPECT_TRUE(IsEntityStatic(p));
  EXPECT_EQ(p->moveSpeed.z, 0.0f);
  // The counter jumps to 10 in this one step, the value an ordinary body reaches only by counting
  // quiet frames.
  EXPECT_EQ(p->restCounter, 10);
}

TEST_F(PhysicalCollisionTest, PedPoseSweepNeverReachesPastThisMove) {
  // Own sphere moving 1 unit, ped sphere 3 units ahead: no hit this frame
  // even with the contact's depth still at FLT_MAX.
  CColModel* own = CModelInfo::GetModelInfo(34)->colModel;
  // The own sphere goes from x = 0 to x = 1. Two radii of 0.5 touch at a distance of 1, so against
  // a ped at 3 it would have to reach x = 2, twice as far as it moves.
  CMatrix before, now, ped;
  before.position = CVector(0, 0, 0);
  now.position = CVector(1, 0, 0);
  ped.position = CVector(3, 0, 0);
  CObject* o = Object(34, CVector(0, 0, 0));
  CColContact c;
  EXPECT_FALSE(o->SweepAgainstPedPose(before, now, *own, ped, *own, c));
  // Contact now comes at x = 0.5, halfway through the move. The same contact record is used again,
  // so the miss before must have left it fit for a new sweep.
  ped.position = CVector(1.5f, 0, 0);
  EXPECT_TRUE(o->SweepAgainstPedPose(before, now, *own, ped, *own, c));
  EXPECT_LT(c.depth, 1.0f);
}

}  // namespace

#include "tests/world/collision/col_test_support.h"

namespace {

class MeshDropTest : public PhysicalCollisionTest {};

TEST_F(MeshDropTest, ObjectLandsOnATriangleFloor) {
  for (bool tree : {false, true}) {
    const std::vector<CVector> v = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}};
    // Wound clockwise seen from above: the faces look up.
    const std::vector<ColFileFace> f = {{0, 2, 1, 0}, {0, 3, 2, 0}};
    ColModelPtr model = ReadModel(MeshModel(v, f, tree));
    ASSERT_NE(model, nullptr);
    // The first floor stays in the world, so the second needs its own model number and place. Each
    // is 40 wide, covering -120 to -80 and 80 to 120.
    const int32_t index = tree ? 81 : 80;
    CModelInfo::AddSimpleModel(index, tree ? "mesh1" : "mesh0")->SetColModel(model.release(), true);
    CBuilding* floor = Building(index, CVector(tree ? 100.0f : -100.0f, 10, 0));
    CObject* o = Object(34, floor->GetPosition() + CVector(0, 0, 3), true);
    // The sphere starts above the diagonal that the two triangles share and drifts along x. At 0.1
    // a frame it gets about 10 units away in 100 frames, still inside the floor's 20.
    o->moveSpeed = CVector(0.1f, 0, -0.2f);
    bool rested = false;
    for (int frame = 0; frame < 100; ++frame) {
      o->ProcessCollision(0);
      rested |= (o->physFlagsB & kPhysBResting) != 0;
      ASSERT_GE(o->GetPosition().z, 0.5f - 1e-3f) << "tree " << tree << " frame " << frame;
      // Only the fall is taken away, so the sphere keeps sliding and meets the mesh again in later
      // frames.
      if (o->physFlagsB & kPhysBResting) o->moveSpeed.z = 0.0f;
    }
    EXPECT_TRUE(rested);
    EXPECT_LT(o->GetPosition().z, 0.6f);
  }
}

}  // namespace

namespace {

class ImpulseTest : public PhysicalCollisionTest {};

TEST_F(ImpulseTest, HeadOnBodiesSwapWithFullElasticity) {
  CObject* a = Object(34, CVector(0, 0, 0));
  CObject* b = Object(34, CVector(1, 0, 0));
  a->elasticity = b->elasticity = 1.0f;
  // A huge turn mass keeps spin out of the result, leaving it to mass and elasticity.
  a->turnMass = b->turnMass = 1e9f;
  a->moveSpeed = CVector(1, 0, 0);
  CColContact c;
  c.point = CVector(0.5f, 0, 0);
  // The normal points from b back to a. With equal masses of 10 the impulse works out as (1 + 1) *
  // 1 * 10 / 2 = 10, which takes 1 off a's speed and gives 1 to b.
  c.normal = CVector(-1, 0, 0);
  float ia = 0, ib = 0;
  ASSERT_TRUE(a->ApplyCollisionImpulseWith(b, c, ia, ib, false, 1.0f, 1.0f));
  EXPECT_NEAR(a->moveSpeed.x, 0.0f, 1e-4f);
  EXPECT_NEAR(b->moveSpeed.x, 1.0f, 1e-4f);
  // Separating already: nothing.
  EXPECT_FALSE(a->ApplyCollisionImpulseWith(b, c, ia, ib, false, 1.0f, 1.0f));
}

TEST_F(ImpulseTest, SingleBodyBounceAndFriction) {
  CObject* a = Object(34, CVector(0, 0, 1));
  a->elasticity = 0.5f;
  a->turnMass = 1e9f;
  a->moveSpeed = CVector(0, 0, -1);
  CColContact c;
  c.point = CVector(0, 0, 0.5f);
  c.normal = CVector(0, 0, 1);
  float j = 0;
  ASSERT_TRUE(a->ApplyCollisionImpulse(c, j, 1.0f, 1.0f, CVector()));
  // -1 + 15 / 10 = 0.5: the body is stopped and then given back half its speed.
  EXPECT_NEAR(a->moveSpeed.z, 0.5f, 1e-4f);
  EXPECT_NEAR(j, 15.0f, 1e-3f);  // mass 10 x (1 + 0.5)
  // Friction along x opposes the direction given.
  a->moveSpeed = CVector();
  // The body starts from rest, so the sign of the result comes from the direction passed in and
  // not from its own motion.
  a->ApplyFrictionAlong(1.0f, CVector(0, 0, 1), CVector(), 0.5f, 1.0f, CVector(1, 0, 0));
  EXPECT_LT(a->moveSpeed.x, 0.0f);
  // A surface friction of 1 or more does nothing.
  const CVector before = a->moveSpeed;
  a->ApplyFrictionImpulse(1.0f, CVector(0, 0, 1), CVector(), 1.0f, 1.0f);
  EXPECT_EQ(a->moveSpeed.z, before.z);
}

}  // namespace

namespace {

class CollisionEffectsTest : public PhysicalCollisionTest {};

TEST_F(CollisionEffectsTest, BuildingLightsBreakOnceWhenHitByANonPed) {
  struct Lights : EffectService {
    // Every entity has lights here, so the outcome depends on the hitter and on the destroyed flag
    // alone.
    bool HasLightEffect(const CEntity*) override { return true; }
    void BreakLights(CEntity*) override { plat::RecordCall("breakLights"); }
  } lights;
  ScopedService<EffectService> lightsGuard{&lights};
  CBuilding* lamp = Building(35, CVector(12, 10, 0));
  CObject* o = Object(34, CVector(10, 10, 3));
  plat::ClearRecordedCalls();
  CColContact c;
  CPhysical::ApplyCollisionEffects(o, lamp, c, 0.0f);
  EXPECT_TRUE(lamp->GetFlag(kEfDestroyed));
  EXPECT_TRUE(o->GetFlag(kEfHitFixed));
  EXPECT_TRUE(o->GetFlag(kEfCollided));
  CPhysical::ApplyCollisionEffects(o, lamp, c, 0.0f);  // destroyed: not again
  int breaks = 0;
  for (const std::string& call : plat::RecordedCalls()) breaks += call == "breakLights";
  EXPECT_EQ(breaks, 1);
}

TEST_F(CollisionEffectsTest, TouchingListHoldsSixAtMost) {
  CObject* o = Object(34, CVector(10, 10, 3));
  o->SetFlag(kEfRecordTouching, true);
  CColContact c;
  std::vector<CObject*> others;
  for (int i = 0; i < 8; ++i) others.push_back(Object(34, CVector(20.0f + 2 * i, 10, 3)));
  for (CObject* other : others) CPhysical::ApplyCollisionEffects(o, other, c, 0.0f);
  // Touches the first object again once the list is full, which must not change the count either.
  CPhysical::ApplyCollisionEffects(o, others[0], c, 0.0f);
  EXPECT_EQ(o->touchingCount, 6);
  // The six kept are others[0] to others[5]: late comers are left out and do not push out earlier
  // ones.
  EXPECT_TRUE(o->IsTouching(others[5]));
  EXPECT_FALSE(o->IsTouching(others[6]));
}

}  // namespace

namespace {

class SpentProjectileTest : public CollisionEffectsTest,
                            public ::testing::WithParamInterface<float> {};

// Below 0.03 a projectile still counts its bounce but damages nothing it hits.
TEST_P(SpentProjectileTest, SlowProjectileDamagesNoObjectOrProp) {
  const float speed = GetParam();
  CObject* p = Object(34, CVector(10, 10, 3));
  p->SetFlag(kEfProjectile, true);
  p->moveSpeed = CVector(speed, 0, 0);
  // Not zero, so a slow projectile that does no damage is not simply one with none to give.
  g_info.tableDamage = 5.0f;
  g_info.bounceCount = 1;  // no ped or vehicle damage either way
  CountingObject* target = Object<CountingObject>(34, CVector(12, 10, 3));
  CColContact c;
  CPhysical::ApplyCollisionEffects(p, target, c, 0.0f);
  EXPECT_EQ(g_damageCalls, speed < 0.03f ? 0 : 1);
  EXPECT_EQ(g_info.bounceCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpentProjectileTest, ::testing::Values(0.0f, 0.029f, 0.031f, 1.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // speed is given in thousandths: 1.0 becomes speed_1000. Two speeds cut
                           // to the same thousandth would clash.
                           return "speed_" + std::to_string(static_cast<int>(info.param * 1000));
                         });

// At file level because the methods of the test's local service struct cannot use the test's local
// variables.
CEntity* g_pedA = nullptr;
CEntity* g_targets[2] = {};  // of ped A, of the other ped
std::vector<const CEntity*> g_touchedTarget;

TEST_F(CollisionEffectsTest, PedsAimingAtWhatTheyTouchAreMarkedBothWays) {
  struct Targets : PedService {
    // Whatever is not ped A is taken for the other ped, which holds as long as only these two are
    // asked about.
    CEntity* PedTarget(const CEntity* ped) override { return g_targets[ped == g_pedA ? 0 : 1]; }
    void SetTouchedTarget(CEntity* ped) override { g_touchedTarget.push_back(ped); }
  } targets;
  ScopedService<PedService> targetsGuard{&targets};
  TestPed* a = Ped(34, CVector(10, 10, 1));
  TestPed* b = Ped(34, CVector(11, 10, 1));
  g_pedA = a;
  CColContact c;
  struct Case {
    CEntity* targetOfA;
    CEntity* targetOfB;
    bool records;
    std::vector<const CEntity*> marked;
  };
  // The marks are compared in order, so when both aim at each other a has to be marked before b.
  const Case cases[] = {
      {b, a, true, {a, b}}, {b, nullptr, true, {a}}, {nullptr, a, true, {b}},
      {a, b, true, {}},   // aiming at themselves: neither touched its target
      {b, a, false, {}},  // only a toucher that records touching looks
  };
  for (const Case& k : cases) {
    g_targets[0] = k.targetOfA;
    g_targets[1] = k.targetOfB;
    g_touchedTarget.clear();
    a->SetFlag(kEfRecordTouching, k.records);
    // Forgets b from the case before, so each case starts as a first touch.
    a->touchingCount = 0;
    CPhysical::ApplyCollisionEffects(a, b, c, 0.0f);
    EXPECT_EQ(g_touchedTarget, k.marked) << (&k - cases);
  }
}

}  // namespace
