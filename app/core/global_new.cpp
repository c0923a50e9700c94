// The program's global operator new and delete: every object lands in the heap
// its memory tag selects. Linked into the game executable only.
#include <cstring>
#include <new>

#include "app/core/memory_heap.h"
#include "platform/log.h"

namespace {
// Status of a run stopped because memory ran out.
constexpr int kOutOfMemoryStatus = 3;

// The heaps' small blocks are only 8-aligned, but compiled code (ours and the
// libraries' we load, such as the OpenGL driver's compiler) may keep 16-byte
// SSE values in anything plain `new` returns: every object gets the
// platform's default new alignment. Zero-filled, as the heaps' blocks are.
constexpr std::size_t kNewAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// A zero-size new still has to hand out a distinct pointer.
void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  void* p = MemAllocateAligned(size, kNewAlignment);
  if (p) std::memset(p, 0, size);
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (size == 0) size = 1;
  void* p = MemAllocateAligned(size, static_cast<std::size_t>(alignment));
  if (p) std::memset(p, 0, size);
  return p;
}

// The heaps have already run their out-of-memory steps. Code that uses the
// plain forms (standard containers among it) cannot check for null, so the
// run stops here rather than writing through it.
[[noreturn]] void OutOfMemory(std::size_t size) {
  plat::FatalExit(kOutOfMemoryStatus,
                  "out of memory: %zu bytes asked under memory tag %d; stopping", size,
                  GetCurrentMemoryTag());
}

void* MustAllocate(std::size_t size) {
  void* p = Allocate(size);
  if (!p) OutOfMemory(size);
  return p;
}

void* MustAllocateAligned(std::size_t size, std::align_val_t alignment) {
  void* p = AllocateAligned(size, alignment);
  if (!p) OutOfMemory(size);
  return p;
}
}  // namespace

// The plain forms never return null; the nothrow forms do, for callers that
// handle a failed allocation themselves.
void* operator new(std::size_t size) { return MustAllocate(size); }
void* operator new[](std::size_t size) { return MustAllocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return MustAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return MustAllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* p) noexcept { MemFreeAligned(p); }
void operator delete[](void* p) noexcept { MemFreeAligned(p); }
void operator delete(void* p, std::size_t) noexcept { MemFreeAligned(p); }
void operator delete[](void* p, std::size_t) noexcept { MemFreeAligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemFreeAligned(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemFreeAligned(p); }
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
