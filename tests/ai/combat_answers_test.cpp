// The AI's fight answers over a ped's real objective queue: attacks pushed,
// moved first and cycled between targets, the attack-vehicle and ball-game
// orders, the ball orders' time limit and the ped's nearest engage distance.
#include <gtest/gtest.h>

#include "ai/ai_provider.h"
#include "ai/objectives/ball_objectives.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Gives each test a real AI provider behind svc::AI() and direct access to a ped's queue, so that
// changes made through the service can be checked entry by entry.
class CombatAnswersTest : public AiWorldTest {
 protected:
  ObjectiveQueue& Queue(CPed* p) { return GetPedAI(p)->queue; }
  // Returns null for an index past the end, for an order of another kind and for an attack whose
  // target is gone; the kind is checked before the cast, since only an attack order has this
  // target.
  CEntity* AttackAt(CPed* p, uint32_t i) {
    Objective* o = i < Queue(p).count ? Queue(p).items[i] : nullptr;
    return o && o->kind == kObjectiveAttackPed ? static_cast<AttackPedObjective*>(o)->target.Get()
                                               : nullptr;
  }
  ScopedProvider<AIService, AIProvider> ai_;
};

TEST_F(CombatAnswersTest, AttacksArePushedInFrontAndMovedFirst) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(2, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(4, 0, 1), 0.0f);
  Queue(p).AddObjective(new AttackPedObjective(p, a, 2));
  // The pushed attack is given no level of its own here; it takes level 2 from the attack that was
  // in front.
  svc::AI().PushAttackObjective(p, b);
  ASSERT_EQ(Queue(p).count, 2u);
  EXPECT_EQ(AttackAt(p, 0), b->AsEntity());
  EXPECT_EQ(static_cast<AttackPedObjective*>(Queue(p).items[0])->attackLevel, 2)
      << "the current attack's level";
  svc::AI().MoveAttackObjectiveFirst(p, a);
  EXPECT_EQ(AttackAt(p, 0), a->AsEntity());
  EXPECT_EQ(AttackAt(p, 1), b->AsEntity());
  svc::AI().MoveAttackObjectiveFirst(p, p);  // no attack on it: nothing moves
  EXPECT_EQ(AttackAt(p, 0), a->AsEntity());
  // A null target is ignored and leaves both attacks queued.
  svc::AI().PushAttackObjective(p, nullptr);
  EXPECT_EQ(Queue(p).count, 2u);
}

// With only a queued the call returns null and changes nothing. With [a, b], cycling away from a
// returns b and leaves [b, a]; cycling away from b then restores [a, b], so no attack is lost on
// the way round.
TEST_F(CombatAnswersTest, CyclingSendsTheTargetsAttackBackAndTargetsTheNext) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* a = MakePed(CVector(2, 0, 1), 0.0f);
  CPed* b = MakePed(CVector(4, 0, 1), 0.0f);
  Queue(p).AddObjective(new AttackPedObjective(p, a, 0));
  EXPECT_EQ(svc::AI().CycleAttackTarget(p, a), nullptr) << "one target: nothing to cycle to";
  EXPECT_EQ(AttackAt(p, 0), a->AsEntity());
  Queue(p).AddObjective(new AttackPedObjective(p, b, 0));
  EXPECT_EQ(svc::AI().CycleAttackTarget(p, a), b->AsEntity());
  EXPECT_EQ(AttackAt(p, 0), b->AsEntity());
  EXPECT_EQ(AttackAt(p, 1), a->AsEntity());
  // Cycling changes more than the queue: the ped's AI state must name the new target as well.
  EXPECT_EQ(GetPedAI(p)->state.GetTarget(), b->AsEntity());
  EXPECT_EQ(svc::AI().CycleAttackTarget(p, b), a->AsEntity());
  EXPECT_EQ(AttackAt(p, 0), a->AsEntity());
}

TEST_F(CombatAnswersTest, OrdersAndTheirTimeLimits) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* q = MakePed(CVector(2, 0, 1), 0.0f);
  // Starting at -2 makes a call that reports success without writing the limit fail the checks
  // below, where limits are either a game time or -1.
  int32_t kind = -2, limit = -2;
  EXPECT_FALSE(svc::AI().ObjectiveTimeLimit(nullptr, &kind, &limit));
  // The queue starts empty and each round removes its own order, so the limit read back belongs to
  // the order just added.
  Queue(p).Clear();
  struct Case {
    int32_t order;
    int32_t ms;
    int32_t kind;
  };
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // Order numbers 0, 1 and 2 select catch, pass and receive. The limit is an absolute time: 500 ms
  // asked for at time now reads back as now + 500. Number 3 and a null partner are refused below.
  for (const Case& c : {Case{0, 500, kObjectivePlayCatch}, Case{1, 700, kObjectivePassBall},
                        Case{2, 900, kObjectiveReceiveBall}}) {
    ASSERT_TRUE(svc::AI().AddBallGameOrder(p, q, c.order, c.ms)) << c.order;
    ASSERT_TRUE(svc::AI().ObjectiveTimeLimit(p, &kind, &limit));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(limit, static_cast<int32_t>(now + c.ms)) << c.order;
    Queue(p).RemoveCurrent();
  }
  EXPECT_FALSE(svc::AI().AddBallGameOrder(p, q, 3, 500));
  EXPECT_FALSE(svc::AI().AddBallGameOrder(p, nullptr, 0, 500));
  ASSERT_TRUE(svc::AI().AddBallGameOrder(p, q, 0, -1));
  ASSERT_TRUE(svc::AI().ObjectiveTimeLimit(p, &kind, &limit));
  EXPECT_EQ(limit, -1) << "a negative duration never runs out";
  Queue(p).Clear();
  ASSERT_TRUE(svc::AI().AddVehicleAttackOrder(p, q->AsEntity()));
  ASSERT_TRUE(svc::AI().ObjectiveTimeLimit(p, &kind, &limit));
  EXPECT_EQ(kind, kObjectiveAttackVehicle);
  // An order without a time limit still answers true, with -1 as its limit, the same value as a
  // ball order that has no end.
  EXPECT_EQ(limit, -1);
  EXPECT_FALSE(svc::AI().AddVehicleAttackOrder(p, nullptr));
}

// The answer follows the ped's own field, 0 for a newly made ped, and a null ped also gives 0
// instead of failing.
TEST_F(CombatAnswersTest, TheNearestEngageDistanceIsThePedsOwn) {
  CPed* p = MakePed(CVector(0, 0, 1), 0.0f);
  EXPECT_FLOAT_EQ(svc::AI().MinEngageDistance(p), 0.0f);
  p->minEngageDistance = 4.5f;
  EXPECT_FLOAT_EQ(svc::AI().MinEngageDistance(p), 4.5f);
  EXPECT_FLOAT_EQ(svc::AI().MinEngageDistance(nullptr), 0.0f);
}

}  // namespace
