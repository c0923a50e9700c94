// The screen post-process drawn on the offscreen OpenGL device with the
// demo's own effect sources: each pass reads the screen copy or its own
// targets and lands on the back buffer. Skips where there is no OpenGL.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/dx9/effect/ni_d3dx_effect_state_manager.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_texture_data.h"
#include "fx/effect_primitives.h"
#include "fx/screen_fx.h"
#include "platform/effect.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "platform/paths_control.h"
#include "render/im2d.h"
#include "render/renderer_frame.h"
#include "render/screen_device.h"
#include "render/zelko_main.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"
#include "tools/lib/post_process_fx.h"

namespace gpu = plat::gpu;

namespace {

// The same 4:3 shape as the virtual 640 x 480 screen, so five virtual units make one pixel on both
// axes. The sample points in the tests depend on this.
constexpr int32_t kWidth = 128, kHeight = 96;
constexpr int32_t kGlowArea = 14;

struct Rgb {
  int r, g, b;
};

// The engine as the program has it: other tests here leave it running.
class ScreenFxGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    // The engine is shut down in TearDown only if this test started it, so one left running by
    // another test survives.
    startedEngine_ = !NiIsInitialised();
    if (startedEngine_) NiInit(nullptr);
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zgame_screen_fx_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The sources are written under the same directory that becomes the data root, because Start
    // later names only their folder.
    plat::SetDataRoot(root_);
    ASSERT_TRUE(tools::WriteDemoPostProcessEffects(root_));
    InstallScreenDeviceSystem();
    ResetIm2D();
    g_heatHazeSources.Clear();
    fx_ = std::make_unique<CScreenFX>();
  }
  void TearDown() override {
    // The effects and targets were made on the renderer's device, so they go before the
    // application that owns it. app_ is null when Start gave up early or was never called.
    fx_.reset();
    if (app_) app_->Terminate();
    app_.reset();
    ResetIm2D();
    ResetRendererFrameState();
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    plat::SetDataRoot("");
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of TearDown.
    std::filesystem::remove_all(root_, ec);
    if (startedEngine_) NiShutdown();
    plat::SetLogMuted(false);
  }
  // The renderer, effects and targets; false to skip.
  bool Start() {
    // False at any stage makes the test skip. How many effects loaded and whether the targets were
    // made is only recorded, so that a failure there fails a test and does not pass for a missing
    // OpenGL.
    if (!gpu::CreateGlSystem()) return false;
    SelectScreenBackEnd(ScreenBackEnd::kOffscreen);
    app_ = std::make_unique<ZelkoMain>();
    app_->width = kWidth;
    app_->height = kHeight;
    if (!app_->CreateRenderer()) return false;
    auto* renderer = NiDynamicCast<NiDX9Renderer>(app_->GetRenderer());
    if (!renderer) return false;
    loaded_ = fx_->LoadMissingEffects(tools::kPostProcessFolder, renderer->GetD3DDevice(),
                                      NiD3DXEffectStateManager::GetEffectStateManager(renderer));
    targets_ = fx_->CreateTargets(renderer, kWidth, kHeight);
    return true;
  }
  // The chain's frame over the screen copy; glow only where asked.
  ScreenFxFrame Frame(bool exterior) const {
    ScreenFxFrame frame;
    // Glow settings are read for kGlowArea alone, so an exterior frame, in area 0, has none.
    frame.area = exterior ? 0 : kGlowArea;
    frame.exterior = exterior;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.seconds = 1.0f;
    // Valid only after Start has succeeded, since the screen copy's renderer data comes from the
    // running renderer.
    auto* data = static_cast<NiDX9TextureData*>(GetScreenCopyTexture()->GetRendererData());
    frame.sceneTexture = data->GetD3DTexture();
    return frame;
  }
  // One frame: the background and a rectangle (virtual 640 x 480 units)
  // drawn as the world would be, the chain, then the back buffer read.
  gpu::Image Draw(const ScreenFxFrame& frame, CColourRGBA background, CColourRGBA colour,
                  const float rect[4]) {
    gpu::Image image;
    // The checks in here are EXPECT because ASSERT returns without a value and cannot be used in a
    // function that returns an image.
    EXPECT_TRUE(BeginRendererFrame());
    app_->GetRenderer()->SetBackgroundColor(
        NiColorA{background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f});
    EXPECT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
    // No raster means the rectangle is drawn in plain colour.
    Im2DSetCurrentRaster(nullptr);
    Im2DSetRectColour(colour);
    Im2DDrawRect(rect[0], rect[1], 0.0f, rect[2], rect[3], 0.0f);
    // As the frame does after the world: back on the screen, keeping it.
    EndScreenRenderTarget();
    EXPECT_TRUE(BeginScreenRenderTarget(0));
    fx_->Render(frame);
    EXPECT_TRUE(EndScreenRenderTarget());
    gpu::Device* device = ScreenDevice();
    // Read before EndAndDisplayFrame, while the back buffer still holds this frame.
    EXPECT_EQ(device->ReadBack(device->BackBuffer(), &image), gpu::Result::kOk);
    EndAndDisplayFrame();
    return image;
  }
  static Rgb At(const gpu::Image& image, int x, int y) {
    // Four bytes a pixel, row by row: (64, 48) in a picture 128 wide starts at byte (48 × 128 +
    // 64) × 4 = 24832. The alpha is not returned.
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // Nothing but what each case asks for.
  void Quiet() {
    // Each test has its own CScreenFX, so a test calls this once and then turns on just the pass
    // it wants to see.
    ScreenFxRequests& r = fx_->Requests();
    r.depthOfFieldOn = false;
    r.glowOn = false;
  }

  bool startedEngine_ = false;
  std::string root_;
  std::unique_ptr<ZelkoMain> app_;
  // Declared after app_, so that member destruction also drops the effects before the renderer.
  std::unique_ptr<CScreenFX> fx_;
  int32_t loaded_ = 0;
  bool targets_ = false;
};

