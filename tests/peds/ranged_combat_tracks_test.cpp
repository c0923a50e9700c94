/*
 * Checks the tracks by which a ped fires a ranged weapon, flees a grenade, sidesteps a projectile,
 * picks a weapon and charges it. Fake services answer from globals and count the calls, while
 * button presses, direction and posture are read from the ped itself. Parameters are written into
 * a track's image before Start, which turns the first delay into a clock time. Apart from
 * charging, which adds the frame time, the timed tracks follow the game clock, so the tests move
 * it with At and pass Update a step of 0. End is expected to undo what a track left on the ped.
 */
#include "acttree/controller/ranged_combat_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/projectile_facts.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

CEntity* g_target = nullptr;
CEntity* g_vehicle = nullptr;
bool g_threatened = false;
int g_chosen = 0;
bool g_orderOk = true;
int g_flees = 0;
CVector g_fleeFrom;
float g_fleeNear = 0.0f;
int g_stops = 0;
bool g_grenade = false;
ConditionProjectileFacts g_found;
bool g_projectile = false;
bool g_armed = false;
HeldWeaponFacts g_held;
// -1 means that no charge has been set, as the charges expected here are not negative.
float g_chargeSet = -1.0f;

struct RangedPeds : PedProvider {
  CEntity* TargetEntity(CPed*) override { return g_target; }
  CEntity* PedVehicle(const CPed*) override { return g_vehicle; }
  // The arguments that stay the same for every flight are checked right here; only the point and
  // the near distance, which depend on the grenade, are kept for the test.
  bool MoveAwayFrom(CPed*, const CVector& point, bool, uint32_t flags, float speed, float radius,
                    float nearDistance, float farDistance) override {
    ++g_flees;
    g_fleeFrom = point;
    g_fleeNear = nearDistance;
    EXPECT_EQ(flags, 20u);
    EXPECT_FLOAT_EQ(speed, 1.5f);
    EXPECT_FLOAT_EQ(radius, 1.0f);
    EXPECT_FLOAT_EQ(farDistance, 20.0f);
    return g_orderOk;
  }
  void StopMoving(CPed*) override { ++g_stops; }
};

struct RangedAI : AIService {
  bool IsThreatenedBy(CPed*, CPed*) override { return g_threatened; }
  bool ChooseRangedWeapon(CPed*) override {
    ++g_chosen;
    return true;
  }
};

struct RangedWeapons : WeaponService {
  bool DetectGrenade(CPed*, ConditionProjectileFacts* found) override {
    // The facts are written only on a detection, so a caller that reads them after a false answer
    // sees its own old values.
    if (g_grenade && found) *found = g_found;
    return g_grenade;
  }
  bool FindIncomingProjectile(CPed*, ConditionProjectileFacts* found) override {
    if (g_projectile && found) *found = g_found;
    return g_projectile;
  }
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    if (g_armed && out) *out = g_held;
    return g_armed;
  }
  void SetHeldWeaponCharge(CPed*, float charge) override { g_chargeSet = charge; }
};

class RangedTracksTest : public WorldTest {
 protected:
  RangedPeds pedProvider_;
  RangedAI ai_;
  RangedWeapons weapons_;
  // Declared after the fakes, so each slot is released before the object it points to is
  // destroyed.
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<AIService> ais_{&ai_};
  ScopedService<WeaponService> guns_{&weapons_};
  CPed ped, other;
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  // The raw flag byte is returned, so a comparison also catches a flag that should have been
  // cleared.
  uint8_t Slot(int32_t i) { return ped.Requests()->slots[i].flags; }
  bool Crouching() const { return ped.GetPedFlag(kPedFlagCollisionPosture1) != 0; }
  void At(uint32_t ms) { CFrameTimer::m_gameTimeMs = ms; }
  void SetUp() override {
    WorldTest::SetUp();
    g_target = nullptr;
    g_vehicle = nullptr;
    g_threatened = false;
    g_chosen = 0;
    g_orderOk = true;
    g_flees = g_stops = 0;
    g_fleeNear = 0.0f;
    g_grenade = g_projectile = g_armed = false;
    g_found = ConditionProjectileFacts{};
    g_held = HeldWeaponFacts{};
    g_chargeSet = -1.0f;
    ped.SetHeading(0.0f);
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    other.SetPositionXYZ(0.0f, 10.0f, 0.0f);
    ped.stationary = 0;
    At(1000);
  }
  // Call it before Start: the first event time is computed there, and a delay written later would
  // not move it.
  void Fire(RangedWeaponFireTrack& t, float delay, float hold, int32_t shots, float pause) {
    t.Image().Set<float>(offsetof(RangedWeaponFireTrackImage, firstDelay), delay);
    t.Image().Set<float>(offsetof(RangedWeaponFireTrackImage, holdTime), hold);
    t.Image().Set<int32_t>(offsetof(RangedWeaponFireTrackImage, shots), shots);
    t.Image().Set<float>(offsetof(RangedWeaponFireTrackImage, pause), pause);
  }
};

constexpr uint8_t kHeldFlags = ActionRequestSlot::kPressed | ActionRequestSlot::kHeld;

