/*
 * Drives the frame timer and the timers built on it with a fake clock that moves only when a test
 * says so. A frame is an advance of the clock followed by an update, which turns counter ticks
 * into whole game milliseconds, a time step in units of 20 ms, play time and real time. The
 * countdowns read the game time, so their tests simply add to it. All timer state is static and
 * shared, so the fixture resets it around each test.
 */
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "app/core/frame_timer.h"

#include <gtest/gtest.h>

#include "platform/call_record.h"
#include "platform/clock.h"
#include "tests/support/case_names.h"

namespace {

class FrameTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    plat::ClearRecordedCalls();
    // The whole timer, play time and real time too: an earlier test's hours
    // or wrapped counter must not show here.
    ResetFrameTimerState();
    // Makes the present counter the previous one, so the first frame of a test measures only its
    // own advance.
    CFrameTimer::Update(false);  // settle the previous counter
  }
  void TearDown() override {
    ResetFrameTimerState();
    plat::clock::Reset();
  }
  // One frame of `ms` real milliseconds.
  static void Frame(double ms, bool forced = false) {
    plat::clock::AdvanceMs(ms);
    CFrameTimer::Update(forced);
  }
};

// One frame's input and the expected result. The step is the frame time times the scale, divided
// by 20 ms.
struct StepCase {
  double frameMs;
  float scale;
  bool userPause;
  bool forced;
  float step;
  // Without the upper clamp; the minimum of 0.5 still applies to it.
  float unclamped;
  uint32_t gameAdvanceMs;
};

class FrameTimerStepTest : public FrameTimerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FrameTimerStepTest, StepAndGameTime) {
  const StepCase& c = GetParam();
  CFrameTimer::m_timeScale = c.scale;
  if (c.userPause) CFrameTimer::Pause();
  const uint32_t before = CFrameTimer::m_gameTimeMs;
  const uint32_t frames = CFrameTimer::m_frameCounter;
  Frame(c.frameMs, c.forced);
  EXPECT_FLOAT_EQ(CFrameTimer::m_timeStep, c.step);
  EXPECT_FLOAT_EQ(CFrameTimer::m_timeStepUnclamped, c.unclamped);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs - before, c.gameAdvanceMs);
  EXPECT_EQ(CFrameTimer::m_frameCounter, frames + 1);
  // The frame delta is measured in game time, so it shows the scale, the pause and the cap.
  EXPECT_EQ(CFrameTimer::GetFrameDeltaMs(), static_cast<int>(c.gameAdvanceMs));
}

// At scale 1, a 5 ms frame is 5 / 20 = 0.25, raised to 0.5, while game time still gains only 5 ms.
// At scale 0.5 it is 2.5 / 20 = 0.125 and the game time drops the half millisecond. A 100 ms frame
// is 5.0 unclamped and 3.0 clamped, which is the 60 ms that game time gains.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameTimerStepTest,
    ::testing::Values(
        StepCase{10, 1.0f, false, false, 0.5f, 0.5f, 10},
        StepCase{5, 1.0f, false, false, 0.5f, 0.5f, 5},      // raised to the minimum
        StepCase{5, 0.5f, false, false, 0.125f, 0.125f, 2},  // no minimum below scale 1
        StepCase{100, 1.0f, false, false, 3.0f, 5.0f, 60},   // clamped, 60 ms cap
        StepCase{40, 1.0f, true, false, 0.0f, 0.0f, 0},      // paused: no time, no minimum
        StepCase{40, 1.0f, true, true, 2.0f, 2.0f, 40},      // forced runs through a pause
        StepCase{20, 0.0f, false, false, 0.0f, 0.0f, 0}),
    CaseName());  // time scale 0 stops time

