// Drawing into a rendered texture's target group and reading it back on the
// offscreen OpenGL device: 2D rectangles land in the texture, the texture
// sampled over the screen shows them, and the screen target's copy holds
// the back buffer as it stood. Skips where the machine has no OpenGL.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/animation/ni_animation_library.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_texture_data.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/renderer_frame.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/support/engine_scope.h"

namespace gpu = plat::gpu;

namespace {

// 4:3, as the application makes its screen.
constexpr uint32_t kWidth = 64, kHeight = 48;

struct Rgb {
  uint8_t r, g, b;
};

class RenderToTextureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiAnimationLibraryInit();
    InstallScreenDeviceSystem();
    ResetIm2D();
  }
  void TearDown() override {
    if (app_) app_->Terminate();
    app_.reset();
    ResetIm2D();
    // The screen targets the application made are held here past it.
    ResetRendererFrameState();
    ResetRenderStatesState();
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiAnimationLibraryShutdown();
    EngineTest::TearDown();
  }
  // The renderer over offscreen GL, or false to skip.
  bool Start() {
    if (!gpu::CreateGlSystem()) return false;
    app_ = std::make_unique<ZelkoMain>();
    ZelkoMain& app = *app_;
    SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
    app.width = int32_t(kWidth);
    app.height = int32_t(kHeight);
    if (!app.CreateRenderer() || !ScreenRenderer()) return false;
    // The engine's own material: the world's effect family is not needed here.
    app.GetRenderer()->SetDefaultMaterial(nullptr);
    return true;
  }
  std::unique_ptr<ZelkoMain> app_;
  static gpu::Handle SurfaceOf(Ni2DBuffer* buffer) {
    auto* data = buffer ? dynamic_cast<NiDX92DBufferData*>(buffer->GetRendererData()) : nullptr;
    return data ? data->GetSurface() : 0;
  }
  static gpu::Handle TextureOf(NiRenderedTexture* texture) {
    auto* data = texture ? static_cast<NiDX9TextureData*>(texture->GetRendererData()) : nullptr;
    return data ? data->GetD3DTexture() : 0;
  }
  static Rgb At(const gpu::Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static void ExpectNear(const Rgb& got, const Rgb& want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 3) << where;
    EXPECT_NEAR(got.g, want.g, 3) << where;
    EXPECT_NEAR(got.b, want.b, 3) << where;
  }
  static NiRenderedTexture* MakeTarget(NiRenderer* renderer) {
    NiTexture::FormatPrefs prefs;
    prefs.m_ePixelLayout = 2;
    prefs.m_eAlphaFmt = 2;
    prefs.m_eMipMapped = 2;
    return NiRenderedTexture::Create(kWidth, kHeight, renderer, prefs, 256);
  }
};

TEST_F(RenderToTextureTest, RectanglesDrawnIntoATextureAreSampledOntoTheScreen) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  NiRenderer* renderer = app_->GetRenderer();
  NiRenderedTexturePtr texture = MakeTarget(renderer);
  ASSERT_TRUE(texture);
  NiRenderTargetGroupPtr group =
      NiRenderTargetGroup::Create(texture->GetBuffer(), renderer, false, false);
  ASSERT_TRUE(group);
  gpu::Device* device = ScreenDevice();
  ASSERT_NE(device, nullptr);

  ASSERT_TRUE(BeginRendererFrame());
  renderer->SetBackgroundColor(NiColorA{1.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_TRUE(BeginRenderTarget(group, NiRenderer::CLEAR_ALL));
  // The top-left quarter of the virtual screen in green.
  Im2DSetCurrentRaster(nullptr);
  Im2DSetRectColour(CColourRGBA{0, 255, 0, 255});
  Im2DDrawRect(0.0f, 0.0f, 0.0f, 320.0f, 240.0f, 0.0f);
  ASSERT_TRUE(EndScreenRenderTarget());

  gpu::Image drawn;
  ASSERT_EQ(device->ReadBack(SurfaceOf(texture->GetBuffer()), &drawn), gpu::Result::kOk);
  ExpectNear(At(drawn, 8, 8), {0, 255, 0}, "the rectangle in the texture");
  ExpectNear(At(drawn, 56, 40), {255, 0, 0}, "the texture's clear");

  // The texture over the whole screen, cleared blue first.
  renderer->SetBackgroundColor(NiColorA{0.0f, 0.0f, 1.0f, 1.0f});
  ASSERT_TRUE(BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL));
  Im2DDrawFullScreenTexture(TextureOf(texture));
  ASSERT_TRUE(EndScreenRenderTarget());
  gpu::Image screen;
  ASSERT_EQ(device->ReadBack(device->BackBuffer(), &screen), gpu::Result::kOk);
  ExpectNear(At(screen, 8, 8), {0, 255, 0}, "the rectangle sampled");
  ExpectNear(At(screen, 56, 40), {255, 0, 0}, "the clear sampled");
  ExpectNear(At(screen, 56, 8), {255, 0, 0}, "right of the rectangle");
  EndAndDisplayFrame();
}

TEST_F(RenderToTextureTest, TheScreenTargetsCopyHoldsTheBackBuffer) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  NiRenderer* renderer = app_->GetRenderer();
  NiRenderedTexture* copy = GetScreenCopyTexture();
  ASSERT_NE(copy, nullptr);
  gpu::Device* device = ScreenDevice();

  ASSERT_TRUE(BeginRendererFrame());
  renderer->SetBackgroundColor(NiColorA{0.0f, 0.0f, 1.0f, 1.0f});
  ASSERT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  Im2DSetCurrentRaster(nullptr);
  Im2DSetRectColour(CColourRGBA{255, 255, 0, 255});
  Im2DDrawRect(320.0f, 240.0f, 0.0f, 640.0f, 480.0f, 0.0f);
  ASSERT_TRUE(EndScreenRenderTarget());
  // Beginning it again copies what the last pass left.
  SetKeepScreenContents(true);
  ASSERT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  SetKeepScreenContents(false);
  gpu::Image kept;
  ASSERT_EQ(device->ReadBack(SurfaceOf(copy->GetBuffer()), &kept), gpu::Result::kOk);
  ExpectNear(At(kept, 56, 40), {255, 255, 0}, "the rectangle copied");
  ExpectNear(At(kept, 8, 8), {0, 0, 255}, "the clear copied");

  // The copy drawn back over a red screen.
  renderer->SetBackgroundColor(NiColorA{1.0f, 0.0f, 0.0f, 1.0f});
  ClearRenderTarget(NiRenderer::CLEAR_ALL);
  Im2DDrawFullScreenTexture(TextureOf(copy));
  ASSERT_TRUE(EndScreenRenderTarget());
  gpu::Image screen;
  ASSERT_EQ(device->ReadBack(device->BackBuffer(), &screen), gpu::Result::kOk);
  ExpectNear(At(screen, 56, 40), {255, 255, 0}, "the copy's rectangle drawn");
  ExpectNear(At(screen, 8, 8), {0, 0, 255}, "the copy's clear drawn");
  EndAndDisplayFrame();
}

}  // namespace
