#include "world/entities/points_of_interest.h"

#include <new>

#include "platform/log.h"
#include "app/core/pool.h"
#include "world/region/dat_manager.h"

namespace {

POIAIHooks g_aiHooks;
POIPedHooks g_pedHooks;

bool ValidSlot(int32_t index) {
  if (index >= 0 && index < CPOI::kSlots) return true;
  plat::Log("CPOI: slot %d does not exist; release refused", index);
  return false;
}

}  // namespace

void SetPOIAIHooks(const POIAIHooks& hooks) { g_aiHooks = hooks; }
const POIAIHooks& GetPOIAIHooks() { return g_aiHooks; }
void SetPOIPedHooks(const POIPedHooks& hooks) { g_pedHooks = hooks; }
const POIPedHooks& GetPOIPedHooks() { return g_pedHooks; }

bool CPOI::CanPedUse(CEntity* ped) {
  return ped && g_aiHooks.canPedUse && g_aiHooks.canPedUse(this, ped);
}

void CPOI::ReleaseSlot(int32_t index) {
  if (!ValidSlot(index)) return;
  if (g_aiHooks.releaseSlot) {
    g_aiHooks.releaseSlot(this, index);
    return;
  }
  slots[index].ped.Set(nullptr);
  slots[index].releaseToPopulation = true;
}

void CPOI::ReleaseGroup() {
  if (!group) return;
  if (g_aiHooks.releaseGroup) g_aiHooks.releaseGroup(group, this);
  group = nullptr;
  hasGroup = false;
}

bool CStaticPOI::CanPedUse(CEntity* ped) {
  if (!ped || type == -1 || (type >= 3 && type <= 15)) return false;
  return CPOI::CanPedUse(ped);
}

void CDynamicPOI::ReleaseSlot(int32_t index) {
  if (!ValidSlot(index)) return;
  CEntity* ped = slots[index].ped.Get();
  if (!ped) return;
  if (g_pedHooks.clearPedPOI) g_pedHooks.clearPedPOI(ped);
  slots[index].ped.Set(nullptr);
}

void CDynamicPOI::AgeUnused(float elapsed) {
  if (!group) return;
  const int32_t members = g_aiHooks.countGroupMembers ? g_aiHooks.countGroupMembers(group) : 0;
  if (members <= 1 && lifetime > 0.0f) lifetime -= elapsed;
}

void* CDynamicPOI::operator new(size_t size) noexcept {
  if (size > sizeof(CDynamicPOI)) return nullptr;
  return AllocateDynamicPOI();
}

void CDynamicPOI::operator delete(void* p) { FreeDynamicPOI(p); }

CPool* GetDynamicPOIPool() { return DATManager::DynamicPOIPool(); }

void* AllocateDynamicPOI() {
  CPool* pool = GetDynamicPOIPool();
  return pool ? pool->New() : nullptr;
}

void FreeDynamicPOI(void* record) {
  CPool* pool = GetDynamicPOIPool();
  if (record && pool) pool->Delete(record);
}

int32_t CountDynamicPOIs() {
  CPool* pool = GetDynamicPOIPool();
  return pool ? pool->GetNoOfUsedSpaces() : 0;
}

void ResetPOIState() {
  CPool* pool = GetDynamicPOIPool();
  if (!pool) return;
  for (int32_t i = 0; i < pool->GetCapacity(); ++i)
    if (auto* poi = static_cast<CDynamicPOI*>(pool->GetAt(i))) delete poi;
}
