/*
 * Checks how peds fight: places in the zones around a target, the tokens and claims that decide
 * who attacks, lines of fire, ranged weapons, threats, cover and attack orders. Weapon facts come
 * from a fake service that reads file-level globals, and the fixture clears these before each
 * test. The zone tests join attackers to a target and read the target's record, while the token
 * tests also call Update on the target, which hands out tokens. Other tests ask the same state
 * through svc::AI(). Where a timeout matters, the test moves the frame clock itself and then calls
 * Update.
 */
#include "ai/perception/ped_combat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ai/ai_provider.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/population/cover_manager.h"
#include "services/script_service.h"
#include "peds/ped_provider.h"
#include "services/weapon_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Peds in `gunmen` hold a gun that aims.
std::set<const CPed*> g_gunmen;
// The first ranged weapon reported for whichever ped is asked, with -1 for none. It plays the part
// of a gun in the bag, apart from the one in hand.
int32_t g_firstRanged = -1;
// The inventory counts by model, and the ammunition model each weapon names.
std::map<int32_t, int32_t> g_counts;
// Maps a weapon to its ammunition model. A weapon missing from the map has none, which AmmoModel
// reports as -1.
std::map<int32_t, int32_t> g_ammoModels;
constexpr int32_t kGun = 5;
// Only aiming and range depend on the ped. Ammunition counts and the first ranged weapon are
// shared by all peds, so tests with several gunmen cannot give them different stocks.
struct FakeGuns : WeaponService {
  bool IsArmed(CPed* p) override { return g_gunmen.count(p) > 0; }
  float WeaponRange(CPed* p) override { return g_gunmen.count(p) ? 20.0f : 0.0f; }
  bool HasRangedWeapon(CPed* p) override { return g_gunmen.count(p) > 0; }
  int32_t FirstRangedWeapon(CPed*) override { return g_firstRanged; }
  int32_t AmmoModel(int32_t w) override {
    auto it = g_ammoModels.find(w);
    return it == g_ammoModels.end() ? -1 : it->second;
  }
  int32_t AmmoCount(CPed*, int32_t m) override {
    auto it = g_counts.find(m);
    return it == g_counts.end() ? 0 : it->second;
  }
};
// A gun in hand with a round in it.
void Arm(CPed* p) {
  g_gunmen.insert(p);
  p->heldWeapon = kGun;
  // No ammunition model is named for kGun by default, so its own count is what makes it loaded.
  // Naming one in g_ammoModels later empties the gun without touching this count.
  g_counts[kGun] = 1;
}

class PedCombatTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    // The globals outlive a test. An old pointer left in g_gunmen could match a new ped made at
    // the same address and arm it by accident.
    g_gunmen.clear();
    g_counts.clear();
    g_ammoModels.clear();
    g_firstRanged = -1;
  }
  void TearDown() override {
    // The AI records go before the base teardown, while the world they refer to is still there.
    ReleaseAllPedAI();
    g_gunmen.clear();
    AiWorldTest::TearDown();
  }
  CPedCombat& Combat(CPed* p) { return *GetPedCombat(p); }
  // Runs every ped's combat step once.
  void Step() {
    for (CPed* p : peds_) Combat(p).Update();
  }
  ScopedProvider<AIService, AIProvider> ai_;
  FakeGuns guns_;
  // Takes the address of guns_, so it must stay declared after it: members are destroyed in
  // reverse order, and the service is withdrawn before the fake goes.
  ScopedService<WeaponService> weapons_{&guns_};
};

// One attempt to join: whether the attacker holds a gun, the zone it asks for, and whether it gets
// in. The name becomes the test's suffix, so it must be unique and use only letters, digits or
// underscores.
struct ZoneCase {
  const char* name;
  bool gun;
  int32_t zone;
  bool joins;
};
class GunZoneTest : public PedCombatTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(GunZoneTest, AGunInHandJoinsOnlyTheFarZone) {
  const ZoneCase& c = GetParam();
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* attacker = MakePed(CVector(0, 3, 1), kPi);
  if (c.gun) Arm(attacker);
  // With false as the last argument the ped really joins; true would only ask whether it could.
  // The two checks below read the same fact from the target's list and from the attacker's own
  // record, which must agree.
  EXPECT_EQ(Combat(attacker).JoinCombatZone(target, c.zone, false), c.joins);
  EXPECT_EQ(Combat(target).IsListedIn(attacker, c.zone), c.joins);
  EXPECT_EQ(Combat(attacker).joinedZone, c.joins ? c.zone : CPedCombat::kNoZone);
}

