// Painting one texture over another through the kept scratch target: on the
// offscreen OpenGL device the painted texture's opaque texels cover the
// base and its clear ones let it through; on the recording device the
// pass's own frame, its two draws and the kept scratch. The OpenGL cases
// skip where the machine has no OpenGL.
#include "render/texture_composite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/animation/ni_animation_library.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/gpu_control.h"
#include "render/im2d.h"
#include "render/objects/render_states.h"
#include "render/render_provider.h"
#include "render/renderer_frame.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "tests/support/engine_scope.h"
#include "tests/support/scoped_service.h"

namespace gpu = plat::gpu;

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

// 4 x 4 texels; `left` on the left half, `right` on the right half.
NiSourceTexturePtr Picture(Rgba left, Rgba right) {
  NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const Rgba c = x < 2 ? left : right;
      // Texels are packed row by row at four bytes each, so x 2, y 1 starts at byte (1 * 4 + 2) *
      // 4 = 24.
      uint8_t* p = pixels->GetPixels() + (y * 4 + x) * 4;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  NiTexture::FormatPrefs prefs;
  prefs.m_eAlphaFmt = 2;  // smooth alpha, as the dictionaries' painted textures
  return NiSourceTexture::Create(pixels, prefs);
}

// Each test picks its own device through Start, because some need real pixels and others only the
// recorded calls. The state behind the render functions is shared by the whole process, so it is
// reset around each test.
class TextureCompositeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiAnimationLibraryInit();
    InstallScreenDeviceSystem();
    ResetIm2D();
  }
  void TearDown() override {
    // The kept textures go first, while the renderer they were made with still exists.
    ReleaseCompositeTextures();
    // `app_` is null when a test never called Start, or when Start gave up for want of OpenGL.
    if (app_) app_->Terminate();
    app_.reset();
    ResetIm2D();
    ResetRendererFrameState();
    ResetRenderStatesState();
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    NiAnimationLibraryShutdown();
    EngineTest::TearDown();
  }
  // Returns false when the device can't be had, leaving the caller to skip or fail. The OpenGL
  // check comes before anything is built, and the back end is selected before CreateRenderer,
  // which needs to know which device to open.
  bool Start(ScreenBackEnd backEnd, int32_t width, int32_t height) {
    if (backEnd == ScreenBackEnd::kOffscreen && !gpu::CreateGlSystem()) return false;
    app_ = std::make_unique<ZelkoMain>();
    SelectScreenBackEnd(backEnd);
    app_->width = width;
    app_->height = height;
    if (!app_->CreateRenderer() || !ScreenRenderer()) return false;
    app_->GetRenderer()->SetDefaultMaterial(nullptr);
    return true;
  }
  // Gives 0 when there is no texture, no buffer or no renderer data, or when the data is of
  // another type and the cast yields null.
  static gpu::Handle SurfaceOf(NiRenderedTexture* texture) {
    Ni2DBuffer* buffer = texture ? texture->GetBuffer() : nullptr;
    auto* data = buffer ? dynamic_cast<NiDX92DBufferData*>(buffer->GetRendererData()) : nullptr;
    return data ? data->GetSurface() : 0;
  }
  // In a 32-wide image the texel at (24, 16) starts at byte (16 * 32 + 24) * 4 = 2144. The
  // coordinates are not checked against the image's size.
  static Rgba At(const gpu::Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Allows 3 steps per channel for rounding in the blend and readback. Alpha is not compared, so
  // the alpha in `want` has no effect.
  static void ExpectNear(const Rgba& got, const Rgba& want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 3) << where;
    EXPECT_NEAR(got.g, want.g, 3) << where;
    EXPECT_NEAR(got.b, want.b, 3) << where;
  }
  // This is a running total for the recording device, so a test takes it before and after a pass
  // and compares the difference.
  static uint64_t Draws() {
    return gpu::record::CallCount(*ScreenBackEndDevice(), "DrawIndexedPrimitive");
  }
  std::unique_ptr<ZelkoMain> app_;
  // The render states reach the device through the render service.
  RenderProvider render_;
  // Declared after `render_` so that it is destroyed first and the service never outlives its
  // registration.
  ScopedService<RenderService> renderGuard_{&render_};
};

