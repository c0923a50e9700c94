// One demo ped seen from its side as the application's renderer draws it
// over OpenGL offscreen (Mesa's software rasteriser here), its legs posed as
// the walking cycle has them a quarter and three quarters through: swung
// apart, each the other way. The skinned legs follow their bones, so the two
// pictures differ from each other and from the ped standing; each is
// compared with a picture kept under tests/golden. Skips where the machine
// has no OpenGL.
//
// To make the pictures again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='PedStrideGolden*'
// and look at tests/golden/ped_stride_*.png before committing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texture_palette.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/render/golden_picture.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_anims.h"
#include "tools/lib/demo_models.h"

namespace gpu = plat::gpu;

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;

NiPointer<NiTexturePalette> Dictionary() {
  NiPointer<NiTexturePalette> palette = new NiDefaultTexturePalette;
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(DemoModelTextures());
  NiStream stream;
  if (!stream.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) return palette;
  for (uint32_t i = 0; i < stream.GetObjectCount(); ++i)
    if (auto* texture = NiDynamicCast<NiSourceTexture>(stream.GetObjectAt(i)))
      palette->SetTexture(texture->GetFilename(), texture);
  return palette;
}

NiNodePtr LoadPed() {
  for (const DemoModelFile& file : BuildDemoModelFiles())
    if (file.name == "demo_ped.nif") {
      NiStream stream;
      stream.SetTexturePalette(Dictionary());
      if (!stream.LoadFromBuffer(file.bytes.data(), uint32_t(file.bytes.size()))) return nullptr;
      return NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    }
  return nullptr;
}

class PedStrideGoldenTest : public EngineTest {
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
  // The frame with the right leg swung by `swing` radians about the hips'
  // side axis and the left leg by as much the other way.
  bool Draw(float swing, gpu::Image* frame) {
    SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
    ZelkoMain app;
    app.width = int32_t(kWidth);
    app.height = int32_t(kHeight);
    if (!app.CreateRenderer() || !app.CreateScene() || !app.CreateFrame()) return false;
    app.GetRenderer()->SetDefaultMaterial(nullptr);
    NiNodePtr root = new NiNode;
    NiNodePtr ped = LoadPed();
    if (!ped) return false;
    // Ahead along +x, facing +y: the camera sees the ped's right side.
    ped->SetTranslate({5.0f, 0.0f, -0.9f});
    root->AttachChild(ped);
    NiAVObject* right = ped->GetObjectByName("RightLeg");
    NiAVObject* left = ped->GetObjectByName("LeftLeg");
    if (!right || !left) return false;
    NiMatrix3 turn;
    turn.MakeRotation(swing, 1.0f, 0.0f, 0.0f);
    right->SetRotate(turn);
    turn.MakeRotation(-swing, 1.0f, 0.0f, 0.0f);
    left->SetRotate(turn);
    auto* light = new NiAmbientLight;
    light->SetAmbientColor({1.0f, 1.0f, 1.0f});
    light->AttachAffectedNode(root);
    root->AttachChild(light);
    root->UpdateProperties();
    root->UpdateEffects();
    root->Update(0.0f);
    AddLitObject(root);
    NiCamera* camera = app.GetCamera();
    NiTransform view;
    // Columns: the view direction (+x), up, right.
    view.m_Rotate.SetColumns({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    camera->SetLocalTransform(view);
    camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 100.0f, false));
    ScreenBeginFrame();
    app.UpdateFrame();
    app.RenderFrame();
    app.RenderCloseObjects();
    EmptySceneRoots();
    ScreenPresent();
    gpu::Device* d = ScreenDevice();
    const bool read = d->ReadBack(d->BackBuffer(), frame) == gpu::Result::kOk;
    root = nullptr, ped = nullptr;
    app.Terminate();
    return read;
  }
};

#ifdef GAME_TEST_PNG
size_t PixelsOff(const gpu::Image& a, const gpu::Image& b) {
  constexpr int kTolerance = 8;
  size_t off = 0;
  for (size_t p = 0; p + 3 < a.rgba.size() && p + 3 < b.rgba.size(); p += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(a.rgba[p + c]) - int(b.rgba[p + c])) > kTolerance) {
        ++off;
        break;
      }
  return off;
}
#endif

TEST_F(PedStrideGoldenTest, TheLegsStandApartAtAQuarterAndThreeQuartersThroughTheCycle) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  gpu::Image standing, quarter, threeQuarters;
  ASSERT_TRUE(Draw(0.0f, &standing));
  ASSERT_TRUE(Draw(kDemoStrideSwing, &quarter));
  ASSERT_TRUE(Draw(-kDemoStrideSwing, &threeQuarters));
  // Only the legs move: apart from standing, and each phase the other way.
  EXPECT_GT(PixelsOff(standing, quarter), 20u);
  EXPECT_GT(PixelsOff(standing, threeQuarters), 20u);
  EXPECT_GT(PixelsOff(quarter, threeQuarters), 20u);

  bool remade = golden::CompareOrRemake(quarter, "ped_stride_quarter.png");
  remade = golden::CompareOrRemake(threeQuarters, "ped_stride_three_quarters.png") || remade;
  if (remade) GTEST_SKIP() << "made the pictures again";
#endif
}

}  // namespace
