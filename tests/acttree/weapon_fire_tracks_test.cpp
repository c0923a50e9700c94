// The fire tracks against a stand-in weapon, ped and player record: made by
// name at their record sizes, aiming, the ballistic launch, the one-shot
// modifiers and what a fire takes and clears.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_tree.h"
#include "acttree/registered_kinds.h"
#include "app/core/name_hash.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/physical.h"

namespace {

// Records what a fire asks of the weapon service. All calls answer for one weapon and one
// ammunition count, whichever ped or model is passed.
struct StandInWeapons : WeaponService {
  HeldWeaponFacts held;
  bool armed = true;
  std::vector<ProjectileLaunch> launched;
  std::vector<int32_t> removed;
  int32_t ammoLeft = 5;
  // Starts at 0, and a normal fire sets -100, so a value still at 0 shows that the charge was not
  // written.
  float chargeSet = 0.0f;
  int resets = 0;
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    if (!armed) return false;
    *out = held;
    return true;
  }
  void SetHeldWeaponCharge(CPed*, float c) override { chargeSet = c; }
  void ResetHeldWeapon(CPed*) override { ++resets; }
  // The count drops before a later AmmoCount call is answered, which is how a fire can find that
  // it has just used the last unit. It stops at 0.
  void RemoveAmmo(CPed*, int32_t model, int32_t) override {
    removed.push_back(model);
    if (ammoLeft > 0) --ammoLeft;
  }
  int32_t AmmoCount(const CPed*, int32_t) override { return ammoLeft; }
  bool FireProjectile(CPed*, const ProjectileLaunch& p) override {
    launched.push_back(p);
    return true;
  }
};

// Stands in for the ped with a real physical body, which supplies the position and facing of a
// shot. The CPed pointer passed in is ignored throughout.
struct StandInPed : PedService {
  CPhysical body;
  PedFireFacts facts;
  bool player = false;
  int32_t strength = 100;
  std::vector<CVector> aimQueue;
  int restores = 0;
  CEntity* PedEntity(CPed*) override { return &body; }
  bool IsPlayerPed(const CEntity* e) override { return player && e == &body; }
  // Statistic 31 is the one that scales power; every other index reads 100.
  bool PedStat(CPed*, int32_t i, int32_t& out) override {
    out = i == 31 ? strength : 100;
    return true;
  }
  bool FireFacts(CPed*, PedFireFacts* out) override {
    *out = facts;
    return true;
  }
  // Hands out the queued points from the front and removes each, so two fires in a row get
  // different points. An empty queue fails and leaves the fire to aim by itself.
  bool TakeAimOverride(CPed*, CVector* at) override {
    if (aimQueue.empty()) return false;
    *at = aimQueue.front();
    aimQueue.erase(aimQueue.begin());
    return true;
  }
  void RestoreTreeRoot(CPed*) override { ++restores; }
};

struct StandInRecord : GameplayService {
  std::vector<int32_t> stats;
  void IncrementStat(int32_t stat, float) override { stats.push_back(stat); }
};

// The sling fires a different model, the pebble, while a thrown weapon is set up with the ball as
// both the held model and its ammunition.
constexpr int32_t kBall = 40, kSling = 41, kPebble = 42;

class WeaponFireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The modifiers are global to the program. They are cleared both here and in TearDown so that
    // no test inherits or leaves behind an offset.
    ResetWeaponFireModifiers();
    ped_.body.SetPosition(CVector(0.0f, 0.0f, 0.0f));
    ped_.body.SetFlag(kEfCutsceneObject, true);  // counts as seen: no unseen scatter
    weapons_.held.model = kSling;
    weapons_.held.ammoModel = kPebble;
    // With no target the aim distance runs from 4 to 12 with the charge, so a charge of 0.5 aims
    // at 4 + 0.5 x 8 = 8.
    weapons_.held.minAimDistance = 4.0f;
    weapons_.held.maxAimDistance = 12.0f;
    context_.Ped = reinterpret_cast<CPed*>(&pedTag_);
  }
  void TearDown() override { ResetWeaponFireModifiers(); }

  int pedTag_ = 0;
  ActionContext context_;
  StandInWeapons weapons_;
  StandInPed ped_;
  StandInRecord record_;
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  ScopedService<PedService> pedGuard_{&ped_};
  ScopedService<GameplayService> recordGuard_{&record_};
};

