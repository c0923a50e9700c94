/*
 * Counts live objectives and supplies their memory, either a slot of a static pool or a heap
 * block. Creation runs operator new and then the constructor; Release drops a reference and, at
 * the last one, runs the destructor and then operator delete, which tells from the address where
 * the memory goes back. The free list and the counters are plain globals without a lock, so
 * creation and release belong on one thread.
 */
#include "ai/objectives/objective.h"

#include <cstring>
#include <new>

namespace {
int32_t g_live = 0;

struct alignas(std::max_align_t) PooledObjectiveSlot {
  unsigned char bytes[kPooledObjectiveBytes];
};
PooledObjectiveSlot g_pooled[kPooledObjectives];
// A free list through the slots' indices, linked on first use.
int16_t g_nextFree[kPooledObjectives];
// Head of the free list; -1 means no slot is free, the same value that ends the chain in
// g_nextFree.
int32_t g_firstFree = -1;
bool g_linked = false;
int32_t g_pooledCount = 0;

// Gives -1 for an address outside the pool, which marks a heap block. With 64-byte slots, an
// address 130 bytes past the base gives 130 / 64 = slot 2.
int32_t PooledIndexOf(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto base = reinterpret_cast<uintptr_t>(g_pooled);
  if (at < base || at >= base + sizeof g_pooled) return -1;
  return static_cast<int32_t>((at - base) / sizeof(PooledObjectiveSlot));
}

constexpr const char* kKindNames[kObjectiveKindCount + 1] = {
    "MoveToPos",       "MoveToEntity",  "FaceHeading", "FacePosition",     "FaceEntity",
    "EnterVehicle",    "ExitVehicle",   "AttackPed",   "BreakProp",        "Idle",
    "Wander",          "AttackVehicle", "FollowPath",  "FleeOnPathOnBike", "FollowPathOnBike",
    "FollowEntity",    "Cover",         "FollowFocus", "FleeOnRoadOnBike", "PlayCatch",
    "PassBall",        "ReceiveBall",   "Flee",        "Pickup",           "MoveToStimulus",
    "InvestigateArea", "Jump",          "ClimbWall",   "ClimbLadder",      "FPPassenger",
    "RooftopAttacker", "UseProp",       "Slinger",     "BikeBrawl",        "Unknown"};
}  // namespace

const char* GetObjectiveKindName(int32_t kind) {
  // As unsigned, a negative kind becomes a huge number, so one comparison sends both -1 and 34 to
  // the last entry.
  const uint32_t k = static_cast<uint32_t>(kind);
  return kKindNames[k < static_cast<uint32_t>(kObjectiveKindCount) ? k : kObjectiveKindCount];
}

Objective::Objective(CPed* ownerPed, int32_t objectiveKind) : owner(ownerPed), kind(objectiveKind) {
  ++g_live;
}
Objective::~Objective() { --g_live; }

void* Objective::operator new(size_t size) {
  if (!g_linked) {
    for (int32_t i = 0; i < kPooledObjectives; ++i)
      g_nextFree[i] = static_cast<int16_t>(i + 1 < kPooledObjectives ? i + 1 : -1);
    g_firstFree = 0;
    g_linked = true;
  }
  if (size > kPooledObjectiveBytes || g_firstFree < 0) return ::operator new(size);
  const int32_t slot = g_firstFree;
  g_firstFree = g_nextFree[slot];
  ++g_pooledCount;
  // Zero-filled, as the game's own operator new hands out.
  std::memset(g_pooled[slot].bytes, 0, kPooledObjectiveBytes);
  return g_pooled[slot].bytes;
}

void Objective::operator delete(void* p) {
  if (!p) return;
  const int32_t slot = PooledIndexOf(p);
  if (slot < 0) {
    ::operator delete(p);
    return;
  }
  g_nextFree[slot] = static_cast<int16_t>(g_firstFree);
  g_firstFree = slot;
  --g_pooledCount;
}

int32_t PooledObjectiveCount() { return g_pooledCount; }

TypeId Objective::GetTypeId() {
  static TypeIdSlot slot;
  return slot.Get();
}

bool Objective::IsA(TypeId t) const { return t == GetTypeId(); }

void Objective::Release() {
  // A new objective starts at 0 references, so a Release without an earlier AddRef destroys it
  // too.
  if (--references <= 0) delete this;
}

int32_t LiveObjectiveCount() { return g_live; }
