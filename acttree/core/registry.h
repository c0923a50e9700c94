#pragma once
// Registries of creatable types: a registered name's key mapped to the
// class's two factories. Lookup is a linear scan; the first match wins.
#include <cstdint>

#include "acttree/core/hash_id.h"
#include "acttree/core/kind_table.h"

struct TrackRegistryEntry {
  HashID Key = 0;
  // A new object with the class's defaults.
  TrackOrCondition* (*HeapFactory)() = nullptr;
  // The memory holding a stored image, as a live object; null memory gives null.
  TrackOrCondition* (*PlacementFactory)(void* image) = nullptr;
  // The class's object size: a stored image or a patch must fit in it.
  uint32_t ObjectSize = 0;
};

class TrackRegistry {
 public:
  static constexpr uint32_t kReserve = 800;

  TrackRegistry() = default;
  virtual ~TrackRegistry();
  TrackRegistry(const TrackRegistry&) = delete;
  TrackRegistry& operator=(const TrackRegistry&) = delete;

  void Reserve();
  void Register(TrackRegistryEntry* entry);
  // Former index, or the count when the entry is not registered. The entry
  // itself is not freed.
  uint32_t Unregister(TrackRegistryEntry* entry);
  // Deletes every entry and the array.
  void Clear();

  TrackOrCondition* CreateTrack(const HashID& key) const;
  // The key is the first word of `record`; the image is placed at `image`.
  TrackOrCondition* Create(const void* record, void* image) const;
  const TrackRegistryEntry* Find(HashID key) const;

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  const TrackRegistryEntry* At(uint32_t i) const { return i < m_count ? m_items[i] : nullptr; }

 private:
  void Resize(uint32_t capacity);

  TrackRegistryEntry** m_items = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
};

extern TrackRegistry gConditionRegistry;
extern TrackRegistry gTrackRegistry;

// Type-key globals: the key of the class name until registration, of the
// registered name after it.
#define ACT_TYPE_KEY_DECL(name, cls, image, size) extern HashID gTypeKey_##cls;
ACT_TRACK_KINDS(ACT_TYPE_KEY_DECL)
ACT_BUTES_KINDS(ACT_TYPE_KEY_DECL)
ACT_CONDITION_KINDS(ACT_TYPE_KEY_DECL)
#undef ACT_TYPE_KEY_DECL
