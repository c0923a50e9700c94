// Counts this test program's allocations while a test arms the count.
#include <cstdint>
#include <cstdlib>
#include <new>

bool g_countAllocations = false;
uint64_t g_testAllocations = 0;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FX_TEST_UNDER_ASAN 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(FX_TEST_UNDER_ASAN)
// The replacement pairs malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (g_countAllocations) ++g_testAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
