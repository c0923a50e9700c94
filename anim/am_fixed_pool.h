#pragma once
// A fixed pool of raw slots for one pooled class: made on first use, never
// freed, a stack of free slots. The world's pools keep the game's slot
// sizes, which the motion records outgrow on this build; these keep the
// counts.
#include <cstddef>
#include <cstdint>

template <typename T, int32_t N>
class AM_FixedPool {
 public:
  static void* New(size_t size) noexcept {
    Pool& p = Get();
    if (size > sizeof(T) || p.top == 0) return nullptr;
    return p.free[--p.top];
  }
  static void Delete(void* slot) {
    Pool& p = Get();
    auto* b = reinterpret_cast<unsigned char*>(slot);
    if (b >= p.block && b < p.block + sizeof p.block && p.top < N) p.free[p.top++] = b;
  }
  static int32_t FreeCount() { return Get().top; }

 private:
  struct Pool {
    alignas(T) unsigned char block[sizeof(T) * N];
    unsigned char* free[N];
    int32_t top = 0;
  };
  static Pool& Get() {
    static Pool* pool = [] {
      auto* p = new Pool;
      for (int32_t i = N - 1; i >= 0; --i) p->free[p->top++] = p->block + sizeof(T) * i;
      return p;
    }();
    return *pool;
  }
};

// A pooled class's allocation: `class X : public Base, public AM_Pooled<X, N>`
// takes X from its pool of N (null when full).
template <typename T, int32_t N>
struct AM_Pooled {
  static void* operator new(size_t size) noexcept { return AM_FixedPool<T, N>::New(size); }
  static void operator delete(void* p) { AM_FixedPool<T, N>::Delete(p); }
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) {}
};
