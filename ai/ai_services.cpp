#include "ai/ai_services.h"

#include "acttree/conditions/ai_condition_hooks.h"
#include "ai/navigation/dynamic_obstacles.h"
#include "ai/navigation/ped_navigator.h"
#include "ai/navigation/walkable_mesh_service.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/paths/attitude_manager.h"
#include "ai/paths/excluder_manager.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/population_manager.h"
#include "peds/ped.h"
#include "platform/call_record.h"
#include "world/region/triggers.h"

namespace {

// The entity an objective names, for the conditions.
CEntity* ObjectiveEntity(const Objective* o) {
  if (o->kind == kObjectiveAttackPed)
    return static_cast<const AttackPedObjective*>(o)->target.Get();
  if (o->kind == kObjectiveBreakProp) return static_cast<const BreakPropObjective*>(o)->prop.Get();
  return nullptr;
}

ConditionAIHooks MakeConditionHooks() {
  ConditionAIHooks h;
  h.canSee = [](CPed* ped, CEntity* other) {
    PedAI* ai = GetPedAI(ped);
    return ai && ai->vision.CanSee(other);
  };
  h.inVisionCone = [](CPed* ped, CEntity* other) {
    PedAI* ai = GetPedAI(ped);
    return ai && ai->vision.IsEntityInViewCone(other);
  };
  h.canSeeTracked = [](CPed* ped, CEntity* other) {
    PedAI* ai = GetPedAI(ped);
    return ai && ai->state.IsNearbyAndVisible(other);
  };
  h.attacker = [](CPed* ped) -> CEntity* {
    PedAI* ai = GetPedAI(ped);
    return ai ? ai->state.recentAttackers[ai->state.newestAttacker] : nullptr;
  };
  h.focus = [](CPed* ped) -> CEntity* {
    PedAI* ai = GetPedAI(ped);
    return ai ? ai->state.GetFocus() : nullptr;
  };
  h.setFocus = [](CPed* ped, CEntity* e) {
    if (PedAI* ai = GetPedAI(ped)) ai->state.SetFocus(e);
  };
  h.sensedEntity = [](CPed* ped) -> CEntity* {
    PedAI* ai = GetPedAI(ped);
    return ai ? ai->state.GetSensedEntity() : nullptr;
  };
  h.setSensedEntity = [](CPed* ped, CEntity* e) {
    if (PedAI* ai = GetPedAI(ped)) ai->state.SetSensedEntity(e);
  };
  h.currentStimulus = [](CPed* ped, uint32_t nowMs, ConditionStimulusFacts* out) {
    const CStimulus* s = GetPedCurrentStimulus(ped);
    const StimulusTypeEntry* type = s ? CBroadcastStimulusManager::GetTypeEntry(s->type) : nullptr;
    if (!s || !type || !out) return false;
    out->type = s->type;
    out->source = s->GetSourcePed();
    out->target = s->GetTargetPed();
    out->createdMs = s->timeStamp;
    out->repeatCount = s->repeatCount;
    out->disabled = s->dead != 0;
    out->expired = s->timeStamp + static_cast<uint32_t>(type->duration * 1000.0f) < nowMs;
    return true;
  };
  h.hasObjectiveOfKind = [](CPed* ped, int32_t kind) {
    PedAI* ai = GetPedAI(ped);
    return ai && ai->queue.FindObjectiveOfKind(kind) != nullptr;
  };
  h.currentObjective = [](CPed* ped, int32_t* kind, CEntity** entity) {
    PedAI* ai = GetPedAI(ped);
    const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
    if (!o) return false;
    if (kind) *kind = o->kind;
    if (entity) *entity = ObjectiveEntity(o);
    return true;
  };
  h.hasAttackObjective = [](CPed* ped) {
    PedAI* ai = GetPedAI(ped);
    const Objective* o = ai ? ai->queue.GetCurrentObjective() : nullptr;
    return o && o->kind == kObjectiveAttackPed;
  };
  h.isExcluded = [](CPed* ped, const CVector& at) {
    return ped && CExcluderManager::IsExcluded(ped->AsEntity(), at, false);
  };
  return h;
}

}  // namespace

void ResetFiveSlotPedManager() { plat::RecordCall("ResetFiveSlotPedManager"); }
void UpdateTrackedEntities() { plat::RecordCall("UpdateTrackedEntities"); }
void ReleaseTrackedEntities() { plat::RecordCall("ReleaseTrackedEntities"); }

void ResetAiState() {
  CPopulationManager::s_lastUpdateFlag = -1;
  ReleaseStimulusManager();
  ReleaseAttitudes();
  CExcluderManager::Clear();
  ReleaseAllPedAI();
  ReleaseAllPedNavigators();
  ClearAllObstacles();
  CWalkableMeshQueryService::Reset();
}

uint64_t HashAiState(uint64_t h) {
  h = HashStimulusState(h);
  h = HashAttitudeState(h);
  h ^= static_cast<uint64_t>(CountPedAI());
  h *= 1099511628211ull;
  h ^= static_cast<uint64_t>(LiveObjectiveCount());
  h *= 1099511628211ull;
  h ^= static_cast<uint64_t>(CWalkableMeshQueryService::RegisteredCount()) |
       (static_cast<uint64_t>(ObstacleCount()) << 8);
  h *= 1099511628211ull;
  return h;
}

void InstallAIHooks() { SetConditionAIHooks(MakeConditionHooks()); }
