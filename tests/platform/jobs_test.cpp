/*
 * Checks that RunJob calls its function once for each index and returns only when all the calls
 * are done, at several thread counts. The fixture sets the count before each case, and the items
 * record their calls in atomics reached through the context pointer. Short jobs, slow jobs, jobs
 * from two threads and jobs started inside items are covered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/jobs.h"
#include "platform/jobs_control.h"

namespace {

class JobsTest : public testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { plat::jobs::SetThreadCount(GetParam()); }
  void TearDown() override { plat::jobs::SetThreadCount(0); }
};

// Atomics can be neither copied nor moved, so the vector gets its final size at construction, with
// every counter at zero.
struct Counts {
  std::vector<std::atomic<uint32_t>> calls;
  explicit Counts(uint32_t n) : calls(n) {}
};

void CountCall(void* context, uint32_t index) {
  static_cast<Counts*>(context)->calls[index].fetch_add(1);
}

TEST_P(JobsTest, EveryItemRunsExactlyOnceInJobAfterJob) {
  EXPECT_EQ(plat::JobThreadCount(), GetParam());
  for (uint32_t count : {0u, 1u, 2u, 7u, 64u, 1000u}) {
    for (int repeat = 0; repeat < 20; ++repeat) {
      Counts counts(count);
      // The counters live on this stack frame, so a call still running after RunJob returns would
      // touch dead memory.
      plat::RunJob(count, &CountCall, &counts);
      for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(counts.calls[i].load(), 1u) << "item " << i << " of " << count;
    }
  }
}

// Items slow enough that the job outlasts the caller's start alone and is
// handed on to the workers part-way through.
void SlowCountCall(void* context, uint32_t index) {
  // Spins for 20 microseconds because a sleep could last far longer; 300 items take at least 6 ms
  // on one thread.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
  while (std::chrono::steady_clock::now() < until) {
  }
  CountCall(context, index);
}

TEST_P(JobsTest, EveryItemOfALongJobRunsExactlyOnce) {
  for (uint32_t count : {2u, 64u, 300u}) {
    Counts counts(count);
    plat::RunJob(count, &SlowCountCall, &counts);
    for (uint32_t i = 0; i < count; ++i)
      ASSERT_EQ(counts.calls[i].load(), 1u) << "item " << i << " of " << count;
  }
}

TEST_P(JobsTest, JobsFromSeveralThreadsAndFromInsideItemsAllFinish) {
  struct Nested {
    std::atomic<uint32_t> inner{0};
  };
  auto outer = [](void* context, uint32_t) {
    // A job started from an item runs on that item's thread.
    plat::RunJob(
        5, [](void* c, uint32_t) { static_cast<Nested*>(c)->inner.fetch_add(1); }, context);
  };
  // Each outer job has 16 items that start 5 inner calls apiece, hence 80. The join must come
  // before a is read.
  Nested a, b;
  std::thread other([&] { plat::RunJob(16, outer, &a); });
  plat::RunJob(16, outer, &b);
  other.join();
  EXPECT_EQ(a.inner.load(), 80u);
  EXPECT_EQ(b.inner.load(), 80u);
}

INSTANTIATE_TEST_SUITE_P(Threads, JobsTest, testing::Values(1u, 2u, 4u, 8u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, giving for example 4Threads.
                           return std::to_string(info.param) + "Threads";
                         });

}  // namespace
