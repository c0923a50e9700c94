#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/large_pages.h"

// Advice leaves the bytes as they were, whether the range holds whole large
// pages, only part of one, or nothing at all.
TEST(LargePages, AdviceKeepsTheBytes) {
  struct Case {
    size_t size;
    size_t offset;
  };
  const Case cases[] = {{size_t(9) << 20, 0}, {size_t(9) << 20, 4097}, {4096, 3}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto* block = static_cast<uint8_t*>(std::calloc(1, c.size + c.offset));
    ASSERT_NE(block, nullptr);
    uint8_t* p = block + c.offset;
    for (size_t i = 0; i < c.size; i += 4093) p[i] = uint8_t(i * 7 + 1);
    plat::AdviseLargePages(p, c.size);
    for (size_t i = 0; i < c.size; ++i)
      if (p[i] != (i % 4093 == 0 ? uint8_t(i * 7 + 1) : 0)) {
        ADD_FAILURE() << "byte " << i << " changed";
        break;
      }
    std::free(block);
  }
  plat::AdviseLargePages(nullptr, size_t(4) << 20);
  plat::AdviseLargePages(nullptr, 0);
}