TEST_F(TextureCompositeTest, ThePaintedTexturesClearTexelsLetTheBaseThrough) {
  if (!Start(ScreenBackEnd::kOffscreen, 64, 48)) GTEST_SKIP() << "no OpenGL here";
  NiSourceTexturePtr skin = Picture({200, 40, 40, 255}, {200, 40, 40, 255});
  NiSourceTexturePtr tattoo = Picture({20, 30, 220, 255}, {0, 255, 0, 0});
  NiRenderedTexturePtr out = PaintTextureOver(skin, tattoo, nullptr, 32);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetWidth(), 32u);
  EXPECT_NE(out.Get(), CompositeScratchTexture()) << "the composite is a texture of its own";
  gpu::Image image;
  ASSERT_EQ(ScreenDevice()->ReadBack(SurfaceOf(out), &image), gpu::Result::kOk);
  // Four texels stretched over 32 pixels take 8 each, so the halves meet at x 16. Columns 4 and 24
  // lie far enough from that seam that linear filtering can't mix the two colours there.
  ExpectNear(At(image, 4, 16), {20, 30, 220, 255}, "the tattoo's opaque half");
  ExpectNear(At(image, 24, 16), {200, 40, 40, 255}, "the skin through the clear half");
  EXPECT_EQ(GetRendererFrameState(), kFrameNone) << "the pass's own frame is over";

  // A second paint over the first result into a target given: the first
  // tattoo stays where the second is clear.
  NiSourceTexturePtr second = Picture({0, 0, 0, 0}, {240, 240, 20, 255});
  // `out` is both the base and the target here, so the pass has to finish reading the old picture
  // before it writes the new one. The raw pointer stays valid because `out` still holds the
  // texture.
  NiRenderedTexture* given = out;
  NiRenderedTexturePtr again = PaintTextureOver(out, second, given, 32);
  ASSERT_EQ(again.Get(), given);
  ASSERT_EQ(ScreenDevice()->ReadBack(SurfaceOf(again), &image), gpu::Result::kOk);
  ExpectNear(At(image, 4, 16), {20, 30, 220, 255}, "the first tattoo kept");
  ExpectNear(At(image, 24, 16), {240, 240, 20, 255}, "the second tattoo over the skin");
}

TEST_F(TextureCompositeTest, EachPassReplacesTheScratchAndDrawsBaseAndPaint) {
  // The recording device needs no OpenGL, so a failed start is an error here and not a reason to
  // skip.
  ASSERT_TRUE(Start(ScreenBackEnd::kRecording, 64, 48));
  EXPECT_EQ(CompositeTextureSize(), 256u) << "a display under 512 makes small composites";
  NiSourceTexturePtr skin = Picture({200, 40, 40, 255}, {200, 40, 40, 255});
  NiSourceTexturePtr shirt = Picture({0, 0, 200, 255}, {0, 0, 0, 0});
  const uint64_t before = Draws();
  NiRenderedTexturePtr first = PaintTextureOver(skin, shirt, nullptr, 16);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetWidth(), 16u);
  EXPECT_EQ(first->GetHeight(), 16u);
  EXPECT_EQ(Draws() - before, 2u) << "the base, then the painted texture";
  // Holding a reference keeps the first scratch alive. Were it freed, the next one could be
  // allocated at the same address and the pointer comparison below would prove nothing.
  NiRenderedTexturePtr scratch = CompositeScratchTexture();
  ASSERT_TRUE(scratch);
  NiRenderedTexturePtr second = PaintTextureOver(skin, shirt, nullptr, 16);
  ASSERT_TRUE(second);
  EXPECT_NE(CompositeScratchTexture(), scratch.Get()) << "a new scratch for each pass";
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_EQ(GetRendererFrameState(), kFrameNone);
}

TEST_F(TextureCompositeTest, InsideATargetInUseOrWithoutATextureNothingIsPainted) {
  ASSERT_TRUE(Start(ScreenBackEnd::kRecording, 64, 48));
  NiSourceTexturePtr skin = Picture({200, 40, 40, 255}, {200, 40, 40, 255});
  EXPECT_FALSE(PaintTextureOver(skin, nullptr, nullptr, 16));
  EXPECT_FALSE(PaintTextureOver(nullptr, skin, nullptr, 16));
  EXPECT_FALSE(PaintTextureOver(skin, skin, nullptr, 0));
  // An open frame with the default target bound stands for a caller in the middle of its own
  // drawing; the paint must refuse and leave that target alone.
  ASSERT_TRUE(BeginRendererFrame());
  ASSERT_TRUE(BeginDefaultRenderTarget(NiRenderer::CLEAR_ALL));
  EXPECT_FALSE(PaintTextureOver(skin, skin, nullptr, 16)) << "another target is bound";
  EXPECT_TRUE(IsRenderTargetInUse()) << "and stays bound";
  EndAndDisplayFrame();
}

// Start is not called, so there is no display size to go by and the composite size falls back to
// 256.
TEST_F(TextureCompositeTest, WithoutARendererNothingIsPainted) {
  EXPECT_EQ(CompositeTextureSize(), 256u);
  NiSourceTexturePtr skin = Picture({1, 2, 3, 255}, {1, 2, 3, 255});
  EXPECT_FALSE(PaintTextureOver(skin, skin, nullptr, 16));
}

}  // namespace