// Zones count outward from 0. A gunman is refused zones 0 and 1 and let into 2, while an unarmed
// ped gets into both the nearest and the farthest.
INSTANTIATE_TEST_SUITE_P(Zones, GunZoneTest,
                         ::testing::Values(ZoneCase{"GunZone0", true, 0, false},
                                           ZoneCase{"GunZone1", true, 1, false},
                                           ZoneCase{"GunZone2", true, 2, true},
                                           ZoneCase{"FistsZone0", false, 0, true},
                                           ZoneCase{"FistsZone2", false, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PedCombatTest, AMaskedZoneAndARejoinChangeNothing) {
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(0, 0.5f, 1), kPi);
  // One value for each of the zones 0, 1 and 2, where zero shuts the zone. Zone 0 is refused
  // below, and 1 and 2 are open.
  Combat(a).SetZoneMask(0, 1, 1);
  EXPECT_FALSE(Combat(a).JoinCombatZone(target, 0, false));
  ASSERT_TRUE(Combat(a).JoinCombatZone(target, 1, false));
  // Joining a zone also makes the ped its attacker's target, with no separate SetTarget call.
  EXPECT_EQ(a->GetTarget(), target);
  EXPECT_TRUE(Combat(a).JoinCombatZone(target, 1, false));
  EXPECT_EQ(Combat(target).ZoneCount(1), 1);
  // Moving to another zone leaves the first.
  ASSERT_TRUE(Combat(a).JoinCombatZone(target, 2, false));
  EXPECT_EQ(Combat(target).ZoneCount(1), 0);
  EXPECT_TRUE(Combat(target).IsListedIn(a, 2));
}

// A newcomer asking for a place in a zone that two students already fill, with the distances that
// decide whether one of them must go.
struct DisplaceCase {
  const char* name;
  int32_t newcomerFaction;
  float holderDistance;    // of the listed students from the target
  float newcomerDistance;  // of the newcomer
  bool displaces;
};
class DisplaceTest : public PedCombatTest, public ::testing::WithParamInterface<DisplaceCase> {};

TEST_P(DisplaceTest, AFullZoneTakesANewcomerOnlyByTheRules) {
  const DisplaceCase& c = GetParam();
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* s1 = MakePed(CVector(c.holderDistance, 0, 1), 0.0f, kPedTypeStudent);
  CPed* s2 = MakePed(CVector(-c.holderDistance, 0, 1), 0.0f, kPedTypeStudent);
  // Joining does not ask how near the ped stands: a holder 4.0 away still gets a place in zone 0.
  // That is what lets the cases below fill the zone with distant students.
  ASSERT_TRUE(Combat(s1).JoinCombatZone(target, 0, false));
  ASSERT_TRUE(Combat(s2).JoinCombatZone(target, 0, false));  // zone 0 holds 2
  CPed* n = MakePed(CVector(0, c.newcomerDistance, 1), 0.0f, c.newcomerFaction);
  // Asked first as a test, then for real. Both must give the same answer, and the count of 2 in
  // between shows that the test neither added the newcomer nor removed a holder.
  EXPECT_EQ(Combat(n).JoinCombatZone(target, 0, true), c.displaces);
  EXPECT_EQ(Combat(target).ZoneCount(0), 2);  // a test changes nothing
  EXPECT_EQ(Combat(n).JoinCombatZone(target, 0, false), c.displaces);
  EXPECT_EQ(Combat(target).IsListedIn(n, 0), c.displaces);
  EXPECT_EQ(Combat(target).ZoneCount(0), 2);
  // Both holders are equally far from the target, and s1, which joined first, is the one put out.
  EXPECT_EQ(Combat(s1).joinedZone, c.displaces ? CPedCombat::kNoZone : 0);
}

// A prefect displaces a student even from farther away. Between students, one already inside the
// zone keeps its place, but one outside it at 1.5 yields to a newcomer inside at 0.5. With both
// outside, the newcomer must be clearly nearer: 4.0 against 2.5 is enough, 3.0 against 2.5 is not.
INSTANTIATE_TEST_SUITE_P(
    Zone0, DisplaceTest,
    ::testing::Values(
        DisplaceCase{"PrefectDisplacesStudent", kPedTypePrefect, 0.5f, 4.0f, true},
        DisplaceCase{"StudentCannotDisplaceStudentInside", kPedTypeStudent, 0.5f, 0.2f, false},
        DisplaceCase{"InsideNewcomerDisplacesOutsideStudent", kPedTypeStudent, 1.5f, 0.5f, true},
        DisplaceCase{"MuchNearerNewcomerDisplaces", kPedTypeStudent, 4.0f, 2.5f, true},
        DisplaceCase{"SlightlyNearerNewcomerWaits", kPedTypeStudent, 3.0f, 2.5f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PedCombatTest, AClaimProtectsItsHolderFromDisplacement) {
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* s1 = MakePed(CVector(0.5f, 0, 1), 0.0f, kPedTypeStudent);
  CPed* s2 = MakePed(CVector(-0.5f, 0, 1), 0.0f, kPedTypeStudent);
  ASSERT_TRUE(Combat(s1).JoinCombatZone(target, 0, false));
  ASSERT_TRUE(Combat(s2).JoinCombatZone(target, 0, false));
  Combat(target).AcquireAttackClaim(s1);
  // There is one claim for each target, so this one replaces s1's. Without it s1 would be
  // protected and s2 would have to make room for the prefect.
  Combat(target).AcquireAttackClaim(s2);  // the later claim wins
  CPed* prefect = MakePed(CVector(0, 4, 1), 0.0f, kPedTypePrefect);
  ASSERT_TRUE(Combat(prefect).JoinCombatZone(target, 0, false));
  EXPECT_FALSE(Combat(target).IsListedIn(s1, 0));
  EXPECT_TRUE(Combat(target).IsListedIn(s2, 0));
  // The claim lapses after 15 seconds.
  CFrameTimer::m_gameTimeMs += 14999;
  Combat(target).Update();
  EXPECT_TRUE(Combat(target).HasAttackClaim());
  // Brings the time since the claim to exactly 15000 ms, so the limit itself already counts as
  // lapsed. Update runs after each change of the clock because the lapse is handled there.
  CFrameTimer::m_gameTimeMs += 1;
  Combat(target).Update();
  EXPECT_FALSE(Combat(target).HasAttackClaim());
}

// Two students face the target, which faces them: both are in its attack cone.
TEST_F(PedCombatTest, AttackersInFrontTakeThePrimaryAndMeleeTokens) {
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);  // faces +y
  // a is nearer, about 1.24 away against 1.53 for b, and also joined first. The test therefore
  // does not tell which of the two earns it the primary token.
  CPed* a = MakePed(CVector(0.3f, 1.2f, 1), kPi);
  CPed* b = MakePed(CVector(-0.3f, 1.5f, 1), kPi);
  ASSERT_TRUE(Combat(a).JoinCombatZone(target, 1, false));
  ASSERT_TRUE(Combat(b).JoinCombatZone(target, 1, false));
  ASSERT_TRUE(Combat(a).InAttackCone(target));
  // The count is static and runs on across targets and tests, so only the difference after Update
  // means anything: one primary and one melee token, 2 in all.
  const uint32_t before = CPedCombat::TokensGranted();
  Combat(target).Update();
  EXPECT_EQ(Combat(target).primary.attacker.Get(), a);
  EXPECT_TRUE(Combat(target).HoldsToken(a));
  // The melee group's one slot goes to the other attacker.
  EXPECT_EQ(Combat(target).groups[CPedCombat::kGroupMelee].slots[0].holder.Get(), b);
  EXPECT_TRUE(Combat(target).HoldsToken(b));
  EXPECT_EQ(CPedCombat::TokensGranted(), before + 2);
  // Releasing gives the slot back.
  Combat(target).ReleaseFightToken(b);
  EXPECT_FALSE(Combat(target).HoldsToken(b));
}

TEST_F(PedCombatTest, DisabledTokensGrantNothingUntilTheirTimePasses) {
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(0.3f, 1.2f, 1), kPi);
  ASSERT_TRUE(Combat(a).JoinCombatZone(target, 0, false));
  Combat(target).Update();
  ASSERT_TRUE(Combat(target).HoldsToken(a));
  // The effect is immediate: a loses its token without waiting for an Update.
  Combat(target).DisableFightTokens(1000);
  EXPECT_FALSE(Combat(target).HoldsToken(a));
  Combat(target).ReleaseFightToken(a);
  // Ten steps of 99 ms make 990, still short of the 1000 asked for, so no frame may grant a token.
  // The 10 ms added after the loop reach 1000 exactly, which counts as passed.
  for (int32_t i = 0; i < 10; ++i) {
    CFrameTimer::m_gameTimeMs += 99;
    Combat(target).Update();
    EXPECT_FALSE(Combat(target).HoldsToken(a)) << "frame " << i;
  }
  CFrameTimer::m_gameTimeMs += 10;
  Combat(target).Update();  // enables them again
  Combat(target).Update();  // and hands them out
  EXPECT_TRUE(Combat(target).HoldsToken(a));
}

TEST_F(PedCombatTest, AZeroDisableTimeUsesTheTokenTimeout) {
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  Combat(target).DisableFightTokens(0);
  EXPECT_TRUE(Combat(target).TokensDisabled());
  // Zero does not mean no time at all: it selects the default of 2000 ms.
  EXPECT_EQ(Combat(target).tokensDisabledUntil, CFrameTimer::m_gameTimeMs + 2000);
  Combat(target).EnableFightTokens();
  EXPECT_FALSE(Combat(target).TokensDisabled());
}

TEST_F(PedCombatTest, TheSemaphoreBelongsToOneAttackerForItsTime) {
  CPed* target = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(0, 2, 1), kPi);
  CPed* b = MakePed(CVector(0, 3, 1), kPi);
  AIService& h = svc::AI();
  // While nobody holds the semaphore it is free for whoever asks.
  EXPECT_TRUE(h.SemaphoreFreeFor(target, b));
  // The time is given in seconds while the clock runs in milliseconds, so 1.0 ends after the 1000
  // ms added below. Until then the holder still finds it free and others do not.
  Combat(target).SetSemaphore(a, 1.0f);
  EXPECT_TRUE(h.SemaphoreFreeFor(target, a));
  EXPECT_FALSE(h.SemaphoreFreeFor(target, b));
  CFrameTimer::m_gameTimeMs += 1000;
  Combat(target).Update();
  EXPECT_TRUE(h.SemaphoreFreeFor(target, b));
}

