// The demo scene's first frame with its checkered box drawn through the
// demo's effect (a lit, textured base, then an additive cyan rim) on
// OpenGL offscreen, compared with a picture kept under tests/golden. Skips
// where the machine has no OpenGL.
//
// To make the picture again: GAME_GOLDEN_REMAKE=1 ./build/test_render
//   --gtest_filter='EffectBoxGolden*', and look at tests/golden/effect_box.png.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/effect/ni_d3dx_effect_factory.h"
#include "engine/dx9/effect/ni_d3dx_effect_library.h"
#include "engine/dx9/effect/ni_d3dx_effect_shader.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/render/golden_picture.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/effect_box_fx.h"

namespace gpu = plat::gpu;

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;
class EffectBoxGoldenTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiAnimationLibraryInit();
    NiD3DXEffectShaderLibInit();
    InstallScreenDeviceSystem();
  }
  void TearDown() override {
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiD3DXEffectShaderLibShutdown();
    NiAnimationLibraryShutdown();
    EngineTest::TearDown();
  }
};

TEST_F(EffectBoxGoldenTest, TheCheckeredBoxDrawsBothPassesOfItsEffect) {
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

  // The checkered box drawn with the demo's effect instead of its fixed
  // function properties.
  NiPointer<NiD3DXEffectShaderLibrary> library = new NiD3DXEffectShaderLibrary;
  library->SetRenderer(ScreenRenderer());
  NiD3DXEffectFile* file = nullptr;
  ASSERT_TRUE(NiD3DXEffectFactory::GetInstance(true)->CreateEffectFromMemory(
      "EffectBox", uint32_t(std::strlen(tools::kEffectBoxFx)), tools::kEffectBoxFx, file));
  ASSERT_TRUE(library->AddEffectFile(file));
  NiShader* shader = library->GetShader(ScreenRenderer(), tools::kEffectBoxShader, 0);
  ASSERT_NE(shader, nullptr);
  auto* node = NiDynamicCast<NiNode>(root->GetObjectByName("demo_textured"));
  ASSERT_NE(node, nullptr);
  auto* box = NiDynamicCast<NiGeometry>(node->GetAt(0));
  ASSERT_NE(box, nullptr);
  box->ApplyAndSetActiveMaterial(NiSingleShaderMaterial::CreateFromShader(shader, true), 0);
  const uint64_t passes = NiD3DXEffectShader::GetPassesDrawn();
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
  EXPECT_EQ(NiD3DXEffectShader::GetPassesDrawn() - passes, 2u) << "the base and the rim";

  gpu::Image frame;
  gpu::Device* d = ScreenDevice();
  ASSERT_EQ(d->ReadBack(d->BackBuffer(), &frame), gpu::Result::kOk);
  root = nullptr;
  library = nullptr;
  app.Terminate();

  // The rim adds cyan: pixels whose green and blue stand well above red.
  size_t cyan = 0;
  for (size_t p = 0; p < frame.rgba.size(); p += 4)
    cyan += frame.rgba[p + 1] > frame.rgba[p] + 16 && frame.rgba[p + 2] > frame.rgba[p] + 16;
  EXPECT_GT(cyan, 10u) << "no rim";
  if (golden::CompareOrRemake(frame, "effect_box.png")) GTEST_SKIP() << "made the picture";
#endif
}

}  // namespace
