// What the AI tells the peds' targeting: the target the current objective
// names (and the kind it is held with), the focus, the sight of a target and
// the AI set's reaction delays and punishment threshold.
#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "ai/ai_provider.h"
#include "ai/objectives/ball_objectives.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "app/core/frame_timer.h"
#include "gameplay/pickups.h"
#include "peds/ped_targets.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/object.h"
#include "world/entities/world.h"

namespace {

class AITargetingAnswersTest : public AiWorldTest {
 protected:
  ScopedProvider<AIService, AIProvider> ai_;
};

// One row of the target table. The factory builds the objective for the test's own peds, since
// these do not exist when the table is written; kind is the target kind expected back, not the
// objective's own kind.
struct ObjectiveCase {
  const char* name;
  Objective* (*make)(CPed* ped, CEntity* other);
  bool namesOther;
  int32_t kind;
};

// The 2 given here is what must come back as the target kind, as must the 1 given to the prop
// objective below.
Objective* AttackAtLevel2(CPed* p, CEntity* o) { return new AttackPedObjective(p, o, 2); }
Objective* BreakAtLevel1(CPed* p, CEntity* o) {
  return new BreakPropObjective(p, o, 1, CVector(0.0f, 0.0f, 0.0f));
}
// Given -1 as its last argument, cover is expected to answer with kind 3, not with -1.
Objective* Cover(CPed* p, CEntity* o) { return new CoverObjective(p, o, -1); }
Objective* AttackVehicle(CPed* p, CEntity* o) { return new AttackVehicleObjective(p, o); }
Objective* Face(CPed* p, CEntity* o) { return new FaceEntityObjective(p, o, false); }
Objective* Flee(CPed* p, CEntity* o) { return new FleeObjective(p, o); }
// Uses -1 where the finished-game test passes a running time of 500; the partner is still named.
Objective* Catch(CPed* p, CEntity* o) { return new BallObjective(p, kObjectivePlayCatch, o, -1); }
Objective* Follow(CPed* p, CEntity* o) { return new FollowEntityObjective(p, o, 2.0f); }

TEST_F(AITargetingAnswersTest, TheCurrentObjectiveNamesTheTargetAndItsKind) {
  const ObjectiveCase cases[] = {
      {"an attack with its level", AttackAtLevel2, true, 2},
      {"a prop to break with its level", BreakAtLevel1, true, 1},
      {"cover against a ped with its level", Cover, true, 3},
      {"a vehicle to attack", AttackVehicle, true, 3},
      {"an entity to face", Face, true, 3},
      {"an entity to flee", Flee, true, 3},
      {"a catch partner", Catch, true, 3},
      {"an entity followed names none", Follow, false, 3},
  };
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  PedAI* ai = GetPedAI(ped);
  // The queue is cleared for each row, so an objective from the row before cannot answer in place
  // of the new one. The pointer kept in o is used only while its objective is queued.
  for (const ObjectiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ai->queue.Clear();
    Objective* o = c.make(ped, other->AsEntity());
    ai->queue.AddObjective(o);
    // Starts at -1 to show that the call writes it even when no entity is named: the follow row
    // still expects 3.
    int32_t kind = -1;
    EXPECT_EQ(svc::AI().TargetObjectiveEntity(ped, &kind), c.namesOther ? other : nullptr);
    EXPECT_EQ(kind, c.kind);
    // This is the objective's own kind, such as an attack order, and not the target kind passed
    // back above.
    EXPECT_EQ(svc::AI().TargetObjectiveKind(ped), o->kind);
    // The ped's objective target is the same.
    EXPECT_EQ(ped->GetTargetOfKind(13, nullptr), c.namesOther ? other : nullptr);
  }
  // An empty queue answers like an objective that names nobody: null, with kind 3.
  ai->queue.Clear();
  int32_t kind = -1;
  EXPECT_EQ(svc::AI().TargetObjectiveEntity(ped, &kind), nullptr);
  EXPECT_EQ(kind, 3);
  // GetPedAI is not called for this ped, so it has no AI record. That differs from an empty queue:
  // the objective kind is -1.
  CPed* fresh = MakePed(CVector(6, 0, 1), 0.0f);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(svc::AI().TargetObjectiveKind(fresh), -1) << "no AI record: no objective";
  EXPECT_EQ(svc::AI().TargetObjectiveEntity(fresh, &kind), nullptr);
}

// A game of catch whose time has run out is over: asked for its partner, it goes.
TEST_F(AITargetingAnswersTest, AFinishedGameOfCatchNamesNoneAndGoes) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  PedAI* ai = GetPedAI(ped);
  // The game is made and first asked about at 1000 with 500 to run, so it is over well before
  // 2000.
  CFrameTimer::m_gameTimeMs = 1000;
  ai->queue.AddObjective(new BallObjective(ped, kObjectivePassBall, other->AsEntity(), 500));
  EXPECT_EQ(svc::AI().TargetObjectiveEntity(ped, nullptr), other);
  CFrameTimer::m_gameTimeMs = 2000;
  // Asking is what removes it: no control step runs between this call and the empty queue below.
  // The kind argument may be null.
  EXPECT_EQ(svc::AI().TargetObjectiveEntity(ped, nullptr), nullptr);
  EXPECT_EQ(ai->queue.count, 0u);
}