TEST_F(PedCombatTest, TheReachAnswerIsKeptForEightToFifteenFrames) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* target = MakePed(CVector(0, 2, 1), 0.0f);
  CPedCombat& c = Combat(ped);
  EXPECT_FALSE(c.IsTargetOutOfReach(target, 1.0f, 1.5f));
  // The lifetime varies from 8 to 15 frames, so the loop has to use the value read here. A fixed
  // number of frames would fail on some runs.
  const int32_t life = c.reachCache[0].life;
  EXPECT_GE(life, 8);
  EXPECT_LE(life, 15);
  // A tether that leaves the target out is not seen while the entry lives.
  ped->tether.SetToPoint(CVector(0, -50, 1), 1.0f);
  // Each Update uses up one frame of the entry. With a life of 8, the loop's 7 updates still give
  // the old answer, and the eighth, after the loop, ends the entry so that the tether is finally
  // seen.
  for (int32_t i = 0; i < life - 1; ++i) {
    c.Update();
    EXPECT_FALSE(c.IsTargetOutOfReach(target, 1.0f, 1.5f));
  }
  EXPECT_TRUE(c.IsTargetOutOfReach(target, 1.0f, 2.5f));  // other values: asked anew
  c.Update();
  EXPECT_TRUE(c.IsTargetOutOfReach(target, 1.0f, 1.5f));
}

