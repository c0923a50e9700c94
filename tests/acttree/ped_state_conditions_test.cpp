// Ped state, ally and perception conditions against stand-in peds.
#include <gtest/gtest.h>

#include "acttree/conditions/ped_state_condition_hooks.h"
#include "acttree/nodes/action_node.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tests/acttree/ai_world_support.h"

using cond_test::F;
using cond_test::Words;

namespace {
struct StateWorld {
  PedNodeCooldowns cooldowns;
  int32_t money = 0;
  uint32_t avoidance = 0;
  CEntity* evaluated = nullptr;
  CEntity* attacker = nullptr;
  bool remembered = false;
  CPed* helper = nullptr;
  CPed* partner = nullptr;
  CEntity* passing = nullptr;
  int32_t objectiveKind = -1;
  CEntity* objectiveEntity = nullptr;
};
StateWorld* g_state = nullptr;

struct StatePeds : ai_world::WorldPeds {
  PedNodeCooldowns* NodeCooldowns(CPed*) override { return &g_state->cooldowns; }
  bool HasMoney(CPed*, int32_t hundredths) override { return g_state->money >= hundredths; }
};
struct StateAI : ai_world::WorldAI {
  uint32_t AvoidanceFlags(CPed*) override { return g_state->avoidance; }
  void SetEvaluatedEntity(CPed*, CEntity* e) override { g_state->evaluated = e; }
  void SetAttacker(CPed*, CEntity* e) override { g_state->attacker = e; }
  bool IsRememberedAttacker(CPed*, CEntity*) override { return g_state->remembered; }
  // Gives the helper only when asked about the recorded partner. A condition can therefore check
  // the pair from both ends: the helper's partner must in turn name that helper.
  CPed* TandemHelper(CPed* p) override { return p == g_state->partner ? g_state->helper : nullptr; }
  CPed* TandemPartner(CPed*) override { return g_state->partner; }
  void ClearTandemPartner(CPed*) override { g_state->partner = nullptr; }
  void SetTandem(CPed* helper, CPed* partner) override {
    g_state->helper = helper;
    g_state->partner = partner;
  }
  CEntity* PassingPed(CPed*) override { return g_state->passing; }
  // A negative kind means no objective: the call returns false and leaves both outputs as they
  // were.
  bool CurrentObjective(CPed* p, int32_t* k, CEntity** e) override {
    ai_world::Actor* a = ai_world::A(p);
    if (!a || a->poiType < 0) return false;  // the stand-in keeps the kind in poiType
    *k = a->poiType;
    *e = a->target;
    return true;
  }
  void ClearPassingPed(CPed*) override { g_state->passing = nullptr; }
};

class PedStateConditionTest : public ai_world::AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    g_state = &state;
  }
  void TearDown() override {
    g_state = nullptr;
    AIWorldTest::TearDown();
  }
  StatePeds peds_;
  StateAI ai_;
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  StateWorld state;
};

CEntity* E(ai_world::Actor& a) { return a.ped.AsEntity(); }

TEST_F(PedStateConditionTest, AttackedRecordsANewAttacker) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& bully = world.Add(1, 0);
  PedActionState hit;
  // A hit time of -1 means that no hit has happened, and it must fail even though it is below the
  // limit of 1000. For a real hit the limit is inclusive: 0.5 fails against 0.4 and passes against
  // 0.5.
  hit.HitTime = -1.0f;
  hit.Attacker = E(bully);
  EXPECT_FALSE(Eval(me, "Attacked", Words({F(1000.0f)}), &hit)) << "no hit yet";
  hit.HitTime = 0.5f;
  EXPECT_FALSE(Eval(me, "Attacked", Words({F(0.4f)}), &hit));
  EXPECT_TRUE(Eval(me, "Attacked", Words({F(0.5f)}), &hit));
  EXPECT_EQ(state.attacker, E(bully));
  EXPECT_EQ(me.sensed, E(bully));
  EXPECT_EQ(state.evaluated, E(bully));
  // Assigning in place keeps g_state valid, because it still points at this same object. The
  // remembered flag then shows that the condition still passes for a known attacker but records
  // nothing.
  state = StateWorld{};
  state.remembered = true;
  me.sensed = nullptr;
  EXPECT_TRUE(Eval(me, "Attacked", Words({F(0.5f)}), &hit));
  EXPECT_EQ(state.attacker, nullptr) << "already remembered";
  EXPECT_EQ(me.sensed, nullptr);
}

