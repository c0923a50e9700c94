// The sample's entities: built in code over the demo tree, the follower
// standing at the mover of the engine scene's model, and the sample's line
// counting them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/animation/ni_animation_library.h"
#include "engine/app/sample/engine_sample.h"
#include "engine/app/sample/sample_entities.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_node.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/entity/ni_entity_library.h"
#include "engine/material/ni_material_library.h"
#include "platform/gpu.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "platform/window_control.h"
#include "tools/lib/demo_actor.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/ui_border_writer.h"

namespace {

std::unique_ptr<plat::gpu::System> LoadRecording() { return plat::gpu::CreateRecordingSystem(); }

// The demo tree's scene and actor under a fresh data root, the working
// folder beside it; both put back on the way out.
class SampleEntitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id too: other test runs on the machine share the folder.
    root_ = std::filesystem::path(::testing::TempDir()) /
            (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data" / "models");
    std::filesystem::create_directories(root_ / "data" / "Shaders");
    ASSERT_TRUE(BuildDemoScenes((root_ / "data").string()));
    ASSERT_TRUE(BuildDemoActor((root_ / "data").string()));
    ASSERT_TRUE(BuildDemoUI((root_ / "data").string()));
    dataRoot_ = plat::DataRoot();
    folder_ = std::filesystem::current_path();
    plat::SetDataRoot((root_ / "data").string());
    std::filesystem::current_path(root_);
    plat::SetLogMuted(true);
    liveBefore_ = NiRefObject::GetTotalObjectCount();
    // Started by hand: a registration would outlive this test.
    NiInit(nullptr);
    NiAnimationLibraryInit();
    NiEntityLibraryInit();
  }
  void TearDown() override {
    NiEntityLibraryShutdown();
    NiAnimationLibraryShutdown();
    NiShutdown();
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveBefore_) << "engine objects outlived it";
    plat::SetLogMuted(false);
    std::filesystem::current_path(folder_);
    plat::SetDataRoot(dataRoot_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
  std::string dataRoot_;
  std::filesystem::path folder_;
  uint32_t liveBefore_ = 0;
};

TEST_F(SampleEntitiesTest, TheFollowerStandsAtTheMoverOfTheLoadedScene) {
  NiSampleEntities entities;
  ASSERT_TRUE(entities.Build());
  EXPECT_EQ(entities.GetEntityCount(), 3u);
  EXPECT_EQ(entities.GetComponentCount(), 4u);
  uint32_t loaded = 0, clones = 0;
  entities.CountAssets(loaded, clones);
  EXPECT_EQ(loaded, 4u);  // the scene, the actor, its model and its clips
  EXPECT_EQ(clones, 0u);
  // The scene's own copy, moved to the same time, says where the mover is.
  NiStream stream;
  ASSERT_TRUE(stream.Load(kDemoSceneFile));
  NiPointer<NiAVObject> scene = NiDynamicCast<NiAVObject>(stream.GetObjectAt(0));
  ASSERT_NE(scene.Get(), nullptr);
  for (float time : {0.0f, 0.75f, 1.5f}) {
    SCOPED_TRACE(time);
    entities.Update(time);
    scene->Update(time);
    NiAVObject* mover = scene->GetObjectByName(NiFixedString(kDemoSceneMover));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(entities.GetFollowerTranslation(), mover->GetWorldTranslate());
  }
  EXPECT_EQ(entities.GetReportCount(), 0u);
}

TEST_F(SampleEntitiesTest, TheSamplesLineCountsItsEntities) {
  NiMaterialLibraryInit();
  NiDX9LibraryInit();
  NiDX9Renderer::SetSystemLoader(&LoadRecording);
  plat::window::Reset();
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunEngineSample("-test"), 0);
  const std::string line = testing::internal::GetCapturedStdout();
  NiDX9Renderer::SetSystemLoader(nullptr);
  plat::window::Reset();
  NiDX9LibraryShutdown();
  NiMaterialLibraryShutdown();
  EXPECT_NE(line.find(" ent=3/4/4/0 "), std::string::npos) << line;
}

}  // namespace
