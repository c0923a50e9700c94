// The demo's walk through one door: with the transition enabled, a headless
// run ends in the boys' dormitory with control given back.
#include <gtest/gtest.h>

#include <string>

#include "app/area_hooks.h"
#include "platform/call_record.h"
#include "shell_harness.h"
#include "world/region/area_transitions.h"

namespace shelltest {
namespace {

class AreaDemoTest : public ShellTest {
 protected:
  void TearDown() override {
    EnableDemoAreaTransition(false);
    ShellTest::TearDown();
  }
};

TEST_F(AreaDemoTest, AHeadlessRunGoesThroughOneTransition) {
  EnableDemoAreaTransition(true);
  RunWinMain(120);
  const auto calls = plat::RecordedCalls();
  EXPECT_EQ(CountOf(calls, "StartAreaScript"), 1u);
  EXPECT_EQ(CountOf(calls, "AreaTransition:13"), 1u);
  EXPECT_LT(IndexOf(calls, "AreaTransition:4"), IndexOf(calls, "AreaTransition:9"));
  EXPECT_EQ(GetCurrentArea(), 14);
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
}

}  // namespace
}  // namespace shelltest