// Suspends are counted, so after two of them a single resume leaves the timer frozen and the
// second frame is ignored as well. The surplus resume at the end must not take the count below 0,
// or it would cancel a later suspend.
TEST_F(FrameTimerTest, SuspendedTimerChangesNothing) {
  Frame(20);
  const uint32_t time = CFrameTimer::m_gameTimeMs;
  const float step = CFrameTimer::m_timeStep;
  const uint32_t frames = CFrameTimer::m_frameCounter;
  CFrameTimer::Suspend();
  CFrameTimer::Suspend();
  Frame(50);
  CFrameTimer::Resume();
  Frame(50);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, time);
  EXPECT_EQ(CFrameTimer::m_timeStep, step);
  EXPECT_EQ(CFrameTimer::m_frameCounter, frames);
  EXPECT_EQ(CFrameTimer::m_counterFrozen, 1);
  CFrameTimer::Resume();
  EXPECT_EQ(CFrameTimer::m_counterFrozen, 0);
  CFrameTimer::Resume();  // unbalanced: refused
  EXPECT_EQ(CFrameTimer::m_suspendCount, 0);
}

TEST_F(FrameTimerTest, PlayTimeCarriesIntoUnits) {
  CFrameTimer::m_clampEnabled = 0;
  CFrameTimer::m_playMilliseconds = 999;
  CFrameTimer::m_playSeconds = 59;
  CFrameTimer::m_playMinutes = 59;
  // A single millisecond carries through all units: 999 + 1 fills a second, which fills the
  // minute, which fills the hour.
  Frame(1);
  EXPECT_EQ(CFrameTimer::m_playHours, 1);
  EXPECT_EQ(CFrameTimer::m_playMinutes, 0);
  EXPECT_EQ(CFrameTimer::m_playSeconds, 0);
  EXPECT_EQ(CFrameTimer::m_playMilliseconds, 0);
}

TEST_F(FrameTimerTest, RealTimeAndSync) {
  plat::clock::AdvanceMs(1234);
  // Reads the clock directly: no update has run since the advance.
  EXPECT_EQ(CFrameTimer::GetRealTimeMs(), 1234u);
  Frame(30);
  // Moves the previous time up to now, which leaves a frame delta of 0.
  CFrameTimer::SyncPreviousTime();
  EXPECT_EQ(CFrameTimer::GetFrameDeltaMs(), 0);
  plat::ArmFault(plat::Fault::kCounterRead);
  // With the counter unreadable the call returns 1, not 0 and not an old value.
  EXPECT_EQ(CFrameTimer::GetRealTimeMs(), 1u);
  // A failed read keeps the old counter: the frame is 0 ms, never negative.
  const uint32_t time = CFrameTimer::m_gameTimeMs;
  Frame(30);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, time);
}

TEST_F(FrameTimerTest, CounterFailingFromTheStartNeverRunsBackwards) {
  // The clock stands at 500 ms when the timer starts. If a failed read counted as 0, the next
  // frame would measure minus 500 ms.
  plat::clock::AdvanceMs(500);
  CFrameTimer::Initialise();
  plat::ArmFault(plat::Fault::kCounterRead);
  CFrameTimer::Update(false);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, 0u);
  EXPECT_GE(CFrameTimer::m_realTimeMs, 0);
}

TEST_F(FrameTimerTest, CountsPerMillisecondComeFromTheFrequencyLow32Bits) {
  // 2^32 + 10 MHz: only the low 32 bits count, 10,000 counts a millisecond.
  plat::clock::SetFakeFrequency((int64_t{1} << 32) + 10000000);
  CFrameTimer::Initialise();
  // The getter returns the full 64-bit frequency although the conversion uses only its low half.
  // At 10,000 counts a millisecond, 200,000 counts are 20 ms, or one step.
  EXPECT_EQ(CFrameTimer::GetPerformanceFrequency(), (int64_t{1} << 32) + 10000000);
  const int32_t real = CFrameTimer::m_realTimeMs;
  plat::clock::AdvanceCounts(200000);
  CFrameTimer::Update(false);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, 20u);
  EXPECT_FLOAT_EQ(CFrameTimer::m_timeStep, 1.0f);
  EXPECT_EQ(CFrameTimer::m_realTimeMs - real, 20);
}

