/*
 * Drives ProjectileCoverTrack through its states against fake ped, AI and weapon services. The
 * fakes answer from file-level globals and record there what the track asks for: moves, cover
 * takers, the focus point and melee attacks. A test sets the cover order and positions, starts the
 * track, then moves the ped and the clock by hand between updates, since no simulation runs to do
 * it. SetUp resets most of those globals, and TearDown ends the track.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <vector>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/controller/ranged_combat_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

struct Move {
  CVector point;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
};
std::vector<Move> g_moves;
CEntity* g_target = nullptr;
CoverOrderSource g_source = CoverOrderSource::kNone;
CoverFacts g_order;
// Net count per threat, summed from the deltas the track sends. Reading a threat that was never
// counted creates an entry of 0, so the tests can compare without looking it up first.
std::map<const CPed*, int32_t> g_takers;
bool g_holdsGun = false;
bool g_lineClear = true;
int g_attacks = 0;
// Only the address of this matters: it stands for the one cover point the fake AI lists and lets
// the ped use.
const int g_pointMark = 0;
const void* g_point = nullptr;  // what the cover manager finds
int g_finds = 0;
CoverFacts g_pointFacts;
bool g_focusSet = false;
CVector g_focus;

struct CoverPeds : PedProvider {
  bool AcquireTarget(CPed*) override { return g_target != nullptr; }
  CEntity* TargetEntity(CPed*) override { return g_target; }
  bool MoveTo(CPed*, const CVector& p, uint32_t flags, float speed, float radius) override {
    g_moves.push_back({p, flags, speed, radius});
    return true;
  }
};

struct CoverAI : AIService {
  // Fills the facts only for the two sources that carry an order. For kNone and kRemoved the
  // caller's record is left as it was.
  CoverOrderSource CurrentCoverOrder(CPed*, CoverFacts* out) override {
    if (g_source == CoverOrderSource::kPointList || g_source == CoverOrderSource::kCoverPoint)
      *out = g_order;
    return g_source;
  }
  void DefaultCoverSettings(CoverFacts* out) override {
    out->threatRadius = 3.0f;
    out->minHide = 1.0f;
    out->maxHide = 5.0f;
    out->aimDelay = 0.2f;
    out->fireTime = 0.2f;
  }
  const void* FindCoverFor(CPed*) override {
    ++g_finds;
    return g_point;
  }
  bool IsCoverListed(const void* p) override { return p == &g_pointMark; }
  bool UseCoverPoint(const void* p, CPed*, CoverFacts* out) override {
    if (p != &g_pointMark) return false;
    *out = g_pointFacts;
    return true;
  }
  void AddCoverTaker(CPed* threat, int32_t delta) override { g_takers[threat] += delta; }
  // A null point clears the focus. g_focus then keeps its old value, so it means something only
  // while g_focusSet is true.
  void SetCoverFocusPoint(CPed*, const CVector* p) override {
    g_focusSet = p != nullptr;
    if (p) g_focus = *p;
  }
  // Counts an attack only if it is aimed at the current target, so a hand-over with the wrong
  // threat shows up as 0.
  void LeaveCoverToAttack(CPed*, CEntity* threat) override { g_attacks += threat == g_target; }
  bool HoldsRangedWeapon(CPed*) override { return g_holdsGun; }
  bool IsLineOfAttackClearFrom(CPed*, const CVector&, CEntity*, int32_t) override {
    return g_lineClear;
  }
};

struct CoverGuns : WeaponService {
  bool IsArmed(CPed*) override { return g_holdsGun; }
  float WeaponRange(CPed*) override { return g_holdsGun ? 20.0f : 0.0f; }
};

void SetPoint(float* f, float x, float y, float z) {
  f[0] = x;
  f[1] = y;
  f[2] = z;
}

// The fakes are declared before the scoped services that point at them. Members are destroyed in
// reverse order, so each service guard goes before its fake does.
class ProjectileCoverTest : public WorldTest {
 protected:
  CoverPeds pedProvider_;
  CoverAI ai_;
  CoverGuns guns_;
  ScopedService<PedService> peds_{&pedProvider_};
  ScopedService<AIService> ais_{&ai_};
  ScopedService<WeaponService> weapons_{&guns_};
  CPed ped, threat;
  ProjectileCoverTrack t;

  void SetUp() override {
    WorldTest::SetUp();
    g_moves.clear();
    g_takers.clear();
    g_target = &threat;
    g_source = CoverOrderSource::kPointList;
    g_holdsGun = true;
    g_lineClear = true;
    g_attacks = g_finds = 0;
    g_point = nullptr;
    g_focusSet = false;
    // Hide at (0, 5), fire from (2, 5); the threat stands 20 up the field.
    g_order = CoverFacts();
    g_order.kind = 1;
    SetPoint(g_order.cover, 0.0f, 5.0f, 0.0f);
    SetPoint(g_order.firing, 2.0f, 5.0f, 0.0f);
    g_order.threatRadius = 3.0f;
    g_order.minHide = 1.0f;
    g_order.maxHide = 2.0f;
    g_order.aimDelay = 0.5f;
    g_order.fireTime = 0.25f;
    // Copied before the test body runs, so a test that edits g_order afterwards leaves the cover
    // point's facts at these values.
    g_pointFacts = g_order;
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    threat.SetPositionXYZ(0.0f, 25.0f, 0.0f);
    At(10000);
    // A fixed seed makes times picked at random from a range, such as the hide time, the same on
    // each run.
    plat::CSRand(1);
  }
  void TearDown() override {
    // Ends the track while the ped, the threat and the fakes still exist. Some tests have already
    // ended it, so End has to bear a second call.
    t.End();
    WorldTest::TearDown();
  }
  void At(uint32_t ms) { CFrameTimer::m_gameTimeMs = ms; }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  uint8_t Slot(int32_t i) { return ped.Requests()->slots[i].flags; }
  bool Crouching() const { return ped.GetPedFlag(kPedFlagCollisionPosture1) != 0; }
  bool Strafing() const { return ped.GetPedFlag(kPedFlagStrafing) != 0; }
};

TEST_F(ProjectileCoverTest, DefaultsAndNoCoverOrderEndsItAtOnce) {
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(ProjectileCoverTrackImage, fireSlot)), 1);
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(ProjectileCoverTrackImage, inPlace)), 0);
  for (CoverOrderSource s : {CoverOrderSource::kNone, CoverOrderSource::kRemoved}) {
    g_source = s;
    EXPECT_FALSE(t.Start(Context()));
    EXPECT_EQ(g_takers[&threat], 0) << "a failed start leaves no cover taker behind";
  }
}

// Whether hiding or firing, the ped claims its firing position every update; in place it is
// where the ped stands.
TEST_F(ProjectileCoverTest, TheFiringPositionIsClaimedEachUpdate) {
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(ped.spotClaimed, 1);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.x, 2.0f);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.y, 5.0f);
  // Wipes what Start claimed, so the checks below can pass only if Update makes the claim again.
  ped.spotClaimed = 0;
  ped.frameStartPosition = ped.GetPosition();
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(ped.spotClaimed, 1);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.x, 2.0f);
  t.End();
  ProjectileCoverTrack inPlace;
  inPlace.Image().Set<uint8_t>(offsetof(ProjectileCoverTrackImage, inPlace), 1);
  ped.SetPositionXYZ(-3.0f, 1.0f, 0.0f);
  ped.spotClaimed = 0;
  ASSERT_TRUE(inPlace.Start(Context()));
  EXPECT_EQ(ped.spotClaimed, 1);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.x, -3.0f);
  EXPECT_FLOAT_EQ(ped.frameStartPosition.y, 1.0f);
  inPlace.End();
}

TEST_F(ProjectileCoverTest, GoesToCoverHidesStepsOutAimsFiresAndGoesBack) {
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(g_takers[&threat], 1);
  EXPECT_TRUE(g_focusSet);
  // The focus lies over the firing spot, not the hiding spot: x is 2 as in g_order.firing, and z
  // is 1.5 above its 0.
  EXPECT_FLOAT_EQ(g_focus.x, 2.0f);
  EXPECT_FLOAT_EQ(g_focus.z, 1.5f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kGoToCover);
  EXPECT_TRUE(t.Update(0.02f));
  ASSERT_EQ(g_moves.size(), 1u);
  EXPECT_EQ(g_moves[0].flags, 0x11Cu);
  EXPECT_FLOAT_EQ(g_moves[0].speed, 0.7f);
  EXPECT_FLOAT_EQ(g_moves[0].radius, 0.5f);
  EXPECT_FLOAT_EQ(g_moves[0].point.y, 5.0f);
  EXPECT_FALSE(Strafing()) << "far from cover it runs";
  // Within 1.5 it strafes in; within 0.5 it hides (standing: a firing spot apart).
  ped.SetPositionXYZ(0.0f, 4.0f, 0.0f);
  t.Update(0.02f);
  EXPECT_TRUE(Strafing());
  ped.SetPositionXYZ(0.0f, 4.7f, 0.0f);
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kHide);
  t.Update(0.02f);
  EXPECT_TRUE(Strafing());
  EXPECT_FALSE(Crouching());
  // The hide time is 1 to 2 s: then out to the firing spot.
  At(12001);
  // The clock has stood at 10000 up to here, so even the longest hide time of 2 s is over by
  // 12000.
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kStepOut);
  t.Update(0.02f);
  EXPECT_FLOAT_EQ(g_moves.back().point.x, 2.0f);
  EXPECT_FLOAT_EQ(g_moves.back().speed, 1.0f);
  EXPECT_FLOAT_EQ(g_moves.back().radius, 0.25f);
  // This is 0.3 short of the firing spot at x = 2. It counts as arrived, although the move itself
  // was asked for with a radius of 0.25.
  ped.SetPositionXYZ(1.7f, 5.0f, 0.0f);
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kAimDelay);
  // The aim delay of 0.5 s began at 12001 and is over at 12501.
  At(12600);
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kAim);
  // Slot 1 is the track's default fireSlot. The request is pressed and held while aiming, and
  // released on the change to kFire.
  EXPECT_EQ(Slot(1), ActionRequestSlot::kPressed | ActionRequestSlot::kHeld);
  At(14200);
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kFire);
  EXPECT_EQ(Slot(1), ActionRequestSlot::kReleased);
  // The fire time of 0.25 s began at 14200 and ends at 14450, after which the cycle starts over at
  // the cover.
  At(14500);
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kGoToCover);
  EXPECT_TRUE(t.End());
  EXPECT_EQ(g_takers[&threat], 0);
  EXPECT_FALSE(g_focusSet);
  EXPECT_FALSE(Strafing());
}

TEST_F(ProjectileCoverTest, ABlockedLineKeepsItHiddenAndOneSpotCoverCrouches) {
  // Hiding and firing spots are the same point here, so there is nowhere to step out to and the
  // ped crouches instead of standing.
  g_order.kind = 0;
  SetPoint(g_order.firing, 0.0f, 5.0f, 0.0f);
  ped.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  g_lineClear = false;
  ASSERT_TRUE(t.Start(Context()));
  t.Update(0.02f);
  ASSERT_EQ(t.State(), ProjectileCoverTrack::kHide);
  t.Update(0.02f);
  EXPECT_TRUE(Crouching());
  At(12001);
  t.Update(0.02f);
  // The hide time has run out by 12001, as in the full cycle above, so only the blocked line can
  // be holding the ped here.
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kHide) << "hidden again for a new time";
  t.Update(0.02f);
  EXPECT_TRUE(Crouching());
  // Wandering off cover sends it back.
  ped.SetPositionXYZ(0.0f, 3.5f, 0.0f);
  // At y = 3.5 the ped is 1.5 from its cover at y = 5, too far to go on hiding.
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kGoToCover);
}

TEST_F(ProjectileCoverTest, NoHideTimeLeavesCoverAsSoonAsThereIsAThreat) {
  g_order.kind = 0;
  // With both bounds at 0 there is no time to wait out. The ped already stands on its cover and
  // SetUp left the line clear, so one update runs through several states.
  g_order.minHide = g_order.maxHide = 0.0f;
  SetPoint(g_order.firing, 0.0f, 5.0f, 0.0f);
  ped.SetPositionXYZ(0.0f, 5.0f, 0.0f);
  ASSERT_TRUE(t.Start(Context()));
  t.Update(0.02f);
  // Hide passes through the step-out of one-spot cover to the aim delay.
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kAimDelay);
}

struct GiveUpCase {
  const char* name;
  bool gun;
  // Measured against the order's threatRadius of 3: a threat at 2 is inside it and one at 25 is
  // well outside.
  float threatY;  // the ped stands at the origin
  bool noMelee;
  bool givesUp;
};
class CoverGiveUpTest : public ProjectileCoverTest,
                        public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(CoverGiveUpTest, ACloseThreatOrNoGunHandsThePedToAMeleeAttack) {
  const GiveUpCase& c = GetParam();
  g_holdsGun = c.gun;
  g_order.noMelee = c.noMelee;
  threat.SetPositionXYZ(0.0f, c.threatY, 0.0f);
  ASSERT_TRUE(t.Start(Context()));
  // Start succeeds in all four cases. The choice to give up falls in the first update, which then
  // returns false to end the track.
  EXPECT_EQ(t.Update(0.02f), !c.givesUp);
  EXPECT_EQ(g_attacks, c.givesUp ? 1 : 0);
}

// The last case has both reasons to give up, no gun and a threat at 2, yet noMelee keeps the track
// running. The names become part of the test names, so gtest needs them unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cover, CoverGiveUpTest,
    ::testing::Values(GiveUpCase{"AGunAndAFarThreat", true, 25.0f, false, false},
                      GiveUpCase{"AGunAndACloseThreat", true, 2.0f, false, true},
                      GiveUpCase{"NoGun", false, 25.0f, false, true},
                      GiveUpCase{"NoGunButNoMelee", false, 2.0f, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectileCoverTest, AChangedThreatMovesTheCoverTakerCount) {
  CPed second;
  ASSERT_TRUE(t.Start(Context()));
  g_target = &second;
  // The update notices the new target and moves the count over: one off the old threat, one onto
  // the new. With no target at all the count is simply taken back.
  t.Update(0.02f);
  EXPECT_EQ(g_takers[&threat], 0);
  EXPECT_EQ(g_takers[&second], 1);
  g_target = nullptr;
  t.Update(0.02f);
  EXPECT_EQ(g_takers[&second], 0);
}

TEST_F(ProjectileCoverTest, WithoutAPointListItHoldsACoverPointAndAsksAgainOnlyLater) {
  g_source = CoverOrderSource::kCoverPoint;
  EXPECT_FALSE(t.Start(Context())) << "no cover point found";
  g_point = &g_pointMark;
  // The failed start above also searched, so the count is cleared to see only the searches of the
  // start that succeeds.
  g_finds = 0;
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(g_finds, 1);
  t.Update(0.02f);
  EXPECT_EQ(g_finds, 1) << "held until the re-pick time, 5 to 10 s";
  // The latest re-pick time is 10 s after the start at 10000, so 20001 is past it whatever was
  // picked.
  At(20001);
  t.Update(0.02f);
  EXPECT_EQ(g_finds, 2);
}

TEST_F(ProjectileCoverTest, TakenInPlaceItHidesWhereItStands) {
  t.Image().Set<uint8_t>(offsetof(ProjectileCoverTrackImage, inPlace), 1);
  // The same source makes an ordinary start fail. Here inPlace is enough: the cover is the ped's
  // own position, and the settings come from DefaultCoverSettings.
  g_source = CoverOrderSource::kNone;
  ped.SetPositionXYZ(3.0f, 1.0f, 0.0f);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(t.Cover().kind, 0);
  EXPECT_FLOAT_EQ(t.Cover().cover[0], 3.0f);
  EXPECT_FLOAT_EQ(t.Cover().threatRadius, 3.0f);
  t.Update(0.02f);
  EXPECT_EQ(t.State(), ProjectileCoverTrack::kHide);
}

}  // namespace
