#pragma once
// The program's own heaps and memory tags. Every allocation is zero-filled and
// lands in the heap its memory tag selects.
#include <cstddef>
#include <cstdint>

using MemoryTag = int;

void RecordMainThreadId();
bool IsMainThread();

void InitialiseMemoryHeaps();
void ShutdownMemoryHeaps();

// Zero-filled memory or null; MemFree ignores null and foreign pointers.
void* MemAllocate(size_t size);
void MemFree(void* p);
// Aligned to `alignment` (a power of two), not zero-filled.
void* MemAllocateAligned(size_t size, size_t alignment);
void MemFreeAligned(void* p);

// Main thread only; elsewhere they do nothing.
int PushMemoryTag(MemoryTag tag);  // -> previous stack depth
MemoryTag PopMemoryTag();          // -> the tag that was current
MemoryTag GetCurrentMemoryTag();

// Pushes a tag for the life of a scope.
class ScopedMemoryTag {
 public:
  explicit ScopedMemoryTag(MemoryTag tag) { PushMemoryTag(tag); }
  ~ScopedMemoryTag() { PopMemoryTag(); }
  ScopedMemoryTag(const ScopedMemoryTag&) = delete;
  ScopedMemoryTag& operator=(const ScopedMemoryTag&) = delete;
};

// What the main heap may ask of the game before it gives up on a request.
// Unset hooks are skipped.
struct HeapOutOfMemoryHooks {
  // Streaming removes items until the main heap's largest free block reaches
  // `bytes` or nothing more can go.
  void (*makeRoom)(uint32_t bytes) = nullptr;
  void (*freeCachedMemory)(bool aggressive) = nullptr;
  bool (*isCutsceneLoading)() = nullptr;
  void (*removeEverythingForCutscene)() = nullptr;
};
void SetHeapOutOfMemoryHooks(const HeapOutOfMemoryHooks& hooks);
