// The weapon-state, targeting, impulse and spray tracks against a stand-in
// weapon and ped: made by name at their record sizes, bats of a touching
// projectile, the scale ramp, ammunition changes and the target lock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/controller/weapon_state_tracks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/registered_kinds.h"
#include "app/core/name_hash.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/physical.h"

namespace {

struct StandInWeapons : WeaponService {
  CEntity* projectile = nullptr;
  CEntity* best = nullptr;
  CEntity* locked = nullptr;
  std::vector<std::string> calls;
  int32_t ammo = 3;
  CVector scale{1.0f, 1.0f, 1.0f};
  TargetingParameters parameters;
  // The extra null test matters once a test clears the projectile: a null entity would then equal
  // it and be reported as a projectile in slot 0.
  bool ProjectileSlotOf(CEntity* e, int32_t* index) override {
    if (e != projectile || !e) return false;
    if (index) *index = 0;
    return true;
  }
  void TakeProjectileOwnership(CEntity*, CPed*) override { calls.push_back("own"); }
  CEntity* BestTarget(const CPed*) override { return best; }
  // The comma operator stores the target first and then answers true, so the call succeeds even
  // when the locked target is null. The caller has to test the pointer as well as the result.
  bool SystemTarget(const CPed*, CEntity** t) override { return *t = locked, true; }
  void LockOn(CPed*, CEntity*) override { calls.push_back("lock"); }
  void Unlock(CPed*) override { calls.push_back("unlock"); }
  // The weapon and its ammunition have different models on purpose. SetAmmo ignores any model but
  // 42, so a track that passed the weapon's own model 41 would leave the count at 3.
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    out->model = 41;
    out->ammoModel = 42;
    return true;
  }
  int32_t AmmoCount(const CPed*, int32_t) override { return ammo; }
  void SetAmmo(CPed*, int32_t model, int32_t n, bool) override {
    if (model == 42) ammo = n;
  }
  bool HeldWeaponScale(CPed*, CVector* s) override { return *s = scale, true; }
  void SetHeldWeaponScale(CPed*, const CVector& s) override { scale = s; }
  void SetTargetingParameters(CPed*, const TargetingParameters& p) override { parameters = p; }
  // The call is logged before the arguments are checked. A search with another radius or speed, or
  // without an owner, therefore shows up as "near" with no "remove" after it.
  CEntity* NearestProjectileEntity(const CVector&, float radius, float speed, int32_t model,
                                   CEntity* owner, bool) override {
    calls.push_back("near " + std::to_string(model));
    return radius == 1.0f && speed == 1.0f && owner ? projectile : nullptr;
  }
  void RemoveProjectileEntity(CEntity*) override { calls.push_back("remove"); }
};

// Both the player check and the entity lookup work on the one body, while the CPed pointer itself
// is ignored by each override. That lets the tests pass a pointer to something that is no ped.
struct StandInPed : PedService {
  CPhysical body;
  CEntity* contact = nullptr;
  bool player = false;
  // Three states: -1 means the setter was not called, 0 and 1 hold the last value it was given.
  int autoTarget = -1;
  CEntity* PedEntity(CPed*) override { return &body; }
  bool IsPlayerPed(const CEntity* e) override { return player && e == &body; }
  CEntity* ContactObject(CPed*) override { return contact; }
  void SetAutoTargetFire(CPed*, bool on) override { autoTarget = on ? 1 : 0; }
};

class WeaponStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ball_.SetType(kEntityTypeObject);
    ball_.SetPosition(CVector(0.0f, 1.0f, 1.0f));
    // The sideways speed is a marker. A track that replaces the velocity must clear the 0.3, and
    // one that leaves the ball alone must keep it.
    ball_.SetMoveSpeed(CVector(0.3f, 0.0f, 0.0f));
    weapons_.projectile = &ball_;
    ped_.contact = &ball_;
    // Only a non-null handle is needed. It points at an int, so nothing in these tests may
    // dereference it as a CPed.
    context_.Ped = reinterpret_cast<CPed*>(&pedTag_);
    context_.ActionState = &hit_;
  }

  int pedTag_ = 0;
  CPhysical ball_;
  PedActionState hit_;
  ActionContext context_;
  StandInWeapons weapons_;
  StandInPed ped_;
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  ScopedService<PedService> pedGuard_{&ped_};
};

class StateRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(StateRecords, MadeByNameAtTheirSizeWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each case gives the kind name, the record size in bytes, then the expected floats and the
// expected whole numbers as pairs of byte offset and value. Changing a record's layout or a
// default means changing its row here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StateRecords,
    ::testing::Values(
        TrackRecordCase{"WeaponImpulse", 36, {{24, 1.0f}, {28, 30.0f}}, {}},
        TrackRecordCase{"WeaponTargetImpulse", 44, {{24, 1.0f}, {28, 30.0f}}, {}},
        TrackRecordCase{
            "WeaponMinigameImpulse",
            60,
            {{24, 0.0f}, {28, 0.0f}, {36, -1.0f}, {40, 1.0f}, {44, 40.0f}, {48, 10.0f}, {52, 1.0f}},
            {}},
        TrackRecordCase{"WeaponFX", 48, {}, {{24, 0}, {32, 0}, {36, 0}}},
        TrackRecordCase{"WeaponScale", 64, {{24, 1.0f}, {32, 1.0f}, {36, 1.0f}, {44, 1.0f}}, {}},
        TrackRecordCase{"SetWeaponInfo",
                        80,
                        {{24, 160.0f},
                         {28, 1.0f},
                         {32, 4.1f},
                         {36, 1.0f},
                         {40, 0.1f},
                         {44, 7.0f},
                         {48, 180.0f},
                         {52, 1.0f},
                         {56, 5.0f},
                         {60, 2.0f},
                         {64, 3.5f}},
                        {{68, 0}}},
        TrackRecordCase{"SetWeaponFlags", 36, {}, {{24, 1}, {28, 0}}},
        TrackRecordCase{"AmmoChange", 32, {}, {{24, -1}}},
        TrackRecordCase{"WeaponSetCharge", 32, {{24, 0.0f}}, {}},
        TrackRecordCase{"PropStartLife", 28, {}, {}},
        TrackRecordCase{"WeaponSetNextDamageLevel", 24, {}, {}},
        TrackRecordCase{"WeaponSpawnDamageEffect", 24, {}, {}},
        TrackRecordCase{"WeaponRemoveCollisionProjectile", 24, {}, {}},
        TrackRecordCase{"ProjectilePickup", 28, {}, {}},
        TrackRecordCase{"SelectBestDirTossTarget", 28, {}, {{24, 0}}},
        TrackRecordCase{"TargetLock", 32, {}, {{24, 0}}},
        TrackRecordCase{"WeaponPlayerFireAutoTarget", 32, {}, {{24, 0}}},
        TrackRecordCase{"ExtinguisherFire", 40, {{24, 5.0f}, {28, 20.0f}}, {{32, 0}}},
        TrackRecordCase{"PoisonSprayFire", 40, {{24, 5.0f}, {28, 20.0f}}, {}}),
    TrackRecordName);

TEST_F(WeaponStateTest, AnImpulseAtNinetyDegreesSendsTheBallStraightUp) {
  WeaponImpulseTrack t;
  t.Image().Set<float>(offsetof(WeaponImpulseTrackImage, angle), 90.0f);
  t.Image().Set<float>(offsetof(WeaponImpulseTrackImage, speed), 0.5f);
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_NEAR(ball_.moveSpeed.x, 0.0f, 1e-6f);
  EXPECT_NEAR(ball_.moveSpeed.y, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(ball_.moveSpeed.z, 0.5f);
  EXPECT_EQ(weapons_.calls, std::vector<std::string>{"own"});
}

// The ped still touches the ball here, but the weapon service no longer knows it as a projectile.
// Start reports true all the same, without touching speed or ownership.
TEST_F(WeaponStateTest, AnImpulseLeavesWhatIsNoProjectileAlone) {
  weapons_.projectile = nullptr;
  WeaponImpulseTrack t;
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_FLOAT_EQ(ball_.moveSpeed.x, 0.3f);
  EXPECT_TRUE(weapons_.calls.empty());
}

// A target that is the ball itself gives no direction to aim along, so the expected flight follows
// the ped's heading. With the record's defaults that is cos 30 = 0.866 forward and 0.5 up.
TEST_F(WeaponStateTest, ATargetImpulseAtTheBallItselfBatsItAhead) {
  weapons_.best = &ball_;
  WeaponTargetImpulseTrack t;
  EXPECT_TRUE(t.Start(&context_));
  // Facing +y at 30 degrees, speed 1.
  EXPECT_NEAR(ball_.moveSpeed.y, std::cos(3.14159265f / 6.0f), 1e-5f);
  EXPECT_NEAR(ball_.moveSpeed.z, 0.5f, 1e-5f);
}

TEST_F(WeaponStateTest, AMinigameImpulseOutsideAMinigameStopsTheBall) {
  WeaponMinigameImpulseTrack t;
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_FLOAT_EQ(ball_.moveSpeed.Magnitude(), 0.0f);
}

// The rate is worked out in Start from the end time, so SetEndTime has to come first: (1 - 2) / 1
// = -1. A plain ramp would read 1.75 after 0.25 seconds, but a shrinking one stays at 2 until End
// writes the final 1.
TEST_F(WeaponStateTest, AShrinkingScaleHoldsItsStartUntilTheEnd) {
  WeaponScaleTrack t;
  for (uint32_t i = 0; i < 3; ++i) {
    t.Image().Set<float>(offsetof(WeaponScaleTrackImage, startScale) + 4 * i, 2.0f);
    t.Image().Set<float>(offsetof(WeaponScaleTrackImage, endScale) + 4 * i, 1.0f);
  }
  t.SetEndTime(1.0f);
  t.Start(&context_);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(WeaponScaleTrackImage, rate)), -1.0f);
  EXPECT_TRUE(t.Update(0.25f));
  EXPECT_FLOAT_EQ(weapons_.scale.x, 2.0f);
  t.End();
  EXPECT_FLOAT_EQ(weapons_.scale.z, 1.0f);

  // Growing from the default 1 to 3 over 2 seconds gives a rate of 1, hence 1.5 after half a
  // second. The oversized second step checks that the ramp stops at 3.
  WeaponScaleTrack grow;
  for (uint32_t i = 0; i < 3; ++i)
    grow.Image().Set<float>(offsetof(WeaponScaleTrackImage, endScale) + 4 * i, 3.0f);
  grow.SetEndTime(2.0f);
  grow.Start(&context_);
  grow.Update(0.5f);
  EXPECT_FLOAT_EQ(weapons_.scale.y, 1.5f);
  grow.Update(10.0f);
  EXPECT_FLOAT_EQ(weapons_.scale.y, 3.0f);
}

