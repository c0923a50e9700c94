// The peds' fight answers from their own records: the melee record a
// collision track keeps and the conditions read, the melee hit's arguments,
// the fight class, the grapple lead, stealth and the player's evasion.
#include <gtest/gtest.h>

#include <vector>

#include "acttree/controller/action_controller.h"
#include "ai/ai_provider.h"
#include "acttree/controller/collision_track.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "tests/acttree/condition_kinds_support.h"
#include "tests/peds/hit_services.h"
#include "tests/support/scoped_service.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/pools.h"

namespace {
// Checks what the ped service answers about a fight by writing the peds' own fields, or driving a
// collision track, and reading the result back through svc::Peds() or a named condition. SetUp
// registers the conditions, opens the pools, builds the built-in collision models and holds the
// game clock at 10000 ms, so the expected times are exact sums. Peds come from Make, which keeps
// them for TearDown to delete; a test must not delete one itself. Eval puts such a ped into a bare
// context and runs one condition on it.
class PedFightAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cond_test::EnsureRegistered();
    CPools::Initialise();
    CColModel::InitialiseBuiltInModels();
    savedNow_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 10000;
  }
  void TearDown() override {
    // The peds go first, while the pools and collision models that were set up before them are
    // still there.
    for (CPed* p : made) delete p;
    SetInterimPlayerExists(false);
    ShutdownBuiltInColModels();
    CPools::ShutDown();
    // The clock is a static shared with other tests, so the value it had before SetUp is put back.
    CFrameTimer::m_gameTimeMs = savedNow_;
  }
  CPed* Make() {
    CPed* p = new CPed(-1, kPedCreatedAmbient);
    made.push_back(p);
    return p;
  }
  bool Eval(CPed* p, const char* kind, std::vector<uint8_t> params = {}) {
    // The context carries the ped and nothing else, so this suits conditions that can answer from
    // the ped alone.
    ActionContext c;
    c.Ped = p;
    cond_test::Stored s(kind, std::move(params));
    return s.Evaluate(&c);
  }
  // As members, the provider and the neutral services are in place before SetUp runs and stay
  // until after TearDown, so deleting the peds still happens with both installed.
  ScopedProvider<PedService, PedProvider> peds_;
  NeutralHitServices neutral_;
  std::vector<CPed*> made;
  uint32_t savedNow_ = 0;
};

// The track's start opens the record, its end closes it and starts the attack
// timer again; the start flag stays, as nothing clears it.
TEST_F(PedFightAnswersTest, TheCollisionTrackKeepsTheMeleeRecordTheConditionsRead) {
  CPed* p = Make();
  ActionController controller;
  ActionContext context;
  context.Ped = p;
  context.Controller = &controller;
  CollisionTrack t;
  // The strike start is in seconds and goes straight into the track's image: 0.25 s becomes 250
  // ms, which puts the phase end at 10000 + 250 = 10250.
  t.Image().Set<float>(offsetof(CollisionTrackImage, strikeStart), 0.25f);
  using cond_test::F;
  using cond_test::Words;
  EXPECT_FALSE(Eval(p, "CollisionStart"));
  ASSERT_TRUE(t.Start(&context));
  // Neither starting value is a right answer, so a call that returns true without filling them in
  // is caught below.
  int32_t phase = -1;
  uint32_t end = 0;
  ASSERT_TRUE(svc::Peds().AttackPhase(p, &phase, &end));
  EXPECT_EQ(phase, 1);
  EXPECT_EQ(end, 10250u) << "now + the strike start";
  EXPECT_EQ(p->attacking, 1);
  EXPECT_EQ(p->collisionFlag, 1);
  EXPECT_TRUE(Eval(p, "CollisionStart"));
  // The condition wants the same phase and at least the given seconds left. With 10250 - 10000 =
  // 250 ms to go, 0.2 s passes and 0.3 s does not; phase 2 fails even when it asks for no time at
  // all.
  EXPECT_TRUE(Eval(p, "AttackPhase", Words({1u, F(0.2f)})));
  EXPECT_FALSE(Eval(p, "AttackPhase", Words({1u, F(0.3f)}))) << "the wind-up ends sooner";
  EXPECT_FALSE(Eval(p, "AttackPhase", Words({2u, F(0.0f)})));
  // Phase 3 now runs until 10900, 900 ms ahead of the clock, which covers the 0.8 s asked for.
  svc::Peds().SetAttackPhase(p, 3, 10900);
  EXPECT_TRUE(Eval(p, "AttackPhase", Words({3u, F(0.8f)})));
  CFrameTimer::m_gameTimeMs = 10600;
  // The track ends at 10600, before the phase's own end at 10900. The phase is closed all the
  // same, and the attack timer takes the current clock, not the planned end.
  ASSERT_TRUE(t.End());
  EXPECT_EQ(p->attackPhase, 0);
  EXPECT_EQ(p->attacking, 0);
  EXPECT_EQ(p->lastAttackTime, 10600u);
  EXPECT_TRUE(Eval(p, "CollisionStart"));
  EXPECT_FALSE(Eval(p, "HitReactionEnd")) << "nothing sets it";
  EXPECT_FALSE(Eval(p, "HaveIAttacked"));
  // Running the track from start to end left this flag at 0, so it is raised by hand to show that
  // the condition reads it and that the service call lowers it.
  p->attackedFlag = 1;
  EXPECT_TRUE(Eval(p, "HaveIAttacked"));
  svc::Peds().ClearAttackedFlag(p);
  EXPECT_FALSE(Eval(p, "HaveIAttacked"));
}

