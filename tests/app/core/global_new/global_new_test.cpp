// The game's own operator new, linked into this one test program only.
#include "app/core/global_new.cpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/heap.h"
#include "app/core/memory_heap.h"

namespace {

TEST(GlobalNew, ContainerLargerThanTheHeapsStopsTheRunWithAMessage) {
  if (HeapsUseSystemAllocator()) GTEST_SKIP() << "the heaps are on the system allocator";
  const size_t tooBig = size_t{1} << 30;  // more than the main and simple heaps hold
  EXPECT_EXIT(
      {
        std::vector<char> v(tooBig);
        v[0] = 1;
      },
      ::testing::ExitedWithCode(3), "out of memory: [0-9]+ bytes asked");
}

TEST(GlobalNew, NothrowFormReportsFailureToItsCaller) {
  if (HeapsUseSystemAllocator()) GTEST_SKIP() << "the heaps are on the system allocator";
  void* p = ::operator new (size_t{CHeap::kLargestRequest} + 4096, std::nothrow);
  EXPECT_EQ(p, nullptr);
  std::string small(100, 'x');  // ordinary allocations still work
  EXPECT_EQ(small.size(), 100u);
}

}  // namespace
