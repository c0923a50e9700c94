/*
 * Gives the AI track tests one real ped and a fake ped service that answers from plain fields and
 * writes down what it is asked to do. A test sets the answers on mover_, starts a track with
 * context_, then reads the recorded orders or the ped's objective queue. The fake is installed
 * through a guard for the life of the fixture, so a track finds it without being handed it.
 */
#pragma once
// Real peds with their AI records and the real objective queue; the peds'
// movement orders and flee flag are recorded instead of carried out.
#include <gtest/gtest.h>

#include <vector>

#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "ai/ai_provider.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "services/ped_service.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"

// The peds' movement order as the move track gives it.
struct FakeMover : PedService {
  struct Order {
    CVector point;
    uint32_t flags;
    float speed;
    float radius;
  };
  // The order is recorded even when accept is false, so a refused move counts in orders just like
  // an accepted one.
  bool MoveTo(CPed*, const CVector& point, uint32_t flags, float speed, float radius) override {
    orders.push_back({point, flags, speed, radius});
    return accept;
  }
  bool MoveAwayFrom(CPed*, const CVector& point, bool first, uint32_t flags, float speed,
                    float radius, float nearDistance, float farDistance) override {
    away.push_back({point, first, flags, speed, radius, nearDistance, farDistance});
    return accept;
  }
  bool RidesBike(CPed*) override { return bike; }
  // A negative reachedDistance means no answer: the call returns false and leaves *d as it was.
  // Zero is a real distance.
  bool PathNodeReachedDistance(CPed*, float* d) override {
    if (reachedDistance < 0.0f) return false;
    *d = reachedDistance;
    return true;
  }
  void StopMoving(CPed*) override { ++stopped; }
  // Shares the list with MoveTo; only besideTarget tells the two apart, and it keeps its value
  // until it is written again.
  bool MoveToBeside(CPed*, const CVector& point, uint32_t flags, float speed, float radius,
                    CEntity* target) override {
    orders.push_back({point, flags, speed, radius});
    besideTarget = target;
    return accept;
  }
  CEntity* TargetVehicle(CPed*) override { return targetVehicle; }
  void SetFleeing(CPed*, bool on) override { fleeing = on; }
  CEntity* PedEntity(CPed* p) override { return p ? p->AsEntity() : nullptr; }
  // A null entity or one that is no ped gives null, so the cast only runs on a ped.
  CPed* PedOf(CEntity* e) override { return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr; }
  CPed* PlayerPed() override { return player; }
  CEntity* TargetEntity(CPed*) override { return target; }
  PedConditionFacts* ConditionFacts(CPed* p) override { return p ? &p->facts : nullptr; }
  // Writes the field that TargetEntity reads, so a target set or cleared by a track is what the
  // next question returns.
  void SetPedTarget(CPed*, CEntity* e, int32_t kind) override {
    target = e;
    targetKind = kind;
  }
  CEntity* CurrentVehicle(CPed*) override { return vehicle; }
  CEntity* PedUsedProp(const CPed*) override { return usedProp; }
  CPed* GrapplePartner(CPed*) override { return partner; }
  void MarkActionTime(CPed*, int32_t which, uint32_t ms) override {
    markedWhich = which;
    markedMs = ms;
  }
  struct Away {
    CVector point;
    bool first;
    uint32_t flags;
    float speed, radius, nearDistance, farDistance;
  };
  std::vector<Order> orders;
  std::vector<Away> away;
  bool accept = true;
  bool bike = false;
  float reachedDistance = -1.0f;
  int32_t stopped = 0;
  CEntity* besideTarget = nullptr;
  CEntity* targetVehicle = nullptr;
  bool fleeing = false;
  CPed* player = nullptr;
  CEntity* target = nullptr;
  int32_t targetKind = -1;
  CEntity* vehicle = nullptr;
  CEntity* usedProp = nullptr;
  CPed* partner = nullptr;
  // -1 shows that MarkActionTime was not called, because 0 is a real value for which.
  int32_t markedWhich = -1;
  uint32_t markedMs = 0xffffffffu;
};

class ErrandTracksTest : public AiWorldTest {
 protected:
  void SetUp() override {
    AiWorldTest::SetUp();
    ped_ = MakePed(CVector(0, 0, 1), 0.0f);
    ASSERT_NE(ped_, nullptr);
    ai_ = GetPedAI(ped_);
    context_.Ped = ped_;
    // The context points at the fixture's own state_, so an attacker a test writes there is what
    // the track sees.
    context_.ActionState = &state_;
  }
  void TearDown() override {
    // ai_ must not be used after this; the records go before the base fixture takes its world
    // down.
    ReleaseAllPedAI();
    AiWorldTest::TearDown();
  }
  ObjectiveQueue& Queue() { return ai_->queue; }
  void QueueMove(const CVector& at, float speed = 0.4f, bool extra = false) {
    Queue().AddObjective(new MoveToPosObjective(ped_, at, speed, 0.5f, false, extra));
  }
  std::vector<int32_t> Kinds() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < Queue().count; ++i) out.push_back(Queue().items[i]->kind);
    return out;
  }
  ScopedProvider<AIService, AIProvider> aiProvider_;
  FakeMover mover_;
  // Declared after mover_, so it is destroyed first and lets go of the fake while the fake still
  // exists.
  ScopedService<PedService> moverGuard_{&mover_};
  CPed* ped_ = nullptr;
  PedAI* ai_ = nullptr;
  PedActionState state_;
  ActionContext context_;
};
