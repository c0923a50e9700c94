#include "engine/core/ni_memory.h"

#include "engine/core/ni_standard_allocator.h"
#include "platform/log.h"

namespace {
NiAllocator* g_allocator = nullptr;

// Outside NiInit/NiShutdown nothing is installed; requests then go to a
// process-lifetime pooled allocator so early or late engine code never
// dereferences null. Blocks must not cross between the two.
NiAllocator& Current() {
  if (g_allocator) return *g_allocator;
  static NiStandardAllocator* fallback = [] {
    auto* a = new NiStandardAllocator;
    a->Initialize();
    return a;
  }();
  return *fallback;
}
}  // namespace

void NiSetAllocator(NiAllocator* allocator) { g_allocator = allocator; }
NiAllocator* NiGetAllocator() { return g_allocator; }

void* NiMemAlloc(size_t size) {
  if (size == 0) size = 1;
  size_t align = NI_MEM_DEFAULT_ALIGN;
  return Current().Allocate(size, align, NI_MALLOC, false, nullptr, NI_MEM_NO_LINE, nullptr);
}

void* NiMemAlignedAlloc(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  return Current().Allocate(size, alignment, NI_ALIGNEDMALLOC, false, nullptr, NI_MEM_NO_LINE,
                            nullptr);
}

void* NiMemRealloc(void* block, size_t size) {
  if (!block) return NiMemAlloc(size);
  if (size == 0) {
    NiMemFree(block);
    return nullptr;
  }
  size_t align = NI_MEM_DEFAULT_ALIGN;
  return Current().Reallocate(block, size, align, NI_REALLOC, false, NI_MEM_UNKNOWN_SIZE, nullptr,
                              NI_MEM_NO_LINE, nullptr);
}

void NiMemFree(void* block) {
  if (block) Current().Deallocate(block, NI_FREE, NI_MEM_UNKNOWN_SIZE);
}

void NiMemAlignedFree(void* block) {
  if (block) Current().Deallocate(block, NI_ALIGNEDFREE, NI_MEM_UNKNOWN_SIZE);
}

void* NiMemObject::operator new(size_t size) {
  if (size == 0) size = 1;
  size_t align = NI_MEM_DEFAULT_ALIGN;
  void* p = Current().Allocate(size, align, NI_OPER_NEW, true, nullptr, NI_MEM_NO_LINE, nullptr);
  if (!p) throw NiBadAlloc();
  return p;
}

void* NiMemObject::operator new[](size_t size) {
  if (size == 0) size = 1;
  size_t align = NI_MEM_DEFAULT_ALIGN;
  void* p =
      Current().Allocate(size, align, NI_OPER_NEW_ARRAY, false, nullptr, NI_MEM_NO_LINE, nullptr);
  if (!p) throw NiBadAlloc();
  return p;
}

void NiMemObject::operator delete(void* block, size_t size) {
  if (block) Current().Deallocate(block, NI_OPER_DELETE, size);
}

void NiMemObject::operator delete[](void* block) {
  if (block) Current().Deallocate(block, NI_OPER_DELETE_ARRAY, NI_MEM_UNKNOWN_SIZE);
}
