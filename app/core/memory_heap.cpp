#include "app/core/memory_heap.h"

#include "app/core/allocation_count.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/jobs.h"
#include "platform/large_pages.h"
#include "platform/log.h"

#ifndef GAME_SYSTEM_ALLOCATOR
#define GAME_SYSTEM_ALLOCATOR 0
#endif

const CHeapCommonBlockParams kLuaCommonBlockParams{1024, 253952, 4, 96, 4};

namespace {
struct State {
  // The tag stack belongs to the main thread; other threads only read the
  // current tag, so that one is atomic.
  std::atomic<MemoryTag> currentTag{TagValue(MemoryTagName::kProgram)};
  MemoryTag tagStack[kMemoryTagStackSize] = {};
  std::atomic<int> tagDepth{0};
  int tagOverflow = 0;  // refused pushes still waiting for their pops

  // Ready only once the heaps are built: another thread's first allocation
  // waits on the lock instead of finding them half made.
  std::atomic<bool> setUp{false};
  std::mutex setUpLock;
  std::atomic<bool> shutDown{false};
  CStandaloneCommonBlock luaCommonBlock;

  // The tag stack back to the program tag alone. The heaps, their set-up,
  // the Lua block and the main thread live as long as the
  // process: blocks from them may be in use by anything.
  void Reset();
};
// Constant-initialised: operator new may reach the heaps before any dynamic
// initialiser of this file has run, and a later one would wipe them.
constinit State g_state;
// The main thread, named by the address of its copy of t_threadMark: one
// load and a compare instead of asking the system for the thread's id.
thread_local char t_threadMark;
std::atomic<const char*> g_mainThread{nullptr};
thread_local bool t_settingUp = false;

// While set on a thread, MemAllocate takes system memory: logging a start-up
// failure allocates, and the heap it would land in may be the one that failed.
thread_local bool t_systemAllocation = false;

// Aligned blocks taken from system memory while t_systemAllocation is set
// (the program's `new` is aligned): few, and freed to the system when they
// come back.
constexpr int kSystemAlignedBlocks = 64;
std::mutex g_systemAlignedMutex;
void* g_systemAligned[kSystemAlignedBlocks];
std::atomic<int> g_systemAlignedLive{0};

void* SystemAligned(size_t size, size_t alignment) {
  auto* raw = static_cast<uint8_t*>(calloc(1, size + alignment));
  if (!raw) return nullptr;
  const uintptr_t result =
      (reinterpret_cast<uintptr_t>(raw) + alignment) & ~uintptr_t(alignment - 1);
  std::memcpy(reinterpret_cast<void*>(result - sizeof(void*)), &raw, sizeof raw);
  std::lock_guard<std::mutex> lock(g_systemAlignedMutex);
  for (void*& slot : g_systemAligned)
    if (!slot) {
      slot = reinterpret_cast<void*>(result);
      g_systemAlignedLive.fetch_add(1, std::memory_order_relaxed);
      break;
    }
  return reinterpret_cast<void*>(result);
}

// True when `p` was one of them (and is now freed).
bool FreeSystemAligned(void* p) {
  if (g_systemAlignedLive.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(g_systemAlignedMutex);
  for (void*& slot : g_systemAligned)
    if (slot == p) {
      slot = nullptr;
      g_systemAlignedLive.fetch_sub(1, std::memory_order_relaxed);
      void* raw;
      std::memcpy(&raw, static_cast<uint8_t*>(p) - sizeof(void*), sizeof raw);
      free(raw);
      return true;
    }
  return false;
}

void LogStartup(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void LogStartup(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  bool was = t_systemAllocation;
  t_systemAllocation = true;
  plat::Log("%s", buf);
  t_systemAllocation = was;
}

bool IsMainHeapTag(MemoryTag tag) {
  return tag >= kMemoryTagFirstMain && tag <= kMemoryTagLastMain;
}

// Each heap as the main heap is asked: its pool inline, then its quick way
// (both leave other threads to the long way and choose the same block).
[[gnu::always_inline]] inline void* Take(CHeap& heap, size_t size, MemoryTag tag) {
  void* p = heap.AllocateFromPool(size, tag);
  return p ? p : heap.AllocateSlowOnMain(size, tag);
}

// The heaps grow into their reserves a page at a time; on large pages that
// costs a fault per 2 MB rather than per 4 KB.
void* SystemReserve(size_t size) {
  void* p = malloc(size);
  plat::AdviseLargePages(p, size);
  return p;
}
void SystemRelease(void* p) { free(p); }

void CreateLuaCommonBlock() {
  g_state.luaCommonBlock.Create("LuaCommonBlock", kLuaCommonBlockParams);
}
void DestroyLuaCommonBlock() { g_state.luaCommonBlock.Destroy(); }

// Never destroyed: blocks may still be freed while static objects die.
alignas(CMemoryHeaps) unsigned char g_heapStorage[sizeof(CMemoryHeaps)];
}  // namespace

// ---------------------------------------------------------------------------
// CMemoryHeaps

bool CMemoryHeaps::Initialise(const MemoryHeapLayout& layout, void (*afterSimpleHeap)()) {
  if (m_main.IsInitialised() || m_simple.IsInitialised()) {
    LogStartup("CMemoryHeaps: already set up");
    return false;
  }
  void* (*reserve)(size_t) = layout.reserve ? layout.reserve : SystemReserve;
  m_release = layout.release ? layout.release : SystemRelease;
  bool ok = true;

  void* mainMemory = reserve(layout.mainHeapSize);
  if (!mainMemory) {
    LogStartup("Memory: could not reserve %u bytes for the main heap; it stays empty",
               layout.mainHeapSize);
    ok = false;
  } else if (!m_main.Initialise(mainMemory, layout.mainHeapSize)) {
    m_release(mainMemory);
    ok = false;
  } else {
    ok &= m_main.CreateCommonBlock("MainHeapCommonBlock", layout.mainPool, kMemoryTagFirstMain);
    m_main.SetRunsOutOfMemorySteps(true);
  }

  void* simpleMemory = reserve(layout.simpleHeapSize);
  if (!simpleMemory) {
    LogStartup("Memory: could not reserve %u bytes for the simple heap; it stays empty",
               layout.simpleHeapSize);
    ok = false;
  } else if (!m_simple.Initialise(simpleMemory, layout.simpleHeapSize)) {
    m_release(simpleMemory);
    ok = false;
  } else {
    MemoryTag tag = GetCurrentMemoryTag();
    if (IsMainHeapTag(tag) || tag == TagValue(MemoryTagName::kActionTree) ||
        tag == TagValue(MemoryTagName::kScriptFallback))
      tag = 1;
    ok &= m_simple.CreateCommonBlock("SimpleHeapCommonBlock", layout.simplePool, tag);
  }
  if (afterSimpleHeap) afterSimpleHeap();

  void* subMemory = m_simple.Allocate(layout.subHeapSize, TagValue(MemoryTagName::kScriptFallback));
  if (!subMemory || !m_sub.Initialise(subMemory, layout.subHeapSize)) {
    LogStartup("Memory: no room for the %u-byte sub-heap; it stays empty", layout.subHeapSize);
    m_simple.Free(subMemory);
    ok = false;
  }

  void* actionTreeMemory =
      m_simple.Allocate(layout.actionTreeHeapSize, TagValue(MemoryTagName::kActionTree));
  if (!actionTreeMemory || !m_actionTree.Initialise(actionTreeMemory, layout.actionTreeHeapSize)) {
    LogStartup("Memory: no room for the %u-byte action-tree heap; it stays empty",
               layout.actionTreeHeapSize);
    m_simple.Free(actionTreeMemory);
    ok = false;
  } else {
    ok &= m_actionTree.CreateCommonBlock("ActionTreeHeapCommonBlock", layout.actionTreePool,
                                         TagValue(MemoryTagName::kActionTree));
  }
  return ok;
}

void CMemoryHeaps::DetachSubHeap(CHeap& heap) {
  void* memory = heap.Destroy();
  if (memory) m_simple.Free(memory);
}

void CMemoryHeaps::Shutdown(void (*beforeSimpleHeap)(), bool releaseMemory) {
  DetachSubHeap(m_actionTree);
  DetachSubHeap(m_sub);
  if (beforeSimpleHeap) beforeSimpleHeap();
  void (*release)(void*) = m_release ? m_release : SystemRelease;
  void* simple = m_simple.Destroy();
  void* main = m_main.Destroy();
  if (releaseMemory) {
    if (simple) release(simple);
    if (main) release(main);
  }
}

void* CMemoryHeaps::Allocate(size_t size, MemoryTag tag) {
  // The common case as one tail call: the main heap fills the block itself.
  if (IsMainHeapTag(tag)) return m_main.AllocateZeroedOnMain(size, tag);
  return AllocateSlow(size, tag);
}

void* CMemoryHeaps::AllocateSlow(size_t size, MemoryTag tag) {
  if (size == 0) return nullptr;
  void* p;
  if (IsMainHeapTag(tag)) {
    p = Take(m_main, size, tag);
  } else if (tag == TagValue(MemoryTagName::kScriptFallback)) {
    p = Take(m_sub, size, tag);
    if (!p) p = Take(m_simple, size, tag);
  } else if (tag == TagValue(MemoryTagName::kActionTree)) {
    p = Take(m_actionTree, size, tag);
    if (!p) p = Take(m_simple, size, tag);
  } else {
    p = Take(m_simple, size, tag);
  }
  // A tail call: memset hands the block back.
  return p ? std::memset(p, 0, size) : nullptr;
}

CHeap* CMemoryHeaps::HeapOf(const void* p) {
  // The main heap first: it is asked most, and its memory is its own, while
  // the two sub-heaps lie inside the simple heap and go before it.
  if (m_main.Contains(p)) return &m_main;
  if (m_sub.Contains(p)) return &m_sub;
  if (m_actionTree.Contains(p)) return &m_actionTree;
  if (m_simple.Contains(p)) return &m_simple;
  return nullptr;
}

void CMemoryHeaps::Free(void* p) {
  if (m_main.Contains(p)) {
    // One call for the pool's slots and the list's blocks alike: a 1 KB
    // free gains more than a slot's free pays for it.
    m_main.FreeSlowOnMain(p);
    return;
  }
  FreeSlow(p);
}

void CMemoryHeaps::FreeSlow(void* p) {
  if (!p) return;
  // The pool's slots inline first: most of these heaps' blocks are small.
  if (CHeap* heap = HeapOf(p))
    if (!heap->FreeToPool(p)) heap->FreeSlowOnMain(p);
}

void* CMemoryHeaps::AllocateAligned(size_t size, size_t alignment, MemoryTag tag) {
  if (size == 0) return nullptr;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > (1u << 24)) {
    plat::Log("MemAllocateAligned: refused alignment %zu (not a power of two)", alignment);
    return nullptr;
  }
  // The raw pointer is kept in the word before the result.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (size > CHeap::kLargestRequest - alignment) return nullptr;
  CHeap& heap = IsMainHeapTag(tag) ? m_main : m_simple;
  auto* raw = static_cast<uint8_t*>(heap.Allocate(size + alignment, tag));
  if (!raw) return nullptr;
  uintptr_t result = (reinterpret_cast<uintptr_t>(raw) + alignment) & ~uintptr_t(alignment - 1);
  std::memcpy(reinterpret_cast<void*>(result - sizeof(void*)), &raw, sizeof raw);
  return reinterpret_cast<void*>(result);
}

void CMemoryHeaps::FreeAligned(void* p) {
  if (!p) return;
  void* raw;
  std::memcpy(&raw, static_cast<uint8_t*>(p) - sizeof(void*), sizeof raw);
  if (m_main.Contains(raw))
    m_main.Free(raw);
  else if (m_simple.Contains(raw))
    m_simple.Free(raw);
  else
    plat::Log("MemFreeAligned: refused %p (not an aligned heap block)", p);
}

// ---------------------------------------------------------------------------
// The program's heaps

CMemoryHeaps& GetMemoryHeaps() {
  static CMemoryHeaps* heaps = new (g_heapStorage) CMemoryHeaps();
  return *heaps;
}
CHeap& GetMainHeap() { return GetMemoryHeaps().GetMainHeap(); }
CHeap& GetSimpleHeap() { return GetMemoryHeaps().GetSimpleHeap(); }
CHeap& GetSubHeap() { return GetMemoryHeaps().GetSubHeap(); }
CHeap& GetActionTreeHeap() { return GetMemoryHeaps().GetActionTreeHeap(); }
bool HeapsUseSystemAllocator() { return GAME_SYSTEM_ALLOCATOR != 0; }
CStandaloneCommonBlock& GetLuaCommonBlock() { return g_state.luaCommonBlock; }

uint32_t MainHeapLargestFreeBlockSize() {
  // Once the heaps are shut, blocks come from the system as they do without
  // them; the destroyed main heap would answer 0 and starve streaming.
  if (HeapsUseSystemAllocator() || g_state.shutDown.load(std::memory_order_relaxed))
    return MemoryHeapLayout{}.mainHeapSize - 32;
  return GetMainHeap().GetLargestFreeBlockSize();
}

void RecordMainThreadId() {
  g_mainThread.store(&t_threadMark);
  CHeapLock::UseMainThreadPath();
}
bool IsMainThread() { return &t_threadMark == g_mainThread.load(std::memory_order_relaxed); }

void InitialiseMemoryHeaps() {
  // Allocations made while the heaps are being built (on this thread) go to
  // the parts already up, as they always have.
  if (g_state.setUp.load(std::memory_order_acquire) || t_settingUp) return;
  std::lock_guard<std::mutex> lock(g_state.setUpLock);
  if (g_state.shutDown.load() || g_state.setUp.load()) return;
  t_settingUp = true;
  if (!HeapsUseSystemAllocator())
    GetMemoryHeaps().Initialise(MemoryHeapLayout{}, CreateLuaCommonBlock);
  t_settingUp = false;
  g_state.setUp.store(true, std::memory_order_release);
}

void ShutdownMemoryHeaps() {
  if (!g_state.setUp.load()) return;
  // The process is ending: static objects still die after this and may read
  // the memory they hold, so the heaps' memory stays mapped.
  if (!HeapsUseSystemAllocator()) GetMemoryHeaps().Shutdown(DestroyLuaCommonBlock, false);
  g_state.shutDown.store(true);
}

namespace {
// Per thread: a shared counter would cost every allocation a locked add.
// Job items the workers run share one: they are the work of the thread that
// handed the job out, and which items a worker takes depends on timing, so
// each thread's own count would too.
thread_local uint64_t t_allocationCount = 0;
std::atomic<uint64_t> g_workerAllocationCount{0};

void CountAllocation() {
  if (plat::WorkingJobItemsOnWorker())
    g_workerAllocationCount.fetch_add(1, std::memory_order_relaxed);
  else
    ++t_allocationCount;
}
}  // namespace

uint64_t MemAllocationCount() {
  return t_allocationCount + g_workerAllocationCount.load(std::memory_order_relaxed);
}

void* MemAllocate(size_t size) {
  if (size == 0) return nullptr;
  CountAllocation();
  if (HeapsUseSystemAllocator() || t_systemAllocation ||
      g_state.shutDown.load(std::memory_order_relaxed))
    return calloc(1, size);
  if (!g_state.setUp.load(std::memory_order_acquire)) InitialiseMemoryHeaps();
  if (g_state.shutDown.load(std::memory_order_relaxed)) return calloc(1, size);
  return GetMemoryHeaps().Allocate(size, GetCurrentMemoryTag());
}

void MemFree(void* p) {
  if (!p) return;
  if (HeapsUseSystemAllocator()) {
    free(p);
    return;
  }
  GetMemoryHeaps().Free(p);
}

void* MemAllocateAligned(size_t size, size_t alignment) {
  CountAllocation();
  if (HeapsUseSystemAllocator() || g_state.shutDown.load(std::memory_order_relaxed)) {
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
  }
  if (t_systemAllocation) {
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    return SystemAligned(size, alignment < sizeof(void*) ? sizeof(void*) : alignment);
  }
  if (!g_state.setUp.load(std::memory_order_acquire)) InitialiseMemoryHeaps();
  return GetMemoryHeaps().AllocateAligned(size, alignment, GetCurrentMemoryTag());
}

void MemFreeAligned(void* p) {
  if (!p) return;
  if (HeapsUseSystemAllocator()) {
    free(p);
    return;
  }
  if (FreeSystemAligned(p) || g_state.shutDown.load(std::memory_order_relaxed)) return;
  GetMemoryHeaps().FreeAligned(p);
}

// ---------------------------------------------------------------------------
// Tag stack

int PushMemoryTag(MemoryTag tag) {
  int depth = g_state.tagDepth.load(std::memory_order_relaxed);
  if (!IsMainThread()) return depth;
  if (depth >= kMemoryTagStackSize) {
    // Counted so the matching pop leaves the caller's own tags alone.
    ++g_state.tagOverflow;
    plat::Log("PushMemoryTag: tag stack full (%d levels); tag %d refused", kMemoryTagStackSize,
              tag);
    return depth;
  }
  MemoryTag current = g_state.currentTag.load(std::memory_order_relaxed);
  if (tag < 1 || tag >= CHeap::kTagCount) {
    // The level is still taken, with the tag unchanged, to keep pops paired.
    plat::Log("PushMemoryTag: tag %d out of range 1-%d refused", tag, CHeap::kTagCount - 1);
    tag = current;
  }
  g_state.tagStack[depth] = current;
  g_state.tagDepth.store(depth + 1, std::memory_order_relaxed);
  g_state.currentTag.store(tag, std::memory_order_relaxed);
  return depth;
}

MemoryTag PopMemoryTag() {
  MemoryTag was = g_state.currentTag.load(std::memory_order_relaxed);
  if (!IsMainThread()) return was;
  if (g_state.tagOverflow > 0) {
    --g_state.tagOverflow;
    return was;
  }
  int depth = g_state.tagDepth.load(std::memory_order_relaxed);
  if (depth == 0) {
    plat::Log("PopMemoryTag: tag stack empty");
    return was;
  }
  g_state.tagDepth.store(depth - 1, std::memory_order_relaxed);
  g_state.currentTag.store(g_state.tagStack[depth - 1], std::memory_order_relaxed);
  return was;
}

// The tag stack is the main thread's; any other thread allocates under the
// default tag rather than whatever the main thread has pushed at that moment.
MemoryTag GetCurrentMemoryTag() {
  if (!IsMainThread()) return 1;
  return g_state.currentTag.load(std::memory_order_relaxed);
}
int GetMemoryTagStackDepth() { return g_state.tagDepth.load(std::memory_order_relaxed); }

void State::Reset() {
  currentTag.store(TagValue(MemoryTagName::kProgram), std::memory_order_relaxed);
  tagDepth.store(0, std::memory_order_relaxed);
  tagOverflow = 0;
}

void ResetMemoryTagState() { g_state.Reset(); }
