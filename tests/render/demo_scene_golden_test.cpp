// The demo scene's first frame as the game draws it: the application's
// renderer over OpenGL offscreen (Mesa's software rasteriser here), its
// render frame's main-view click over the scene roots, compared pixel by
// pixel with a picture kept under tests/golden. Skips where the machine has
// no OpenGL.
//
// To make the picture again (after a deliberate change to how the scene
// draws), run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='DemoSceneGolden*'
// and look at tests/golden/demo_scene_first_frame.png before committing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/render/golden_picture.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"

namespace gpu = plat::gpu;

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;
class DemoSceneGoldenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiAnimationLibraryInit();
    InstallScreenDeviceSystem();
  }
  void TearDown() override {
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiAnimationLibraryShutdown();
    EngineTest::TearDown();
  }
};

TEST_F(DemoSceneGoldenTest, TheFirstFrameMatchesThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
  ZelkoMain app;
  app.width = int32_t(kWidth);
  app.height = int32_t(kHeight);
  ASSERT_TRUE(app.CreateRenderer());
  // The engine's own material, not the world's effect family (which this
  // picture has no effect file for).
  app.GetRenderer()->SetDefaultMaterial(nullptr);
  ASSERT_NE(ScreenRenderer(), nullptr);
  ASSERT_TRUE(app.CreateScene());
  ASSERT_TRUE(app.CreateFrame());

  // The scene as the demo tree carries it, at its first frame's time.
  const std::vector<uint8_t> bytes = BuildDemoSceneBytes(6, 10, 4, true, true, true);
  NiNodePtr root;
  {
    // The stream lets go of the scene before the renderer goes: the scene's
    // geometry holds device objects.
    NiStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
  }
  ASSERT_NE(root, nullptr);
  root->UpdateProperties();
  root->Update(0.0f);
  auto* camera = NiDynamicCast<NiCamera>(root->GetObjectByName(kDemoSceneCamera));
  ASSERT_NE(camera, nullptr);
  AddLitObject(root);
  app.GetCamera()->SetLocalTransform(camera->GetWorldTransform());
  app.GetCamera()->SetViewFrustum(camera->GetViewFrustum());
  app.GetCamera()->SetViewPort(camera->GetViewPort());

  ScreenBeginFrame();
  app.UpdateFrame();
  app.RenderFrame();
  app.RenderCloseObjects();
  EmptySceneRoots();
  ScreenPresent();
  EXPECT_GT(app.GetFrameObjectCount(), 0u);

  gpu::Image frame;
  gpu::Device* d = ScreenDevice();
  ASSERT_EQ(d->ReadBack(d->BackBuffer(), &frame), gpu::Result::kOk);
  root = nullptr;
  app.Terminate();

  if (golden::CompareOrRemake(frame, "demo_scene_first_frame.png"))
    GTEST_SKIP() << "made the picture";
#endif
}

}  // namespace