// Left, top, right and bottom in virtual units.
const float kMiddle[4] = {240.0f, 180.0f, 400.0f, 300.0f};
const float kLeftHalf[4] = {0.0f, 0.0f, 320.0f, 480.0f};

TEST_F(ScreenFxGlTest, EveryEffectReadsAndItsTechniquesCompile) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  EXPECT_EQ(loaded_, kScrFxEffects);
  EXPECT_TRUE(targets_);
  for (int32_t i = 0; i < kScrFxEffects; ++i) {
    plat::fx::Effect* effect = fx_->GetEffect(i);
    ASSERT_NE(effect, nullptr) << kScreenFxEffectNames[i];
    // Every technique is tried, not only those the other tests happen to draw with, so a source
    // that fails to compile is named here.
    for (uint32_t t = 0; t < effect->GetDesc().techniques; ++t)
      EXPECT_TRUE(effect->ValidateTechnique(effect->GetTechnique(t)))
          << kScreenFxEffectNames[i] << " technique " << t;
  }
}

TEST_F(ScreenFxGlTest, AFrameNoPassDrawsIsLeftAsTheWorldDrewIt) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  Quiet();
  const gpu::Image image =
      Draw(Frame(false), CColourRGBA{40, 40, 40, 255}, CColourRGBA{250, 250, 250, 255}, kMiddle);
  EXPECT_EQ(fx_->PassesDrawn(), 0u);
  // One sample inside the rectangle and one in the background. With no pass drawn the values must
  // match exactly, so there is no tolerance.
  const Rgb middle = At(image, 64, 48), corner = At(image, 2, 2);
  EXPECT_EQ(middle.r, 250);
  EXPECT_EQ(corner.r, 40);
}