TEST_F(PedCombatTest, APedInTheLineOfFireBlocksIt) {
  CPed* shooter = MakePed(CVector(-10, 10, 1), 0.0f);
  CPed* target = MakePed(CVector(-10, 18, 1), 0.0f);
  CPed* friendly = MakePed(CVector(-9.5f, 14, 1), 0.0f);
  CPedCombat& c = Combat(shooter);
  // The friendly ped already stands half a unit beside the line, but is not yet in the shooter's
  // nearby list. The check looks only at that list for peds, so the line counts as clear until the
  // slot and the count are filled in by hand.
  EXPECT_TRUE(c.IsLineOfFireClearFromPed(target, 0));
  shooter->nearbyPeds[0].Set(friendly);
  shooter->nearbyCount = 1;
  EXPECT_FALSE(c.IsLineOfFireClearFromPed(target, 0));
  // Moving peds may be ignored.
  friendly->moveSpeed = CVector(0.5f, 0, 0);
  // A second argument of 1 leaves moving peds out, while 0 counts them. The same ped in the same
  // place therefore gives opposite answers.
  EXPECT_TRUE(c.IsLineOfFireClearFromPed(target, 1));
  EXPECT_FALSE(c.IsLineOfFireClearFromPed(target, 0));
  EXPECT_FALSE(c.IsLineOfFireClearFromPed(nullptr, 0));
}

// A ped making for a claimed spot stands in the way at that spot, not where it is now.
TEST_F(PedCombatTest, AClaimedSpotStandsInTheLineOfFireForItsPed) {
  // Pairs where the ped stands with where it claims a spot. The line runs along x = -10, so a
  // place at x = -6 is clear of it and one at x = -10 blocks it. When there is a claim, only the
  // claimed place counts.
  struct Case {
    const char* name;
    CVector standing, claimed;
    bool claims, clear;
  } cases[] = {
      {"standing aside, no claim", CVector(-6, 14, 1), CVector(), false, true},
      {"standing aside, making for the line", CVector(-6, 14, 1), CVector(-10, 14, 1), true, false},
      {"on the line, making away", CVector(-10, 14, 1), CVector(-6, 14, 1), true, true},
      {"on the line, no claim", CVector(-10, 14, 1), CVector(), false, false}};
  CPed* shooter = MakePed(CVector(-10, 10, 1), 0.0f);
  CPed* target = MakePed(CVector(-10, 18, 1), 0.0f);
  for (const Case& k : cases) {
    CPed* other = MakePed(k.standing, 0.0f);
    if (k.claims) other->ClaimSpot(k.claimed);
    // Peds from earlier cases stay in the world, but overwriting slot 0 with a count of 1 leaves
    // only the newest for the check to consider.
    shooter->nearbyPeds[0].Set(other);
    shooter->nearbyCount = 1;
    EXPECT_EQ(Combat(shooter).IsLineOfFireClearFromPed(target, 0), k.clear) << k.name;
  }
}

TEST_F(PedCombatTest, AWallBlocksTheLineOfFire) {
  CPed* shooter = MakePed(CVector(-3, 0, 0), -kPi / 2);
  CPed* target = MakePed(CVector(3, 0, 0), kPi / 2);
  Building(kWallModel, CVector(0, 0, 0));
  // No nearby ped is listed for the shooter, so the wall between the two is what blocks the line.
  EXPECT_FALSE(Combat(shooter).IsLineOfFireClearFromPed(target, 0));
}

TEST_F(PedCombatTest, ChangingTargetLeavesTheOldTargetsZones) {
  CPed* t1 = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* t2 = MakePed(CVector(5, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(0, 1, 1), kPi);
  ASSERT_TRUE(Combat(a).JoinCombatZone(t1, 0, false));
  Combat(t1).AcquireAttackClaim(a);
  EXPECT_TRUE(svc::AI().IsInCombat(t1));
  // Setting the target is enough to clean up: the place and the claim held on t1 go with it.
  // Otherwise t1 would keep counting an attacker that has turned to someone else.
  a->SetTarget(t2);
  EXPECT_EQ(Combat(t1).ZoneCount(0), 0);
  EXPECT_FALSE(Combat(t1).HasAttackClaim());
  EXPECT_EQ(svc::AI().CombatZone(a), CPedCombat::kNoZone);
}

// The AI state drops the old target's places and claim itself, so a reset lets them go as well.
TEST_F(PedCombatTest, ResettingTheAIStateLeavesTheTargetsZonesAndClaim) {
  CPed* t = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(0, 1, 1), kPi);
  ASSERT_TRUE(Combat(a).JoinCombatZone(t, 0, false));
  Combat(t).AcquireAttackClaim(a);
  ASSERT_EQ(svc::AI().Threat(a), t);
  svc::AI().ResetAIState(a);
  EXPECT_EQ(svc::AI().Threat(a), nullptr);
  EXPECT_EQ(Combat(t).ZoneCount(0), 0);
  EXPECT_FALSE(Combat(t).HasAttackClaim());
  EXPECT_EQ(Combat(a).joinedZone, CPedCombat::kNoZone);
}