// The track's arguments reach the victim's hit record in their places.
TEST_F(PedFightAnswersTest, AMeleeHitGivesTheVictimTheTracksArguments) {
  struct Case {
    const char* name;
    uint8_t registerHit;
    uint8_t forced;
    int32_t refusal;  // ped flag set on the victim, -1 none
    bool taken;
  };
  // Registering and taking a hit are separate. The unregistered hit still does its damage, the
  // refused one is still recorded, and forcing gets a hit past the same invulnerable flag that
  // stops the third row.
  const Case cases[] = {{"plain", 1, 0, -1, true},
                        {"unregistered", 0, 0, -1, true},
                        {"refused", 1, 0, kPedFlagInvulnerable, false},
                        {"forced through", 1, 1, kPedFlagInvulnerable, true}};
  for (const Case& c : cases) {
    // A new pair for each row keeps one row's ped flag and hit record out of the next.
    CPed* attacker = Make();
    CPed* victim = Make();
    attacker->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    victim->SetPositionXYZ(1.0f, 0.0f, 0.0f);
    if (c.refusal >= 0) victim->SetPedFlag(c.refusal, 1);
    CollisionDamage d;
    d.amount = 12.0f;
    d.attacker = attacker;
    d.point = CVector(0.9f, 0.0f, 1.2f);
    d.direction = CVector(-0.1f, 0.0f, 0.0f);
    d.nodeName = "PunchHit";
    // The two times differ so that a swap would show: float11 must arrive as the stun time and
    // float12 as the play time mark.
    d.float11 = 0.5f;
    d.float12 = 0.25f;
    d.byte14 = c.registerHit;
    d.byte15 = c.forced;
    d.bodyPart = 3;
    EXPECT_EQ(svc::Peds().ApplyMeleeDamage(victim, d), c.taken) << c.name;
    const PedActionState& s = victim->actionTree.actionState;
    if (c.taken) {
      EXPECT_FLOAT_EQ(s.damagePending, 12.0f) << c.name;
      EXPECT_EQ(s.hitSphere, 3) << c.name;
      EXPECT_EQ(s.hitKey, ComputeNameHash("PunchHit")) << c.name;
      EXPECT_FLOAT_EQ(s.stunTime, 0.5f) << c.name;
      EXPECT_FLOAT_EQ(s.playTimeMark, 0.25f) << c.name;
    }
    // Registration comes before the refusals.
    EXPECT_EQ(victim->hitRecorded, c.registerHit) << c.name;
  }
  // Without a victim the hit is turned down before anything is written.
  EXPECT_FALSE(svc::Peds().ApplyMeleeDamage(nullptr, CollisionDamage{}));
}