TEST_F(FrameTimerTest, RealTimeDividesEachFrameInWholeMilliseconds) {
  // 3,579,545 Hz: 3579 counts a millisecond; a frame of 3578 counts adds no
  // real or game milliseconds, though the float game time runs on.
  plat::clock::SetFakeFrequency(3579545);
  CFrameTimer::Initialise();
  const int32_t real = CFrameTimer::m_realTimeMs;
  // The remainders are not carried over: three frames come to almost 3 ms, yet the
  // whole-millisecond counters stay where they were.
  for (int i = 0; i < 3; ++i) {
    plat::clock::AdvanceCounts(3578);
    CFrameTimer::Update(false);
  }
  EXPECT_EQ(CFrameTimer::m_realTimeMs, real);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, 0u);
  EXPECT_FLOAT_EQ(CFrameTimer::m_gameTimeMsFloat, 3.0f * 3578.0f / 3579.0f);
  EXPECT_EQ(CFrameTimer::m_timeStep, 0.5f);  // raised to the minimum
  // 25 whole milliseconds and a remainder of 3578 counts. The integer clocks gain 25, though the
  // float time with its saved fractions is near 29; the step keeps the fraction.
  plat::clock::AdvanceCounts(3579 * 25 + 3578);
  CFrameTimer::Update(false);
  EXPECT_EQ(CFrameTimer::m_realTimeMs - real, 25);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, 25u);
  EXPECT_FLOAT_EQ(CFrameTimer::m_timeStep, (3579.0f * 25 + 3578) / 3579.0f / 20.0f);
}

// Five milliseconds reach INT32_MAX, the sixth lands on INT32_MIN and 14 remain. Signed overflow
// is undefined in C++, so the sum may not be formed in plain int32_t.
TEST_F(FrameTimerTest, RealTimeWrapsWithoutOverflow) {
  CFrameTimer::m_realTimeMs = INT32_MAX - 5;
  Frame(20);
  EXPECT_EQ(CFrameTimer::m_realTimeMs, INT32_MIN + 14);
}

TEST_F(FrameTimerTest, TimeStepInMs) {
  CFrameTimer::m_timeStep = 1.5f;
  EXPECT_EQ(GetTimeStepInMs(), 30);
}

TEST_F(FrameTimerTest, CountdownFromSecondsTruncates) {
  CCountdownTimer t;
  t.StartSeconds(1.9999f);
  // 1.9999 s is 1999.9 ms, cut to 1999 and not rounded to 2000.
  EXPECT_EQ(t.duration, 1999u);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_FALSE(t.HasExpired());
  CFrameTimer::m_gameTimeMs += 1999;
  // The end is exclusive: with exactly the duration elapsed the timer has expired.
  EXPECT_FALSE(t.IsRunning());
  EXPECT_TRUE(t.HasExpired());
  // Expiry does not clear the running mark. Until Init does so, StartIfIdle refuses and returns 0;
  // afterwards it returns the start time.
  EXPECT_EQ(t.StartIfIdle(10), 0u);  // still marked running
  EXPECT_EQ(t.Init(), 0);
  EXPECT_EQ(t.running, 0);
  EXPECT_EQ(t.StartIfIdle(10), CFrameTimer::m_gameTimeMs);
}

TEST_F(FrameTimerTest, CountdownNegativeSecondsEndAtOnce) {
  CCountdownTimer t;
  t.StartSeconds(-3.0f);
  // Held at 0, since a negative value turned into unsigned milliseconds would run for weeks.
  EXPECT_EQ(t.duration, 0u);
  EXPECT_TRUE(t.HasExpired());
}