TEST_F(PedStateConditionTest, NodeCooldownsHoldTwo) {
  ai_world::Actor& me = world.Add(0, 0);
  world.nowMs = 1000;
  ActionNodeBank a, b, c;
  a.SetName(1);
  b.SetName(2);
  c.SetName(3);
  cond_test::Stored cooldown("HasNodeCooldown", Words({F(2.5f)}));
  ActionContext context;
  context.Ped = &me.ped;
  for (ActionNode* n : {&a, &b}) {
    context.EvaluatedNode = n;
    EXPECT_TRUE(cooldown.Evaluate(&context));
  }
  EXPECT_EQ(state.cooldowns.count, 2);
  // The expiry is the current time plus the condition's seconds in milliseconds: 1000 + 2500 =
  // 3500.
  EXPECT_EQ(state.cooldowns.entries[0].expiryMs, 3500u);
  context.EvaluatedNode = &a;
  EXPECT_FALSE(cooldown.Evaluate(&context)) << "cooling down";
  // The table holds two entries and both are taken. A third node passes but can't be stored, so it
  // passes again at once, where a stored node such as a fails on its second try.
  context.EvaluatedNode = &c;
  EXPECT_TRUE(cooldown.Evaluate(&context)) << "a third passes";
  EXPECT_TRUE(cooldown.Evaluate(&context)) << "and is not recorded";
  context.EvaluatedNode = nullptr;
  EXPECT_FALSE(cooldown.Evaluate(&context));
}

TEST_F(PedStateConditionTest, PursuersAndAttackers) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& cop = world.Add(1, 0, 7);
  ai_world::Actor& prefect = world.Add(2, 0, 0);
  ai_world::Actor& jock = world.Add(3, 0, 2);
  // All three go after the same ped, but only cop and prefect, added with 7 and 0, count as
  // authority. That makes two: asking for 2 passes and asking for 3 fails.
  cop.target = prefect.target = jock.target = E(me);
  EXPECT_TRUE(Eval(me, "NumAuthorityInPursuit", Words({2, 0})));
  EXPECT_FALSE(Eval(me, "NumAuthorityInPursuit", Words({3, 5})));
  EXPECT_FALSE(Eval(me, "PedHasNumAttackers", Words({1, 5}))) << "no attack objectives";
  // Having the ped as target isn't enough to be an attacker; the objective kind must be 7 as well.
  // prefect keeps no objective, so the count is two, and it drops to one when jock is dead.
  cop.poiType = jock.poiType = 7;
  EXPECT_TRUE(Eval(me, "PedHasNumAttackers", Words({2, 5})));
  jock.dead = true;
  EXPECT_FALSE(Eval(me, "PedHasNumAttackers", Words({2, 5})));
  world.slots.clear();
  EXPECT_FALSE(Eval(me, "PedHasNumAttackers", Words({1, 2}))) << "an empty pool";
}

