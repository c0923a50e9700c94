/*
 * Checks that overrides hide the real environment and working folder until they are removed, that
 * a thread object owns and joins its thread, and that moving off a core leaves the allowed cores
 * unchanged. Overrides outlast the call that sets them, so the fixture resets them after each of
 * its tests. The thread tests pass results out through atomics and read them after Join.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "platform/environment.h"
#include "platform/environment_control.h"
#include "platform/thread.h"

namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  // Runs even when an assertion ends the test early, so an override of PATH cannot leak into the
  // next test.
  void TearDown() override { plat::environment::Reset(); }
};

TEST_F(EnvironmentTest, OverridesAnswerBeforeTheProcessEnvironment) {
  // PATH is set in any shell that runs the tests.
  const std::optional<std::string> path = plat::EnvironmentValue("PATH");
  ASSERT_TRUE(path.has_value());
  struct Case {
    const char* name;
    std::optional<std::string> set;
  };
  const Case cases[] = {
      {"value", std::string("/somewhere")},
      {"empty", std::string()},
      {"unset", std::nullopt},
  };
  // An override of nullopt makes PATH look unset, which is not the same as having no override:
  // only ClearOverride below brings the real value back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::environment::SetOverride("PATH", c.set);
    EXPECT_EQ(plat::EnvironmentValue("PATH"), c.set);
  }
  plat::environment::ClearOverride("PATH");
  EXPECT_EQ(plat::EnvironmentValue("PATH"), path);
  EXPECT_EQ(plat::EnvironmentValue(nullptr), std::nullopt);
}

TEST_F(EnvironmentTest, TheWorkingFolderIsAbsoluteUnlessOverridden) {
  const std::string own = plat::WorkingFolder();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0], '/');
  plat::environment::SetWorkingFolderOverride("/game/base");
  EXPECT_EQ(plat::WorkingFolder(), "/game/base");
  plat::environment::Reset();
  EXPECT_EQ(plat::WorkingFolder(), own);
}

TEST(PlatformThread, RunsItsBodyAndIsJoinedByItsOwner) {
  std::atomic<int> runs{0};
  plat::Thread empty;
  EXPECT_FALSE(empty.Running());
  empty.Join();  // nothing to wait for

  plat::Thread first([&] { ++runs; });
  EXPECT_TRUE(first.Running());
  // Moving hands the running thread over; the old owner is empty.
  plat::Thread second(std::move(first));
  EXPECT_FALSE(first.Running());
  EXPECT_TRUE(second.Running());
  second.Join();
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(runs.load(), 1);

  {
    plat::Thread joinedAtScopeEnd([&] { ++runs; });
  }
  EXPECT_EQ(runs.load(), 2);

  // Assigning over a running thread joins it first.
  plat::Thread target([&] { ++runs; });
  target = plat::Thread([&] { ++runs; });
  target.Join();
  EXPECT_EQ(runs.load(), 4);
  plat::YieldThread();
}

}  // namespace

namespace {

TEST(ThreadTest, CurrentCoreIsAProcessorNumberOrUnknown) {
  // Starts at -2, below the -1 that means unknown, so the check fails if the thread never wrote.
  std::atomic<int> other{-2};
  plat::Thread thread([&] { other = plat::CurrentCore(); });
  thread.Join();
  EXPECT_GE(plat::CurrentCore(), -1);
  EXPECT_GE(other.load(), -1);
}

TEST(ThreadTest, MovingOffTheCurrentCoreKeepsTheCoresAllowed) {
  cpu_set_t before, after;
  CPU_ZERO(&before);
  CPU_ZERO(&after);
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  const bool moved = plat::MoveOffCurrentCore();
  ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
  // With one core the answer must be false. With more, either answer is accepted.
  if (CPU_COUNT(&before) < 2) EXPECT_FALSE(moved);
}

TEST(ThreadTest, WithOneCoreAllowedThereIsNowhereToMove) {
  std::atomic<int> moved{-1};
  std::atomic<bool> stillOne{false};
  // On a thread of its own, so narrowing its cores touches nothing else.
  plat::Thread thread([&] {
    const int core = plat::CurrentCore();
    // Returning here, or when the cores cannot be narrowed, leaves moved at -1, which the test
    // turns into a skip.
    if (core < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return;
    moved = plat::MoveOffCurrentCore() ? 1 : 0;
    cpu_set_t after;
    CPU_ZERO(&after);
    stillOne = sched_getaffinity(0, sizeof after, &after) == 0 && CPU_EQUAL(&one, &after);
  });
  // The body writes to locals of this test by reference, so it must have finished before they are
  // read.
  thread.Join();
  if (moved.load() < 0) GTEST_SKIP() << "the core cannot be told here";
  EXPECT_EQ(moved.load(), 0);
  EXPECT_TRUE(stillOne.load());
}

}  // namespace
