// The demo world's action-tree archive loads at start-up as the game run
// loads it.
#include <gtest/gtest.h>

#include "acttree/action_tree_services.h"
#include "acttree/controller/action_context.h"
#include "acttree/controller/registered_kinds.h"
#include "acttree/nodes/compressed_tree.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/demo_act_trees.h"
#include "world/streaming/streaming_kinds.h"

namespace {
class DemoActTest : public TempDataRootTest {
 protected:
  void TearDown() override {
    ShutdownActionTrees();
    ResetStreamedKindHandlers();
    TempDataRootTest::TearDown();
  }
};
}  // namespace

TEST_F(DemoActTest, PreloadBuildsTheDemoTrees) {
  ASSERT_TRUE(BuildDemoActArchive(root_));
  const uint64_t before = ActionNodesBuilt();
  InitialiseActionTrees();
  EXPECT_EQ(ActionNodesBuilt() - before, 29u);
  for (const char* path : {"/Global/Globals/GlobalsBank", "/Global/Player/Default_KEY/Locomotion/Walk",
                           "/Global/AI/Offense/Fight", "/Global/Player/SimpleLoco/Crouch",
                           "/Global/Player/Ambient/Wander", "/Global/SimpleLoco.act/SimpleLoco/Run"})
    EXPECT_NE(FindActionNode(path, nullptr), nullptr) << path;
  ActionNode* walk = FindActionNode("/Global/Player/Default_KEY/Locomotion/Walk", nullptr);
  auto* track = static_cast<SequenceTrack*>(walk->CreateTrack(0));
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->KeepAlive());
  EXPECT_EQ(track->EndTime(), 1.0f);
  EXPECT_STREQ(track->PathText(), "../Idle");
  delete track;
  ActionContext context;
  EXPECT_EQ(FindActionNode("/Global/Player", nullptr)->SelectPlayable(&context),
            FindActionNode("/Global/Player/Default_KEY/Locomotion", nullptr));
}