// ComputeLaunchVelocity takes a record of projectile attributes; every limit
// starts unset.
std::unique_ptr<ProjectileButes> Butes() {
  auto b = std::make_unique<ProjectileButes>();
  for (uint32_t o : {104u, 108u, 112u, 116u, 120u}) b->Image().Set<float>(o, -1.0f);
  // With 0.4 here, a target 4 units away starts from the same flight of 10 steps as in the tests
  // without a record.
  b->Image().Set<float>(96, 0.4f);
  b->Image().Set<float>(100, 0.4f);
  b->Image().Set<float>(128, 1.0f);
  return b;
}

class FireRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(FireRecords, MadeByNameAtTheirSizeWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each case gives a kind's name, its record size, its float fields by offset and its integer words
// by offset. The word 0x00010001 covers two one-byte flags, both set by default.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FireRecords,
    ::testing::Values(
        TrackRecordCase{"WeaponFire",
                        76,
                        {{24, 0.0f}, {36, 0.0f}, {40, 1.0f}, {44, -1.0f}, {52, -1.0f}},
                        {{48, 0x00010001}}},  // restore tree, clear when empty
        TrackRecordCase{"WeaponFireSpecificOrientation",
                        88,
                        {{44, -1.0f}, {52, -1.0f}, {76, 180.0f}, {80, 30.0f}, {84, 0.2f}},
                        {{48, 0x00010001}}},
        TrackRecordCase{"WeaponFireAmmo", 32, {}, {}},
        TrackRecordCase{"WeaponFireFrisbee",
                        48,
                        {{24, 15.0f}, {28, -2.0f}, {32, -1.0f}, {36, 0.1f}, {40, 0.2f}},
                        {}},
        TrackRecordCase{"WeaponFireOffset", 40, {{24, 0.0f}, {32, 0.0f}}, {}},
        TrackRecordCase{"WeaponFireRotation", 40, {{28, 0.0f}}, {}},
        TrackRecordCase{"WeaponFireStartOffset", 40, {{32, 0.0f}}, {}},
        TrackRecordCase{"PropWeaponFire", 52, {{24, -1.0f}, {28, -1.0f}}, {}}),
    TrackRecordName);