// An attack place near the target: the nearest zone whose radius reaches the attacker, none
// past the far zone's.
TEST_F(PedCombatTest, AnAttackPlaceIsTheNearestZoneThatReaches) {
  // The radii are read from the code, so the cases below keep their meaning when the zones are
  // resized, as long as each zone stays larger than the one before.
  const float r0 = CombatZoneRadius(0), r1 = CombatZoneRadius(1), r2 = CombatZoneRadius(2);
  ASSERT_LT(r0, r1);
  ASSERT_LT(r1, r2);
  struct Case {
    float distance;
    int32_t zone;
  };
  // A distance equal to a radius still belongs to that zone, as r0 shows. Halfway between two
  // radii gives the outer zone, and one unit past r2 gives no place at all.
  for (const Case& c : {Case{r0 * 0.5f, 0}, Case{r0, 0}, Case{(r0 + r1) * 0.5f, 1},
                        Case{(r1 + r2) * 0.5f, 2}, Case{r2 + 1.0f, CPedCombat::kNoZone}}) {
    SCOPED_TRACE(c.distance);
    CPed* t = MakePed(CVector(0, 0, 1), 0.0f);
    CPed* a = MakePed(CVector(0, c.distance, 1), kPi);
    EXPECT_FALSE(svc::AI().RequestAttackSlot(a)) << "no target yet";
    a->SetTarget(t);
    EXPECT_EQ(svc::AI().RequestAttackSlot(a), c.zone != CPedCombat::kNoZone);
    EXPECT_EQ(svc::AI().CombatZone(a), c.zone);
    // Lets a leave the zones of t before the next pair is made around the same spot.
    a->SetTarget(nullptr);
  }
}

// The other ped threatens within the cone range (2.0 by default) while it faces this one.
constexpr float kHalfTurn = 3.14159265f;
// Where the other ped stands and which way it faces, with the answer expected. Only its heading
// varies; the threatened ped's does not.
struct ThreatCase {
  const char* name;
  float distance;
  float otherHeading;  // the other stands on +y; pi faces this ped
  bool threatened;
};
class ThreatenedTest : public PedCombatTest, public ::testing::WithParamInterface<ThreatCase> {};

TEST_P(ThreatenedTest, OnlyANearPedFacingThisOneThreatens) {
  const ThreatCase& c = GetParam();
  CPed* me = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(0, c.distance, 1), c.otherHeading);
  EXPECT_EQ(svc::AI().IsThreatenedBy(me, other), c.threatened);
  EXPECT_FALSE(svc::AI().IsThreatenedBy(me, me));
  // A ped does not threaten itself, and a null ped is answered with false instead of being read.
  EXPECT_FALSE(svc::AI().IsThreatenedBy(me, nullptr));
}