// The default word is -1, which takes 3 rounds to 2. Adding -5 would give -3, and the count is
// held at 0 instead.
TEST_F(WeaponStateTest, AmmoChangeTakesOneByDefaultAndNeverBelowNothing) {
  AmmoChangeTrack t;
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_EQ(weapons_.ammo, 2);
  t.Image().Set<int32_t>(offsetof(WeaponWordTrackImage, word), -5);
  t.Start(&context_);
  EXPECT_EQ(weapons_.ammo, 0);
}

// With value 1 and no held target, Start answers false and makes no call. The second track keeps
// its default value 0, which selects unlocking.
TEST_F(WeaponStateTest, TheTargetLockRelocksOnlyAHeldTarget) {
  CPedTargetLockTrack lock;
  lock.Image().Set<uint8_t>(offsetof(WeaponByteTrackImage, value), 1);
  EXPECT_FALSE(lock.Start(&context_));
  EXPECT_TRUE(weapons_.calls.empty());
  weapons_.locked = &ball_;
  lock.Start(&context_);
  CPedTargetLockTrack clear;
  clear.Start(&context_);
  EXPECT_EQ(weapons_.calls, (std::vector<std::string>{"lock", "unlock"}));
  EXPECT_TRUE(clear.Update(0.02f));
}

// Value n comes from the float at offset 24 + 4n. Only the two angles are converted: 160 degrees
// becomes 80 in radians at index 0, and 180 becomes half of pi at index 6. Indices 5 and 9 pass
// through as 7 and 2.
TEST_F(WeaponStateTest, WeaponInfoHalvesItsAnglesInRadians) {
  SetWeaponInfoTrack t;
  EXPECT_TRUE(t.Start(&context_));
  EXPECT_NEAR(weapons_.parameters.values[0], 80.0f * 3.14159265f / 180.0f, 1e-6f);
  EXPECT_FLOAT_EQ(weapons_.parameters.values[5], 7.0f);
  EXPECT_NEAR(weapons_.parameters.values[6], 3.14159265f / 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(weapons_.parameters.values[9], 2.0f);
}

// Hit kinds 2 and 3 lead to a search for a projectile of the hit's weapon model, with the attacker
// as owner, and then to its removal. Kinds 1 and 4 must make no call, though Start still answers
// true.
TEST_F(WeaponStateTest, OnlyAProjectileHitRemovesTheProjectileThatHit) {
  CPhysical thrower;
  hit_.Attacker = &thrower;
  hit_.hitWeapon = 42;
  for (int32_t kind : {1, 2, 3, 4}) {
    weapons_.calls.clear();
    hit_.hitKind = kind;
    WeaponRemoveCollisionProjectileTrack t;
    EXPECT_TRUE(t.Start(&context_));
    const bool projectileHit = kind == 2 || kind == 3;
    const std::vector<std::string> expected =
        projectileHit ? std::vector<std::string>{"near 42", "remove"} : std::vector<std::string>{};
    EXPECT_EQ(weapons_.calls, expected) << kind;
  }
}

// The first start runs with a ped that is not the player, and the untouched -1 proves that the
// setter was not reached at all, not merely called with false.
TEST_F(WeaponStateTest, AutoTargetFireIsThePlayersOnly) {
  WeaponPlayerFireAutoTargetTrack t;
  t.Image().Set<uint8_t>(offsetof(WeaponByteTrackImage, value), 1);
  t.Start(&context_);
  EXPECT_EQ(ped_.autoTarget, -1);
  ped_.player = true;
  t.Start(&context_);
  EXPECT_EQ(ped_.autoTarget, 1);
}

}  // namespace
