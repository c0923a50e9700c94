#include "app/game_world_provider.h"

#include "acttree/nodes/butes_tree.h"
#include "ai/perception/ped_ai_state.h"
#include "app/game_logic.h"
#include "gameplay/poi_manager.h"
#include "gameplay/surface_table.h"
#include "script/script_events.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/region/triggers.h"

namespace {
constexpr int32_t kAreaListSize = 64;
// The object attribute set's item count (10 by default).
constexpr uint32_t kObjectButesCount = 52;
}  // namespace

int32_t GameWorldProvider::AreaCodeFromName(const char* name) { return GetAreaCodeFromName(name); }

// The list's flag is read only for codes it holds.
bool GameWorldProvider::IsExteriorArea(int32_t area) {
  return area >= 0 && area < kAreaListSize && ::IsExteriorArea(area);
}

bool GameWorldProvider::CurrentAreaIsExterior() { return IsExteriorArea(GetCurrentArea()); }

bool GameWorldProvider::CurrentAreaIsExteriorForPeds() { return CurrentAreaIsExterior(); }

bool GameWorldProvider::CurrentAreaKnown(int32_t* area) {
  if (area) *area = GetCurrentArea();
  return true;
}

int32_t GameWorldProvider::FindPoi(const char* name) {
  return name ? CPOIManager::FindPOIByName(ComputeNameHash(name)) : -1;
}

// Only a model's own attribute set holds a limit: without one the player is
// never held at a count.
bool GameWorldProvider::ObjectCountLimit(int32_t modelIndex, int32_t* count) {
  const CBaseModelInfo* model = CModelInfo::GetModelInfo(modelIndex);
  if (!model || !model->objectButes) return false;
  if (count) *count = model->objectButes->I32(kObjectButesCount);
  return true;
}

bool GameWorldProvider::SurfaceHardness(int32_t surface, int32_t* hardness) {
  const int32_t h = CSurfaceHardness::GetHardness(surface);
  if (h < 0) return false;
  if (hardness) *hardness = h;
  return true;
}

bool GameWorldProvider::IsAreaClear(const CVector& at, float radius, int32_t kinds,
                                    CEntity** found) {
  return ::IsAreaClear(at, radius, kinds, found);
}

namespace {
constexpr int32_t kPedOccupants = 0;
constexpr int32_t kProjectileOccupants = 1;

// A ped is kept by its pool slot: its script handle changes as it leaves the world.
int32_t PedSlot(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  return pool ? pool->GetIndex(ped) : -1;
}

struct PedTriggerVisit {
  CPed* ped;
  CEntity* entity;
  int32_t slot;
  int32_t handle;
  bool player;
  CVector at;
};

// Entering a handled trigger, standing in it and leaving it raise the
// scripts' events. A trigger kept for the ped test is tested only of a ped
// in state 13.
void VisitPedTrigger(const void* key, void* context) {
  const auto& v = *static_cast<PedTriggerVisit*>(context);
  auto* trigger = const_cast<Trigger*>(static_cast<const Trigger*>(key));
  const int32_t index = GetTriggerIndex(trigger);
  if (index < 0) return;
  const bool tested =
      !(trigger->flags & TriggerRecord::kFlagPedTest) || svc::Peds().PedStateOf(v.entity) == 13;
  const bool inside = tested && trigger->IsPointInside(v.at);
  const bool was = TriggerManager::HasOccupant(kPedOccupants, trigger, v.slot);
  if (inside && !was) {
    if (TriggerManager::AddOccupant(kPedOccupants, trigger, v.slot))
      ScriptEventPedEnteredTrigger(index, trigger, v.handle, v.player);
  } else if (inside) {
    ScriptEventPedInTrigger(index, trigger, v.handle);
  } else if (was) {
    TriggerManager::RemoveOccupant(kPedOccupants, trigger, v.slot);
    ScriptEventPedLeftTrigger(index, trigger, v.handle, v.player);
  }
}
}  // namespace

namespace {
struct ProjectileTriggerVisit {
  int32_t slot;
  int32_t model;
  CVector at;
};
// A projectile is told to the scripts once as it comes into a trigger.
void VisitProjectileTrigger(const void* key, void* context) {
  const auto& v = *static_cast<ProjectileTriggerVisit*>(context);
  auto* trigger = const_cast<Trigger*>(static_cast<const Trigger*>(key));
  const int32_t index = GetTriggerIndex(trigger);
  if (index < 0) return;
  const bool inside = trigger->IsPointInside(v.at);
  const bool was = TriggerManager::HasOccupant(kProjectileOccupants, trigger, v.slot);
  if (inside && !was) {
    if (TriggerManager::AddOccupant(kProjectileOccupants, trigger, v.slot))
      ScriptEventProjectileInTrigger(index, trigger, v.model);
  } else if (!inside && was) {
    TriggerManager::RemoveOccupant(kProjectileOccupants, trigger, v.slot);
  }
}
}  // namespace

void GameWorldProvider::ProcessProjectileTriggers(int32_t slot, CEntity* projectile) {
  if (!projectile) return;
  ProjectileTriggerVisit v{slot, projectile->modelIndex, projectile->GetPosition()};
  ForEachHandledTrigger(&VisitProjectileTrigger, &v);
}

void GameWorldProvider::RemoveProjectileFromTriggers(int32_t slot) {
  TriggerManager::RemoveOccupantValue(kProjectileOccupants, slot);
}

void GameWorldProvider::ProcessPedTriggers(CPed* ped) {
  if (!ped) return;
  auto* entity = reinterpret_cast<CEntity*>(ped);
  PedTriggerVisit v{ped,
                    entity,
                    PedSlot(ped),
                    svc::Peds().PedScriptHandle(ped),
                    svc::Peds().IsPlayerPed(entity),
                    entity->GetPosition()};
  ForEachHandledTrigger(&VisitPedTrigger, &v);
}

void GameWorldProvider::RemovePedFromTriggers(CPed* ped) {
  if (ped) TriggerManager::RemoveOccupantValue(kPedOccupants, PedSlot(ped));
}