// Both conditions are needed. At exactly 2.0 the ped still threatens, and at 2.5 it does not even
// though it faces this one. At 1.5 it is near enough, but a quarter turn to the side already ends
// the threat.
INSTANTIATE_TEST_SUITE_P(Threats, ThreatenedTest,
                         ::testing::Values(ThreatCase{"NearAndFacing", 1.5f, kHalfTurn, true},
                                           ThreatCase{"AtTheRange", 2.0f, kHalfTurn, true},
                                           ThreatCase{"TooFar", 2.5f, kHalfTurn, false},
                                           ThreatCase{"FacingAway", 1.5f, 0.0f, false},
                                           ThreatCase{"FacingSideways", 1.5f, kHalfTurn / 2,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PedCombatTest, TheThreatIsTheAIStatesTargetAndAChangeLeavesTheOld) {
  CPed* a = MakePed(CVector(0, 1, 1), kPi);
  CPed* t1 = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* t2 = MakePed(CVector(3, 0, 1), 0.0f);
  EXPECT_EQ(svc::AI().Threat(a), nullptr);
  // Joining a zone sets the threat too. The ped's target and the AI state's threat are read
  // separately below and must name the same ped.
  ASSERT_TRUE(Combat(a).JoinCombatZone(t1, 1, false));
  EXPECT_EQ(svc::AI().Threat(a), t1);
  EXPECT_EQ(a->GetTarget(), t1);
  // The refused change must also leave the zone place alone, which is why the count on t1 is
  // checked after it.
  svc::AI().SetThreat(a, a);
  EXPECT_EQ(svc::AI().Threat(a), t1) << "a ped is never its own threat";
  EXPECT_EQ(Combat(t1).ZoneCount(1), 1);
  svc::AI().SetThreat(a, t2);
  EXPECT_EQ(svc::AI().Threat(a), t2);
  EXPECT_EQ(Combat(t1).ZoneCount(1), 0);
  svc::AI().SetThreat(a, nullptr);
  EXPECT_EQ(svc::AI().Threat(a), nullptr);

  // Clearing makes no records.
  CPed* fresh = MakePed(CVector(5, 5, 1), 0.0f);
  svc::AI().SetThreat(fresh, nullptr);
  // Asked with FindPedAI, which returns null for a ped without a record. Setting a real threat, as
  // happens next, does give the ped a state to hold it.
  EXPECT_EQ(FindPedAI(fresh), nullptr);
  svc::AI().SetThreat(fresh, t1);
  EXPECT_EQ(svc::AI().Threat(fresh), t1);
}

TEST_F(PedCombatTest, TheGuardAndTetherAnswersComeFromThePed) {
  CPed* guard = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* guarded = MakePed(CVector(2, 0, 1), 0.0f);
  EXPECT_EQ(svc::AI().GuardTarget(guard), nullptr);
  guard->guardTarget.Set(guarded);
  EXPECT_EQ(svc::AI().GuardTarget(guard), guarded);
  EXPECT_EQ(svc::AI().GuardTarget(nullptr), nullptr);
  guarded->isDead = 1;
  // Reading the guard target has a side effect: when the guarded ped is dead, the reference on the
  // guard is cleared as well, as the next check shows.
  EXPECT_EQ(svc::AI().GuardTarget(guard), nullptr) << "a dead ped is no longer guarded";
  EXPECT_EQ(guard->guardTarget.Get(), nullptr);

  CVector far(20, 0, 1);
  svc::AI().ClampToTether(guard, &far, 0.0f);
  EXPECT_FLOAT_EQ(far.x, 20.0f) << "an untethered ped may go anywhere";
  guard->tether.SetToPoint(CVector(0, 0, 1), 5.0f);
  svc::AI().ClampToTether(guard, &far, 0.0f);
  // The tether is centred on x = 0, y = 0, so the length of the clamped position is its distance
  // from the tether point. The small margin allows for rounding.
  EXPECT_LE(std::hypot(far.x, far.y), 5.0f + 1e-4f);
  EXPECT_GT(far.x, 0.0f);
  // A null position must be ignored. There is nothing to compare; the call only has to return.
  svc::AI().ClampToTether(guard, nullptr, 0.0f);
}

TEST_F(PedCombatTest, ChoosingARangedWeaponAsksTheTreeForTheFirstOne) {
  ScopedProvider<PedService, PedProvider> peds;
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  p->actionTree.weaponRequest = 0;
  EXPECT_FALSE(svc::AI().ChooseRangedWeapon(p));
  EXPECT_EQ(p->actionTree.weaponRequest, 0);
  // Until now the fake reported -1, and the request stayed at 0. With a weapon to offer, its
  // number is written to the action tree as the request.
  g_firstRanged = 321;
  EXPECT_TRUE(svc::AI().ChooseRangedWeapon(p));
  EXPECT_EQ(p->actionTree.weaponRequest, 321);
}

TEST_F(PedCombatTest, AmmunitionComesFromTheAmmoModelOrTheWeaponItself) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  struct Case {
    const char* name;
    int32_t weapon;
    int32_t ammoModel;  // -1 none
    int32_t ammoCount, ownCount;
    int32_t held;
    int32_t expected;
  };
  // If the weapon names an ammunition model, that model's count decides, even when it is 0 and the
  // weapon's own count is 9. Without one the weapon's own count is used, and if that is 0 a weapon
  // in hand still counts as one. For weapon 0 or a negative one the answer is 0 whatever is
  // counted.
  const Case cases[] = {
      {"NoWeapon", 0, -1, 5, 5, 0, 0},
      {"ANegativeWeapon", -1, -1, 5, 5, -1, 0},
      {"TheAmmoModelsCount", kGun, 70, 3, 9, -1, 3},
      {"NoAmmoModelLeft", kGun, 70, 0, 9, kGun, 0},
      {"TheWeaponsOwnCount", kGun, -1, 0, 2, -1, 2},
      {"TheWeaponInHandCountsOne", kGun, -1, 0, 0, kGun, 1},
      {"NothingCountedNotInHand", kGun, -1, 0, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ammoModels.clear();
    g_counts.clear();
    if (c.ammoModel >= 0) g_ammoModels[c.weapon] = c.ammoModel;
    // Both counts are set in every case, so a lookup under the wrong model gives a visibly wrong
    // number: 9 where 3 is expected, for example.
    g_counts[70] = c.ammoCount;
    g_counts[c.weapon] = c.ownCount;
    p->heldWeapon = c.held;
    EXPECT_EQ(Combat(p).AmmoFor(c.weapon), c.expected);
  }
}

TEST_F(PedCombatTest, ARangedWeaponIsAnAimingOneWithAmmunitionInHandOrInTheBag) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  EXPECT_FALSE(Combat(p).HasUsableRangedWeaponInHand());
  EXPECT_FALSE(Combat(p).HasRangedWeapon());
  Arm(p);
  EXPECT_TRUE(Combat(p).HasUsableRangedWeaponInHand());
  EXPECT_TRUE(Combat(p).HasRangedWeapon());
  // Out of ammunition, with a round counted for another model only.
  g_ammoModels[kGun] = 70;
  EXPECT_FALSE(Combat(p).HasUsableRangedWeaponInHand());
  EXPECT_FALSE(Combat(p).HasRangedWeapon());
  // The fake weapon service still answers true for this ped because it ignores ammunition, so the
  // AI service must not simply pass that answer on.
  EXPECT_FALSE(svc::AI().HasRangedWeapon(p));
  // A gun in the bag.
  g_firstRanged = 9;
  // A weapon in the bag does not make the empty one in hand usable, so the two questions now have
  // different answers.
  EXPECT_FALSE(Combat(p).HasUsableRangedWeaponInHand());
  EXPECT_TRUE(Combat(p).HasRangedWeapon());
  EXPECT_TRUE(svc::AI().HasRangedWeapon(p));
}

TEST_F(PedCombatTest, TheAttackerMemoryIsTheLastHitterAndTheThreatFoughtBack) {
  ScopedProvider<PedService, PedProvider> peds;
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(2, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(4, 0, 1), 0.0f);
  float seconds = -1.0f;
  EXPECT_EQ(svc::AI().RecentAttacker(p, &seconds), nullptr);
  // Without an attacker the output is left as it was, which the starting value of -1 makes
  // visible.
  EXPECT_FLOAT_EQ(seconds, -1.0f);
  p->lastAttacker.Set(a);
  p->lastAttackerTime = 2.5f;
  EXPECT_EQ(svc::AI().RecentAttacker(p, &seconds), a);
  EXPECT_FLOAT_EQ(seconds, 2.5f);
  // Fighting one back is remembering it; another attacker is new.
  EXPECT_FALSE(svc::AI().IsRememberedAttacker(p, a));
  svc::AI().SetAttacker(p, a);
  EXPECT_EQ(svc::AI().Threat(p), a);
  EXPECT_TRUE(svc::AI().IsRememberedAttacker(p, a));
  EXPECT_FALSE(svc::AI().IsRememberedAttacker(p, b));
  EXPECT_FALSE(svc::AI().IsRememberedAttacker(p, nullptr));
  svc::AI().SetAttacker(p, nullptr);
  EXPECT_EQ(svc::AI().Threat(p), nullptr);
  // The ring of recent attackers is forgotten.
  GetPedAI(p)->state.AddRecentAttacker(b);
  EXPECT_EQ(svc::AI().Attacker(p), b);
  svc::AI().ClearRecentAttackers(p);
  EXPECT_EQ(svc::AI().Attacker(p), nullptr);
  p->lastAttacker.Set(nullptr);
}

TEST_F(PedCombatTest, OnlyACurrentAttackOnTheEntityIsDropped) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(2, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(4, 0, 1), 0.0f);
  ObjectiveQueue& q = GetPedAI(p)->queue;
  EXPECT_FALSE(svc::AI().DropAttackObjective(p, a));
  // The new order is handed to the queue, and the test does not delete it.
  q.AddObjective(new AttackPedObjective(p, a, 3));
  EXPECT_FALSE(svc::AI().DropAttackObjective(p, b));
  EXPECT_FALSE(svc::AI().DropAttackObjective(p, nullptr));
  EXPECT_TRUE(svc::AI().DropAttackObjective(p, a));
  // What the queue offers after the drop is left open: it may be nothing or some other objective,
  // as long as it is not an attack.
  const Objective* left = q.GetCurrentObjective();
  EXPECT_TRUE(!left || left->kind != kObjectiveAttackPed);
}

