/*
 * Checks the fake clock behind the counter, tick, sleep and local time calls, along with the
 * seeded random sequence. In fake mode time moves only through the Advance calls and SleepMs, so
 * results can be compared exactly. The clock and the random state are global to the process, which
 * is why tests reset or reseed them before relying on a value.
 */
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <thread>

#include "platform/crand.h"

TEST(FakeClock, AdvancesOnlyWhenTold) {
  plat::clock::SetMode(plat::clock::Mode::Fake);
  plat::clock::Reset();
  int64_t a = 0, b = 0, f = 0;
  ASSERT_TRUE(plat::ReadCounterFrequency(&f));
  EXPECT_EQ(f, 10'000'000);
  ASSERT_TRUE(plat::ReadCounter(&a));
  ASSERT_TRUE(plat::ReadCounter(&b));
  EXPECT_EQ(a, b);
  // At 10,000,000 counts a second, 10 ms is 100,000 counts. The sleep below then brings the ticks
  // to 10 + 250 = 260, while the sleep total holds just the 250.
  plat::clock::AdvanceMs(10);
  ASSERT_TRUE(plat::ReadCounter(&b));
  EXPECT_EQ(b - a, 100'000);
  plat::SleepMs(250);
  EXPECT_EQ(plat::TickMs(), 260u);
  EXPECT_EQ(plat::clock::SleepTotalMs(), 250u);
  plat::ArmFault(plat::Fault::kCounterRead);
  EXPECT_FALSE(plat::ReadCounter(&b));
  plat::clock::Reset();
}

TEST(CRand, FollowsTheClassicSequence) {
  plat::CSRand(1);
  // The sequence of the Microsoft C runtime's rand: the state becomes state * 214013 + 2531011 and
  // bits 16 to 30 are returned. From seed 1 the state is 2,745,024, which shifted right by 16
  // gives 41.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(plat::CRand(), e);
}

TEST(CRand, StateReadsWithoutAdvancing) {
  plat::CSRand(7);
  const uint32_t s = plat::CRandState();
  EXPECT_EQ(plat::CRandState(), s);
  const int first = plat::CRand();
  // Seeding again replays the sequence from its start; an equal first number shows that the state
  // reads above consumed nothing.
  plat::CSRand(7);
  EXPECT_EQ(plat::CRand(), first);
}

namespace {
// Puts the clock in fake mode and resets it at both ends of a test, so that a test that returns
// early still leaves no advanced time behind. The mode itself stays fake.
struct ClockReset {
  ClockReset() {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
  }
  ~ClockReset() { plat::clock::Reset(); }
};
}  // namespace

TEST(FakeClock, TickCountIsExactForAnyFrequency) {
  ClockReset reset;
  // Ticks are whole milliseconds rounded down: at 10,000,000 counts a second, 9,999 counts are
  // 0.9999 ms and read 0, and one count more reads 1.
  struct Case {
    int64_t freq;
    int64_t counts;
    uint32_t ticks;
  };
  const Case cases[] = {
      {3'579'545, 3'579'545, 1000},  // one second at the old counter rate
      {3'579'545, 3'579'545 * 60, 60000},
      {1'193'182, 1'193'182 * 10, 10000},
      {10'000'000, 9'999, 0},
      {10'000'000, 10'000, 1},
  };
  for (const Case& c : cases) {
    plat::clock::Reset();
    plat::clock::SetFakeFrequency(c.freq);
    plat::clock::AdvanceCounts(c.counts);
    EXPECT_EQ(plat::TickMs(), c.ticks) << c.freq << " " << c.counts;
  }
}

TEST(FakeClock, SleepAdvancesByTheExactCountForTheFrequency) {
  ClockReset reset;
  plat::clock::SetFakeFrequency(3'579'545);
  plat::SleepMs(1000);
  // Converting each millisecond separately would lose the fraction of 3579.545 counts and end at
  // 3,579,000, so the whole sleep has to be converted at once.
  EXPECT_EQ(plat::clock::FakeCounter(), 3'579'545);
  EXPECT_EQ(plat::TickMs(), 1000u);
}

TEST(FakeClock, LongRunsDoNotOverflow) {
  ClockReset reset;
  // Sixty days in one step: us * frequency would not fit in 64 bits.
  const int64_t us = int64_t{60} * 24 * 3600 * 1'000'000;
  // This is 5.184e12 microseconds; times 10,000,000 it would be 5.184e19, above the 64-bit limit
  // of about 9.22e18. The resulting 5,184,000,000 ms wraps to a tick count of 889,032,704.
  plat::clock::AdvanceMicroseconds(us);
  EXPECT_EQ(plat::clock::FakeCounter(), us * 10);
  // The tick count wraps at 2^32 ms, as a 32-bit millisecond count does.
  EXPECT_EQ(plat::TickMs(), static_cast<uint32_t>(uint64_t{60} * 24 * 3600 * 1000));
  // Near the top the counter stops instead of wrapping negative.
  plat::clock::AdvanceCounts(INT64_MAX);
  plat::clock::AdvanceCounts(INT64_MAX);
  plat::clock::AdvanceMs(1e300);
  EXPECT_EQ(plat::clock::FakeCounter(), INT64_MAX);
  int64_t c = 0;
  ASSERT_TRUE(plat::ReadCounter(&c));
  EXPECT_GT(c, 0);
}

TEST(FakeClock, CanGoBackwardsWithoutWrapping) {
  ClockReset reset;
  plat::clock::AdvanceMs(100.0);
  plat::clock::AdvanceMs(-50.0);
  EXPECT_EQ(plat::clock::FakeCounter(), 500'000);
  plat::clock::AdvanceCounts(INT64_MIN);
  plat::clock::AdvanceCounts(INT64_MIN);
  // The lower stop is -INT64_MAX, not INT64_MIN, so the range is symmetric and the counter can be
  // negated without overflow.
  EXPECT_EQ(plat::clock::FakeCounter(), -INT64_MAX);
  plat::clock::Reset();
  // Not-a-number compares false with every limit and has no integer value, so it must leave the
  // counter where it was.
  plat::clock::AdvanceMs(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(plat::clock::FakeCounter(), 0);
}

TEST(FakeClock, IsSafeToReadWhileAnotherThreadAdvancesIt) {
  ClockReset reset;
  std::thread reader([] {
    int64_t last = 0;
    for (int i = 0; i < 20000; ++i) {
      int64_t c = 0;
      ASSERT_TRUE(plat::ReadCounter(&c));
      // The writer only adds, so a smaller value than the last would mean a torn or stale read. A
      // failed assertion here returns from the lambda, and the thread can still be joined.
      ASSERT_GE(c, last);
      last = c;
      (void)plat::TickMs();
    }
  });
  for (int i = 0; i < 20000; ++i) plat::clock::AdvanceCounts(7);
  reader.join();
  EXPECT_EQ(plat::clock::FakeCounter(), 140000);
}

TEST(FakeClock, LocalTimeStartsAtAFixedDateAndMovesWithFakeTime) {
  plat::clock::Reset();
  plat::LocalDateTime t;
  ASSERT_TRUE(plat::ReadLocalTime(&t));
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 10);
  EXPECT_EQ(t.day, 17);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  // 9:00 plus 15 hours is midnight of the next day, 61 seconds make it 0:01:01, and the 999 ms are
  // dropped rather than rounded up.
  plat::clock::AdvanceMs(15.0 * 3600 * 1000 + 61 * 1000 + 999);
  ASSERT_TRUE(plat::ReadLocalTime(&t));
  EXPECT_EQ(t.day, 18);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 1);
  EXPECT_FALSE(plat::ReadLocalTime(nullptr));
  plat::clock::Reset();
}
