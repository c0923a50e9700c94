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

void TrackRegistry::Register(TrackRegistryEntry* entry) {
  if (m_count == m_capacity) Resize(m_capacity ? m_capacity * 2 : 1);
  m_items[m_count++] = entry;
  if (m_slots.size() < 2u * m_count)
    Reindex();
  else
    IndexEntry(m_count - 1);
}

namespace {
uint32_t SlotOf(HashID key, size_t slots) {
  return static_cast<uint32_t>((key * 2654435761u) & (slots - 1));
}
}  // namespace

void TrackRegistry::IndexEntry(uint32_t item) {
  const HashID key = m_items[item]->Key;
  const size_t mask = m_slots.size() - 1;
  for (uint32_t s = SlotOf(key, m_slots.size());; s = (s + 1) & mask) {
    if (m_slots[s] == 0) {
      m_slots[s] = item + 1;
      return;
    }
    // An earlier entry of the same key keeps the slot: it is the one found.
    if (m_items[m_slots[s] - 1]->Key == key) return;
  }
}

void TrackRegistry::Reindex() {
  size_t slots = 16;
  while (slots < 4u * m_count) slots *= 2;
  m_slots.assign(m_count ? slots : 0, 0);
  for (uint32_t i = 0; i < m_count; ++i) IndexEntry(i);
}

uint32_t TrackRegistry::Unregister(TrackRegistryEntry* entry) {
  uint32_t index = 0;
  while (index < m_count && m_items[index] != entry) ++index;
  if (index == m_count) return m_count;
  for (uint32_t i = index; i + 1 < m_count; ++i) m_items[i] = m_items[i + 1];
  --m_count;
  if (m_count == 0) {
    delete[] m_items;
    m_items = nullptr;
    m_capacity = 0;
  } else if (m_count < m_capacity / 2) {
    Resize(m_capacity / 2);
  }
  Reindex();
  return index;
}

void TrackRegistry::Clear() {
  for (uint32_t i = 0; i < m_count; ++i) delete m_items[i];
  delete[] m_items;
  m_items = nullptr;
  m_count = 0;
  m_capacity = 0;
  m_slots.clear();
}

const TrackRegistryEntry* TrackRegistry::Find(HashID key) const {
  if (m_slots.empty()) return nullptr;
  const size_t mask = m_slots.size() - 1;
  for (uint32_t s = SlotOf(key, m_slots.size()); m_slots[s] != 0; s = (s + 1) & mask)
    if (m_items[m_slots[s] - 1]->Key == key) return m_items[m_slots[s] - 1];
  return nullptr;
}

TrackOrCondition* TrackRegistry::CreateTrack(const HashID& key) const {
  const TrackRegistryEntry* e = Find(key);
  return e && e->HeapFactory ? e->HeapFactory() : nullptr;
}

TrackOrCondition* TrackRegistry::Create(const void* record, void* image) const {
  if (!record) return nullptr;
  uint32_t key = 0;
  std::memcpy(&key, record, sizeof(key));
  const TrackRegistryEntry* e = Find(key);
  return e && e->PlacementFactory ? e->PlacementFactory(image) : nullptr;
}