struct RangeCase {
  int start, end, minute;
  bool inside;
};
class TimeOfDayTest : public ::testing::TestWithParam<RangeCase> {};
TEST_P(TimeOfDayTest, Contains) {
  const RangeCase& c = GetParam();
  CTimeOfDayRange r{c.start, c.end};
  EXPECT_EQ(r.Contains(c.minute), c.inside);
}
// Minutes of the day, with both ends inside. A start after the end runs through midnight: 1320 to
// 360 is 22:00 to 6:00, which holds 0 and 1380 but not 720. Equal ends do not mean a single
// minute, as 600 to 600 holds 0.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeOfDayTest,
    ::testing::Values(RangeCase{1320, 360, 0, true}, RangeCase{1320, 360, 1380, true},
                      RangeCase{1320, 360, 720, false}, RangeCase{1320, 360, 360, true},
                      RangeCase{480, 1020, 480, true}, RangeCase{480, 1020, 1021, false},
                      RangeCase{600, 600, 0, true}),
    CaseName());

// Three of ten seconds run, the five paused ones do not count, and two more run: 7 left, then 5.
TEST_F(FrameTimerTest, MissionTimerPausedReportsRemaining) {
  CPausableCountdown t;
  t.SetDuration(10);
  t.SetRunning(true);
  CFrameTimer::m_gameTimeMs += 3000;
  t.SetPaused(true);
  CFrameTimer::m_gameTimeMs += 5000;
  EXPECT_EQ(t.GetRemainingSeconds(), 7.0f);
  t.SetPaused(false);
  CFrameTimer::m_gameTimeMs += 2000;
  EXPECT_EQ(t.GetRemainingSeconds(), 5.0f);
}

// Compared exactly, because a display that cuts to whole seconds would show 6 for 6.9999.
TEST_F(FrameTimerTest, MissionTimerWholeSecondsReadBackWhole) {
  for (int seconds : {1, 3, 7, 10, 59, 600}) {
    CPausableCountdown t;
    t.SetDuration(seconds);
    EXPECT_EQ(t.GetRemainingSeconds(), static_cast<float>(seconds)) << seconds;  // stopped
    t.SetRunning(true);
    EXPECT_EQ(t.GetRemainingSeconds(), static_cast<float>(seconds)) << seconds;  // running
  }
}

TEST_F(FrameTimerTest, MissionTimerStoppedAfterExpiryReportsZero) {
  CPausableCountdown t;
  t.SetDuration(10);
  t.SetRunning(true);
  // Two seconds past the end: the remainder must stop at 0, not wrap round in unsigned arithmetic.
  CFrameTimer::m_gameTimeMs += 12000;
  EXPECT_EQ(t.GetRemainingSeconds(), 0.0f);
  // Returns false when the time had already run out, but stops the timer all the same.
  EXPECT_FALSE(t.Stop());
  EXPECT_EQ(t.running, 0);
  EXPECT_EQ(t.GetRemainingSeconds(), 0.0f);
  // Stopped by SetRunning after expiry as well.
  CPausableCountdown u;
  u.SetDuration(1);
  u.SetRunning(true);
  CFrameTimer::m_gameTimeMs += 4000;
  u.SetRunning(false);
  EXPECT_EQ(u.GetRemainingSeconds(), 0.0f);
}

// A pause takes effect only on a running timer, and only when it changes the state.
TEST_F(FrameTimerTest, MissionTimerPauseIgnoredWhenIdleOrUnchanged) {
  CPausableCountdown t;
  t.SetDuration(10);
  t.SetPaused(true);  // not running
  EXPECT_EQ(t.paused, 0);
  t.SetRunning(true);
  t.SetPaused(false);  // already unpaused
  EXPECT_EQ(t.paused, 0);
  CFrameTimer::m_gameTimeMs += 15000;
  t.SetPaused(true);  // elapsed capped at the duration
  // 15 seconds have passed, but only the 10 of the duration are stored, so the remainder cannot
  // fall below 0.
  EXPECT_EQ(t.elapsed, 10000u);
  EXPECT_EQ(t.GetRemainingSeconds(), 0.0f);
}

}  // namespace