TEST_F(PedFightAnswersTest, FightClassGrappleLeadAndStealthComeFromThePed) {
  CPed* a = Make();
  CPed* b = Make();
  int32_t fightClass = -9;
  a->fightingStyle = 2;
  ASSERT_TRUE(svc::Peds().FightClass(a, &fightClass));
  EXPECT_EQ(fightClass, 2) << "Grappler";
  EXPECT_FALSE(svc::Peds().FightClass(nullptr, &fightClass));

  // The link is set on one side only, from a to b. The partner that gives up the lead is therefore
  // found through the taker's own grapple target.
  a->SetGrappleTarget(b);
  b->grappleLead = 1;
  svc::Peds().TakeGrappleLead(a, true, true);
  EXPECT_EQ(a->grappleLead, 1);
  EXPECT_EQ(b->grappleLead, 0) << "the partner lets go of the lead";

  // The stealth answer follows the height-limited sight flag: false on a new ped, true once the
  // flag is set, and false for no entity.
  EXPECT_FALSE(svc::Peds().HasStealthBehaviour(a->AsEntity()));
  a->SetPedFlag(kPedFlagHeightLimitedSight, 1);
  EXPECT_TRUE(svc::Peds().HasStealthBehaviour(a->AsEntity()));
  EXPECT_FALSE(svc::Peds().HasStealthBehaviour(nullptr));
}

// The target's combat record answers for its rights, and the attack objective
// for where the door users' target stands.
TEST_F(PedFightAnswersTest, RightsAndTheAttackTargetComeFromTheAI) {
  // The real AI provider is installed for this test alone, since rights and objectives are kept on
  // its side.
  ScopedProvider<AIService, AIProvider> ai;
  CPed* target = Make();
  CPed* attacker = Make();
  target->SetPositionXYZ(3.0f, 4.0f, 0.0f);
  EXPECT_FALSE(svc::Peds().AttackRightsTaken(target));
  // The grant is enough for the target to report its rights as taken, but not for this attacker to
  // count as their holder.
  svc::AI().GrantAttackRights(target, attacker);
  EXPECT_TRUE(svc::Peds().AttackRightsTaken(target));
  EXPECT_FALSE(svc::Peds().HoldsAttackRights(target, attacker)) << "no attacker place yet";
  EXPECT_FALSE(svc::Peds().HoldsAttackRights(nullptr, attacker));
  CVector at;
  EXPECT_FALSE(svc::Peds().AttackTarget(attacker->AsEntity(), at));
  // Before the objective is queued the attacker has no target to report. Afterwards the answer is
  // the target's position, here x 3 and y 4.
  ASSERT_TRUE(svc::AI().QueueAttackPedObjective(attacker, target->AsEntity(), 0, false));
  ASSERT_TRUE(svc::Peds().AttackTarget(attacker->AsEntity(), at));
  EXPECT_FLOAT_EQ(at.x, 3.0f);
  EXPECT_FLOAT_EQ(at.y, 4.0f);
  EXPECT_FALSE(svc::Peds().AttackTarget(nullptr, at));
}

// The music asks of the player: a stealth ped among its nearby peds, and the
// crouch its evade and cover tracks hold.
TEST_F(PedFightAnswersTest, ThePlayersNearbyStealthPedAndItsEvasion) {
  EXPECT_FALSE(svc::Peds().PlayerListHasStealthPed()) << "no player";
  EXPECT_FALSE(svc::Peds().PlayerEvading());
  // FindPlayerPed has a ped to return from here on; TearDown switches the player off again.
  SetInterimPlayerExists(true);
  CPlayerPed* player = FindPlayerPed();
  ASSERT_NE(player, nullptr);
  CPed* near = Make();
  // The slot and the count are filled by hand, and the list is read up to the count. Dropping the
  // count to 0 later hides the ped although slot 0 still holds it.
  player->nearbyPeds[0].Set(near);
  player->nearbyCount = 1;
  EXPECT_FALSE(svc::Peds().PlayerListHasStealthPed());
  near->SetPedFlag(kPedFlagHeightLimitedSight, 1);
  EXPECT_TRUE(svc::Peds().PlayerListHasStealthPed());
  player->nearbyCount = 0;
  EXPECT_FALSE(svc::Peds().PlayerListHasStealthPed()) << "only the list's count is read";
  EXPECT_FALSE(svc::Peds().PlayerEvading());
  // Evasion is read from this posture flag on the player, apart from the nearby list, which is
  // empty by now.
  player->SetPedFlag(kPedFlagCollisionPosture1, 1);
  EXPECT_TRUE(svc::Peds().PlayerEvading());
  EXPECT_FALSE(svc::Peds().PlayerGrappling()) << "no grapple node plays";
}
}  // namespace
