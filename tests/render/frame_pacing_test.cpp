// The frame-start step's pacing and the 30-frames lock it reads.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/clock_control.h"
#include "render/render_services.h"

namespace {

class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clock::Reset();
    ResetRenderState();
  }
  void TearDown() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    ResetRenderState();
  }
  static int64_t Counter() {
    int64_t now = 0;
    EXPECT_TRUE(plat::ReadCounter(&now));
    return now;
  }
};

TEST(FramePacingWaitTest, WholeMillisecondsLeftOfAThirtiethOfASecond) {
  struct Case {
    int64_t elapsed;
    int64_t frequency;
    uint32_t waitMs;
  };
  const Case cases[] = {
      {0, 10'000'000, 34},         // 1/30 s rounds up to whole milliseconds
      {333'333, 10'000'000, 1},    // a tick short of the frame
      {333'334, 10'000'000, 0},    // a full frame
      {5'000'000, 10'000'000, 0},  // long past it
      {233'334, 10'000'000, 10},   // 10 ms left
      {-50, 10'000'000, 34},       // a counter that went back waits one frame
      {20, 1'000, 14},             // a millisecond counter
      {0, 0, 0},                   // no frequency: no pacing
      {0, -5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramePacingWaitMs(c.elapsed, c.frequency), c.waitMs)
        << c.elapsed << " of " << c.frequency;
}

TEST_F(FramePacingTest, TheFakeClockStepsAThirtiethEitherWay) {
  EXPECT_FALSE(IsFPS30Locked());
  for (bool lock : {false, true}) {
    SetLockFPS30(lock);
    const int64_t before = Counter();
    FrameStart();
    FrameStart();
    EXPECT_EQ(Counter() - before, 2 * 333'333) << "lock " << lock;
  }
  EXPECT_EQ(plat::clock::SleepCalls(), 0u);
}

TEST_F(FramePacingTest, TheRealClockWaitsOnlyWhileLocked) {
  plat::clock::SetMode(plat::clock::Mode::Real);
  FrameStart();
  FrameStart();
  EXPECT_EQ(plat::clock::SleepCalls(), 0u) << "unlocked: frames run free";
  SetLockFPS30(true);
  const int64_t start = Counter();
  FrameStart();  // the first locked frame measures from the last start
  FrameStart();
  EXPECT_LE(plat::clock::SleepTotalMs(), 2u * 34u);
  EXPECT_GE(Counter() - start, 333'334) << "two locked starts lie a frame apart";
}

TEST(FramePacingWaitTest, AFrameAtOtherRatesRoundsUpToWholeMilliseconds) {
  EXPECT_EQ(FramePacingWaitMs(0, 10'000'000, 35), 29u);
  EXPECT_EQ(FramePacingWaitMs(285'714, 10'000'000, 35), 1u);
  EXPECT_EQ(FramePacingWaitMs(285'715, 10'000'000, 35), 0u);
  EXPECT_EQ(FramePacingWaitMs(0, 10'000'000, 0), 0u) << "no rate: no pacing";
  EXPECT_EQ(FramePacingWaitMs(0, 10'000'000, -1), 0u);
}

TEST_F(FramePacingTest, TheFrameLimitTakesOnlyASaneRateAndTheResetLiftsIt) {
  EXPECT_EQ(FrameLimit(), -1);
  struct Case {
    int32_t asked;
    int32_t kept;
  };
  for (const Case c :
       {Case{35, 35}, Case{1, 1}, Case{1000, 1000}, Case{0, -1}, Case{-7, -1}, Case{1001, -1}}) {
    SetFrameLimit(c.asked);
    EXPECT_EQ(FrameLimit(), c.kept) << c.asked;
  }
  SetFrameLimit(35);
  ResetRenderState();
  EXPECT_EQ(FrameLimit(), -1);
}

// On the fake clock a limit changes nothing; on the real one the slower of
// the limit and the lock holds the frame.
TEST_F(FramePacingTest, TheFrameLimitHoldsRealFramesAndTheSlowerRateWins) {
  SetFrameLimit(35);
  const int64_t fake = Counter();
  FrameStart();
  EXPECT_EQ(Counter() - fake, 333'333);
  plat::clock::SetMode(plat::clock::Mode::Real);
  int64_t start = Counter();
  FrameStart();  // measures from the last start
  FrameStart();
  EXPECT_GE(Counter() - start, 285'715) << "two starts a 35th of a second apart";
  SetLockFPS30(true);
  start = Counter();
  FrameStart();
  FrameStart();
  EXPECT_GE(Counter() - start, 333'334) << "the 30-frames lock is the slower";
}

TEST_F(FramePacingTest, TheRenderResetLiftsTheLock) {
  SetLockFPS30(true);
  EXPECT_TRUE(IsFPS30Locked());
  ResetRenderState();
  EXPECT_FALSE(IsFPS30Locked());
}

}  // namespace
