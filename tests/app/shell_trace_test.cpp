/*
 * Checks that a traced step is noted by its callee's name only while tracing is on, yet hands back
 * its value either way. The list of steps is shared, so it is cleared round each test.
 */
#include "app/shell_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
int Twice(int v) { return v * 2; }

struct ShellTraceTest : ::testing::Test {
  void SetUp() override { shell_trace::Clear(); }
  void TearDown() override {
    shell_trace::SetOn(false);
    shell_trace::Clear();
  }
};

TEST_F(ShellTraceTest, OffKeepsNothingAndTheCallStillRuns) {
  EXPECT_EQ(SHELL_STEP(Twice(4)), 8);
  EXPECT_TRUE(shell_trace::Steps().empty());
}

TEST_F(ShellTraceTest, NotesTheCalleeWithoutItsArgumentsInOrder) {
  shell_trace::SetOn(true);
  // The inner call is part of the argument text, so one step is noted, not two: Twice(1) is 2 and
  // Twice(2) is 4.
  EXPECT_EQ(SHELL_STEP(Twice(Twice(1))), 4);
  shell_trace::Note("CPickups::Init ()");
  shell_trace::Note("NoArguments");
  shell_trace::Note("GetMoviePlayer().Play(name.c_str(), 2)");
  EXPECT_EQ(shell_trace::Steps(), (std::vector<std::string>{"Twice", "CPickups::Init",
                                                            "NoArguments", "GetMoviePlayer.Play"}));
  shell_trace::Clear();
  EXPECT_TRUE(shell_trace::Steps().empty());
}
}  // namespace