TEST_F(PedStateConditionTest, ObjectiveAndTandems) {
  ai_world::Actor& me = world.Add(0, 0, 2);
  ai_world::Actor& foe = world.Add(5, 0, 3);
  ai_world::Actor& near = world.Add(1, 0, 2);
  ai_world::Actor& nearer = world.Add(0.5f, 0, 2);
  me.poiType = 7;
  me.target = E(foe);
  EXPECT_TRUE(Eval(me, "Objective", Words({7})));
  EXPECT_EQ(me.sensed, E(foe));
  EXPECT_FALSE(Eval(me, "Objective", Words({8})));

  // The farther ped is listed first, so picking nearer, at 0.5 and not 1, shows that the choice
  // goes by distance and not by list order.
  me.nearby = {&near, &nearer};
  EXPECT_FALSE(Eval(me, "FindTandemHelper", {})) << "nobody attacks the same target";
  near.poiType = nearer.poiType = 7;
  near.target = nearer.target = E(foe);
  EXPECT_TRUE(Eval(me, "FindTandemHelper", {}));
  EXPECT_EQ(state.helper, &nearer.ped) << "the nearer one";
  EXPECT_EQ(state.partner, &me.ped);
  EXPECT_TRUE(Eval(nearer, "IsTandemHelper", {}));
  // Breaks the pair from one side: nearer still has a partner, but that partner no longer names a
  // helper. The condition answers true once more while it clears the partner, and only the next
  // call is false.
  state.helper = nullptr;
  EXPECT_TRUE(Eval(nearer, "IsTandemHelper", {})) << "true while dropping a stale partner";
  EXPECT_EQ(state.partner, nullptr);
  EXPECT_FALSE(Eval(nearer, "IsTandemHelper", {}));
}

TEST_F(PedStateConditionTest, SmallFacts) {
  ai_world::Actor& me = world.Add(0, 0);
  ai_world::Actor& other = world.Add(1, 0);
  state.money = 25;
  EXPECT_TRUE(Eval(me, "HasEnoughCash", Words({F(0.25f)})));
  state.money = 99;
  // The amount is cut to whole hundredths, not rounded: 0.999 becomes 99, which 99 covers, while
  // rounding would ask for 100 and fail.
  EXPECT_TRUE(Eval(me, "HasEnoughCash", Words({F(0.999f)}))) << "99 hundredths";
  EXPECT_FALSE(Eval(me, "HasEnoughCash", Words({F(1.0f)})));
  state.avoidance = 0x08;
  // The eight bytes are switches for separate avoidance flags. 0x08 is matched by the third byte
  // and not by the first or fifth; 0x40 is matched by the fifth.
  EXPECT_FALSE(Eval(me, "IsAvoiding", {1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_TRUE(Eval(me, "IsAvoiding", {0, 0, 1, 0, 0, 0, 0, 0}));
  state.avoidance = 0x40;
  EXPECT_TRUE(Eval(me, "IsAvoiding", {0, 0, 0, 0, 1, 0, 0, 0}));
  PedActionState s;
  s.attackPower = 2.0f;
  EXPECT_TRUE(Eval(me, "AttackPower", Words({F(2.0f), 5}), &s));
  EXPECT_FALSE(Eval(me, "AttackPower", Words({F(2.1f), 5}), &s));
  EXPECT_FALSE(Eval(me, "GetPassingPed", {1, 0, 0, 0}));
  state.passing = E(other);
  // With the first byte 0 the passing ped is sensed but kept, so the next call can find it again.
  // With 1 it is cleared once it has been used.
  EXPECT_TRUE(Eval(me, "GetPassingPed", {0, 0, 0, 0}));
  EXPECT_EQ(me.sensed, E(other));
  EXPECT_TRUE(Eval(me, "GetPassingPed", {1, 0, 0, 0}));
  EXPECT_EQ(state.passing, nullptr) << "cleared after use";
  EXPECT_FALSE(Eval(me, "HasGrappleTarget", {}));
  me.ped.facts.GrappleTarget = E(other);
  EXPECT_TRUE(Eval(me, "HasGrappleTarget", {}));
  ai_world::Actor& player = world.Add(2, 0, 13);
  world.player = &player;
  // Evaluated on another ped, yet the answer depends on the player's locked target alone.
  EXPECT_FALSE(Eval(me, "PlayerHasTarget", {}));
  player.locked = E(other);
  EXPECT_TRUE(Eval(me, "PlayerHasTarget", {}));
}
}  // namespace
