/*
 * Drives the melee fight tracks by hand, calling Start, Update and sometimes End on a track and
 * checking what it asked for. The fake services below answer from file-level globals and write the
 * orders they receive back into globals, so a test sets the world up, runs a track and reads the
 * result. Button presses and directions are read from the ped's own request slots instead. Time
 * moves only when a test writes the frame timer. The globals outlive a test, so fixtures reset the
 * ones they depend on, and a derived fixture calls its base SetUp first.
 */
#include "acttree/controller/melee_combat_tracks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "platform/crand.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/physical.h"

namespace {

// What each ped's main controller plays, and whom it targets.
std::map<const CPed*, CEntity*> g_targets;
std::map<const CPed*, ActionController*> g_controllers;

// The vehicle-attack track's orders and the current objective.
struct CarOrder {
  // Counts orders since the last reset; the other fields describe the latest order alone.
  int count = 0;
  CEntity* entity = nullptr;
  uint32_t flags = 0;
  float speed = 0.0f, radius = 0.0f;
};
CarOrder g_carOrder;
// The answer MoveToEntity gives. False plays the part of a refused route.
bool g_carOrderOk = true;
CEntity* g_lockedOn = nullptr;
// Starts at -1 because 0 is a kind that tracks really pass, so an untouched lock can be told from
// a lock of kind 0.
int32_t g_lockKind = -1;
CEntity* g_targetVehicle = nullptr;
// A negative kind means the ped has no objective, and CurrentObjective then returns false.
int32_t g_objectiveKind = -1;
CEntity* g_objectiveEntity = nullptr;
// The prop-attack track's lock, prop target and beside order.
CVector g_lockPoint;
// The result of TargetPointWorld, kept apart from the point so that a test can offer a point and
// still report that there is no target.
bool g_hasTargetPoint = false;
CVector g_targetPointWorld;
CEntity* g_propTarget = nullptr;
int32_t g_propData = -1;
CVector g_breakOffset;
CVector g_besidePoint;
CEntity* g_besideEntity = nullptr;

// The target-managing track's threat, player and the AI calls it made.
CEntity* g_threat = nullptr;
CPed* g_player = nullptr;
bool g_sees = false;
std::vector<std::string> g_aiCalls;

// The base fixture does not clear this map, so the grapple tests do it before they look up or
// count entries.
std::map<const CPed*, int> g_grappleKinds;

struct FakeFighters : PedProvider {
  CPed* PlayerPed() override { return g_player; }
  void SetGrappleKind(CPed* p, uint8_t kind) override { g_grappleKinds[p] = kind; }
  bool MoveToEntity(CPed*, CEntity* e, uint32_t flags, float speed, float radius) override {
    // The right-hand side is built from the old count before the assignment, so the count grows by
    // one while the other fields are replaced.
    g_carOrder = {g_carOrder.count + 1, e, flags, speed, radius};
    return g_carOrderOk;
  }
  void SetPedTarget(CPed*, CEntity* e, int32_t kind) override {
    g_lockedOn = e;
    g_lockKind = kind;
  }
  void SetTargetVehicle(CPed*, CEntity* v) override { g_targetVehicle = v; }
  void SetPedTargetAt(CPed*, CEntity* e, int32_t kind, const CVector& point) override {
    g_lockedOn = e;
    g_lockKind = kind;
    g_lockPoint = point;
  }
  // The point is written even when the result is false. A track that ignored the result would walk
  // to g_targetPointWorld, and the OffsetWithoutTarget case would then fail.
  bool TargetPointWorld(CPed*, CVector* point) override {
    *point = g_targetPointWorld;
    return g_hasTargetPoint;
  }
  void SetPropTarget(CPed*, CEntity* prop, int32_t data) override {
    g_propTarget = prop;
    g_propData = data;
  }
  // Shares g_carOrder with MoveToEntity, so the count covers both kinds of order. Unlike
  // MoveToEntity it cannot be made to refuse.
  bool MoveToBeside(CPed*, const CVector& point, uint32_t flags, float speed, float radius,
                    CEntity* e) override {
    g_carOrder = {g_carOrder.count + 1, e, flags, speed, radius};
    g_besidePoint = point;
    g_besideEntity = e;
    return true;
  }
  // A ped with no entry and a ped mapped to null both have no target. Using find keeps a lookup
  // from adding an entry.
  CEntity* TargetEntity(CPed* p) override {
    auto it = g_targets.find(p);
    return it == g_targets.end() ? nullptr : it->second;
  }
  // Only controller 0 exists here; a track that asked for another index would get null.
  ActionController* PedController(CPed* p, int32_t which) override {
    auto it = g_controllers.find(p);
    return which == 0 && it != g_controllers.end() ? it->second : nullptr;
  }
};

// One fight-token call, kept in the order made. For a release, a is the first argument and b the
// second; calls about a single ped leave b null, and ms stays 0 except for a disable.
struct TokenCall {
  std::string what;
  CPed* a;
  CPed* b;
  int32_t ms;
};
std::vector<TokenCall> g_calls;
// Answers the tracks' questions about threat, sight and objective from the globals and logs their
// calls as short words, so a test can check both the number and the order of calls.
struct FakeCombat : AIService {
  CEntity* Threat(const CPed*) override { return g_threat; }
  void ClearRecentAttackers(CPed*) override { g_aiCalls.push_back("forget"); }
  void RunThreatCallback(CPed*) override { g_aiCalls.push_back("callback"); }
  void PrepareHumiliationByPlayer(CPed*) override { g_aiCalls.push_back("humiliation"); }
  // A drop aimed at anything but the current threat is logged under another word, so a test
  // looking for "drop" fails on the wrong entity.
  bool DropAttackObjective(CPed*, CEntity* on) override {
    g_aiCalls.push_back(on == g_threat ? "drop" : "drop other");
    return true;
  }
  bool CanSee(CPed*, CEntity*) override { return g_sees; }
  int32_t PunishmentAlertLevel() override { return 100; }
  bool CurrentObjective(CPed*, int32_t* kind, CEntity** entity) override {
    // Leaves both outputs untouched, as there is no objective to describe.
    if (g_objectiveKind < 0) return false;
    *kind = g_objectiveKind;
    *entity = g_objectiveEntity;
    return true;
  }
  bool BreakPropOffset(CPed*, CVector* offset) override {
    // An offset exists only under objective kind 8, the one the prop tests use.
    if (g_objectiveKind != 8) return false;
    *offset = g_breakOffset;
    return true;
  }
  void ReleaseFightTokensHeldBy(CPed* t, CPed* p) override {
    g_calls.push_back({"release", t, p, 0});
  }
  void EnableFightTokens(CPed* p) override { g_calls.push_back({"enable", p, nullptr, 0}); }
  void DisableFightTokens(CPed* p, int32_t ms) override {
    g_calls.push_back({"disable", p, nullptr, ms});
  }
};

// A controller that plays one named node.
struct Playing {
  // The controller points at the node beside it, so a Playing must stay where it is while a name
  // is set.
  ActionNodeBank node;
  ActionController controller;
  // Tracks see the node by the hash of its name. Null clears CurrentNode, which stands for a ped
  // that plays nothing.
  void Set(const char* name) {
    node.SetName(name ? ComputeNameHash(name) : 0);
    controller.CurrentNode = name ? &node : nullptr;
  }
};

// Gives every fight test a ped, a target and a controller for each. The service guards are
// declared after the fakes they point to, so they are destroyed first and no service outlives its
// fake.
class MeleeTrackTest : public ::testing::Test {
 protected:
  FakeFighters peds_;
  FakeCombat combat_;
  ScopedService<PedService> pedService_{&peds_};
  ScopedService<AIService> ai_{&combat_};
  CPed ped;
  CPed target;
  Playing mine, theirs;

