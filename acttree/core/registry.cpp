/*
 * Defines the global type keys and the two registries, and implements the growable array of
 * factory entries behind them. Register adds an entry; Create and CreateTrack find one by key and
 * call its factory, giving null when nothing matches. A registry owns its entries until Unregister
 * takes one out, and deletes the rest in Clear or its destructor. Nothing here locks, so a change
 * must not overlap with a lookup.
 */
#include "acttree/core/registry.h"

#include <cstring>

TrackRegistry gConditionRegistry;
TrackRegistry gTrackRegistry;

#define ACT_TYPE_KEY_DEF(name, cls, image, size) HashID gTypeKey_##cls = ComputeNameHash(#cls);
ACT_TRACK_KINDS(ACT_TYPE_KEY_DEF)
ACT_CONDITION_KINDS(ACT_TYPE_KEY_DEF)
#undef ACT_TYPE_KEY_DEF
#define ACT_BUTES_KEY_DEF(name, cls, image, size) \
  HashID gTypeKey_##cls = ComputeNameHash("BUTE_CLASS");
ACT_BUTES_KINDS(ACT_BUTES_KEY_DEF)
#undef ACT_BUTES_KEY_DEF

const ActKindInfo* FindActKind(ActKindFamily family, const char* name) {
  if (!name) return nullptr;
  for (const ActKindInfo& k : kActKinds)
    if (k.family == family && std::strcmp(k.name, name) == 0) return &k;
  return nullptr;
}

// --- TrackRegistry --------------------------------------------------------------------

TrackRegistry::~TrackRegistry() { Clear(); }

// The capacity must be at least m_count, which is not lowered here; a smaller one would leave the
// count past the array's end.
void TrackRegistry::Resize(uint32_t capacity) {
  TrackRegistryEntry** items = capacity ? new TrackRegistryEntry*[capacity]() : nullptr;
  for (uint32_t i = 0; i < m_count && i < capacity; ++i) items[i] = m_items[i];
  delete[] m_items;
  m_items = items;
  m_capacity = capacity;
}

void TrackRegistry::Reserve() {
  if (m_capacity < kReserve) Resize(kReserve);
}

// The entry must come from new and be added only once, because Clear deletes each slot. From
// empty, the capacity grows 1, 2, 4, 8.
void TrackRegistry::Register(TrackRegistryEntry* entry) {
  if (m_count == m_capacity) Resize(m_capacity ? m_capacity * 2 : 1);
  m_items[m_count++] = entry;
}

uint32_t TrackRegistry::Unregister(TrackRegistryEntry* entry) {
  uint32_t index = 0;
  while (index < m_count && m_items[index] != entry) ++index;
  if (index == m_count) return m_count;
  // Closing the gap by shifting keeps registration order, which decides the match when two entries
  // share a key.
  for (uint32_t i = index; i + 1 < m_count; ++i) m_items[i] = m_items[i + 1];
  --m_count;
  if (m_count == 0) {
    delete[] m_items;
    m_items = nullptr;
    m_capacity = 0;
  } else if (m_count < m_capacity / 2) {
    // With capacity 8, dropping from 4 entries to 3 shrinks the array to 4. This also gives back
    // space taken by Reserve.
    Resize(m_capacity / 2);
  }
  return index;
}

void TrackRegistry::Clear() {
  for (uint32_t i = 0; i < m_count; ++i) delete m_items[i];
  delete[] m_items;
  m_items = nullptr;
  m_count = 0;
  m_capacity = 0;
}

const TrackRegistryEntry* TrackRegistry::Find(HashID key) const {
  for (uint32_t i = 0; i < m_count; ++i)
    if (m_items[i]->Key == key) return m_items[i];
  return nullptr;
}

TrackOrCondition* TrackRegistry::CreateTrack(const HashID& key) const {
  const TrackRegistryEntry* e = Find(key);
  return e && e->HeapFactory ? e->HeapFactory() : nullptr;
}

TrackOrCondition* TrackRegistry::Create(const void* record, void* image) const {
  if (!record) return nullptr;
  uint32_t key = 0;
  // Copying the bytes lets the record start at an unaligned address; it needs at least four
  // readable bytes.
  std::memcpy(&key, record, sizeof(key));
  const TrackRegistryEntry* e = Find(key);
  return e && e->PlacementFactory ? e->PlacementFactory(image) : nullptr;
}
