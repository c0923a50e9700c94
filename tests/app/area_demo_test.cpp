// The demo's walk through one door: with the transition enabled, a headless
// run ends in the boys' dormitory with control given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/demo_areas.h"
#include "app/demo_providers.h"
#include "services/script_service.h"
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
  const auto* scripts = dynamic_cast<const DemoScriptProvider*>(&svc::Script());
  ASSERT_NE(scripts, nullptr);
  EXPECT_EQ(scripts->areaScriptsStarted, 1);
  // The door machine's own trail of states: one walk through, the countdown
  // (4) before the load (9).
  int32_t trail[AreaTransitionManager::kDoorStateTrail];
  const int32_t n =
      AreaTransitionManager::GetDoorStateTrail(trail, AreaTransitionManager::kDoorStateTrail);
  const std::vector<int32_t> states(trail, trail + n);
  EXPECT_EQ(std::count(states.begin(), states.end(), 13), 1);
  const auto at = [&states](int32_t state) {
    return std::find(states.begin(), states.end(), state) - states.begin();
  };
  ASSERT_LT(at(9), n);
  EXPECT_LT(at(4), at(9));
  EXPECT_EQ(GetCurrentArea(), 14);
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
}

}  // namespace
}  // namespace shelltest