// With Start at 1000 the button goes down at 1000 + 500 = 1500, may go up after 1500 + 1000 =
// 2500, and the track ends after 2501 + 250 = 2751. The press happens on its exact millisecond,
// while the release and the end need one more.
TEST_F(RangedTracksTest, OneShotHoldsAtTheFirstEventReleasesAtTheSecondAndEndsAfterThePause) {
  RangedWeaponFireTrack t;
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(RangedWeaponFireTrackImage, fireSlot)), 8);
  Fire(t, 0.5f, 1.0f, 1, 0.25f);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), 0) << "still in the first delay";
  At(1500);
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), kHeldFlags);
  At(2500);
  EXPECT_TRUE(t.Update(0.0f)) << "the hold time is not past yet";
  EXPECT_EQ(Slot(8), kHeldFlags);
  At(2501);
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), ActionRequestSlot::kReleased);
  // The attack is stamped at the release, not at the press, and the shot is counted off there too.
  EXPECT_EQ(ped.lastAttackTime, 2501u);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(RangedWeaponFireTrackImage, shotsLeft)), 0);
  At(2751);
  EXPECT_TRUE(t.Update(0.0f));
  At(2752);
  EXPECT_FALSE(t.Update(0.0f));
}

// The clock stands still through the first press and release, so the release cannot come from the
// 5 s hold and must come from the threat.
TEST_F(RangedTracksTest, AThreateningTargetCutsTheAimShortAndShotsRepeat) {
  RangedWeaponFireTrack t;
  Fire(t, 0.0f, 5.0f, 2, 1.0f);
  g_target = &other;
  ASSERT_TRUE(t.Start(Context()));
  g_threatened = true;
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), kHeldFlags) << "a threat does not fire before the button is held";
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), ActionRequestSlot::kReleased);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(RangedWeaponFireTrackImage, shotsLeft)), 1);
  // During the pause nothing is pressed or let go, threat or not.
  ped.Requests()->slots[8].flags = 0;
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), 0);
  // The 1 s pause began at the release at 1000, so the second press is due at 2000 exactly.
  At(2000);
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), kHeldFlags);
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), ActionRequestSlot::kReleased);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(RangedWeaponFireTrackImage, shotsLeft)), 0);
}

TEST_F(RangedTracksTest, TheEndLetsTheButtonGoAndRestoresStationary) {
  struct Case {
    bool inVehicle;
    uint8_t before;
  };
  // The third case begins with stationary already 1: End has to bring back the saved value, and
  // simply clearing it would fail here.
  for (const Case& c : {Case{true, 0}, Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.inVehicle);
    g_vehicle = c.inVehicle ? &other : nullptr;
    ped.stationary = c.before;
    RangedWeaponFireTrack t;
    Fire(t, 0.0f, 10.0f, 1, 0.0f);
    ASSERT_TRUE(t.Start(Context()));
    EXPECT_EQ(ped.stationary, c.inVehicle ? 1 : c.before);
    EXPECT_TRUE(t.Update(0.0f));
    EXPECT_EQ(Slot(8), kHeldFlags);
    // The track is ended in the middle of a 10 s hold, where the button would stay down if End did
    // not let it go.
    EXPECT_TRUE(t.End());
    EXPECT_EQ(Slot(8), ActionRequestSlot::kReleased);
    EXPECT_EQ(ped.stationary, c.before);
  }
}

TEST_F(RangedTracksTest, BadDelaysFromATreeDoNotWrapTheClock) {
  RangedWeaponFireTrack t;
  Fire(t, NAN, -3.0f, 1, 1e30f);
  ASSERT_TRUE(t.Start(Context()));
  // The NaN delay counts as 0, so the first event falls on the start time.
  EXPECT_EQ(t.Image().Get<uint32_t>(offsetof(RangedWeaponFireTrackImage, nextEventMs)), 1000u);
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), kHeldFlags);
  // The negative hold also counts as 0, and the strict release test then needs just one more
  // millisecond.
  At(1001);
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_EQ(Slot(8), ActionRequestSlot::kReleased);
  // The huge pause is capped at one day, 86400000 ms, which added to the clock still fits in 32
  // bits.
  EXPECT_EQ(t.Image().Get<uint32_t>(offsetof(RangedWeaponFireTrackImage, nextEventMs)),
            1001u + 86400000u);
}

