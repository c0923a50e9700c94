// The game's screen: the renderer made over each back end takes the
// application's clears and plain quads, presents, counts the calls made of
// its device, and saves the last frame as a PNG; none makes no renderer. The
// OpenGL cases skip where the machine has no OpenGL.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/disk_file.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "render/screen_device.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace gpu = plat::gpu;

namespace {

// The name keeps the tests' files apart in the shared temporary directory, so each caller needs
// its own.
std::string TempPng(const char* name) {
  return ::testing::TempDir() + "screen_device_" + name + ".png";
}

// Each test starts with the screen's device system installed and no renderer, then picks a back
// end through MakeRenderer. TearDown resets the screen and clears the system loader, both of which
// are global and would otherwise carry over into later tests.
class ScreenDeviceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallScreenDeviceSystem();
  }
  void TearDown() override {
    ResetScreenDevice();
    NiDX9Renderer::SetSystemLoader(nullptr);
    EngineTest::TearDown();
  }
  // The renderer over the back end, handed to the screen; false without one.
  bool MakeRenderer(ScreenBackEnd backEnd, uint32_t width, uint32_t height) {
    // The back end must be selected before Create, because creating the renderer is what makes the
    // device.
    SelectScreenBackEnd(backEnd);
    NiDX9Renderer* renderer = NiDX9Renderer::Create(width, height, 0, 0, 0);
    // A failed creation passes null on, so the screen is left without a renderer.
    SetScreenRenderer(renderer);
    return renderer != nullptr;
  }
};

TEST_F(ScreenDeviceTest, NoneMakesNoRendererAndDrawsNothing) {
  EXPECT_FALSE(MakeRenderer(ScreenBackEnd::kNone, 32, 16));
  EXPECT_STREQ(NiDX9Renderer::GetLastErrorString(),
               "Creation failed: Could not initialize DirectX9");
  // With no renderer the drawing calls must do nothing: no crash, no device, and nothing added to
  // the call count.
  ScreenClear(1, 2, 3, 4);
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, 128);
  ScreenPresent();
  EXPECT_EQ(ScreenDevice(), nullptr);
  EXPECT_FALSE(SaveScreenPicture(TempPng("none")));
  EXPECT_EQ(GetScreenDeviceCalls().total, 0u);
}

TEST_F(ScreenDeviceTest, RecordingKeepsTheFramesCallsThroughTheRenderer) {
  ASSERT_TRUE(MakeRenderer(ScreenBackEnd::kRecording, 32, 16));
  // Both totals are sampled after creation, so calls made while setting up the renderer drop out
  // of the comparison below.
  const uint64_t before = GetScreenDeviceCalls().total;
  const uint64_t recordedBefore = gpu::record::TotalCalls(*ScreenBackEndDevice());
  ScreenClear(0x10, 0x20, 0x30, 0xFF);
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, 128);
  // Alpha 0 would leave the picture unchanged, so the quad is dropped before it reaches the
  // device.
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, 0);  // invisible: not drawn
  // The coordinate space is 0 wide, so there is nothing to scale the corners by.
  ScreenQuad(0, 0, 1, 1, 0, 480, 0, 0, 0, 255);      // no space: not drawn
  ScreenPresent();
  gpu::Device* d = ScreenDevice();
  ASSERT_NE(d, nullptr);
  // The screen draws through the renderer's own device, while the recorded calls are read from the
  // back end's device.
  EXPECT_EQ(d, ScreenRenderer()->GetD3DDevice());
  EXPECT_EQ(d->Params().width, 32u);
  EXPECT_EQ(d->Params().height, 16u);
  const gpu::Device& back = *ScreenBackEndDevice();
  EXPECT_EQ(gpu::record::CallCount(back, "Clear"), 1u);
  EXPECT_EQ(gpu::record::CallCount(back, "DrawPrimitiveFromMemory"), 1u);
  EXPECT_EQ(gpu::record::CallCount(back, "Present"), 1u);
  // The screen's count sees every call the back end recorded.
  EXPECT_EQ(GetScreenDeviceCalls().total - before, gpu::record::TotalCalls(back) - recordedBefore);
  // Of the three quads only the first, with alpha 128 and a 640 by 480 space, becomes a draw.
  EXPECT_EQ(GetScreenDeviceCalls().draws, 1u);
  EXPECT_EQ(GetScreenDeviceCalls().textureBinds, gpu::record::CallCount(back, "SetTexture"));
  // The quad went through the renderer's state cache.
  EXPECT_EQ(ScreenRenderer()->GetRenderState()->GetRenderState(gpu::rs::kZEnable), 0u);
}

