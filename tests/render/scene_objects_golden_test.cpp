// A fixed scene of the demo's ped and marker models as the application's
// renderer draws them over OpenGL offscreen (Mesa's software rasteriser
// here): the ped's skinned body bent by its two bones, the marker's billboard
// turned to a camera that looks at it from one side. Compared with a picture
// kept under tests/golden; skips where the machine has no OpenGL.
//
// To make the picture again, run with GAME_GOLDEN_REMAKE=1:
//   GAME_GOLDEN_REMAKE=1 ./build/test_render --gtest_filter='SceneObjectsGolden*'
// and look at tests/golden/scene_objects_frame.png before committing it.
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
#include "platform/gpu_gl/screenshot.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/render/golden_picture.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_models.h"

namespace gpu = plat::gpu;

namespace {

constexpr uint32_t kWidth = 160, kHeight = 120;
// How far a channel may move before the bend counts the pixel as moved.
constexpr int kTolerance = 8;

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

NiNodePtr LoadModel(const std::string& name) {
  for (const DemoModelFile& file : BuildDemoModelFiles())
    if (file.name == name) {
      NiStream stream;
      stream.SetTexturePalette(Dictionary());
      if (!stream.LoadFromBuffer(file.bytes.data(), uint32_t(file.bytes.size()))) return nullptr;
      return NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    }
  return nullptr;
}

class SceneObjectsGoldenTest : public EngineTest {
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
  // The frame with the ped's spine turned by `bend` radians about y.
  bool Draw(float bend, gpu::Image* frame) {
    SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
    ZelkoMain app;
    app.width = int32_t(kWidth);
    app.height = int32_t(kHeight);
    if (!app.CreateRenderer() || !app.CreateScene() || !app.CreateFrame()) return false;
    // The engine's own material, not the world's effect family (which this
    // picture has no effect file for).
    app.GetRenderer()->SetDefaultMaterial(nullptr);
    NiNodePtr root = new NiNode;
    NiNodePtr ped = LoadModel("demo_ped.nif");
    NiNodePtr marker = LoadModel("nogo_demo_marker.nif");
    if (!ped || !marker) return false;
    // Both ahead along +x, the camera a little to the marker's side.
    ped->SetTranslate({6.0f, -1.0f, -1.2f});
    marker->SetTranslate({6.0f, 1.6f, -0.8f});
    root->AttachChild(ped);
    root->AttachChild(marker);
    NiAVObject* spine = ped->GetObjectByName(kDemoPedSpine);
    if (!spine) return false;
    NiMatrix3 turn;
    turn.MakeRotation(bend, 0.0f, 1.0f, 0.0f);
    spine->SetRotate(turn);
    // Flat white light, so the textures' colours show as they are.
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
    // Columns: the view direction (a little to the left of +x), up, right.
    const float c = std::cos(0.3f), sn = std::sin(0.3f);
    view.m_Rotate.SetColumns({c, sn, 0.0f}, {0.0f, 0.0f, 1.0f}, {sn, -c, 0.0f});
    view.m_Translate = NiPoint3(0.0f, -1.5f, 0.0f);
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
    root = nullptr, ped = nullptr, marker = nullptr;
    app.Terminate();
    return read;
  }
};

#ifdef GAME_TEST_PNG
size_t PixelsOff(const gpu::Image& a, const gpu::Image& b) {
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

TEST_F(SceneObjectsGoldenTest, TheBentPedAndTheTurnedMarkerMatchThePicture) {
#ifndef GAME_TEST_PNG
  GTEST_SKIP() << "this build reads no PNG files";
#else
  if (!gpu::CreateGlSystem()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  gpu::Image straight, bent;
  ASSERT_TRUE(Draw(0.0f, &straight));
  ASSERT_TRUE(Draw(0.7f, &bent));
  // The skin follows the spine: the bend moves the body's upper half.
  EXPECT_GT(PixelsOff(straight, bent), 20u);

  if (golden::CompareOrRemake(bent, "scene_objects_frame.png"))
    GTEST_SKIP() << "made the picture again";
#endif
}

}  // namespace
