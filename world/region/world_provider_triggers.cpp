#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"
#include "world/region/world_provider.h"
#include "app/core/pool.h"

namespace {
// Slot 0 holds the pool's placeholder, never a trigger of the data.
const Trigger* Live(int32_t index) {
  CPool* pool = DATManager::TriggerPool();
  if (!pool || index < 1 || index >= pool->GetCapacity()) return nullptr;
  return GetTriggerByIndex(index);
}
}  // namespace

bool WorldProvider::TriggerExists(int32_t index) { return Live(index) != nullptr; }

bool WorldProvider::TriggerContains(int32_t index, const CVector& point, float margin) {
  const Trigger* t = Live(index);
  return t && t->IsPointNear(point, margin);
}

bool WorldProvider::ClampIntoTrigger(int32_t index, CVector& point, float margin) {
  const Trigger* t = Live(index);
  if (!t) return false;
  t->ClampPoint(&point, margin);
  return true;
}

// A negative clamp distance keeps the point that far inside the outline.
bool WorldProvider::PullInsideTrigger(int32_t index, const CVector& point, float inset,
                                      CVector& out) {
  const Trigger* t = Live(index);
  if (!t) return false;
  CVector p = point;
  t->ClampPoint(&p, -inset);
  out = p;
  return true;
}

// A trigger's type is the kind its data file was loaded as (stop signs are
// kind 3).
bool WorldProvider::InTriggerOfType(uint8_t type, const CVector& at) {
  CPool* pool = DATManager::TriggerPool();
  for (int32_t i = 1; pool && i < pool->GetCapacity(); ++i) {
    const auto* t = static_cast<const Trigger*>(pool->GetAt(i));
    if (t && t->datTag == type && t->IsPointInside(at)) return true;
  }
  return false;
}

bool WorldProvider::PlayerInsideNamedTrigger(const char* name) {
  const CEntity* player = svc::Peds().PlayerPedEntity();
  const Trigger* t = Live(FindTriggerIndexByName(name));
  return player && t && t->IsPointInside(player->GetPosition());
}