TEST_F(RangedTracksTest, AGrenadeIsFledOnlyWhenFoundOnTheFirstUpdate) {
  EvadeGrenadeTrack t;
  ASSERT_TRUE(t.Start(Context()));
  // The extra distance is bounded, not fixed, so the test reads it back and adds it to the blast
  // radius below.
  const float extra = t.Image().Get<float>(offsetof(EvadeGrenadeTrackImage, extraFlee));
  EXPECT_GE(extra, 0.5f);
  EXPECT_LE(extra, 2.0f);
  EXPECT_FALSE(t.Update(0.0f)) << "no grenade on the first update: the timer never started";
  g_grenade = true;
  g_found.position = CVector(1, 2, 0);
  g_found.blastRadius = 4.0f;
  EXPECT_FALSE(t.Update(0.0f)) << "a later grenade is ignored";
  EXPECT_EQ(g_flees, 0);

  // A new track is needed because the first one has already used up the update that looks for a
  // grenade.
  EvadeGrenadeTrack u;
  ASSERT_TRUE(u.Start(Context()));
  EXPECT_TRUE(u.Update(0.0f));
  EXPECT_EQ(g_flees, 1);
  EXPECT_FLOAT_EQ(g_fleeFrom.y, 2.0f);
  EXPECT_FLOAT_EQ(g_fleeNear,
                  4.0f + u.Image().Get<float>(offsetof(EvadeGrenadeTrackImage, extraFlee)));
  EXPECT_FALSE(Crouching());
  g_orderOk = false;
  EXPECT_TRUE(u.Update(0.0f));
  EXPECT_TRUE(Crouching()) << "a failed flight crouches";
  // The flight began at 1000 and lasts at most 300 ms, so 1301 is past any deadline it can have.
  At(1301);
  EXPECT_FALSE(u.Update(0.0f)) << "at most 0.3 s";
  EXPECT_TRUE(u.End());
  EXPECT_FALSE(Crouching());
}

// The dodge goes straight away from the line of flight, to the side the ped is already on. A ped
// exactly on the line goes to -x, and one 3.5 off is not in danger: it stops and crouches.
TEST_F(RangedTracksTest, AProjectileIsSidesteppedAwayFromItsLine) {
  struct Case {
    const char* name;
    float pedX;       // the projectile flies along +y from (0, -10)
    float expectedX;  // the dodge direction's x; 0: no dodge
  };
  for (const Case& c : {Case{"Left", -1.0f, -1.0f}, Case{"Right", 1.0f, 1.0f},
                        Case{"OnTheLine", 0.0f, -1.0f}, Case{"FarOff", 3.5f, 0.0f}}) {
    SCOPED_TRACE(c.name);
    ped.SetPositionXYZ(c.pedX, 0.0f, 0.0f);
    *ped.Requests() = PedActionRequests{};
    g_projectile = true;
    g_found.position = CVector(0, -10, 0);
    // The projectile also climbs, yet the expected direction keeps its full length of 1 along x.
    g_found.velocity = CVector(0, 0.5f, 0.1f);
    g_stops = 0;
    EvadeProjectileTrack t;
    ASSERT_TRUE(t.Start(Context()));
    EXPECT_TRUE(t.Update(0.0f));
    const PedActionRequests& r = *ped.Requests();
    if (c.expectedX != 0.0f) {
      EXPECT_FLOAT_EQ(r.IntentionDirection[0], c.expectedX);
      EXPECT_FLOAT_EQ(r.IntentionSpeed, 1.0f);
      EXPECT_EQ(g_stops, 0);
      EXPECT_FALSE(Crouching());
    } else {
      EXPECT_EQ(g_stops, 1);
      EXPECT_TRUE(Crouching()) << "known but not dodging";
    }
    EXPECT_TRUE(t.End());
    EXPECT_FALSE(Crouching());
  }
}

TEST_F(RangedTracksTest, EachDetectionRestartsTheDodgeTimer) {
  g_projectile = true;
  g_found.position = CVector(0, -10, 0);
  g_found.velocity = CVector(0, 0.5f, 0);
  EvadeProjectileTrack t;
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_TRUE(t.Update(0.0f));
  // Eight sightings 400 ms apart stretch over far more than 1 s, so a timer set only at the first
  // one would have run out on the way.
  for (uint32_t ms = 1400; ms <= 4200; ms += 400) {
    At(ms);
    EXPECT_TRUE(t.Update(0.0f)) << ms;
  }
  g_projectile = false;
  // The last sighting was at 4200, so its second is over by 5200.
  At(5300);
  EXPECT_FALSE(t.Update(0.0f)) << "at most 1 s after the last sighting";
}

TEST_F(RangedTracksTest, EquippingAsksOnceAndEndsAtOnce) {
  EquipRangedWeaponTrack t;
  EXPECT_FALSE(t.KeepAlive());
  // The choice is made in Start, whose false ends the track before any Update.
  EXPECT_FALSE(t.Start(Context()));
  EXPECT_EQ(g_chosen, 1);
}

TEST_F(RangedTracksTest, ChargingAddsTheFrameTime) {
  WeaponIncrementChargeTrack t;
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_FLOAT_EQ(g_chargeSet, -1.0f) << "unarmed: nothing to charge";
  g_armed = true;
  g_held.model = 300;
  g_held.charge = 0.25f;
  EXPECT_TRUE(t.Update(0.5f));
  // The held charge plus the step: 0.25 + 0.5 = 0.75.
  EXPECT_FLOAT_EQ(g_chargeSet, 0.75f);
  // The marker is put back so that the two bad steps, NaN and negative, can be seen to set no
  // charge while the track keeps running.
  g_chargeSet = -1.0f;
  EXPECT_TRUE(t.Update(NAN));
  EXPECT_TRUE(t.Update(-1.0f));
  EXPECT_FLOAT_EQ(g_chargeSet, -1.0f);
}

}  // namespace
