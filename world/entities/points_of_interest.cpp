#include "world/entities/points_of_interest.h"

#include <new>

#include "platform/log.h"
#include "app/core/pool.h"
#include "services/ai_service.h"
#include "services/ped_service.h"

namespace {

bool ValidSlot(int32_t index) {
  if (index >= 0 && index < CPOI::kSlots) return true;
  plat::Log("CPOI: slot %d does not exist; release refused", index);
  return false;
}

}  // namespace

bool CPOI::CanPedUse(CEntity* ped) { return ped && svc::AI().CanPedUsePOI(this, ped); }

void CPOI::ReleaseSlot(int32_t index) {
  if (!ValidSlot(index)) return;
  if (svc::AI().ReleasePOISlot(this, index)) return;
  slots[index].ped.Set(nullptr);
  slots[index].releaseToPopulation = true;
}

void CPOI::ReleaseGroup() {
  if (!group) return;
  svc::AI().ReleasePOIGroup(group, this);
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
  svc::Peds().ClearPedPOI(ped);
  slots[index].ped.Set(nullptr);
}

void CDynamicPOI::AgeUnused(float elapsed) {
  if (!group) return;
  const int32_t members = svc::AI().CountPOIGroupMembers(group);
  if (members <= 1 && lifetime > 0.0f) lifetime -= elapsed;
}

void* CDynamicPOI::operator new(size_t size) noexcept {
  if (size > sizeof(CDynamicPOI)) return nullptr;
  return AllocateDynamicPOI();
}

void CDynamicPOI::operator delete(void* p) { FreeDynamicPOI(p); }

namespace {
struct DynamicPOIPoolState {
  CPool pool;
  bool open = false;
};

DynamicPOIPoolState& DynamicPOIs() {
  static DynamicPOIPoolState s;
  return s;
}
}  // namespace

void OpenDynamicPOIPool() {
  DynamicPOIPoolState& s = DynamicPOIs();
  if (s.open) return;
  s.pool.Create(CDynamicPOI::kPoolSize, sizeof(CDynamicPOI), "CDynamicPOI");
  s.open = true;
}

void CloseDynamicPOIPool() {
  DynamicPOIPoolState& s = DynamicPOIs();
  if (!s.open) return;
  ResetPOIState();
  s.pool.Flush();
  s.open = false;
}

CPool* GetDynamicPOIPool() { return DynamicPOIs().open ? &DynamicPOIs().pool : nullptr; }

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
