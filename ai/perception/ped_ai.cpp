#include "ai/perception/ped_ai.h"

#include "ai/objectives/movement_objectives.h"
#include "app/core/slot_record.h"
#include "peds/ped.h"
#include "world/entities/pools.h"

namespace {
constexpr float kDefaultWanderSpeed = 0.3f;

// Each slot's record is rebuilt in place for the slot's next ped. Inline:
// every look-up of a ped's record asks it.
[[gnu::always_inline]] inline SlotRecord<PedAI>& Slot(int32_t i) {
  static SlotRecord<PedAI> records[kPedPoolSize];
  return records[i];
}

int32_t SlotOf(const CPed* ped) {
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  return slot >= 0 && slot < kPedPoolSize ? slot : -1;
}

bool StillHolds(const PedAI& ai, int32_t slot) {
  CPool* pool = CPools::GetPedPool();
  return pool && slot < pool->GetSize() && !pool->IsFreeSlot(slot) &&
         pool->GetStatus(slot) == ai.slotStatus && pool->GetSlotAddress(slot) == ai.ped;
}
}  // namespace

PedAI::PedAI(CPed* owner)
    : ped(owner), queue(owner), vision(owner), state(owner, &vision), combat(owner) {
  if (owner->createdBy == kPedCreatedAmbient && !owner->IsPlayerType())
    queue.SetDefaultObjective(new WanderObjective(owner, kDefaultWanderSpeed));
  else
    queue.SetDefaultObjective(new IdleObjective(owner));
}

PedAI* FindPedAI(const CPed* ped) {
  // The slot test taken apart, with the pool read once: the slot the pool
  // gives for `ped` is in range and starts at `ped`, so of the record's
  // checks only the slot's status is left to read.
  CPool* pool = CPools::GetPedPool();
  const int32_t slot = ped && pool ? pool->GetIndex(ped) : -1;
  if (slot < 0 || slot >= kPedPoolSize) return nullptr;
  PedAI* ai = Slot(slot).get();
  if (!ai || ai->ped != ped) return nullptr;
  const uint8_t status = pool->GetStatus(slot);
  return !(status & kPoolSlotFree) && status == ai->slotStatus ? ai : nullptr;
}

PedAI* GetPedAI(CPed* ped) {
  if (PedAI* held = FindPedAI(ped)) return held;
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  PedAI* ai = Slot(slot).Make(ped);
  ai->slotStatus = CPools::GetPedPool()->GetStatus(slot);
  return ai;
}

void ReapPedAI() {
  for (int32_t i = 0; i < kPedPoolSize; ++i)
    if (Slot(i) && !StillHolds(*Slot(i).get(), i)) Slot(i).Reset();
}

void ReleaseAllPedAI() {
  for (int32_t i = 0; i < kPedPoolSize; ++i) Slot(i).Reset();
}

int32_t CountPedAI() {
  int32_t n = 0;
  for (int32_t i = 0; i < kPedPoolSize; ++i) n += Slot(i) ? 1 : 0;
  return n;
}
