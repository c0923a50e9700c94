// Prop models take their action nodes from a streamed tree when it arrives
// and lose them when the tree goes, however it goes.
#include <gtest/gtest.h>

#include <strings.h>

#include "services/action_tree_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "services/shell_service.h"
#include "tests/support/scoped_service.h"
#include "tests/world/streaming/streaming_fixture.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {

constexpr int32_t kTree = 3;
int g_node = 0;

class ActionTreeBindingTest : public StreamingTest {
 protected:
  // The prop models' trees are the test's; their effects, pickups and loading screen answer none.
  struct Trees : ActionTreeService {
    bool ActionNodeAt(const char*, void*& node) override {
      node = &g_node;
      return true;
    }
  } trees_;
  ScopedService<ActionTreeService> treesGuard_{&trees_};
  ScopedService<EffectService> effectsNone_;
  ScopedService<GameplayService> pickupsNone_;
  ScopedService<ShellService> shellNone_;
  void SetUp() override {
    StreamingTest::SetUp();
    butes_.actionNode = "/Global/Door/";
    for (int32_t i = 0; i < 2; ++i) {
      props_[i] = CModelInfo::AddPAnimModel(5 + i, i == 0 ? "door_a" : "door_b");
      ASSERT_NE(props_[i], nullptr);
      props_[i]->propButes = &butes_;
    }
    props_[0]->actionTreeIndex = kTree;
    props_[1]->actionTreeIndex = kTree + 1;
    WriteArchive({{"door.cat", 1}});
    StartReader();
    StreamedKindHandler h;
    h.convert = [](int32_t, const uint8_t*, uint32_t) { return true; };
    h.slotForName = [](const char* name) { return strcasecmp(name, "door") == 0 ? kTree : -1; };
    SetStreamedKindHandler(StreamingKind::ActionTree, h);
    InitStreaming();
  }

  PropButes butes_;
  CPAnimModelInfo* props_[2] = {};
};

TEST_F(ActionTreeBindingTest, ALoadedTreeBindsItsModelsAndItsRemovalUnbindsThem) {
  const int32_t id = StreamingIdForSlot(StreamingKind::ActionTree, kTree);
  CStreaming::RequestModel(id, STREAMFLAGS_FORCE);
  CStreaming::LoadAllRequestedModels(false);
  ASSERT_EQ(State(id), STREAMSTATE_LOADED);
  EXPECT_EQ(props_[0]->actionNode, &g_node);
  // A model of another tree is not touched.
  EXPECT_EQ(props_[1]->actionNode, nullptr);

  CStreaming::RemoveModel(id);
  EXPECT_EQ(State(id), STREAMSTATE_NOTLOADED);
  EXPECT_EQ(props_[0]->actionNode, nullptr);
}

}  // namespace
