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

TEST_F(FramePacingTest, TheRenderResetLiftsTheLock) {
  SetLockFPS30(true);
  EXPECT_TRUE(IsFPS30Locked());
  ResetRenderState();
  EXPECT_FALSE(IsFPS30Locked());
}

}  // namespace
