// The program's global operator new and delete: every object lands in the heap
// its memory tag selects. Linked into the game executable only.
#include <cstring>
#include <new>

#include "app/core/memory_heap.h"

namespace {
// A zero-size new still has to hand out a distinct pointer.
void* Allocate(std::size_t size) { return MemAllocate(size ? size : 1); }

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (size == 0) size = 1;
  void* p = MemAllocateAligned(size, static_cast<std::size_t>(alignment));
  if (p) std::memset(p, 0, size);
  return p;
}
}  // namespace

// These never throw: a failed allocation yields null and callers check it.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept { MemFree(p); }
void operator delete[](void* p) noexcept { MemFree(p); }
void operator delete(void* p, std::size_t) noexcept { MemFree(p); }
void operator delete[](void* p, std::size_t) noexcept { MemFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemFreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemFreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { MemFreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { MemFreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  MemFreeAligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  MemFreeAligned(p);
}
