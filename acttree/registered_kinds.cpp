// Binds every registered name of the kind table to its class's factories,
// in table order.
#include "acttree/registered_kinds.h"
#include "acttree/core/registry.h"
#include "acttree/nodes/action_tree_loader.h"
#include "app/core/memory_heap.h"

// --- Registration ---------------------------------------------------------------------

namespace {
using namespace pending_kinds;
using namespace butes;

struct KindRow {
  const char* name;
  TrackOrCondition* (*heap)();
  TrackOrCondition* (*placement)(void*);
  HashID* typeKey;
  uint32_t size;
};

template <class T>
TrackOrCondition* NewTrack() {
  return new T();
}
template <class T>
TrackOrCondition* NewCondition() {
  return new T();
}
template <class T>
TrackOrCondition* PlaceCondition(void* image) {
  return image ? new T(static_cast<uint8_t*>(image)) : nullptr;
}

#define ACT_TRACK_ROW(name, cls, image, size) \
  {#name, NewTrack<cls>, nullptr, &gTypeKey_##cls, size},
#define ACT_CONDITION_ROW(name, cls, image, size) \
  {#name, NewCondition<cls>, PlaceCondition<cls>, &gTypeKey_##cls, size},
// Tracks are always made on the heap and patched from their templates, so
// they have no placement form.
const KindRow kTrackRows[] = {ACT_TRACK_KINDS(ACT_TRACK_ROW)};
const KindRow kConditionRows[] = {ACT_CONDITION_KINDS(ACT_CONDITION_ROW)};
#define ACT_BUTES_ROW(name, cls, image, size) \
  {#name, NewTrack<cls>, nullptr, &gTypeKey_##cls, size},
const KindRow kButesRows[] = {ACT_BUTES_KINDS(ACT_BUTES_ROW)};
#undef ACT_BUTES_ROW
#undef ACT_TRACK_ROW
#undef ACT_CONDITION_ROW

template <size_t N>
void RegisterRows(TrackRegistry& registry, const KindRow (&rows)[N]) {
  for (const KindRow& row : rows) {
    auto* entry = new TrackRegistryEntry;
    entry->Key = ComputeNameHash(row.name);
    entry->HeapFactory = row.heap;
    entry->PlacementFactory = row.placement;
    entry->ObjectSize = row.size;
    *row.typeKey = entry->Key;
    registry.Register(entry);
  }
}
}  // namespace

void RegisterTrackTypes() {
  gTrackRegistry.Reserve();
  RegisterRows(gTrackRegistry, kTrackRows);
  RegisterButesTypes(gTrackRegistry);
}

void RegisterButesTypes(TrackRegistry& registry) { RegisterRows(registry, kButesRows); }

void RegisterConditionTypes() {
  gConditionRegistry.Reserve();
  RegisterRows(gConditionRegistry, kConditionRows);
  // Before any tree can be loaded, so lists of flag tests read the flags directly.
  InstallPedFlagConditionTest();
}

void StartActionTrees() {
  {
    ScopedMemoryTag tag(MemoryTagName::kActionTree);
    RegisterTrackTypes();
    RegisterConditionTypes();
  }
  InitialiseActionTrees();
}
