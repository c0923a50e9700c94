// The background-load thread object: suspending itself, resuming, and never
// holding up its own destruction.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/ni_worker_thread.h"
#include "platform/thread.h"

namespace {

// There is no timeout: a state that is never reached hangs the test instead of failing it.
void WaitForState(const NiWorkerThread& t, NiWorkerThread::State state) {
  while (t.GetState() != state) plat::YieldThread();
}

TEST(WorkerThread, WithoutAThreadSuspendAndResumeAnswerMinusOne) {
  NiWorkerThread t;
  EXPECT_EQ(t.Suspend(), -1);
  EXPECT_EQ(t.Resume(), -1);
  EXPECT_EQ(t.GetState(), NiWorkerThread::kNotStarted);
  EXPECT_FALSE(t.Start(nullptr));
  EXPECT_FALSE(t.HasThread());
}

TEST(WorkerThread, TheThreadSuspendsItselfUntilResumed) {
  NiWorkerThread t;
  // Starts at -2, which is neither the 0 expected from Suspend nor the -1 it gives without a
  // thread.
  std::atomic<int32_t> returned{-2};
  std::atomic<bool> after{false};
  ASSERT_TRUE(t.Start([&] {
    returned = t.Suspend();
    after = true;
  }));
  EXPECT_FALSE(t.Start([] {}));  // one body per thread
  WaitForState(t, NiWorkerThread::kSuspended);
  EXPECT_EQ(t.GetSuspendCount(), 1u);
  EXPECT_FALSE(after.load());
  // Resume answers with the count before the call, so 1 means this call released the thread.
  EXPECT_EQ(t.Resume(), 1);
  t.Join();
  EXPECT_TRUE(after.load());
  EXPECT_EQ(returned.load(), 0);
  EXPECT_EQ(t.GetState(), NiWorkerThread::kFinished);
  EXPECT_EQ(t.Suspend(), -1);  // joined: no thread any more
}

TEST(WorkerThread, SuspendsFromOutsideCountAndTakeHoldAtTheNextPause) {
  NiWorkerThread t;
  std::atomic<bool> go{false}, passed{false};
  // The body spins until go is set, so both outside suspends are counted before it reaches its
  // pause.
  ASSERT_TRUE(t.Start([&] {
    while (!go) plat::YieldThread();
    t.WaitWhileSuspended();
    passed = true;
  }));
  // Suspend also answers with the earlier count: 0, then 1, leaving 2. The resumes below answer 2
  // and 1, and only the second lets the body pass.
  EXPECT_EQ(t.Suspend(), 0);
  EXPECT_EQ(t.Suspend(), 1);
  EXPECT_EQ(t.GetState(), NiWorkerThread::kSuspended);
  go = true;
  EXPECT_EQ(t.Resume(), 2);
  EXPECT_EQ(t.GetState(), NiWorkerThread::kSuspended);  // still held once
  EXPECT_EQ(t.Resume(), 1);
  t.Join();
  EXPECT_TRUE(passed.load());
  EXPECT_EQ(t.GetSuspendCount(), 0u);
}

TEST(WorkerThread, DestroyingASuspendedThreadResumesAndJoinsIt) {
  // Declared outside the inner scope because the body still writes to it while t is being
  // destroyed.
  std::atomic<bool> finished{false};
  {
    NiWorkerThread t;
    ASSERT_TRUE(t.Start([&] {
      t.Suspend();
      finished = true;
    }));
    WaitForState(t, NiWorkerThread::kSuspended);
  }
  EXPECT_TRUE(finished.load());
}

}  // namespace