TEST_F(ScreenFxGlTest, GlowSpreadsABrightSquareIntoItsSurroundings) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  ASSERT_TRUE(targets_);
  Quiet();
  // The lookup passed below returns kGlowArea whatever the name, so this line applies to the area
  // that Frame(false) reports.
  const std::string settings = "Glow 1 200 255 4 1 1\n";
  fx_->ReadAreaSettings(settings.data(), uint32_t(settings.size()),
                        [](const char*) { return kGlowArea; });
  const gpu::Image image =
      Draw(Frame(false), CColourRGBA{40, 40, 40, 255}, CColourRGBA{250, 250, 250, 255}, kMiddle);
  EXPECT_EQ(fx_->PassesDrawn(), 4u) << "bright, across, down, combine";
  // The square spans x 48..80, y 36..60 of 128 x 96.
  const Rgb beside = At(image, 44, 48), far = At(image, 2, 2), inside = At(image, 64, 48);
  // x 44 is four pixels outside the square's left edge at 48, where the background alone would
  // give 40.
  EXPECT_GT(beside.r, 60) << "light spilled past the square's edge";
  EXPECT_NEAR(far.r, 40, 4) << "the far corner is untouched";
  EXPECT_GE(inside.r, 250);
}

TEST_F(ScreenFxGlTest, MonochromeTurnsColourToItsBrightness) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  Quiet();
  fx_->Requests().monochromeOn = true;
  const gpu::Image image =
      Draw(Frame(false), CColourRGBA{0, 0, 255, 255}, CColourRGBA{255, 0, 0, 255}, kLeftHalf);
  EXPECT_EQ(fx_->PassesDrawn(), 1u);
  // The colours meet at x 64, so the two samples are well clear of the edge. The brightness is the
  // usual weighting: 0.299 × 255 is about 76 for red and 0.114 × 255 about 29 for blue.
  const Rgb red = At(image, 20, 48), blue = At(image, 100, 48);
  EXPECT_NEAR(red.r, 76, 4);
  EXPECT_NEAR(red.g, 76, 4);
  EXPECT_NEAR(red.b, 76, 4);
  EXPECT_NEAR(blue.r, 29, 4);
  EXPECT_NEAR(blue.b, 29, 4);
}

TEST_F(ScreenFxGlTest, DepthOfFieldBlursTheEdgesOutdoorsAndLeavesTheMiddle) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  Quiet();
  fx_->Requests().depthOfFieldOn = true;
  fx_->Requests().depthOfFieldStrength = 255;
  // Ends at pixel 64 across and 48 down, so rows 45 and 50 lie on either side of its lower edge.
  const float quarter[4] = {0.0f, 0.0f, 320.0f, 240.0f};
  const gpu::Image image =
      Draw(Frame(true), CColourRGBA{0, 0, 0, 255}, CColourRGBA{255, 255, 255, 255}, quarter);
  EXPECT_EQ(fx_->PassesDrawn(), 2u) << "the half-size blur, then the focus";
  // The white quarter's lower edge: a full step at the middle of the
  // picture, a soft one at its left edge.
  const int middleStep = At(image, 62, 45).r - At(image, 62, 50).r;
  const int edgeStep = At(image, 1, 45).r - At(image, 1, 50).r;
  EXPECT_GE(middleStep, 250);
  EXPECT_LT(edgeStep, 220);
  // The blur softens the edge but does not wipe it out: the upper row must remain the brighter
  // one.
  EXPECT_GT(edgeStep, 0);
}

TEST_F(ScreenFxGlTest, MotionBlurMixesTheLastFramesIntoThisOne) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  Quiet();
  fx_->Requests().playerBlurOn = true;
  fx_->Requests().playerBlurFactor = 2.0f;  // strength 100: half of the history
  const float all[4] = {0.0f, 0.0f, 640.0f, 480.0f};
  // The first frame fills the screen with white and exists to fill the history; its image is not
  // needed.
  Draw(Frame(false), CColourRGBA{0, 0, 0, 255}, CColourRGBA{255, 255, 255, 255}, all);
  EXPECT_EQ(fx_->FramePassCount(), 3) << "the history seeded, then accumulated and shown";
  // This frame is all black, so any brightness in it can come only from the history. Its pass
  // count is one lower because the history no longer needs seeding.
  const gpu::Image second =
      Draw(Frame(false), CColourRGBA{0, 0, 0, 255}, CColourRGBA{0, 0, 0, 255}, all);
  EXPECT_EQ(fx_->FramePassCount(), 2);
  EXPECT_NEAR(At(second, 64, 48).r, 128, 4) << "half white from the frame before";
}

