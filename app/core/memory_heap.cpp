// Interim: system allocator behind the heap interface until the heaps land.
#include "app/core/memory_heap.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
std::thread::id g_mainThread;
MemoryTag g_current = 1;
MemoryTag g_stack[16];
int g_depth = 0;
}  // namespace

void RecordMainThreadId() { g_mainThread = std::this_thread::get_id(); }
bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }
void InitialiseMemoryHeaps() {}
void ShutdownMemoryHeaps() {}
void* MemAllocate(size_t size) { return size ? calloc(1, size) : nullptr; }
void MemFree(void* p) { free(p); }
void* MemAllocateAligned(size_t size, size_t alignment) {
  void* p = nullptr;
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  return posix_memalign(&p, alignment, size ? size : 1) == 0 ? p : nullptr;
}
void MemFreeAligned(void* p) { free(p); }
int PushMemoryTag(MemoryTag tag) {
  if (!IsMainThread()) return g_depth;
  int depth = g_depth;
  if (g_depth < 16 && tag >= 1 && tag <= 63) {
    g_stack[g_depth++] = g_current;
    g_current = tag;
  }
  return depth;
}
MemoryTag PopMemoryTag() {
  if (!IsMainThread()) return g_current;
  MemoryTag was = g_current;
  if (g_depth > 0) g_current = g_stack[--g_depth];
  return was;
}
MemoryTag GetCurrentMemoryTag() { return g_current; }
void SetHeapOutOfMemoryHooks(const HeapOutOfMemoryHooks&) {}
