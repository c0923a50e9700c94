/*
 * Trims a range to whole 2 MiB pages before advising the system.
 */
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace plat {

void AdviseLargePages(void* p, size_t size) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  // The start rounds up and the end down: 3 to 7 MiB becomes 4 to 6.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + size) & ~(kLargePage - 1);
  if (p && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)p;
  (void)size;
#endif
}

}  // namespace plat