TEST_F(ScreenFxGlTest, ThePhotoTakesItsPartOfTheSceneAtItsOwnSize) {
  if (!Start()) GTEST_SKIP() << "no OpenGL here (no EGL context could be made)";
  Quiet();
  ASSERT_TRUE(fx_->CreatePhotoTarget(app_->GetRenderer(), kWidth, kHeight, 0.3f, 0.5f));
  NiRenderedTexture* photo = fx_->PhotoTexture();
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->GetWidth(), 40u) << "38.4 rounded up to eight";
  // Half of 96 is already a multiple of eight, so this side is not rounded.
  EXPECT_EQ(photo->GetHeight(), 48u);
  const float none[4] = {0, 0, 0, 0};
  EXPECT_FALSE(fx_->RenderSceneToPhoto(none)) << "outside a frame";

  // The left half red over blue; the photo takes the right three quarters
  // of the top half, where blue meets red a third of the way in.
  ASSERT_TRUE(BeginRendererFrame());
  app_->GetRenderer()->SetBackgroundColor(NiColorA{0.0f, 0.0f, 1.0f, 1.0f});
  ASSERT_TRUE(BeginScreenRenderTarget(NiRenderer::CLEAR_ALL));
  Im2DSetCurrentRaster(nullptr);
  Im2DSetRectColour(CColourRGBA{255, 0, 0, 255});
  Im2DDrawRect(kLeftHalf[0], kLeftHalf[1], 0.0f, kLeftHalf[2], kLeftHalf[3], 0.0f);
  EndScreenRenderTarget();
  ASSERT_TRUE(BeginScreenRenderTarget(0));
  // Fractions of the screen as left, top, right, bottom: pixels 32 to 128 across and 0 to 48 down.
  // Red ends at 64, a third of the way, which is about column 13 of the photo's 40.
  const float part[4] = {0.25f, 0.0f, 1.0f, 0.5f};
  EXPECT_TRUE(fx_->RenderSceneToPhoto(part));
  // Drawing the photo switches the render target, and the screen must come back afterwards or the
  // end call below would have no target to end.
  EXPECT_TRUE(IsRenderTargetInUse()) << "the screen is bound again";
  EXPECT_TRUE(EndScreenRenderTarget());
  gpu::Image shot;
  // The pixels are also read straight from the target's surface, which gives ReadPhoto something
  // independent to be compared with.
  auto* buffer = dynamic_cast<NiDX92DBufferData*>(photo->GetBuffer()->GetRendererData());
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(ScreenDevice()->ReadBack(buffer->GetSurface(), &shot), gpu::Result::kOk);
  gpu::Image read;
  ASSERT_TRUE(fx_->ReadPhoto(&read));
  EXPECT_EQ(read.width, 40u);
  EXPECT_EQ(read.height, 48u);
  EXPECT_EQ(read.rgba, shot.rgba) << "the photo's own pixels";
  // A null image is refused with false.
  EXPECT_FALSE(fx_->ReadPhoto(nullptr));
  EndAndDisplayFrame();
  // Columns 4 and 36 lie well to either side of the seam near 13, so filtering there cannot
  // disturb them.
  const Rgb left = At(shot, 4, 24), right = At(shot, 36, 24);
  EXPECT_GT(left.r, 240);
  EXPECT_LT(left.b, 15);
  EXPECT_LT(right.r, 15);
  EXPECT_GT(right.b, 240);
}

}  // namespace