TEST_F(AITargetingAnswersTest, TheFocusIsTheAIStatesOnceThePedHasOne) {
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  CPed* other = MakePed(CVector(3, 0, 1), 0.0f);
  ASSERT_TRUE(ped && other);
  CEntity* focus = other;
  // False tells the caller to use the ped's own focus. GetPedAI below makes the record, and from
  // then on the AI state answers.
  EXPECT_FALSE(svc::AI().TargetFocus(ped, &focus)) << "no AI record yet: the ped's own";
  GetPedAI(ped)->state.SetFocus(other->AsEntity());
  // Cleared so that the match below can only come from the call.
  focus = nullptr;
  ASSERT_TRUE(svc::AI().TargetFocus(ped, &focus));
  EXPECT_EQ(focus, other);
  EXPECT_EQ(ped->GetTargetOfKind(2, nullptr), other);
}

// The reaction delay and the punishment threshold come from the AI set;
// what it does not name keeps the peds' defaults.
TEST_F(AITargetingAnswersTest, TheTargetButesAreTheAISetsReactionDelaysAndThreshold) {
  // The default set is global to the process, so it is kept here and put back before the test
  // ends.
  Butes* saved = GetDefaultButes(ButesType::AIButes);
  SetDefaultButes(ButesType::AIButes, nullptr);
  PedTargetButes none;
  // With no AI set at all, the threshold keeps the value a fresh PedTargetButes has.
  svc::AI().TargetButes(nullptr, none);
  EXPECT_EQ(none.punishThreshold, PedTargetButes{}.punishThreshold);

  const ButesLayout* layout = FindButesLayout("AIButes");
  ASSERT_NE(layout, nullptr);
  LaidOutButes set(*layout);
  // The values are written by offset into the set's image: 120 must be read as the shortest
  // reaction delay, 124 as the longest and 144 as the punishment threshold. A change to the layout
  // has to keep these in step.
  set.Image().Set<float>(120, 2.5f);
  set.Image().Set<float>(124, 4.0f);
  set.Image().Set<int32_t>(144, 40);
  SetDefaultButes(ButesType::AIButes, &set);
  PedTargetButes b;
  svc::AI().TargetButes(nullptr, b);
  // Put back before the checks, because set is a local and the global pointer must not outlast it.
  SetDefaultButes(ButesType::AIButes, saved);
  EXPECT_FLOAT_EQ(b.reactionMin, 2.5f);
  EXPECT_FLOAT_EQ(b.reactionMax, 4.0f);
  EXPECT_EQ(b.punishThreshold, 40);
  // The AI set does not name the attack range, so the default must survive the call.
  EXPECT_EQ(b.attackRange, PedTargetButes{}.attackRange);
}

// Target kind 6: the object of the pickup a pickup objective names, while it lies in the world.
TEST_F(AITargetingAnswersTest, APickupObjectiveNamesItsPickupsObjectWhileItLiesThere) {
  CPickups::Init();
  CPed* ped = MakePed(CVector(0, 0, 1), 0.0f);
  ASSERT_NE(ped, nullptr);
  PedAI* ai = GetPedAI(ped);
  const int32_t handle =
      CPickups::CreatePickup(2.0f, 0, 1, kWallModel, nullptr, false, 0, 0, false);
  CPickup* r = CPickups::Record(CPickups::IndexFromHandle(handle));
  ASSERT_NE(r, nullptr);
  auto* o = new CObject(kWallModel, false);
  ASSERT_NE(o, nullptr);
  CWorld::Add(o);
  // The object is tied to the pickup's record by hand; this link is what the objective's handle
  // leads to.
  r->object = o;

  EXPECT_EQ(ped->GetTargetOfKind(6, nullptr), nullptr) << "no objective";
  ai->queue.AddObjective(new PickupObjective(ped, handle));
  EXPECT_EQ(svc::AI().PickupEntity(ped), o);
  EXPECT_EQ(ped->GetTargetOfKind(6, nullptr), o);
  r->present = 0;  // taken, waiting to respawn
  EXPECT_EQ(ped->GetTargetOfKind(6, nullptr), nullptr);
  r->present = 1;
  ai->queue.Clear();
  // Adding 1 << 16 leaves the low 16 bits alone, so the handle still points at the same slot but
  // carries the next generation. The object must not be named for it.
  ai->queue.AddObjective(new PickupObjective(ped, handle + (1 << 16)));
  EXPECT_EQ(ped->GetTargetOfKind(6, nullptr), nullptr) << "a handle of another generation";
  ai->queue.Clear();
  ai->queue.AddObjective(new PickupObjective(ped, -1));
  EXPECT_EQ(svc::AI().PickupEntity(ped), nullptr);
  EXPECT_EQ(svc::AI().PickupEntity(nullptr), nullptr);
  // The queue is emptied before the pickup goes, so no objective is left holding its handle.
  ai->queue.Clear();
  CPickups::RemovePickup(handle, true);
  ResetPickupsState();
}

}  // namespace