// The test opens a frame and a render target group and closes neither. ScreenPresent has to end
// the group, then the frame, and present once.
TEST_F(ScreenDeviceTest, AFrameBegunIsEndedAndPresentedOnce) {
  ASSERT_TRUE(MakeRenderer(ScreenBackEnd::kRecording, 32, 16));
  NiDX9Renderer* r = ScreenRenderer();
  ScreenBeginFrame();
  EXPECT_EQ(r->GetFrameState(), NiRenderer::FRAMESTATE_INSIDE_FRAME);
  ASSERT_TRUE(
      r->BeginUsingRenderTargetGroup(r->GetDefaultRenderTargetGroup(), NiRenderer::CLEAR_ALL));
  // Inside the frame the quad needs no scene of its own.
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, 255);
  ScreenPresent();
  EXPECT_FALSE(r->IsRenderTargetGroupActive());
  EXPECT_EQ(r->GetFrameState(), NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
  EXPECT_EQ(r->GetFrameID(), 1u);
  const gpu::Device& back = *ScreenBackEndDevice();
  // A second BeginScene here would mean that the quad opened a scene inside the one already
  // running.
  EXPECT_EQ(gpu::record::CallCount(back, "BeginScene"), 1u);
  EXPECT_EQ(gpu::record::CallCount(back, "EndScene"), 1u);
  EXPECT_EQ(gpu::record::CallCount(back, "Present"), 1u);
}

TEST_F(ScreenDeviceTest, NoPictureBeforeTheFirstFrame) {
  ASSERT_TRUE(MakeRenderer(ScreenBackEnd::kRecording, 32, 16));
  ScreenClear(0, 0, 0, 0);
  // Clearing is not enough: a picture can be saved only once a frame has been presented.
  EXPECT_FALSE(SaveScreenPicture(TempPng("early")));
}

TEST_F(ScreenDeviceTest, AWindowWithoutAWindowSystemFallsBackToRecording) {
  ASSERT_TRUE(MakeRenderer(ScreenBackEnd::kWindow, 32, 16));
  ScreenClear(0, 0, 0, 0);
  // The recorder can count this clear only if it is the back end in use, which is how the fallback
  // shows.
  EXPECT_EQ(gpu::record::CallCount(*ScreenBackEndDevice(), "Clear"), 1u);
}

TEST_F(ScreenDeviceTest, TheKeptPictureOutlivesTheRenderer) {
  ASSERT_TRUE(MakeRenderer(ScreenBackEnd::kRecording, 16, 8));
  // Must be set before the renderer is released, since the picture is captured at that moment.
  KeepScreenPictureAtRelease(true);
  ScreenClear(0xFF, 0, 0, 0xFF);
  ScreenPresent();
  // Releases the renderer, so the save below has no device to read and must use the kept picture.
  SetScreenRenderer(nullptr);
  EXPECT_EQ(ScreenDevice(), nullptr);
  const std::string path = TempPng("kept");
  ASSERT_TRUE(SaveScreenPicture(path));
  plat::DiskFile f = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  // A PNG opens with an eight-byte signature, so a larger size means that content follows it.
  EXPECT_GT(f.Size(), 8);
  std::remove(path.c_str());
}

// One back end and one fade over a red clear. The recorder must match exactly because it only
// fills the clear colour; the rasterised cases allow 3 levels for rounding.
struct PictureCase {
  const char* name;
  ScreenBackEnd backEnd;
  uint8_t quadAlpha;  // a black quad over the red clear
  uint8_t red;        // expected red of the top-left pixel
  int tolerance;
};

class ScreenPictureTest : public ScreenDeviceTest,
                          public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ScreenPictureTest, SavesTheLastFrame) {
  const PictureCase& c = GetParam();
  // Only the offscreen cases need OpenGL, so the recording cases still run on a machine without
  // it.
  if (c.backEnd == ScreenBackEnd::kOffscreen && !gpu::CreateGlSystem())
    GTEST_SKIP() << "no OpenGL here";
  ASSERT_TRUE(MakeRenderer(c.backEnd, 16, 8));
  ScreenClear(0xFF, 0, 0, 0xFF);
  // Black at alpha a leaves 255 * (1 - a / 255) of the red: 128 leaves 127, 255 leaves 0, and 0
  // draws nothing.
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, c.quadAlpha);
  ScreenPresent();
  const std::string path = TempPng(c.name);
  ASSERT_TRUE(SaveScreenPicture(path));
  plat::DiskFile f = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_GT(f.Size(), 8);
  gpu::Image image;
  // The colours are checked in the device's back buffer; of the saved file only its presence and
  // size are checked.
  ASSERT_EQ(ScreenDevice()->ReadBack(ScreenDevice()->BackBuffer(), &image), gpu::Result::kOk);
  ASSERT_EQ(image.width, 16u);
  ASSERT_EQ(image.height, 8u);
  // Entries 0 and 1 are the first pixel's red and green. Neither the clear nor the quad has any
  // green, so it stays near 0 in every case.
  EXPECT_NEAR(image.rgba[0], c.red, c.tolerance);
  EXPECT_NEAR(image.rgba[1], 0, c.tolerance);
  std::remove(path.c_str());
}

// The recording device fills cleared targets but draws no quads.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenPictureTest,
    ::testing::Values(PictureCase{"RecordingClear", ScreenBackEnd::kRecording, 0, 255, 0},
                      PictureCase{"RecordingQuadNotRasterised", ScreenBackEnd::kRecording, 255, 255,
                                  0},
                      PictureCase{"OffscreenClear", ScreenBackEnd::kOffscreen, 0, 255, 3},
                      PictureCase{"OffscreenHalfFade", ScreenBackEnd::kOffscreen, 128, 127, 3},
                      PictureCase{"OffscreenBlack", ScreenBackEnd::kOffscreen, 255, 0, 3}),
    CaseName());

}  // namespace
