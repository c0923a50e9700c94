#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/crand.h"

TEST(FakeClock, AdvancesOnlyWhenTold) {
  plat::clock::SetMode(plat::clock::Mode::Fake);
  plat::clock::Reset();
  int64_t a = 0, b = 0, f = 0;
  ASSERT_TRUE(plat::QueryPerformanceFrequency(&f));
  EXPECT_EQ(f, 10'000'000);
  ASSERT_TRUE(plat::QueryPerformanceCounter(&a));
  ASSERT_TRUE(plat::QueryPerformanceCounter(&b));
  EXPECT_EQ(a, b);
  plat::clock::AdvanceMs(10);
  ASSERT_TRUE(plat::QueryPerformanceCounter(&b));
  EXPECT_EQ(b - a, 100'000);
  plat::Sleep(250);
  EXPECT_EQ(plat::GetTickCount(), 260u);
  EXPECT_EQ(plat::clock::SleepTotalMs(), 250u);
  plat::clock::SetCounterFails(true);
  EXPECT_FALSE(plat::QueryPerformanceCounter(&b));
  plat::clock::Reset();
}

TEST(CRand, FollowsTheClassicSequence) {
  plat::CSRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(plat::CRand(), e);
}

TEST(CRand, StateReadsWithoutAdvancing) {
  plat::CSRand(7);
  const uint32_t s = plat::CRandState();
  EXPECT_EQ(plat::CRandState(), s);
  const int first = plat::CRand();
  plat::CSRand(7);
  EXPECT_EQ(plat::CRand(), first);
}
