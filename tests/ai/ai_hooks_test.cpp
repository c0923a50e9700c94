/*
 * Drives real peds through the AI service with an AIProvider behind it, then compares the
 * service's answers with the ped's own AI record. A test makes peds in the hand-made world, places
 * objectives straight into the ped's queue, and asks svc::AI() what it sees there. The first test
 * also runs a whole control step, so its answers depend on what that step dropped and perceived.
 * Default and added objectives share one queue, and which one is current decides most of the
 * answers.
 */
#include <gtest/gtest.h>

#include "acttree/conditions/ai_condition_hooks.h"
#include "ai/ai_provider.h"
#include "ai/ai_services.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "peds/ped_control.h"
#include "peds/ped_mover.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Reports itself complete from the start, so a control step can drop it at once. Where no control
// step runs it stays queued, and serves as a current order that is neither a wander nor a facing
// order.
class DoneObjective : public Objective {
 public:
  explicit DoneObjective(CPed* owner) : Objective(owner, kObjectiveMoveToPos) {}
  bool IsComplete() override { return true; }
};

// The ped's control step and the conditions reach the AI's records.
class AIHooksTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    // Has to follow the base SetUp, which releases the stimulus manager; type 14 is then entered
    // for the first test to raise.
    CBroadcastStimulusManager::Create();
    StimulusTypeEntry e;
    e.priority = 1;
    e.duration = 2.0f;
    e.defaultRange = 6.0f;
    e.positionFromSource = 1;
    CBroadcastStimulusManager::SetTypeEntry(14, &e);
  }
  void TearDown() override { AiWorldTest::TearDown(); }
  // As a fixture member the provider is in place before SetUp and outlives TearDown, so it is
  // still there while the peds are deleted.
  ScopedProvider<AIService, AIProvider> ai_;
};

TEST_F(AIHooksTest, TheControlStepPerceivesAndDropsFinishedObjectives) {
  CPed* ped = MakePed(CVector(0, 0, 1), -kPi / 2);  // facing +x
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  ped->stats[20] = 100;
  PedAI* ai = GetPedAI(ped);
  ai->queue.AddObjective(new DoneObjective(ped));
  // Called for its side effect: the answer is cached, which the count of 1 confirms.
  ai->vision.CanSee(other);
  ASSERT_EQ(ai->vision.CachedCount(), 1);
  CBroadcastStimulusManager::AddStimulus(14, other->AsEntity(), nullptr, nullptr, -1, -1);
  // One step has to do both jobs: empty the queue of the finished objective and make the stimulus
  // current.
  ped->ProcessControl();
  EXPECT_EQ(ai->queue.count, 0u);
  ASSERT_NE(GetPedCurrentStimulus(ped), nullptr);
  EXPECT_EQ(GetPedCurrentStimulus(ped)->type, 14);
  // The conditions read the same records.
  AIService& h = svc::AI();
  int32_t kind = -1;
  CEntity* named = nullptr;
  // The queue's count is 0, yet there is a current objective: the wander order is the fallback and
  // is not counted.
  ASSERT_TRUE(h.CurrentObjective(ped, &kind, &named));
  EXPECT_EQ(kind, kObjectiveWander);
  ConditionStimulusFacts facts;
  // The clock has not moved since the stimulus was added, so it cannot have outlived its duration
  // of 2.
  ASSERT_TRUE(h.CurrentStimulus(ped, CFrameTimer::m_gameTimeMs, &facts));
  EXPECT_EQ(facts.type, 14);
  EXPECT_EQ(facts.source, other);
  EXPECT_FALSE(facts.expired);
  h.SetSensedEntity(ped, other);
  EXPECT_EQ(h.SensedEntity(ped), other);
  EXPECT_TRUE(h.CanSee(ped, other));
}

