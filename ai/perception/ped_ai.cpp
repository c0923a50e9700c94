#include "ai/perception/ped_ai.h"

#include <memory>

#include "ai/objectives/movement_objectives.h"
#include "peds/ped.h"
#include "world/entities/pools.h"

namespace {
constexpr float kDefaultWanderSpeed = 0.3f;

std::unique_ptr<PedAI>& Slot(int32_t i) {
  static std::unique_ptr<PedAI> records[kPedPoolSize];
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

PedAI* GetPedAI(CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  std::unique_ptr<PedAI>& held = Slot(slot);
  if (held && held->ped == ped && StillHolds(*held, slot)) return held.get();
  held.reset();
  held = std::make_unique<PedAI>(ped);
  held->slotStatus = CPools::GetPedPool()->GetStatus(slot);
  return held.get();
}

PedAI* FindPedAI(const CPed* ped) {
  const int32_t slot = SlotOf(ped);
  if (slot < 0) return nullptr;
  PedAI* ai = Slot(slot).get();
  return ai && ai->ped == ped && StillHolds(*ai, slot) ? ai : nullptr;
}

void ReapPedAI() {
  for (int32_t i = 0; i < kPedPoolSize; ++i)
    if (Slot(i) && !StillHolds(*Slot(i), i)) Slot(i).reset();
}

void ReleaseAllPedAI() {
  for (int32_t i = 0; i < kPedPoolSize; ++i) Slot(i).reset();
}

int32_t CountPedAI() {
  int32_t n = 0;
  for (int32_t i = 0; i < kPedPoolSize; ++i) n += Slot(i) ? 1 : 0;
  return n;
}