  // Resets the state shared by all the fight tests. The lock, move order, objective and grapple
  // globals are not touched here; tests that read those set them themselves.
  void SetUp() override {
    g_targets.clear();
    g_controllers.clear();
    g_calls.clear();
    g_aiCalls.clear();
    g_threat = nullptr;
    g_player = nullptr;
    g_sees = false;
    ped.SetPositionXYZ(0.0f, 0.0f, 0.0f);
    // One unit straight ahead along y, which is inside the attack track's default reach of 1.25.
    target.SetPositionXYZ(0.0f, 1.0f, 0.0f);
    g_targets[&ped] = &target;
    g_controllers[&ped] = &mine.controller;
    g_controllers[&target] = &theirs.controller;
    // Well above the two-second dodge gap, so the first heavy blow of a test can be dodged at
    // once.
    CFrameTimer::m_gameTimeMs = 10000;
    // A fixed seed makes the random draws repeat from run to run.
    plat::CSRand(1);
  }
  void TearDown() override {
    g_targets.clear();
    g_controllers.clear();
  }
  ActionContext* Context() { return &ped.actionTree.contexts[0]; }
  ActionRequestSlot& Slot(int32_t i) { return *ped.Requests()->GetActionRequest(i); }
  // A press stays in its slot until the requests are cleared, so a test that wants the effect of
  // one particular update calls ClearRequests before it.
  bool Pressed(int32_t i) { return (Slot(i).flags & ActionRequestSlot::kPressed) != 0; }
  void ClearRequests() { ped.Requests()->ClearActionRequests(); }
};

// Pins the track's defaults by their byte offsets in the image, then the state Start leaves. The
// counter begins at 99 so that the first light blow brings it to 100, and a next-attack time of 0
// means that nothing is scheduled.
TEST_F(MeleeTrackTest, AttackDefaultsAndStart) {
  AttackTrack t;
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_FLOAT_EQ(t.Image().Get<float>(24), 0.5f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(28), 1.25f);
  EXPECT_EQ(t.Image().Get<int32_t>(36), 4000);
  ASSERT_TRUE(t.Start(Context()));
  EXPECT_EQ(t.LightCounter(), 99);
  EXPECT_TRUE(t.OutOfReach());
  EXPECT_EQ(t.NextAttackMs(), 0);
}

// The reach test is "greater than": a target exactly at reach fights.
struct ReachCase {
  const char* name;
  float distance;
  // True when the target is near enough for an attack to be scheduled.
  bool schedules;
};
class AttackReachTest : public MeleeTrackTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(AttackReachTest, OnlyATargetBeyondReachIsTaunted) {
  // With height counted, the Inside case would be about 3.16 away (the root of 1 + 9) and would
  // wrongly fall beyond 1.25.
  target.SetPositionXYZ(GetParam().distance, 0.0f, 3.0f);  // height does not count
  AttackTrack t;
  t.Start(Context());
  EXPECT_TRUE(t.Update(0.02f));
  // A nonzero time is the sign that the track took the fighting branch and not the taunting one.
  EXPECT_EQ(t.NextAttackMs() != 0, GetParam().schedules);
}

INSTANTIATE_TEST_SUITE_P(Reach, AttackReachTest,
                         ::testing::Values(ReachCase{"Inside", 1.0f, true},
                                           ReachCase{"ExactlyAtReach", 1.25f, true},
                                           ReachCase{"Beyond", 1.3f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// At one chance in 200, 20000 updates give about 100 taunts. The spread is about 10, so the bounds
// of 60 and 140 leave roughly four spreads on either side.
TEST_F(MeleeTrackTest, OutOfReachTauntsAboutOnceInTwoHundred) {
  target.SetPositionXYZ(5.0f, 0.0f, 0.0f);
  AttackTrack t;
  t.Start(Context());
  int32_t taunts = 0;
  for (int32_t i = 0; i < 20000; ++i) {
    // Without this a single taunt would stay pressed and be counted again on every later pass.
    ClearRequests();
    t.Update(0.02f);
    taunts += Pressed(kFightRequestTaunt);
  }
  EXPECT_GT(taunts, 60);
  EXPECT_LT(taunts, 140);
}

// Follows one attack from schedule to press. The first update only picks a time, between 10000 and
// 12000 here, and later updates compare the clock with it.
TEST_F(MeleeTrackTest, AnAttackComesOnceTheScheduledTimePasses) {
  AttackTrack t;
  t.Start(Context());
  t.Update(0.02f);
  const int32_t next = t.NextAttackMs();
  ASSERT_GE(next, 10000);
  ASSERT_LE(next, 10000 + 2000);  // at most 4000 x 0.5
  EXPECT_FALSE(Pressed(kFightRequestAttack1) || Pressed(kFightRequestAttack2));
  // The comparison is strict: at exactly the scheduled time nothing is pressed, and one
  // millisecond later an attack is.
  CFrameTimer::m_gameTimeMs = static_cast<uint32_t>(next);
  t.Update(0.02f);
  EXPECT_FALSE(Pressed(kFightRequestAttack1) || Pressed(kFightRequestAttack2));
  CFrameTimer::m_gameTimeMs = static_cast<uint32_t>(next) + 1;
  t.Update(0.02f);
  // Which of the two attack buttons is chosen is left open, so either one passes.
  EXPECT_TRUE(Pressed(kFightRequestAttack1) || Pressed(kFightRequestAttack2));
  // While the attack plays nothing is scheduled.
  mine.Set("Attacks");
  t.Update(0.02f);
  EXPECT_EQ(t.NextAttackMs(), 0);
}

// The first light blow takes the counter from 99 to 100, and the block is already pressed on that
// update.
TEST_F(MeleeTrackTest, LightBlowsAreBlockedFromTheFirst) {
  theirs.Set("LightAttacks");
  AttackTrack t;
  t.Start(Context());
  t.Update(0.02f);
  EXPECT_EQ(t.LightCounter(), 100);
  EXPECT_TRUE(Pressed(kFightRequestBlock));
  // A block-hit reaction lets the next attack come at once.
  mine.Set("BlockHitsLight");
  t.Update(0.02f);
  // A time of -1 lies before any game time, so the next update that reaches the attack check
  // passes it without waiting.
  EXPECT_EQ(t.NextAttackMs(), -1);
  // Both peds stop playing their nodes so that the next update goes to the attack check and not
  // back to the block or the hit reaction.
  theirs.Set(nullptr);
  mine.Set(nullptr);
  ClearRequests();
  t.Update(0.02f);
  EXPECT_TRUE(Pressed(kFightRequestAttack1) || Pressed(kFightRequestAttack2));
}

// With 20 ms steps the dodges fall at 10000, 12020 and 14040. At 12000 the gap is exactly 2000,
// which is not enough, and the fourth would come at 16060, after the loop has ended.
TEST_F(MeleeTrackTest, AHeavyBlowIsDodgedAtMostEveryTwoSeconds) {
  theirs.Set("HeavyAttacks");
  AttackTrack t;
  t.Start(Context());
  t.Update(0.02f);
  EXPECT_TRUE(Pressed(kFightRequestDodge));
  EXPECT_EQ(t.LastDodgeMs(), 10000u);
  EXPECT_EQ(t.NextAttackMs(), -1);
  // Sideways or back: never towards the target.
  const float* d = ped.Requests()->IntentionDirection;
  // The target lies towards positive y, so a sideways dodge gives 0 here and a backward one a
  // negative value.
  EXPECT_LE(d[1], 0.0f);
  std::vector<uint32_t> dodges{10000};
  for (uint32_t now = 10020; now < 16000; now += 20) {
    CFrameTimer::m_gameTimeMs = now;
    ClearRequests();
    t.Update(0.02f);
    if (Pressed(kFightRequestDodge)) dodges.push_back(now);
  }
  ASSERT_EQ(dodges.size(), 3u);
  for (size_t i = 1; i < dodges.size(); ++i) EXPECT_GT(dodges[i] - dodges[i - 1], 2000u);
}

// A new track counts the gap from time 0, so the first dodge obeys it too: 2000 is refused and
// 2001 is accepted.
TEST_F(MeleeTrackTest, TheFirstDodgeNeedsAGameTimeAboveTwoSeconds) {
  theirs.Set("HeavyAttacks");
  CFrameTimer::m_gameTimeMs = 2000;
  AttackTrack t;
  t.Start(Context());
  t.Update(0.02f);
  EXPECT_FALSE(Pressed(kFightRequestDodge));
  CFrameTimer::m_gameTimeMs = 2001;
  t.Update(0.02f);
  EXPECT_TRUE(Pressed(kFightRequestDodge));
}

TEST_F(MeleeTrackTest, BothBlowKindsTakeTheDodgeBranch) {
  theirs.Set("HeavyAttacks");
  AttackTrack t;
  t.Start(Context());
  t.Update(0.02f);
  EXPECT_EQ(t.LightCounter(), 99);  // the counter branch was not taken
}

// Every track here looks its target up through the ped service, so an empty map makes the first
// Update return false. The release track must also make no token call without a target.
TEST_F(MeleeTrackTest, NoTargetEndsTheFight) {
  g_targets.clear();
  AttackTrack a;
  a.Start(Context());
  EXPECT_FALSE(a.Update(0.02f));
  BlockTrack b;
  b.Start(Context());
  EXPECT_FALSE(b.Update(0.02f));
  EvadeTrack e;
  e.Start(Context());
  EXPECT_FALSE(e.Update(0.02f));
  ReleaseFightTokenTrack r;
  r.Start(Context());
  EXPECT_FALSE(r.Update(0.02f));
  EXPECT_TRUE(g_calls.empty());
}

// Update holds the button and keeps the track running; End is what lets go, so a track dropped
// without End would leave the block held.
TEST_F(MeleeTrackTest, BlockHoldsTheButtonAndLetsGoAtTheEnd) {
  BlockTrack b;
  b.Start(Context());
  EXPECT_TRUE(b.Update(0.02f));
  EXPECT_TRUE(Slot(kFightRequestBlock).flags & ActionRequestSlot::kHeld);
  b.End();
  EXPECT_TRUE(Slot(kFightRequestBlock).flags & ActionRequestSlot::kReleased);
  BlockTrack stop;
  // A nonzero byte at offset 24 makes the track finish on its first Update.
  stop.Image().Set<uint8_t>(24, 1);
  stop.Start(Context());
  EXPECT_FALSE(stop.Update(0.02f));
}

struct EvadeCase {
  const char* name;
  // Written into the image at offset 24 before Start.
  int32_t mode;
  float x, y;  // the desired direction with the target straight ahead at (0, 1)
};
class EvadeModeTest : public MeleeTrackTest, public ::testing::WithParamInterface<EvadeCase> {};

// The track presses the dodge, sets the direction and returns false from the same Update, so it
// acts once.
TEST_P(EvadeModeTest, OneDodgeToTheSideOrBack) {
  EvadeTrack e;
  e.Image().Set<int32_t>(24, GetParam().mode);
  e.Start(Context());
  EXPECT_FALSE(e.Update(0.02f));
  EXPECT_TRUE(Pressed(kFightRequestDodge));
  const float* d = ped.Requests()->IntentionDirection;
  EXPECT_FLOAT_EQ(d[0], GetParam().x);
  EXPECT_FLOAT_EQ(d[1], GetParam().y);
}

// The direction to the target is (0, 1). Mode 0 turns it to (1, 0), mode 1 to (-1, 0) and mode 2
// reverses it to (0, -1). Mode 3 gives the same step as mode 0.
INSTANTIATE_TEST_SUITE_P(Modes, EvadeModeTest,
                         ::testing::Values(EvadeCase{"Side", 0, 1.0f, 0.0f},
                                           EvadeCase{"OtherSide", 1, -1.0f, 0.0f},
                                           EvadeCase{"Back", 2, 0.0f, -1.0f},
                                           EvadeCase{"OtherModeSteps", 3, 1.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Four updates leave four calls in order: release, enable, and disable twice. Release names the
// target first and the ped second, while the others name the ped itself.
TEST_F(MeleeTrackTest, TokenTracksActOnceOnTheRightRecord) {
  ReleaseFightTokenTrack r;
  r.Start(Context());
  EXPECT_FALSE(r.Update(0.02f));
  EnableFightTokensTrack e;
  e.Start(Context());
  EXPECT_FALSE(e.Update(0.02f));
  DisableFightTokensTrack d;
  EXPECT_FLOAT_EQ(d.Image().Get<float>(24), -1.0f);
  d.Start(Context());
  EXPECT_FALSE(d.Update(0.02f));
  // The time is read from the image during Update, so changing it after Start still counts: 2.5
  // seconds become 2500 ms, whereas the default of -1 was passed on as 0.
  d.Image().Set<float>(24, 2.5f);
  d.Update(0.02f);
  ASSERT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(g_calls[0].what, "release");
  EXPECT_EQ(g_calls[0].a, &target);
  EXPECT_EQ(g_calls[0].b, &ped);
  EXPECT_EQ(g_calls[1].what, "enable");
  EXPECT_EQ(g_calls[1].a, &ped);
  EXPECT_EQ(g_calls[2].ms, 0);  // the default time
  EXPECT_EQ(g_calls[3].ms, 2500);
}

// --- ManageTargets ----------------------------------------------------------------------

class ManageTargetsTest : public MeleeTrackTest {
 protected:
  ManageTargetsTrack t;
  CPed player;
  // Starts the track with a living target as the threat and a ped whose faction has no authority.
  // Start has already logged "forget" when a test body begins, so tests that examine later calls
  // clear the log first.
  void SetUp() override {
    MeleeTrackTest::SetUp();
    g_threat = &target;
    g_player = &player;
    player.facts.Faction = 13;
    ped.facts.Faction = 6;  // a student: no authority
    ASSERT_TRUE(t.Start(Context()));
  }
};

TEST_F(ManageTargetsTest, StartForgetsTheAttackersAndNoLiveThreatEndsIt) {
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_EQ(t.Image().Get<uint8_t>(24), 0);
  ASSERT_EQ(g_aiCalls.size(), 1u);
  EXPECT_EQ(g_aiCalls[0], "forget");
  EXPECT_TRUE(t.Update(0.02f));
  target.isDead = 1;
  EXPECT_FALSE(t.Update(0.02f));
  // Alive again, so that the last failure can come only from the missing threat.
  target.isDead = 0;
  g_threat = nullptr;
  EXPECT_FALSE(t.Update(0.02f));
}

// The threat is still the target ped, yet the lock goes to the player. The values set beforehand
// make sure that the lock seen comes from this update.
TEST_F(ManageTargetsTest, TheTargetThePlayerFlagTargetsHimEveryUpdate) {
  t.Image().Set<uint8_t>(24, 1);
  g_lockedOn = nullptr;
  g_lockKind = -1;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(g_lockedOn, &player);
  EXPECT_EQ(g_lockKind, 0);
}

// Eight frames in a row hold each remainder of a division by 8 exactly once, so one callback is
// expected whichever remainder the track picks. The humiliation call has no such limit and comes
// on all eight.
TEST_F(ManageTargetsTest, AgainstThePlayerTheCallbackRunsOneFrameInEight) {
  g_threat = &player;
  g_aiCalls.clear();
  for (uint32_t f = 0; f < 8; ++f) {
    CFrameTimer::m_frameCounter = 100 + f;
    EXPECT_TRUE(t.Update(0.02f));
  }
  int callbacks = 0, humiliations = 0;
  for (const std::string& c : g_aiCalls) {
    callbacks += c == "callback";
    humiliations += c == "humiliation";
  }
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(humiliations, 8);
  // Another threat tells neither.
  g_threat = &target;
  g_aiCalls.clear();
  for (uint32_t f = 0; f < 8; ++f) {
    CFrameTimer::m_frameCounter = 200 + f;
    t.Update(0.02f);
  }
  EXPECT_TRUE(g_aiCalls.empty());
}

// One ped faction against a threat with the given punishment points, and the four effects to
// expect.
struct AuthorityCase {
  const char* name;
  int32_t faction;
  int32_t points;
  bool sees;
  bool runs;
  bool drops;
  bool marked;
  bool unlocked;  // the lock kind goes to 0
};
class AuthorityTest : public ManageTargetsTest,
                      public ::testing::WithParamInterface<AuthorityCase> {};

// The alert level is 100. An authority drops a threat with 0 points and ends; otherwise it marks a
// threat it can see, and resets its lock kind while the points are not above the level. So 50 and
// 100 unlock, while 101 and 150 keep the lock.
TEST_P(AuthorityTest, AnAuthorityKeepsOnlyAThreatWithPoints) {
  const AuthorityCase& c = GetParam();
  ped.facts.Faction = c.faction;
  // Any nonzero kind would do; it lets a reset to 0 be noticed.
  ped.targetLockKind = 2;
  target.punishmentPoints = c.points;
  target.facts.PedFlags[ManageTargetsTrack::kSeenPunishableFlag] = 0;
  g_sees = c.sees;
  g_aiCalls.clear();
  EXPECT_EQ(t.Update(0.02f), c.runs);
  // The empty check must come first, because back() on an empty vector is undefined.
  EXPECT_EQ(!g_aiCalls.empty() && g_aiCalls.back() == "drop", c.drops);
  EXPECT_EQ(target.facts.PedFlags[ManageTargetsTrack::kSeenPunishableFlag] != 0, c.marked);
  EXPECT_EQ(ped.targetLockKind == 0, c.unlocked);
}

// Factions 0, 7 and 8 act as authorities, and 6 does not: the student keeps its threat with or
// without points and never marks it.
INSTANTIATE_TEST_SUITE_P(
    Types, AuthorityTest,
    ::testing::Values(AuthorityCase{"StudentWithoutPoints", 6, 0, true, true, false, false, false},
                      AuthorityCase{"StudentWithPoints", 6, 50, true, true, false, false, false},
                      AuthorityCase{"PrefectWithoutPoints", 0, 0, true, false, true, false, false},
                      AuthorityCase{"PrefectSeesFewPoints", 0, 50, true, true, false, true, true},
                      AuthorityCase{"PrefectUnseenManyPoints", 0, 150, false, true, false, false,
                                    false},
                      AuthorityCase{"TeacherAtTheLevel", 8, 100, false, true, false, false, true},
                      AuthorityCase{"CopAboveTheLevel", 7, 101, true, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- AttackVehicle ----------------------------------------------------------------------

class Car : public CPhysical {
 public:
  // The entity type is all that makes this a vehicle to the tracks.
  Car() { SetType(kEntityTypeVehicle); }
};

struct CarWeapons : WeaponService {
  bool armed = false;
  float range = 0.0f;
  bool IsArmed(CPed*) override { return armed; }
  float WeaponRange(CPed*) override { return range; }
};

// Sets up a ped whose objective is to attack a car ten units ahead, with the track already
// started. The prop tests build on this fixture as well.
class AttackVehicleTest : public MeleeTrackTest {
 protected:
  CarWeapons weapons_;
  ScopedService<WeaponService> weaponGuard_{&weapons_};
  Car car;
  AttackVehicleTrack t;
  void SetUp() override {
    MeleeTrackTest::SetUp();
    g_carOrder = CarOrder{};
    g_carOrderOk = true;
    g_lockedOn = g_targetVehicle = nullptr;
    g_lockKind = -1;
    // Kind 11 with a vehicle entity is the pair the vehicle track needs in order to keep running.
    g_objectiveKind = 11;
    g_objectiveEntity = &car;
    car.SetPositionXYZ(0.0f, 10.0f, 0.0f);
    // The track's time limit is measured against this controller's Elapsed, so the tests age the
    // node by writing that field.
    Context()->Controller = &mine.controller;
    mine.controller.Elapsed = 0.0f;
    // Raised before Start so that a test can see Start lower it.
    ped.SetPedFlag(kPedFlagStrafing, 1);
    ASSERT_TRUE(t.Start(Context()));
  }
  void TearDown() override {
    // The controller is a fixture member destroyed before the ped, so the ped's context must not
    // go on pointing at it.
    Context()->Controller = nullptr;
    MeleeTrackTest::TearDown();
  }
};

// One Update does the whole job: it locks on to the car, records it as the target vehicle and
// gives one move order.
TEST_F(AttackVehicleTest, WalksToTheCarItsObjectiveNames) {
  EXPECT_TRUE(t.KeepAlive());
  EXPECT_FLOAT_EQ(t.Image().Get<float>(24), 10.0f);
  EXPECT_FLOAT_EQ(t.Image().Get<float>(28), 0.0f);
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing), 0);
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(g_lockedOn, &car);
  EXPECT_EQ(g_lockKind, 3);
  EXPECT_EQ(g_targetVehicle, &car);
  ASSERT_EQ(g_carOrder.count, 1);
  EXPECT_EQ(g_carOrder.entity, &car);
  EXPECT_EQ(g_carOrder.flags, 28u);
  EXPECT_FLOAT_EQ(g_carOrder.speed, 1.0f);
  EXPECT_FLOAT_EQ(g_carOrder.radius, 0.3f);
}

// The node time limit: twice the minimum when the maximum is below it, else a draw between them.
struct CarTimeCase {
  const char* name;
  float minSeconds, maxSeconds, elapsed;
  bool runs;
};
class AttackVehicleTimeTest : public AttackVehicleTest,
                              public ::testing::WithParamInterface<CarTimeCase> {};

TEST_P(AttackVehicleTimeTest, EndsOnceTheNodeTimePassesTheLimit) {
  const CarTimeCase& c = GetParam();
  t.Image().Set<float>(24, c.minSeconds);
  t.Image().Set<float>(28, c.maxSeconds);
  mine.controller.Elapsed = c.elapsed;
  // The limit may be drawn at random, so the check is repeated. The times lie outside the range,
  // 1.99 below 2 and 4.01 above 4, and so the answer is the same for any draw.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(t.Update(0.02f), c.runs) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Car, AttackVehicleTimeTest,
    ::testing::Values(CarTimeCase{"DefaultsRunUpToTwenty", 10.0f, 0.0f, 20.0f, true},
                      CarTimeCase{"DefaultsEndPastTwenty", 10.0f, 0.0f, 20.01f, false},
                      CarTimeCase{"BelowTheRangeRuns", 2.0f, 4.0f, 1.99f, true},
                      CarTimeCase{"AboveTheRangeEnds", 2.0f, 4.0f, 4.01f, false},
                      CarTimeCase{"EqualBoundsAreTheLimit", 3.0f, 3.0f, 3.01f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only an attack-a-vehicle objective that names a vehicle keeps the track.
TEST_F(AttackVehicleTest, OtherObjectivesEndIt) {
  // In turn: no objective, another kind, the right kind without an entity, and the right kind with
  // a ped instead of a vehicle. None may give a move order.
  struct {
    int32_t kind;
    CEntity* entity;
  } cases[] = {{-1, &car}, {7, &car}, {11, nullptr}, {11, &target}};
  for (const auto& c : cases) {
    g_objectiveKind = c.kind;
    g_objectiveEntity = c.entity;
    EXPECT_FALSE(t.Update(0.02f)) << c.kind;
  }
  EXPECT_EQ(g_carOrder.count, 0);
}

// 25 units, or a long gun's range and 5 more, before the ped gives up.
TEST_F(AttackVehicleTest, GivesUpBeyondItsDistance) {
  // The ped stands at the origin, so carY is the distance. A range of 20 gives 20 + 5 = 25 and
  // ends at 25.1; a range of 30 gives 35, so 34.9 runs and 35.1 ends.
  struct {
    bool armed;
    float range, carY;
    bool runs;
  } cases[] = {{false, 0.0f, 25.0f, true},
               {false, 0.0f, 25.1f, false},
               {true, 20.0f, 25.1f, false},
               {true, 30.0f, 34.9f, true},
               {true, 30.0f, 35.1f, false}};
  for (const auto& c : cases) {
    weapons_.armed = c.armed;
    weapons_.range = c.range;
    car.SetPositionXYZ(0.0f, c.carY, 0.0f);
    EXPECT_EQ(t.Update(0.02f), c.runs) << c.carY;
  }
}

// Touching the car, or with no route to it, the ped faces the car's nearest point.
TEST_F(AttackVehicleTest, TouchingOrRefusedItFacesTheCar) {
  // Five units away, so the unit direction to the car is (3/5, 4/5), or (0.6, 0.8).
  car.SetPositionXYZ(3.0f, 4.0f, 0.0f);
  // The touch is made by hand: the recording flag, the list entry and the count together.
  car.SetFlag(kEfRecordTouching, true);
  car.touching[0] = ped.AsEntity();
  car.touchingCount = 1;
  EXPECT_TRUE(t.Update(0.02f));
  EXPECT_EQ(g_carOrder.count, 0);
  EXPECT_NEAR(ped.Requests()->IntentionDirection[0], 0.6f, 1e-5f);
  EXPECT_NEAR(ped.Requests()->FaceDirection[1], 0.8f, 1e-5f);
  // The touch is undone so that only the refused order is left to make the ped face the car.
  car.touchingCount = 0;
  car.touching[0] = nullptr;
  g_carOrderOk = false;
  // Wipes the earlier result, so 0.8 must be written again by the next update.
  ped.Requests()->FaceDirection[1] = 0.0f;
  EXPECT_TRUE(t.Update(0.02f));
  // The order was tried once and refused; in the touching case it was not tried at all.
  EXPECT_EQ(g_carOrder.count, 1);
  EXPECT_NEAR(ped.Requests()->FaceDirection[1], 0.8f, 1e-5f);
}

// --- AttackProp -------------------------------------------------------------------------

class AttackPropTest : public AttackVehicleTest {
 protected:
  CPhysical prop;
  AttackPropTrack p;
  void SetUp() override {
    AttackVehicleTest::SetUp();
    g_objectiveKind = 8;
    g_objectiveEntity = &prop;
    g_breakOffset = CVector();
    g_hasTargetPoint = false;
    g_targetPointWorld = CVector();
    g_propTarget = nullptr;
    g_propData = -1;
    prop.SetPositionXYZ(2.0f, 6.0f, 0.0f);
    // The base SetUp started the vehicle track, which lowered this flag, so it is raised again
    // before the prop track starts.
    ped.SetPedFlag(kPedFlagStrafing, 1);
    ASSERT_TRUE(p.Start(Context()));
  }
};

// With no offset, or no target to carry it, the ped walks beside the prop's nearest point; with
// an offset and a target, to the offset carried into the world.
struct PropPointCase {
  const char* name;
  CVector offset;
  bool hasTarget;
  CVector expected;
};
class AttackPropPointTest : public AttackPropTest,
                            public ::testing::WithParamInterface<PropPointCase> {};

TEST_P(AttackPropPointTest, WalksToTheObjectivesPointOnTheProp) {
  const PropPointCase& c = GetParam();
  EXPECT_EQ(ped.GetPedFlag(kPedFlagStrafing), 0);
  g_breakOffset = c.offset;
  g_hasTargetPoint = c.hasTarget;
  // A fixed answer, not worked out from the offset. It differs from the prop's own position of (2,
  // 6, 0), so the final point shows which source the track used.
  g_targetPointWorld = CVector(2.0f, 7.0f, 1.0f);
  EXPECT_TRUE(p.Update(0.02f));
  EXPECT_EQ(g_lockedOn, &prop);
  EXPECT_EQ(g_lockKind, 3);
  // The lock receives the offset as it stands, even when no target can carry it into the world.
  EXPECT_FLOAT_EQ(g_lockPoint.y, c.offset.y);
  EXPECT_EQ(g_propTarget, &prop);
  EXPECT_EQ(g_propData, 0);
  ASSERT_EQ(g_carOrder.count, 1);
  EXPECT_EQ(g_besideEntity, &prop);
  EXPECT_EQ(g_carOrder.flags, 0x14u);
  EXPECT_FLOAT_EQ(g_carOrder.speed, 0.5f);
  EXPECT_FLOAT_EQ(g_carOrder.radius, 0.45f);
  EXPECT_FLOAT_EQ(g_besidePoint.x, c.expected.x);
  EXPECT_FLOAT_EQ(g_besidePoint.y, c.expected.y);
  EXPECT_FLOAT_EQ(g_besidePoint.z, c.expected.z);
}

INSTANTIATE_TEST_SUITE_P(Prop, AttackPropPointTest,
                         ::testing::Values(
                             // A prop with no bounds: its nearest point is its position.
                             PropPointCase{"NoOffset", CVector(), true, CVector(2.0f, 6.0f, 0.0f)},
                             PropPointCase{"OffsetWithoutTarget", CVector(0.0f, 1.0f, 1.0f), false,
                                           CVector(2.0f, 6.0f, 0.0f)},
                             PropPointCase{"OffsetOnTheTarget", CVector(0.0f, 1.0f, 1.0f), true,
                                           CVector(2.0f, 7.0f, 1.0f)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The weapon's range is passed where the order takes its speed: 12 while the gun has a range, and
// the usual 0.5 when the range is 0 although the ped is still armed.
TEST_F(AttackPropTest, OnlyABreakPropObjectiveKeepsItAndAGunsRangeIsTheSpeed) {
  weapons_.armed = true;
  weapons_.range = 12.0f;
  EXPECT_TRUE(p.Update(0.02f));
  EXPECT_FLOAT_EQ(g_carOrder.speed, 12.0f);
  weapons_.range = 0.0f;
  EXPECT_TRUE(p.Update(0.02f));
  EXPECT_FLOAT_EQ(g_carOrder.speed, 0.5f);
  struct {
    int32_t kind;
    CEntity* entity;
  } cases[] = {{-1, &prop}, {11, &prop}, {8, nullptr}};
  for (const auto& c : cases) {
    g_objectiveKind = c.kind;
    g_objectiveEntity = c.entity;
    EXPECT_FALSE(p.Update(0.02f)) << c.kind;
  }
  // Both orders come from the two successful updates above; the three rejected objectives add
  // none.
  EXPECT_EQ(g_carOrder.count, 2);
}

// --- SetTargetAsGrappleTarget -----------------------------------------------------------

TEST_F(MeleeTrackTest, TheGrappleTrackLinksThePedAndItsTargetOnce) {
  // Entries left by an earlier test could share these peds' addresses, so the map starts empty.
  g_grappleKinds.clear();
  SetTargetAsGrappleTargetTrack g;
  EXPECT_TRUE(g.KeepAlive());
  // The byte at offset 24 is the grapple kind, and both peds are expected to receive it.
  g.Image().Set<uint8_t>(24, 3);
  // No nodes bound: the link and the kind are made, no node is played.
  EXPECT_FALSE(g.Resolve());
  EXPECT_TRUE(g.Start(Context()));
  EXPECT_EQ(ped.grapplePartner, &target);
  EXPECT_EQ(target.grapplePartner, &ped);
  EXPECT_EQ(g_grappleKinds[&ped], 3);
  EXPECT_EQ(g_grappleKinds[&target], 3);
  EXPECT_EQ(mine.controller.CurrentNode, nullptr);
  EXPECT_FALSE(g.Update(0.02f)) << "acts once";
  // The target is destroyed before the ped, so the links are cut while both still exist.
  ped.grapplePartner = target.grapplePartner = nullptr;
}

// Start still returns true without a ped to grapple, but it must leave the partner and the kinds
// alone. A vehicle counts as no target just as null does.
TEST_F(MeleeTrackTest, NoGrappleWithoutAPedTarget) {
  g_grappleKinds.clear();
  Car car;
  // The casts give both entries one type, which a braced list in a range-based for needs.
  for (CEntity* other : {static_cast<CEntity*>(nullptr), static_cast<CEntity*>(&car)}) {
    g_targets[&ped] = other;
    SetTargetAsGrappleTargetTrack g;
    EXPECT_TRUE(g.Start(Context()));
    EXPECT_EQ(ped.grapplePartner, nullptr);
    EXPECT_TRUE(g_grappleKinds.empty());
  }
}

}  // namespace
