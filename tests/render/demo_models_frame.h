#pragma once
// The frame the demo-model golden tests draw: the application's renderer over
// OpenGL offscreen (Mesa's software rasteriser here), the engine's own
// material, demo models loaded with their texture dictionary under one flat
// white light (so the textures' colours show as they are) and the world's
// winding, seen from a fixed camera with a 160 x 120 frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texture_palette.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_gl/screenshot.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/demo_models.h"

namespace demo_frame {

constexpr uint32_t kWidth = 160, kHeight = 120;

inline NiPointer<NiTexturePalette> Dictionary() {
  NiPointer<NiTexturePalette> palette = new NiDefaultTexturePalette;
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(DemoModelTextures());
  NiStream stream;
  if (!stream.LoadFromBuffer(bytes.data(), uint32_t(bytes.size()))) return palette;
  for (uint32_t i = 0; i < stream.GetObjectCount(); ++i)
    if (auto* texture = NiDynamicCast<NiSourceTexture>(stream.GetObjectAt(i)))
      palette->SetTexture(texture->GetFilename(), texture);
  return palette;
}

// The demo model file `name`, its textures found in the dictionary.
inline NiNodePtr LoadModel(const std::string& name) {
  for (const DemoModelFile& file : BuildDemoModelFiles())
    if (file.name == name) {
      NiStream stream;
      stream.SetTexturePalette(Dictionary());
      if (!stream.LoadFromBuffer(file.bytes.data(), uint32_t(file.bytes.size()))) return nullptr;
      return NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    }
  return nullptr;
}

// Pixels whose colour moved by more than a few units in some channel.
inline size_t PixelsOff(const plat::gpu::Image& a, const plat::gpu::Image& b) {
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

class DemoModelsFrameTest : public EngineTest {
 protected:
  // Run on the application just before the frame is drawn, camera placed.
  std::function<void(ZelkoMain& app)> beforeRender;
  // Run after the world is drawn, before the frame is shown (what lies over the world).
  std::function<void(ZelkoMain& app)> afterRender;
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
  // One frame: `place` attaches and poses the models under the root (false
  // when one is missing); the camera stands at `view`.
  bool Draw(const std::function<bool(NiNode* root)>& place, const NiTransform& view,
            plat::gpu::Image* frame) {
    SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
    ZelkoMain app;
    app.width = int32_t(kWidth);
    app.height = int32_t(kHeight);
    if (!app.CreateRenderer() || !app.CreateScene() || !app.CreateFrame()) return false;
    // The engine's own material, not the world's effect family (which these
    // pictures have no effect file for).
    app.GetRenderer()->SetDefaultMaterial(nullptr);
    NiNodePtr root = new NiNode;
    // Clockwise corners face the viewer, as under the world's effect (the
    // engine's own material would take the other way round).
    auto* winding = new NiStencilProperty;
    winding->SetDrawMode(2);
    root->AddProperty(winding);
    if (!place(root)) return false;
    auto* light = new NiAmbientLight;
    light->SetAmbientColor({1.0f, 1.0f, 1.0f});
    light->AttachAffectedNode(root);
    root->AttachChild(light);
    root->UpdateProperties();
    root->UpdateEffects();
    root->Update(0.0f);
    AddLitObject(root);
    NiCamera* camera = app.GetCamera();
    camera->SetLocalTransform(view);
    camera->SetViewFrustum(NiFrustum(-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 100.0f, false));
    if (beforeRender) beforeRender(app);
    ScreenBeginFrame();
    app.UpdateFrame();
    app.RenderFrame();
    app.RenderCloseObjects();
    if (afterRender) afterRender(app);
    EmptySceneRoots();
    ScreenPresent();
    plat::gpu::Device* d = ScreenDevice();
    const bool read = d->ReadBack(d->BackBuffer(), frame) == plat::gpu::Result::kOk;
    root = nullptr;
    app.Terminate();
    return read;
  }
};

}  // namespace demo_frame