TEST_F(PedCombatTest, TheCoverOrderGivesItsSettingsAndABadPointListRemovesIt) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CoverFacts f;
  EXPECT_EQ(svc::AI().CurrentCoverOrder(p, &f), CoverOrderSource::kNone);
  ObjectiveQueue& q = GetPedAI(p)->queue;
  const CoverProfile defaults = CoverProfile::Defaults();
  // The pointer is kept so that the test can change the order while it sits in the queue.
  auto* order = new CoverObjective(p, nullptr, -1);
  for (int i = 0; i < CoverObjective::kFloats; ++i) order->values[i] = defaults.values[i];
  order->flag = 1;
  q.AddObjective(order);
  ASSERT_EQ(svc::AI().CurrentCoverOrder(p, &f), CoverOrderSource::kCoverPoint);
  EXPECT_FLOAT_EQ(f.threatRadius, 3.0f);
  EXPECT_FLOAT_EQ(f.minHide, 1.0f);
  EXPECT_FLOAT_EQ(f.maxHide, 5.0f);
  EXPECT_FLOAT_EQ(f.aimDelay, 0.2f);
  EXPECT_FLOAT_EQ(f.fireTime, 0.2f);
  // Comes from the order's flag, set to 1 above. The default settings read further down have the
  // same threat radius but leave this off.
  EXPECT_TRUE(f.noMelee);
  CoverFacts d;
  svc::AI().DefaultCoverSettings(&d);
  EXPECT_FLOAT_EQ(d.threatRadius, 3.0f);
  EXPECT_FALSE(d.noMelee);
  order->pointList = 100000;  // names no list
  // Asking for the current order also takes a bad one out of the queue, so order must not be used
  // after this call.
  EXPECT_EQ(svc::AI().CurrentCoverOrder(p, &f), CoverOrderSource::kRemoved);
  EXPECT_FALSE(svc::AI().HasObjectiveOfKind(p, kObjectiveCover));
}