// The wander track reads its walking speed from a current wander order only.
TEST_F(AIHooksTest, TheWanderSpeedIsTheCurrentWanderOrders) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(ped, nullptr);
  PedAI* ai = GetPedAI(ped);
  float speed = -1.0f;
  // With nothing added, the default order is the current one. The speed is handed back unchanged,
  // hence the exact comparison with 0.45.
  ai->queue.SetDefaultObjective(new WanderObjective(ped, 0.45f));
  ASSERT_TRUE(svc::AI().WanderObjectiveSpeed(ped, &speed));
  EXPECT_EQ(speed, 0.45f);
  // The added order covers the default one, so no speed is given although the wander order is
  // still set.
  ai->queue.AddObjective(new DoneObjective(ped));
  EXPECT_FALSE(svc::AI().WanderObjectiveSpeed(ped, &speed));
  EXPECT_FALSE(svc::AI().WanderObjectiveSpeed(nullptr, &speed));
}

// The facing track reads the heading of a face order and whether an entity's ends it.
TEST_F(AIHooksTest, AFacingOrderGivesItsHeading) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  PedAI* ai = GetPedAI(ped);
  int32_t kind = -1;
  float heading = 0.0f;
  // Starts as true so that the false expected from the heading order must have been written by the
  // call.
  bool done = true;
  EXPECT_FALSE(svc::AI().FacingObjective(ped, &kind, &heading, &done));
  ai->queue.AddObjective(new FaceHeadingObjective(ped, 1.25f));
  ASSERT_TRUE(svc::AI().FacingObjective(ped, &kind, &heading, &done));
  EXPECT_EQ(kind, kObjectiveFaceHeading);
  EXPECT_FLOAT_EQ(heading, 1.25f);
  EXPECT_FALSE(done);
  // Clearing first leaves the next order alone in the queue, so it is sure to be the current one.
  ai->queue.Clear();
  ai->queue.AddObjective(new FaceEntityObjective(ped, other->AsEntity(), true));
  ASSERT_TRUE(svc::AI().FacingObjective(ped, &kind, &heading, &done));
  EXPECT_EQ(kind, kObjectiveFaceEntity);
  EXPECT_TRUE(done);
  ai->queue.Clear();
  ai->queue.AddObjective(new DoneObjective(ped));
  EXPECT_FALSE(svc::AI().FacingObjective(ped, &kind, &heading, &done));
  EXPECT_FALSE(svc::AI().FacingObjective(nullptr, &kind, &heading, &done));
}

TEST_F(AIHooksTest, AnAttackOrderOnAPedGoesBehindOrInFront) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  PedAI* ai = GetPedAI(ped);
  ai->queue.AddObjective(new FaceHeadingObjective(ped, 0.0f));
  // The last argument chooses the place: true queues behind the facing order, which stays current,
  // and false goes in front and takes over. The count runs 1, 2, 3.
  ASSERT_TRUE(svc::AI().QueueAttackPedObjective(ped, other->AsEntity(), 2, true));
  EXPECT_EQ(ai->queue.GetCurrentObjective()->kind, kObjectiveFaceHeading);
  ASSERT_TRUE(svc::AI().QueueAttackPedObjective(ped, other->AsEntity(), 3, false));
  EXPECT_EQ(ai->queue.GetCurrentObjective()->kind, kObjectiveAttackPed);
  EXPECT_EQ(ai->queue.count, 3u);
  // Nobody, or itself, is no target.
  EXPECT_FALSE(svc::AI().QueueAttackPedObjective(ped, nullptr, 2, true));
  EXPECT_FALSE(svc::AI().QueueAttackPedObjective(ped, ped->AsEntity(), 2, true));
  EXPECT_EQ(ai->queue.count, 3u);
}

// Only its kind matters here: it carries no path, and the precedence changes from 0 to 120 on the
// queued kind alone.
class PathObjective : public Objective {
 public:
  explicit PathObjective(CPed* owner) : Objective(owner, kObjectiveFollowPath) {}
};

TEST_F(AIHooksTest, AMovingPedFollowingAPathTakesPrecedence) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(ped, nullptr);
  ASSERT_TRUE(ServiceSlot<AIService>::HasProvider());
  AIService& h = svc::AI();
  EXPECT_EQ(h.MovePrecedence(ped), 0);
  GetPedAI(ped)->queue.AddObjective(new PathObjective(ped));
  EXPECT_EQ(h.MovePrecedence(ped), 120);
  EXPECT_FALSE(h.IsExcludedFrom(ped, CVector(1, 1, 1)));
}

}  // namespace
