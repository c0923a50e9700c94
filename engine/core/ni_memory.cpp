#include "engine/core/ni_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/ni_standard_allocator.h"
#include "platform/log.h"

namespace {
NiAllocator* g_allocator = nullptr;

// Every live block remembers the allocator that made it, so it goes back to
// that allocator even after another one was installed (start-up again with a
// different allocator, or blocks made before start-up by the fallback).
// Allocators are kept in a few numbered slots with a live-block count each;
// the block table maps a block's address to its slot.
constexpr uint32_t kSlotCount = 64;
struct OwnerSlot {
  std::atomic<NiAllocator*> allocator{nullptr};
  std::atomic<int64_t> live{0};
  // Shut down and deleted when its last block returns.
  std::atomic<bool> releaseWhenEmpty{false};
};
OwnerSlot g_slots[kSlotCount];
std::mutex g_slotLock;

// Slots are found by allocator; a slot whose allocator has gone and holds no
// block is taken again.
uint8_t SlotFor(NiAllocator* a) {
  for (uint32_t i = 0; i < kSlotCount; ++i)
    if (g_slots[i].allocator.load(std::memory_order_acquire) == a) return uint8_t(i);
  std::lock_guard<std::mutex> hold(g_slotLock);
  for (uint32_t i = 0; i < kSlotCount; ++i)
    if (g_slots[i].allocator.load() == a) return uint8_t(i);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    OwnerSlot& s = g_slots[i];
    if (s.allocator.load() == nullptr || (s.live.load() == 0 && !s.releaseWhenEmpty.load())) {
      s.releaseWhenEmpty = false;
      s.allocator.store(a, std::memory_order_release);
      return uint8_t(i);
    }
  }
  // Sixty-four allocators each still holding blocks: the last slot is shared,
  // and its blocks are freed through whichever allocator took it last.
  plat::Log("engine memory: no free allocator slot; blocks may be freed by the wrong allocator");
  g_slots[kSlotCount - 1].allocator.store(a);
  return uint8_t(kSlotCount - 1);
}

// Block address to owner slot: striped open-addressing tables, each under its
// own lock, storage from the C runtime so the table never re-enters the front.
class BlockOwners {
 public:
  static constexpr uint8_t kNone = 0xFF;
  void Add(const void* block, uint8_t slot) {
    const uint64_t h = Hash(block);
    Stripe& s = m_stripes[h & (kStripes - 1)];
    std::lock_guard<std::mutex> hold(s.lock);
    if ((s.used + s.tombs + 1) * 2 > s.capacity) s.Grow();
    s.Insert(uintptr_t(block), h >> kStripeBits, slot);
  }
  uint8_t Take(const void* block) {
    const uint64_t h = Hash(block);
    Stripe& s = m_stripes[h & (kStripes - 1)];
    std::lock_guard<std::mutex> hold(s.lock);
    Entry* e = s.Find(uintptr_t(block), h >> kStripeBits);
    if (!e) return kNone;
    const uint8_t slot = e->slot;
    e->key = kTomb;
    --s.used;
    ++s.tombs;
    return slot;
  }
  uint8_t Find(const void* block) {
    const uint64_t h = Hash(block);
    Stripe& s = m_stripes[h & (kStripes - 1)];
    std::lock_guard<std::mutex> hold(s.lock);
    Entry* e = s.Find(uintptr_t(block), h >> kStripeBits);
    return e ? e->slot : kNone;
  }

 private:
  static constexpr uint32_t kStripeBits = 6;
  static constexpr uint32_t kStripes = 1u << kStripeBits;
  static constexpr uintptr_t kEmpty = 0, kTomb = 1;
  struct Entry {
    uintptr_t key;
    uint8_t slot;
  };
  struct Stripe {
    std::mutex lock;
    Entry* entries = nullptr;
    size_t capacity = 0, used = 0, tombs = 0;
    Entry* Find(uintptr_t key, uint64_t h) {
      if (!capacity) return nullptr;
      for (size_t i = h & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
        if (entries[i].key == key) return &entries[i];
        if (entries[i].key == kEmpty) return nullptr;
      }
    }
    void Insert(uintptr_t key, uint64_t h, uint8_t slot) {
      for (size_t i = h & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
        if (entries[i].key == kEmpty || entries[i].key == kTomb || entries[i].key == key) {
          if (entries[i].key == kTomb) --tombs;
          if (entries[i].key != key) ++used;
          entries[i] = {key, slot};
          return;
        }
      }
    }
    void Grow() {
      size_t fresh = 64;
      while (fresh < (used + 1) * 4) fresh *= 2;
      auto* table = static_cast<Entry*>(std::calloc(fresh, sizeof(Entry)));
      if (!table) std::abort();  // the ownership record cannot be kept
      Entry* old = entries;
      const size_t oldCapacity = capacity;
      entries = table;
      capacity = fresh;
      used = tombs = 0;
      for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i].key > kTomb)
          Insert(old[i].key, Hash(reinterpret_cast<void*>(old[i].key)) >> kStripeBits, old[i].slot);
      std::free(old);
    }
  };
  static uint64_t Hash(const void* p) {
    return (uint64_t(uintptr_t(p)) >> 4) * 0x9E3779B97F4A7C15ull >> 8;
  }
  Stripe m_stripes[kStripes];
};

BlockOwners& Owners() {
  static BlockOwners* owners = new BlockOwners;  // lives for the process
  return *owners;
}

