/*
 * Follows a hit from its direction and scaling to the ped's hit record and on to its health.
 * ApplyDamage decides whether a hit is accepted and stores it as pending; TakeDamage is the
 * separate step that lowers health and can kill. The first tests call the pure direction and
 * scaling functions, the later ones use real peds with the ped service answered by its provider.
 * Collision spheres are covered too, since a body part in a hit refers to one of them, and so are
 * grapple links that must survive the loss of a partner.
 */
#include "peds/ped_damage.h"

#include <gtest/gtest.h>

#include <vector>

#include "peds/ped.h"
#include "peds/ped_collision.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/ped_provider.h"
#include "peds/player_ped.h"
#include "tests/peds/hit_services.h"
#include "tests/support/scoped_service.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"
#include "world/entities/world_collision.h"

namespace {

class PedDamageTest : public ::testing::Test {
 protected:
  // The peds answer the pose model while a test runs.
  ScopedProvider<PedService, PedProvider> peds_;
  void SetUp() override {
    CPools::Initialise();
    CColModel::InitialiseBuiltInModels();
  }
  // Peds go first, while the collision models and pools they were made with still exist. The
  // interim player is removed here, so it is cleaned up even when a test stops early at an ASSERT.
  void TearDown() override {
    for (CPed* p : made) delete p;
    SetInterimPlayerExists(false);
    ShutdownBuiltInColModels();
    CPools::ShutDown();
  }
  CPed* Make(float x = 0.0f) {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    if (p) {
      made.push_back(p);
      p->SetPositionXYZ(x, 0.0f, 0.0f);
    }
    return p;
  }
  // Drops the ped from the fixture's list without deleting it; the caller then has to delete it.
  void Forget(CPed* p) { std::erase(made, p); }
  // All other arguments keep their defaults, so the hit has no attacker and is not forced.
  static PedHitArgs Hit(float damage) {
    PedHitArgs a;
    a.damage = damage;
    return a;
  }
  std::vector<CPed*> made;
  NeutralHitServices neutral_;
};

struct DirectionCase {
  float angle;
  bool driver;
  uint8_t bits;
};

TEST(PedHitDirections, CodesByRelativeAngle) {
  const DirectionCase cases[] = {{2.0f, false, (1 << 2) | (1 << 3)},
                                 {-0.5f, false, (1 << 1) | (1 << 4)},
                                 {0.0f, false, (1 << 1) | (1 << 4)},
                                 {1.0f, true, 1 << 4},
                                 {-1.0f, true, 1 << 3},
                                 {2.5f, true, 1 << 2},
                                 {0.7f, true, 1 << 1},
                                 {-3.0f, false, (1 << 2) | (1 << 4)}};
  for (const DirectionCase& c : cases)
    EXPECT_EQ(HitDirectionBits(c.angle, c.driver), c.bits)
        << "angle " << c.angle << (c.driver ? " driver" : " walker");
}

struct ScaleCase {
  const char* name;
  int32_t kind;
  bool hitFlag;
  bool unarmed;
  float expected;
};

// The attacker's scale is applied first and rounded up, then the victim's and rounded down: 10 *
// 1.5 = 15, then 15 * 0.5 = 7.5, which becomes 7. Slot 1 holds 9 in both tables, so any case that
// read it by mistake would give 810 and stand out.
TEST(PedHitScaling, KindSelectsTheScaleSlot) {
  const float dealt[4] = {1.5f, 9.0f, 2.0f, 3.0f};
  const float taken[4] = {0.5f, 9.0f, 0.25f, 0.5f};
  const ScaleCase cases[] = {{"kind 2: ceil 15 then floor 7.5", 2, false, false, 7.0f},
                             {"kind 3 shares slot 0", 3, false, false, 7.0f},
                             {"kind 1: slot 2", 1, false, false, 5.0f},
                             {"unarmed kind 0: slot 2", 0, false, true, 5.0f},
                             {"kind 4 with the flag: slot 3", 4, true, false, 15.0f},
                             {"kind 4 without the flag: unscaled", 4, false, false, 10.0f},
                             {"kind 0 armed: unscaled", 0, false, false, 10.0f}};
  for (const ScaleCase& c : cases)
    EXPECT_FLOAT_EQ(ScaleHitDamage(10.0f, c.kind, c.hitFlag, c.unarmed, dealt, taken), c.expected)
        << c.name;
  // Without an attacker only the victim's scale applies.
  EXPECT_FLOAT_EQ(ScaleHitDamage(10.0f, 2, false, false, nullptr, taken), 5.0f);
}

TEST_F(PedDamageTest, EachBodyPartReachesTheHitRecord) {
  // Body pieces 0..6 of the ten-sphere model, as a projectile contact names them.
  for (int32_t part = 0; part <= 6; ++part) {
    // Each part needs a new ped, because a hit still pending refuses another of equal damage.
    CPed* p = Make();
    ASSERT_NE(p, nullptr);
    EntityDamage hit;
    hit.amount = 10.0f;
    hit.bodyPart = part;
    // The hit keeps only a pointer to this vector, so it must stay alive until ApplyDamage
    // returns.
    const CVector from(1.0f, 0.0f, 0.0f);
    hit.hitDirection = &from;
    EXPECT_TRUE(p->ApplyDamage(hit)) << "part " << part;
    const PedActionState& s = p->actionTree.actionState;
    EXPECT_EQ(s.hitSphere, part);
    EXPECT_EQ(s.flagByte, 1);
    EXPECT_FLOAT_EQ(s.damagePending, 10.0f);
    EXPECT_FLOAT_EQ(s.HitSourcePosition()[0], 1.0f);
    // The hit alone takes no health: the reaction pays it.
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
    // The pending amount is passed on by hand here, in place of the reaction; this is where 100
    // drops to 90.
    EXPECT_TRUE(p->TakeDamage(s.damagePending, nullptr));
    EXPECT_FLOAT_EQ(p->GetHealth(), 90.0f);
  }
}

TEST_F(PedDamageTest, TenSphereModelPlacesEachSphereOnItsJoint) {
  // Each joint sits at a height equal to its own index, so the z of a finished sphere tells which
  // joint it was placed on.
  auto joint = [](void*, int32_t j) { return CVector(0.0f, 0.0f, static_cast<float>(j)); };
  CColModel* full = BuildPedTenSphereModel(30, joint, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(full->data->numSpheres, kPedColSphereCount);
  for (int32_t i = 0; i < kPedColSphereCount; ++i) {
    const CColSphere& s = full->data->spheres[i];
    const PedColSphereDef& d = kPedColSpheres[i];
    EXPECT_EQ(s.piece, d.piece) << "sphere " << i;
    EXPECT_EQ(s.surface, kPedColSurface);
    EXPECT_FLOAT_EQ(s.radius, d.radius);
    EXPECT_FLOAT_EQ(s.centre.x, d.x);
    EXPECT_FLOAT_EQ(s.centre.z, static_cast<float>(d.joint) + d.z);
  }
  EXPECT_FLOAT_EQ(full->boundingSphere.radius, 2.0f);
  // The caller owns the model that the builder returns.
  delete full;
  // A skeleton too small for a joint leaves that sphere empty.
  CColModel* small = BuildPedTenSphereModel(11, joint, nullptr);
  ASSERT_NE(small, nullptr);
  // With 11 joints the valid indices are 0 to 10. A sphere on a higher joint keeps its place in
  // the array, so the other indices do not shift, but it gets the missing surface and radius 0.
  for (int32_t i = 0; i < kPedColSphereCount; ++i) {
    const bool present = kPedColSpheres[i].joint < 11;
    EXPECT_EQ(small->data->spheres[i].surface, present ? kPedColSurface : kPedColMissingSurface);
    if (!present) EXPECT_FLOAT_EQ(small->data->spheres[i].radius, 0.0f);
  }
  delete small;
}

TEST_F(PedDamageTest, WorldAsksForBodyPartsThroughItsService) {
  // Standing at x 5 shows that the spheres come back in world space and not relative to the ped.
  CPed* p = Make(5.0f);
  ASSERT_NE(p, nullptr);
  PedService& hooks = svc::Peds();
  ASSERT_TRUE(ServiceSlot<PedService>::HasProvider());
  // Without a pose the standard spheres stand in for parts 1, 2 and 4 only.
  const bool expected[6] = {false, true, true, false, true, false};
  for (int32_t part = 0; part < 6; ++part) {
    CSphere s;
    EXPECT_EQ(hooks.BodyPartSphere(p, part, s), expected[part]) << "part " << part;
    if (expected[part]) {
      EXPECT_FLOAT_EQ(s.centre.x, 5.0f);
      EXPECT_FLOAT_EQ(s.radius, kPedColRadius);
    }
  }
  CSphere s;
  // Part 6 gets a sphere even without a pose, unlike 0, 3 and 5.
  EXPECT_TRUE(hooks.BodyPartSphere(p, 6, s));
  EXPECT_FALSE(hooks.IsPedDead(p));
}

// Health stops at 0 and the ped dies when it gets there, so 25 from 25 kills while 24.99 does not.
// The remainder is written as the same float subtraction because 0.01f would differ from it by
// rounding.
TEST_F(PedDamageTest, KilledAtExactlyZeroHealth) {
  struct Case {
    float health, amount, left;
    bool dead;
  };
  const Case cases[] = {{25.0f, 25.0f, 0.0f, true},
                        {25.0f, 24.99f, 25.0f - 24.99f, false},
                        {25.0f, 40.0f, 0.0f, true}};
  PedService& hooks = svc::Peds();
  for (const Case& c : cases) {
    CPed* p = Make();
    ASSERT_NE(p, nullptr);
    p->SetHealth(c.health);
    EXPECT_TRUE(p->TakeDamage(c.amount, nullptr));
    EXPECT_FLOAT_EQ(p->GetHealth(), c.left);
    EXPECT_EQ(hooks.IsPedDead(p), c.dead) << c.amount;
  }
  // A minimum health holds the ped up.
  CPed* p = Make();
  // The minimum also prevents death by a huge hit: 500 from full health leaves 5.
  p->minHealth = 5.0f;
  p->TakeDamage(500.0f, nullptr);
  EXPECT_FLOAT_EQ(p->GetHealth(), 5.0f);
}

// Only a strictly larger hit replaces the pending one, and it does not add to it: after 10 and 12
// the record holds 12, not 22.
TEST_F(PedDamageTest, PendingHitRefusesEqualAndTakesLarger) {
  CPed* p = Make();
  ASSERT_TRUE(p->ApplyDamage(Hit(10.0f)));
  EXPECT_FALSE(p->ApplyDamage(Hit(10.0f)));
  EXPECT_FALSE(p->ApplyDamage(Hit(4.0f)));
  EXPECT_FLOAT_EQ(p->actionTree.actionState.damagePending, 10.0f);
  EXPECT_TRUE(p->ApplyDamage(Hit(12.0f)));
  EXPECT_FLOAT_EQ(p->actionTree.actionState.damagePending, 12.0f);
}

// A refused hit must leave the record unused, with flagByte still 0. The forced hit gets past the
// flag and is recorded, but health stays at 100 because ApplyDamage never pays it.
TEST_F(PedDamageTest, RefusalsLeaveHealthAndRecord) {
  struct Case {
    const char* name;
    int32_t flag;
    bool forced;
    bool taken;
  };
  const Case cases[] = {{"invulnerable", kPedFlagInvulnerable, false, false},
                        {"unhittable", kPedFlagUnhittable, false, false},
                        {"forced through invulnerable", kPedFlagInvulnerable, true, true}};
  for (const Case& c : cases) {
    CPed* p = Make();
    p->SetPedFlag(c.flag, 1);
    PedHitArgs hit = Hit(20.0f);
    hit.forced = c.forced;
    EXPECT_EQ(p->ApplyDamage(hit), c.taken) << c.name;
    EXPECT_EQ(p->actionTree.actionState.flagByte, c.taken ? 1 : 0) << c.name;
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
    // The answer of TakeDamage matters only for the refused cases, where it must be false; the
    // forced case passes either way.
    EXPECT_FALSE(p->TakeDamage(5.0f, nullptr) && !c.taken) << c.name;
  }
}

// The fake puts all peds in one ally chain, so the locked target is the only thing that changes
// between the first two hits. The refused hit leaves nothing pending, which is why the same 10
// points can be accepted afterwards.
TEST_F(PedDamageTest, AllyIsHurtByThePlayerOnlyAsLockedTarget) {
  SetInterimPlayerExists(true);
  CPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  CPed* ally = Make(2.0f);
  struct FakeAllies : AIService {
    bool InAllyChain(const CPed*, const CPed*) override { return true; }
  } allies;
  struct FakeTargeting : WeaponService {
    bool locked = false;
    bool IsPlayersLockedTarget(const CPed*) override { return locked; }
  } targeting;
  ScopedService<AIService> alliesGuard{&allies};
  ScopedService<WeaponService> targetingGuard{&targeting};
  bool& locked = targeting.locked;
  PedHitArgs hit = Hit(10.0f);
  hit.attacker = player;
  locked = false;
  EXPECT_FALSE(ally->ApplyDamage(hit));
  locked = true;
  EXPECT_TRUE(ally->ApplyDamage(hit));
  EXPECT_EQ(ally->GetPedFlag(kPedFlagHitByPlayerOnce), 1);
  EXPECT_EQ(ally->lastAttacker.Get(), player->AsEntity());
  // The push points from the attacker towards the victim.
  EXPECT_FLOAT_EQ(ally->actionTree.actionState.HitSourcePosition()[0], 1.0f);
  // Another ped of the chain is refused outright.
  CPed* other = Make(-2.0f);
  // The lock is still on here, so the refusal shows that the exception belongs to the player and
  // not to any attacker.
  hit.attacker = other;
  EXPECT_FALSE(ally->ApplyDamage(hit));
  locked = false;
}

// The partner is held by a reference that reads null once the ped is deleted, so no call on the
// survivor is needed. Setting null empties the slot as well, and a ped cannot become its own
// partner.
TEST_F(PedDamageTest, GrappleLosesItsPartner) {
  CPed* a = Make();
  CPed* b = Make(1.0f);
  a->SetGrappleTarget(b);
  EXPECT_EQ(a->GetGrapplePartner(), b);
  // The partner goes without pointing back: the slot still empties.
  Forget(b);
  delete b;
  EXPECT_EQ(a->GetGrapplePartner(), nullptr);
  CPed* c = Make(2.0f);
  a->SetGrappleTarget(c);
  a->SetGrappleTarget(nullptr);
  EXPECT_EQ(a->GetGrapplePartner(), nullptr);
  a->SetGrappleTarget(a);
  EXPECT_EQ(a->GetGrapplePartner(), nullptr);
  a->SetGrappleTarget(c);
  // The grapple kind is a separate flag, so DetachAll has to clear it along with the partner.
  a->SetPedFlag(kPedFlagGrappleKind, 2);
  a->DetachAll();
  EXPECT_EQ(a->GetGrapplePartner(), nullptr);
  EXPECT_EQ(a->GetPedFlag(kPedFlagGrappleKind), 0);
}

}  // namespace
