#pragma once
// The runtime element store: 24 fixed pools, one per element kind, each an
// array of fixed-size records threaded on a free list through its first
// word. Everything a running effect needs comes from here, so effects never
// allocate while the game runs and the capacities are the hard limits on
// simultaneous effects, particle systems, lights and sounds.
#include <cstdint>
#include <new>
#include <type_traits>

#include "fx/effect_kinds.h"

class EffectElementStore {
 public:
  struct Pool {
    unsigned char* base = nullptr;
    uint32_t recordSize = 0;
    int32_t capacity = 0;
    unsigned char* end = nullptr;
    void* freeHead = nullptr;
    int32_t freeCount = 0;
  };

  EffectElementStore() { Reset(); }
  // The capacity of each kind.
  static const int32_t kCapacity[kFxElementKindCount];

  // Builds every pool afresh: all records free, handed out highest index first.
  void Reset();
  // Pops the kind's free list; null when the pool is empty.
  void* Take(int kind);
  // Pushes a record of the store back on its kind's free list; anything else
  // is ignored.
  void Return(void* record);
  // The kind whose pool holds the address; 255 when none does.
  uint8_t KindOf(const void* record) const;
  void* RecordAt(int index, int kind) const;
  int IndexOf(const void* record, int kind) const;  // -1 outside the pool
  int32_t FreeCount(int kind) const { return pools_[kind].freeCount; }
  int32_t UsedCount(int kind) const { return pools_[kind].capacity - pools_[kind].freeCount; }

  // A fresh record of a plain type (its first field the pool link).
  template <class T>
  T* TakeAs(FxElementKind kind) {
    static_assert(std::is_trivially_destructible_v<T>);
    void* p = Take(static_cast<int>(kind));
    return p ? new (p) T{} : nullptr;
  }

 private:
  Pool pools_[kFxElementKindCount];
};

extern EffectElementStore g_effectElementStore;
inline uint8_t GetElementKind(const void* record) { return g_effectElementStore.KindOf(record); }
