// The fight's answers of the AI: the nearest a ped engages from, its attack
// objectives in the queue (pushed, moved first, cycled), the attack-vehicle
// and ball-game orders, and the current objective's time limit.
#include <cstdint>

#include "ai/ai_provider.h"
#include "ai/objectives/ball_objectives.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"

namespace {
AttackPedObjective* AsAttack(Objective* o) {
  return o && o->kind == kObjectiveAttackPed ? static_cast<AttackPedObjective*>(o) : nullptr;
}

// The queued attack on `on`, or null.
AttackPedObjective* QueuedAttackOn(PedAI& ai, const CEntity* on) {
  for (uint32_t i = 0; i < ai.queue.count; ++i)
    if (AttackPedObjective* a = AsAttack(ai.queue.items[i]); a && a->target.Get() == on) return a;
  return nullptr;
}

constexpr int32_t kBallKinds[3] = {kObjectivePlayCatch, kObjectivePassBall, kObjectiveReceiveBall};
}  // namespace

float AIProvider::MinEngageDistance(CPed* ped) { return ped ? ped->minEngageDistance : 0.0f; }

// The new attack keeps the current one's level.
void AIProvider::PushAttackObjective(CPed* ped, CEntity* on) {
  PedAI* ai = on ? GetPedAI(ped) : nullptr;
  if (!ai) return;
  const AttackPedObjective* current = AsAttack(ai->queue.GetCurrentObjective());
  ai->queue.AddObjectiveAtFront(
      new AttackPedObjective(ped, on, current ? current->attackLevel : 0));
}

void AIProvider::MoveAttackObjectiveFirst(CPed* ped, CEntity* on) {
  PedAI* ai = on ? FindPedAI(ped) : nullptr;
  if (AttackPedObjective* a = ai ? QueuedAttackOn(*ai, on) : nullptr) ai->queue.MoveToFront(a);
}

// With attacks queued on more than one target, the target's own goes to the
// back and the first other one's target becomes the ped's.
CEntity* AIProvider::CycleAttackTarget(CPed* ped, CPed* target) {
  PedAI* ai = target ? FindPedAI(ped) : nullptr;
  if (!ai) return nullptr;
  AttackPedObjective* own = QueuedAttackOn(*ai, target->AsEntity());
  CEntity* next = nullptr;
  for (uint32_t i = 0; i < ai->queue.count && !next; ++i) {
    AttackPedObjective* a = AsAttack(ai->queue.items[i]);
    CEntity* e = a ? a->target.Get() : nullptr;
    if (e && e != target->AsEntity()) next = e;
  }
  if (!own || !next) return nullptr;
  own->AddRef();
  ai->queue.RemoveObjective(own);
  ai->queue.AddObjective(own);
  own->Release();
  ai->state.SetTarget(next);
  return next;
}

bool AIProvider::AddVehicleAttackOrder(CPed* ped, CEntity* vehicle) {
  PedAI* ai = vehicle ? GetPedAI(ped) : nullptr;
  return ai && ai->queue.AddObjective(new AttackVehicleObjective(ped, vehicle));
}

bool AIProvider::AddBallGameOrder(CPed* ped, CPed* partner, int32_t kind, int32_t ms) {
  if (!partner || kind < 0 || kind > 2) return false;
  return QueueBallObjective(ped, kBallKinds[kind], partner->AsEntity(), ms);
}

// Only the ball games' orders run out; any other has no limit (-1).
bool AIProvider::ObjectiveTimeLimit(CPed* ped, int32_t* kind, int32_t* limitMs) {
  PedAI* ai = FindPedAI(ped);
  const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!o) return false;
  if (kind) *kind = o->kind;
  if (limitMs) {
    *limitMs = -1;
    if (o->kind == kObjectivePlayCatch || o->kind == kObjectivePassBall ||
        o->kind == kObjectiveReceiveBall)
      *limitMs = static_cast<int32_t>(static_cast<const BallObjective*>(o)->endTime);
  }
  return true;
}
