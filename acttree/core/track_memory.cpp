#include "acttree/core/track_memory.h"

#include <cstring>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {
// Sizes up to 512 bytes are kept, by size rounded up to 4: the action-tree
// heap's pool hands out slots in steps of 4, so any block of a class holds
// every size of it. At most kMaxCachedBytes in all, so the small action-tree
// heap is never starved by what sits here.
constexpr size_t kStep = 4;
constexpr size_t kClasses = 128;
constexpr size_t kMaxCachedBytes = 16 * 1024;

struct TrackMemoryCache {
  void* head[kClasses] = {};  // each kept block's first word links the next
  size_t bytes = 0;
  uint64_t allocatorCalls = 0;
};
constinit TrackMemoryCache g_cache;
// Status of a run stopped because memory ran out.
constexpr int kOutOfMemoryStatus = 3;

// The class of a request, or kClasses when it is not kept.
size_t ClassOf(size_t size) {
  if (size == 0 || size > kClasses * kStep) return kClasses;
  return (size - 1) / kStep;
}

bool Cacheable() { return !HeapsUseSystemAllocator() && IsMainThread(); }
}  // namespace

void* AllocateTrackMemory(size_t size) {
  const size_t c = ClassOf(size);
  if (c < kClasses && g_cache.head[c] && Cacheable() &&
      GetCurrentMemoryTag() == TagValue(MemoryTagName::kActionTree)) {
    void* p = g_cache.head[c];
    std::memcpy(&g_cache.head[c], p, sizeof(void*));
    g_cache.bytes -= (c + 1) * kStep;
    std::memset(p, 0, size);
    return p;
  }
  ++g_cache.allocatorCalls;
  void* p = MemAllocate(size);
  // As plain new does when the heaps are out of memory.
  if (!p)
    plat::FatalExit(kOutOfMemoryStatus, "out of memory: %zu bytes asked for a track; stopping",
                    size);
  return p;
}

void ReleaseTrackMemory(void* p, size_t size) {
  if (!p) return;
  const size_t c = ClassOf(size);
  const size_t bytes = (c + 1) * kStep;
  if (c < kClasses && g_cache.bytes + bytes <= kMaxCachedBytes && Cacheable() &&
      GetActionTreeHeap().Contains(p)) {
    std::memcpy(p, &g_cache.head[c], sizeof(void*));
    g_cache.head[c] = p;
    g_cache.bytes += bytes;
    return;
  }
  ++g_cache.allocatorCalls;
  MemFree(p);
}

void FlushTrackMemory() {
  for (void*& head : g_cache.head) {
    while (void* p = head) {
      std::memcpy(&head, p, sizeof(void*));
      MemFree(p);
    }
  }
  g_cache.bytes = 0;
}

uint64_t GetTrackMemoryAllocatorCalls() { return g_cache.allocatorCalls; }
size_t GetTrackMemoryCachedBytes() { return g_cache.bytes; }