TEST_F(PedCombatTest, ACoverPointTakenIsHeldASecondAndGivesItsSpots) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  // The number 7 is the handle by which RemoveScriptCover takes the point away again below.
  CoverPoint* point = CCoverManager::AddCoverPoint(7);
  ASSERT_NE(point, nullptr);
  point->kind = CoverPoint::kWithAimPoint;
  point->position = CVector(1, 2, 0);
  point->aimPoint = CVector(3, 2, 0);
  CoverFacts f;
  ASSERT_TRUE(svc::AI().UseCoverPoint(point, p, &f));
  EXPECT_EQ(f.kind, 1);
  EXPECT_FLOAT_EQ(f.cover[0], 1.0f);
  EXPECT_FLOAT_EQ(f.firing[0], 3.0f);
  EXPECT_EQ(point->user.Get(), p->AsEntity());
  EXPECT_TRUE(point->holdTimer.IsRunning());
  EXPECT_TRUE(svc::AI().IsCoverListed(point));
  // A kind that gives no usable spots is refused, even though the point itself is still listed.
  point->kind = 5;
  EXPECT_FALSE(svc::AI().UseCoverPoint(point, p, &f));
  CCoverManager::RemoveScriptCover(7);
  // After the removal the pointer serves only as an address to look up and must not be read
  // through any more.
  EXPECT_FALSE(svc::AI().IsCoverListed(point));
  // The service takes an untyped pointer, so it has to find it in its own list before using it.
  // The address of a plain int must be turned down.
  int stranger = 0;
  EXPECT_FALSE(svc::AI().UseCoverPoint(&stranger, p, &f));
  // Cover points are kept outside the fixture, so the test releases them itself.
  ReleaseCoverData();
}

TEST_F(PedCombatTest, CoverTakersAreCountedAndACloseThreatTurnsCoverIntoAnAttack) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* threat = MakePed(CVector(3, 0, 1), 0.0f);
  // Two takers added and one removed leave 1. Taking off 5 more would give -4, but the count stops
  // at 0, so surplus removals cannot make later additions vanish.
  for (int32_t d : {1, 1, -1}) svc::AI().AddCoverTaker(threat, d);
  EXPECT_EQ(svc::AI().ProjectileCoverCount(threat), 1);
  svc::AI().AddCoverTaker(threat, -5);
  EXPECT_EQ(svc::AI().ProjectileCoverCount(threat), 0);
  ObjectiveQueue& q = GetPedAI(p)->queue;
  q.AddObjective(new CoverObjective(p, threat, -1));
  // The cover order is not just covered up by the attack: the last check shows that it has left
  // the queue, so it cannot come back when the attack ends.
  svc::AI().LeaveCoverToAttack(p, threat);
  const Objective* o = q.GetCurrentObjective();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->kind, kObjectiveAttackPed);
  EXPECT_EQ(static_cast<const AttackPedObjective*>(o)->target.Get(), threat->AsEntity());
  EXPECT_EQ(static_cast<const AttackPedObjective*>(o)->attackLevel, 3);
  EXPECT_FALSE(svc::AI().HasObjectiveOfKind(p, kObjectiveCover));
}

bool g_nis = false;
// Reports the value of g_nis, so a test can switch a scene on and off without running a script.
struct NisScript : ScriptService {
  bool NisActive() override { return g_nis; }
};

TEST_F(PedCombatTest, AnAttackOrderEndsWhenItsTargetIsNoLongerToBeFought) {
  NisScript script;
  ScopedService<ScriptService> scripts{&script};
  struct Case {
    const char* name;
    bool withTarget;
    int32_t ownerFaction;
    bool ownerAmbient;
    bool targetDead;
    int32_t targetPoints;
    bool targetFromMission;
    bool nis;
    bool complete;
  };
  // A dead target ends the order, and so does a prefect's target with no punishment points, while
  // 150 points keep it going. During a scene the order ends only when the target is a mission ped
  // and the owner is an ambient one; with either of these the other way round it goes on.
  const Case cases[] = {
      {"NoTargetGiven", false, 6, true, false, 0, false, false, false},
      {"ALiveTarget", true, 6, true, false, 0, false, false, false},
      {"ADeadTarget", true, 6, true, true, 0, false, false, true},
      {"APrefectAndAnInnocent", true, 0, true, false, 0, false, false, true},
      {"APrefectAndAnOffender", true, 0, true, false, 150, false, false, false},
      {"ASceneAndAMissionPed", true, 6, true, false, 0, true, true, true},
      {"ASceneAndAnAmbientTarget", true, 6, true, false, 0, false, true, false},
      {"ASceneAndAMissionOwner", true, 6, false, false, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPed* owner = MakePed(CVector(0, 0, 1), 0.0f, c.ownerFaction);
    if (!c.ownerAmbient) owner->createdBy = kPedCreatedMission;
    CPed* target = MakePed(CVector(0, 2, 1), kPi);
    target->isDead = c.targetDead ? 1 : 0;
    target->punishmentPoints = c.targetPoints;
    if (c.targetFromMission) target->createdBy = kPedCreatedMission;
    g_nis = c.nis;
    // The order is built on the stack and asked directly, without a queue, so nothing but
    // IsComplete decides the result.
    AttackPedObjective order(owner, c.withTarget ? target : nullptr, 0);
    EXPECT_EQ(order.IsComplete(), c.complete);
  }
  // The fixture does not reset this flag, so leaving it set would put later tests inside a scene.
  g_nis = false;
}

TEST_F(PedCombatTest, AnAttackOrderWhoseTargetWentIsComplete) {
  CPed* owner = MakePed(CVector(0, 0, 1), 0.0f);
  // Made directly instead of with MakePed, so the fixture does not list it and the test may delete
  // it itself.
  CPed* target = new CPed(-1, kPedCreatedAmbient);
  AttackPedObjective order(owner, target, 0);
  EXPECT_FALSE(order.IsComplete());
  delete target;
  // A target that has gone completes the order, while an order that never had one does not count
  // as complete, as the NoTargetGiven case above shows. The order must therefore tell a lost
  // target from an absent one.
  EXPECT_TRUE(order.IsComplete());
}

}  // namespace
