#pragma once
// The engine's memory front: every engine allocation goes to one installed
// allocator, tagged with what kind of request it is.
#include <cstddef>
#include <cstdint>
#include <new>

enum NiMemEventType : uint32_t {
  NI_OPER_NEW = 1,
  NI_OPER_NEW_ARRAY = 2,
  NI_OPER_DELETE = 3,
  NI_OPER_DELETE_ARRAY = 4,
  NI_MALLOC = 5,
  NI_REALLOC = 6,
  NI_ALIGNEDMALLOC = 7,
  NI_ALIGNEDREALLOC = 8,
  NI_FREE = 9,
  NI_ALIGNEDFREE = 10,
};

// Size passed when the caller does not know a block's size.
constexpr size_t NI_MEM_UNKNOWN_SIZE = 0xFFFFFFFFu;
// The front's own alignment. A 64-bit target needs its blocks aligned for
// pointers and doubles, so this is the platform's largest fundamental one.
constexpr size_t NI_MEM_DEFAULT_ALIGN = alignof(std::max_align_t);
constexpr unsigned NI_MEM_NO_LINE = 0xFFFFFFFFu;

class NiAllocator {
 public:
  virtual ~NiAllocator() = default;
  virtual void* Allocate(size_t& size, size_t& alignment, NiMemEventType event,
                         bool sizeKnownOnFree, const char* file, unsigned line,
                         const char* function) = 0;
  // size: what the caller asked for, or NI_MEM_UNKNOWN_SIZE.
  virtual void Deallocate(void* block, NiMemEventType event, size_t size) = 0;
  virtual void* Reallocate(void* block, size_t& size, size_t& alignment, NiMemEventType event,
                           bool sizeKnownOnFree, size_t oldSize, const char* file, unsigned line,
                           const char* function) = 0;
  virtual bool TrackAllocate(const void* block, size_t size, NiMemEventType event, const char* file,
                             unsigned line, const char* function) = 0;
  virtual bool TrackDeallocate(const void* block, NiMemEventType event) = 0;
  virtual void Initialize() = 0;
  virtual void Shutdown() = 0;
  virtual bool VerifyAddress(const void* block) = 0;
};

// Installed by NiInit; null before and after.
void NiSetAllocator(NiAllocator* allocator);
NiAllocator* NiGetAllocator();
// Blocks that the allocator made through the front and that are not back yet.
uint64_t NiGetLiveBlockCount(const NiAllocator* allocator);
// Shuts the allocator down and deletes it once no block of it is live (now,
// when none is).
void NiDeleteAllocatorWhenEmpty(NiAllocator* allocator);

void* NiMemAlloc(size_t size);
void* NiMemAlignedAlloc(size_t size, size_t alignment);
void* NiMemRealloc(void* block, size_t size);
void NiMemFree(void* block);
void NiMemAlignedFree(void* block);

// What engine object creation throws when the allocator has no memory.
class NiBadAlloc : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "bad allocation"; }
};

// Root of every engine class: its objects come from the installed allocator.
class NiMemObject {
 public:
  static void* operator new(size_t size);
  static void* operator new[](size_t size);
  static void operator delete(void* block, size_t size);
  static void operator delete[](void* block);
  // Placement forms stay available for in-place construction.
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};