TEST(ComputeLaunchVelocityTest, WithoutAttributesTheFirstFlightTimeIsTaken) {
  // Speed 0.4: 4 units take 10 steps; the drop of g T^2 / 2 is made up at launch.
  const CVector v =
      ComputeLaunchVelocity(CVector(0, 0, 0), CVector(4, 0, 0), 0.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(v.x, 0.4f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_NEAR(v.z, 0.04f, 1e-6f);
}

// The target has no horizontal distance at all, yet the flight still takes 10 steps, so the time
// comes from the full distance to the target and there is no division by zero.
TEST(ComputeLaunchVelocityTest, StraightUpMeetsAHeightInItsFlightTime) {
  const CVector v =
      ComputeLaunchVelocity(CVector(0, 0, 0), CVector(0, 0, 4), 0.0f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  EXPECT_NEAR(v.z, 0.44f, 1e-6f);  // 4 / 10 + 0.008 x 10 / 2
}

TEST(ComputeLaunchVelocityTest, LimitsThatCanNeverBeMetTakeTheTwentiethFlightTime) {
  auto b = Butes();
  b->Image().Set<float>(104, 1000.0f);  // no launch climbs that fast
  float t = 10.0f;
  // Each failed try lengthens the flight to (t + 1) x 1.06: 10, 11.66, 13.42 and so on. Nineteen
  // steps after the first give the twentieth time, where the search gives up and uses what it has.
  for (int k = 0; k < 19; ++k) t = (t + 1.0f) * 1.06f;
  const CVector v =
      ComputeLaunchVelocity(CVector(0, 0, 0), CVector(4, 0, 0), 0.0f, b.get(), nullptr);
  EXPECT_NEAR(v.x, 4.0f / t, 1e-5f);
  EXPECT_NEAR(v.z, 0.008f * t / 2.0f, 1e-4f);
}

TEST(ComputeLaunchVelocityTest, ADescentLimitLengthensTheFlightUntilItIsSteepEnough) {
  auto b = Butes();
  // The landing speed is 0.004 t downward and 4 / t forward, so 45 degrees needs t of at least
  // about 31.6. The tried times pass from 29.08 to 31.88, and the second is taken.
  b->Image().Set<float>(120, 45.0f);
  const CVector v =
      ComputeLaunchVelocity(CVector(0, 0, 0), CVector(4, 0, 0), 0.0f, b.get(), nullptr);
  // Horizontal speed stays constant in flight, so distance over speed recovers the time that was
  // chosen; the next line takes off gravity's pull over that time to get the velocity on landing.
  const float t = 4.0f / v.x;
  const CVector w = v + CVector(0.0f, 0.0f, -0.008f * t);
  EXPECT_GT(t, 10.0f);
  EXPECT_GE(std::atan(-w.z / w.Magnitude2D()) * 180.0f / 3.14159265f, 45.0f - 1e-3f);
  // The try before was too flat.
  const float before = t / 1.06f - 1.0f;
  const float wzBefore = (0.008f * before * before / 2.0f) / before - 0.008f * before;
  EXPECT_LT(std::atan(-wzBefore / (4.0f / before)) * 180.0f / 3.14159265f, 45.0f);
}

TEST_F(WeaponFireTest, ChargeIsScaledAndClampedToOne) {
  struct Case {
    float charge, scale, expected;
  };
  // 2 x 0.5 is exactly 1, a negative scale leaves the charge unscaled, -3 x 2 is raised to 0, and
  // an unscaled 3 is still cut to 1.
  for (const Case& c : {Case{2.0f, 0.5f, 1.0f}, Case{0.5f, -1.0f, 0.5f}, Case{-3.0f, 2.0f, 0.0f},
                        Case{3.0f, -1.0f, 1.0f}}) {
    weapons_.held.charge = c.charge;
    WeaponFireTrack t;
    t.Image().Set<float>(offsetof(WeaponFireTrackImage, chargeScale), c.scale);
    // The whole fire happens inside Start, which returns false because nothing is left to update.
    // The record still holds the charge that was used.
    EXPECT_FALSE(t.Start(&context_));
    EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(WeaponFireTrackImage, charge)), c.expected)
        << c.charge << " x " << c.scale;
  }
}

TEST_F(WeaponFireTest, AnUnarmedPedFiresNothingAndClearsTheModifiers) {
  weapons_.armed = false;
  // The modifiers are meant for one fire. They must be dropped even when nothing is launched, or
  // they would alter a later shot; -1 is the state without an ammunition override.
  TheWeaponFireModifiers().aimOffset = CVector(1, 2, 3);
  TheWeaponFireModifiers().ammoOverride = kBall;
  WeaponFireTrack t;
  EXPECT_FALSE(t.Start(&context_));
  EXPECT_TRUE(weapons_.launched.empty());
  EXPECT_TRUE(weapons_.removed.empty());
  EXPECT_EQ(TheWeaponFireModifiers().ammoOverride, -1);
  EXPECT_FLOAT_EQ(TheWeaponFireModifiers().aimOffset.y, 0.0f);
}

TEST_F(WeaponFireTest, AFireLaunchesTheAmmunitionAndTakesOneUnit) {
  weapons_.held.charge = 0.5f;
  ped_.strength = 150;
  WeaponFireTrack t;
  t.Image().Set<float>(offsetof(WeaponFireTrackImage, fixedPower), 10.0f);
  EXPECT_FALSE(t.Start(&context_));
  ASSERT_EQ(weapons_.launched.size(), 1u);
  const ProjectileLaunch& p = weapons_.launched[0];
  EXPECT_EQ(p.model, kPebble);
  EXPECT_FLOAT_EQ(p.power, 0.5f * 10.0f * 1.5f);  // charge x fixed power x statistic 31 / 100
  EXPECT_FLOAT_EQ(p.charge, 0.5f);
  EXPECT_TRUE(p.carryFireEffect);
  // No target: straight ahead at min + charge x (max - min) = 8, one unit above the ped.
  EXPECT_FLOAT_EQ(p.position.z, 1.0f);
  // The body faces +y, so a shot without a target has no sideways part.
  EXPECT_GT(p.velocity.y, 0.0f);
  EXPECT_NEAR(p.velocity.x, 0.0f, 1e-6f);
  EXPECT_EQ(weapons_.removed, std::vector<int32_t>{kPebble});
  EXPECT_FLOAT_EQ(weapons_.chargeSet, -100.0f);
  // The sling itself stays in hand: what it launched is another model, so this is not a thrown
  // weapon.
  EXPECT_EQ(weapons_.resets, 0);
}

TEST_F(WeaponFireTest, PowerBelowStatisticHundredShrinksAndNoAmmunitionMeansNoFire) {
  weapons_.held.charge = 1.0f;
  ped_.strength = 50;
  WeaponFireTrack t;
  t.Image().Set<float>(offsetof(WeaponFireTrackImage, fixedPower), 4.0f);
  t.Start(&context_);
  ASSERT_EQ(weapons_.launched.size(), 1u);
  EXPECT_FLOAT_EQ(weapons_.launched[0].power, 2.0f);

  // The first shot stays in the list, so an unchanged size of 1 shows that the second track
  // launched nothing. The power before it was 1 x 4 x 0.5 = 2.
  weapons_.held.ammoModel = -1;
  WeaponFireTrack none;
  none.Start(&context_);
  EXPECT_EQ(weapons_.launched.size(), 1u);
}

TEST_F(WeaponFireTest, UnlimitedAmmunitionTakesNone) {
  ped_.facts.unlimitedAmmo = true;
  WeaponFireTrack t;
  t.Start(&context_);
  EXPECT_EQ(weapons_.launched.size(), 1u);
  EXPECT_TRUE(weapons_.removed.empty());
}

// The fire takes its unit first and then looks at the count: 1 left becomes 0 and clears the hand,
// 3 left becomes 2 and does not. Restoring the tree depends on the hand being cleared, so keeping
// the weapon skips both.
TEST_F(WeaponFireTest, AThrownWeaponIsClearedWithItsLastUnitUnlessTheTrackKeepsIt) {
  struct Case {
    const char* name;
    uint8_t clearWhenEmpty, restoreTree;
    int32_t left;
    int resets, restores;
  };
  for (const Case& c : {Case{"last unit", 1, 1, 1, 1, 1}, Case{"no tree restore", 1, 0, 1, 1, 0},
                        Case{"kept in hand", 0, 1, 1, 0, 0}, Case{"more left", 1, 1, 3, 0, 0}}) {
    weapons_.held.model = kBall;
    weapons_.held.ammoModel = kBall;
    weapons_.ammoLeft = c.left;
    weapons_.resets = 0;
    ped_.restores = 0;
    WeaponFireTrack t;
    t.Image().Set<uint8_t>(offsetof(WeaponFireTrackImage, clearWhenEmpty), c.clearWhenEmpty);
    t.Image().Set<uint8_t>(offsetof(WeaponFireTrackImage, restoreTree), c.restoreTree);
    // The prop counts are global, so each case starts them from zero and the test clears them
    // again at the end.
    ResetPropHoldCounts();
    t.Start(&context_);
    EXPECT_EQ(weapons_.resets, c.resets) << c.name;
    EXPECT_EQ(ped_.restores, c.restores) << c.name;
    EXPECT_EQ(GetPropHoldCounts().released, static_cast<uint32_t>(c.resets))
        << c.name << ": a prop leaves the hand with its last throw";
  }
  ResetPropHoldCounts();
}

TEST_F(WeaponFireTest, AQueuedAimPointIsTakenOnceInTurn) {
  ped_.aimQueue = {CVector(4, 0, 1), CVector(-4, 0, 1)};
  WeaponFireTrack first, second;
  first.Start(&context_);
  second.Start(&context_);
  ASSERT_EQ(weapons_.launched.size(), 2u);
  EXPECT_GT(weapons_.launched[0].velocity.x, 0.0f);
  EXPECT_LT(weapons_.launched[1].velocity.x, 0.0f);
  // Without the queued point the shot would go along +y, so a y of zero shows that the point was
  // used.
  EXPECT_NEAR(weapons_.launched[0].velocity.y, 0.0f, 1e-6f);
}

TEST_F(WeaponFireTest, ModifiersAreConsumedByTheNextFireAndTheLaterStartWins) {
  auto offset = MadeTrack<WeaponFireOffsetTrack>("WeaponFireOffset");
  auto again = MadeTrack<WeaponFireOffsetTrack>("WeaponFireOffset");
  auto rotation = MadeTrack<WeaponFireRotationTrack>("WeaponFireRotation");
  auto start = MadeTrack<WeaponFireStartOffsetTrack>("WeaponFireStartOffset");
  ASSERT_TRUE(offset && again && rotation && start);
  offset->Image().Set<float>(24, 1.0f);
  again->Image().Set<float>(24, 2.0f);
  rotation->Image().Set<float>(32, 90.0f);
  start->Image().Set<float>(32, 0.5f);  // half a unit higher, in the ped's frame
  EXPECT_TRUE(offset->Start(&context_));
  // The track ends at its first update, but the offset it stored stays until a fire uses it.
  EXPECT_FALSE(offset->Update(0.02f));
  EXPECT_TRUE(again->Start(&context_));
  EXPECT_TRUE(rotation->Start(&context_));
  EXPECT_TRUE(start->Start(&context_));
  // Two starts give 2, not 1 + 2, so a later offset replaces the earlier one. The rotation is
  // entered in degrees and stored in radians.
  EXPECT_FLOAT_EQ(TheWeaponFireModifiers().aimOffset.x, 2.0f);
  EXPECT_NEAR(TheWeaponFireModifiers().rotation.z, 3.14159265f / 2.0f, 1e-6f);

  WeaponFireTrack fire;
  fire.Start(&context_);
  ASSERT_EQ(weapons_.launched.size(), 1u);
  EXPECT_FLOAT_EQ(weapons_.launched[0].position.z, 1.5f);
  EXPECT_NEAR(weapons_.launched[0].rotation.z, 3.14159265f / 2.0f, 1e-6f);
  // The reference is to the live modifiers, read after the fire, so zeros here mean that the fire
  // consumed them.
  const WeaponFireModifiers& m = TheWeaponFireModifiers();
  EXPECT_FLOAT_EQ(m.aimOffset.x, 0.0f);
  EXPECT_FLOAT_EQ(m.rotation.z, 0.0f);
  EXPECT_FLOAT_EQ(m.launchOffset.z, 0.0f);
  EXPECT_EQ(m.frisbee, 0);
}

TEST_F(WeaponFireTest, AFrisbeeFliesAlongItsOwnFactors) {
  auto frisbee = MadeTrack<WeaponFireFrisbeeTrack>("WeaponFireFrisbee");
  ASSERT_NE(frisbee, nullptr);
  EXPECT_TRUE(frisbee->Start(&context_));
  // The aim point has the same height as the launch point, z = 1, so the forward direction has no
  // vertical part and the three factors map directly onto the axes.
  ped_.aimQueue = {CVector(0, 8, 1)};  // level with the launch point
  EXPECT_NEAR(TheWeaponFireModifiers().frisbeeAngles.x, 0.1f * 3.14159265f / 180.0f, 1e-7f);
  WeaponFireTrack fire;
  fire.Start(&context_);
  ASSERT_EQ(weapons_.launched.size(), 1u);
  // Aimed along +y: right = y x z = +x; velocity = right x -2 + forward x 15 + up x -1.
  const CVector& v = weapons_.launched[0].velocity;
  EXPECT_NEAR(v.x, -2.0f, 1e-4f);
  EXPECT_NEAR(v.y, 15.0f, 1e-3f);
  EXPECT_NEAR(v.z, -1.0f, 1e-4f);
  EXPECT_NEAR(weapons_.launched[0].frisbeeAngles.y, 0.2f * 3.14159265f / 180.0f, 1e-7f);
}

TEST_F(WeaponFireTest, APlayerFireCountsItsShot) {
  ped_.player = true;
  WeaponFireTrack t;
  t.Start(&context_);
  EXPECT_EQ(record_.stats, std::vector<int32_t>{107});
}

TEST_F(WeaponFireTest, TheFixedOrientationFiresBehindAndUpAtItsSpeed) {
  // Made by name to get the registered defaults of 180, 30 and 0.2 that the expected velocity is
  // built from.
  auto t = MadeTrack<WeaponFireSpecificOrientationTrack>("WeaponFireSpecificOrientation");
  ASSERT_NE(t, nullptr);
  // The charge has no part in the result: the speed stays 0.2 at a charge of 0.7.
  weapons_.held.charge = 0.7f;
  EXPECT_FALSE(t->Start(&context_));
  ASSERT_EQ(weapons_.launched.size(), 1u);
  const CVector& v = weapons_.launched[0].velocity;
  // Facing +y, turned 180 degrees, 30 degrees up: (0, -1, tan 30) normalised, times 0.2.
  const float n = std::sqrt(1.0f + std::tan(3.14159265f / 6.0f) * std::tan(3.14159265f / 6.0f));
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  EXPECT_NEAR(v.y, -0.2f / n, 1e-5f);
  EXPECT_NEAR(v.z, 0.2f * std::tan(3.14159265f / 6.0f) / n, 1e-5f);
  EXPECT_EQ(weapons_.launched[0].target, nullptr);
  EXPECT_FLOAT_EQ(weapons_.chargeSet, 0.0f);  // the weapon's charge is left alone
}

TEST_F(WeaponFireTest, APropFireWithoutAttributesOrPropMakesNothing) {
  auto t = MadeTrack<PropWeaponFireTrack>("PropWeaponFire");
  ASSERT_NE(t, nullptr);
  // The first start has no projectile name set and the second has one that matches no record; the
  // context has no prop in either. Each must end at once without a launch.
  EXPECT_FALSE(t->Start(&context_));
  t->Image().Set<HashID>(offsetof(PropWeaponFireTrackImage, projectileButes),
                         ComputeNameHash("NoSuchProjectile"));
  EXPECT_FALSE(t->Start(&context_));
  EXPECT_TRUE(weapons_.launched.empty());
}

}  // namespace