// Outside NiInit/NiShutdown nothing is installed; requests then go to a
// process-lifetime pooled allocator so early or late engine code never
// dereferences null. Its blocks go back to it by their owner record.
NiAllocator& Current() {
  if (g_allocator) return *g_allocator;
  static NiStandardAllocator* fallback = [] {
    auto* a = new NiStandardAllocator;
    a->Initialize();
    return a;
  }();
  return *fallback;
}

void* Record(void* block, NiAllocator& maker) {
  if (!block) return nullptr;
  const uint8_t slot = SlotFor(&maker);
  g_slots[slot].live.fetch_add(1, std::memory_order_relaxed);
  Owners().Add(block, slot);
  return block;
}

void Forget(uint8_t slot) {
  OwnerSlot& s = g_slots[slot];
  if (s.live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  bool release = true;
  if (!s.releaseWhenEmpty.compare_exchange_strong(release, false)) return;
  NiAllocator* a = s.allocator.exchange(nullptr);
  if (a) {
    a->Shutdown();
    delete a;
  }
}

// The allocator a block goes back to: its maker, else (a block the front did
// not hand out) the one installed now.
NiAllocator& OwnerOf(uint8_t slot) {
  if (slot != BlockOwners::kNone) {
    if (NiAllocator* a = g_slots[slot].allocator.load(std::memory_order_acquire)) return *a;
  }
  return Current();
}

void Release(void* block, NiMemEventType event, size_t size) {
  const uint8_t slot = Owners().Take(block);
  OwnerOf(slot).Deallocate(block, event, size);
  if (slot != BlockOwners::kNone) Forget(slot);
}
}  // namespace

void NiSetAllocator(NiAllocator* allocator) { g_allocator = allocator; }
NiAllocator* NiGetAllocator() { return g_allocator; }

uint64_t NiGetLiveBlockCount(const NiAllocator* allocator) {
  for (const OwnerSlot& s : g_slots)
    if (s.allocator.load() == allocator) return uint64_t(s.live.load());
  return 0;
}

void NiDeleteAllocatorWhenEmpty(NiAllocator* allocator) {
  if (!allocator) return;
  if (NiGetLiveBlockCount(allocator) != 0) {
    OwnerSlot& s = g_slots[SlotFor(allocator)];
    s.releaseWhenEmpty = true;
    // The last block may have returned while the flag was being set.
    if (s.live.load() != 0) {
      plat::Log("engine memory: %lld blocks still held; their allocator stays until they return",
                static_cast<long long>(s.live.load()));
      return;
    }
    bool release = true;
    if (!s.releaseWhenEmpty.compare_exchange_strong(release, false)) return;
    s.allocator.store(nullptr);
  } else {
    for (OwnerSlot& s : g_slots) {
      NiAllocator* expected = allocator;
      s.allocator.compare_exchange_strong(expected, nullptr);
    }
  }
  allocator->Shutdown();
  delete allocator;
}

void* NiMemAlloc(size_t size) {
  if (size == 0) size = 1;
  size_t align = NI_MEM_DEFAULT_ALIGN;
  NiAllocator& a = Current();
  return Record(a.Allocate(size, align, NI_MALLOC, false, nullptr, NI_MEM_NO_LINE, nullptr), a);
}

void* NiMemAlignedAlloc(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  NiAllocator& a = Current();
  return Record(
      a.Allocate(size, alignment, NI_ALIGNEDMALLOC, false, nullptr, NI_MEM_NO_LINE, nullptr), a);
}

void* NiMemRealloc(void* block, size_t size) {
  if (!block) return NiMemAlloc(size);
  if (size == 0) {
    NiMemFree(block);
    return nullptr;
  }
  size_t align = NI_MEM_DEFAULT_ALIGN;
  const uint8_t slot = Owners().Find(block);
  NiAllocator& a = OwnerOf(slot);
  void* fresh = a.Reallocate(block, size, align, NI_REALLOC, false, NI_MEM_UNKNOWN_SIZE, nullptr,
                             NI_MEM_NO_LINE, nullptr);
  if (fresh && fresh != block) {
    // The new block belongs to the same allocator as the old one.
    const uint8_t old = Owners().Take(block);
    Record(fresh, a);
    if (old != BlockOwners::kNone) Forget(old);
  } else if (fresh && slot == BlockOwners::kNone) {
    Record(fresh, a);
  }
  return fresh;
}

void NiMemFree(void* block) {
  if (block) Release(block, NI_FREE, NI_MEM_UNKNOWN_SIZE);
}

void NiMemAlignedFree(void* block) {
  if (block) Release(block, NI_ALIGNEDFREE, NI_MEM_UNKNOWN_SIZE);
}

void* NiMemObject::operator new(size_t size) {
  if (size == 0) size = 1;
  size_t align = NI_MEM_DEFAULT_ALIGN;
  NiAllocator& a = Current();
  void* p = a.Allocate(size, align, NI_OPER_NEW, true, nullptr, NI_MEM_NO_LINE, nullptr);
  if (!p) throw NiBadAlloc();
  return Record(p, a);
}

void* NiMemObject::operator new[](size_t size) {
  if (size == 0) size = 1;
  size_t align = NI_MEM_DEFAULT_ALIGN;
  NiAllocator& a = Current();
  void* p = a.Allocate(size, align, NI_OPER_NEW_ARRAY, false, nullptr, NI_MEM_NO_LINE, nullptr);
  if (!p) throw NiBadAlloc();
  return Record(p, a);
}

void NiMemObject::operator delete(void* block, size_t size) {
  if (block) Release(block, NI_OPER_DELETE, size);
}

void NiMemObject::operator delete[](void* block) {
  if (block) Release(block, NI_OPER_DELETE_ARRAY, NI_MEM_UNKNOWN_SIZE);
}
