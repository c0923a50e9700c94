// The game's screen device: each back end takes the application's clears and
// plain quads, presents, and saves the last frame as a PNG; none draws
// nothing. The OpenGL cases skip where the machine has no OpenGL.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/disk_file.h"
#include "platform/gpu.h"
#include "platform/gpu_control.h"
#include "render/screen_device.h"
#include "tests/support/case_names.h"

namespace gpu = plat::gpu;

namespace {

std::string TempPng(const char* name) {
  return ::testing::TempDir() + "screen_device_" + name + ".png";
}

class ScreenDeviceTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetScreenDevice(); }
};

TEST_F(ScreenDeviceTest, NoneDrawsNothing) {
  SelectScreenBackEnd(ScreenBackEnd::kNone);
  ScreenClear(1, 2, 3, 4);
  ScreenPresent();
  EXPECT_EQ(ScreenDevice(), nullptr);
  EXPECT_FALSE(SaveScreenPicture(TempPng("none")));
}

TEST_F(ScreenDeviceTest, RecordingKeepsTheFramesCalls) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  SetScreenSize(32, 16);
  ScreenClear(0x10, 0x20, 0x30, 0xFF);
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, 128);
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, 0);  // invisible: not drawn
  ScreenQuad(0, 0, 1, 1, 0, 480, 0, 0, 0, 255);      // no space: not drawn
  ScreenPresent();
  gpu::Device* d = ScreenDevice();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Params().width, 32u);
  EXPECT_EQ(d->Params().height, 16u);
  EXPECT_EQ(gpu::record::CallCount(*d, "Clear"), 1u);
  EXPECT_EQ(gpu::record::CallCount(*d, "DrawPrimitiveFromMemory"), 1u);
  EXPECT_EQ(gpu::record::CallCount(*d, "Present"), 1u);
}

TEST_F(ScreenDeviceTest, NoPictureBeforeTheFirstFrame) {
  SelectScreenBackEnd(ScreenBackEnd::kRecording);
  ScreenClear(0, 0, 0, 0);
  EXPECT_FALSE(SaveScreenPicture(TempPng("early")));
}

TEST_F(ScreenDeviceTest, AWindowWithoutAWindowSystemFallsBackToRecording) {
  SelectScreenBackEnd(ScreenBackEnd::kWindow);
  ScreenClear(0, 0, 0, 0);
  ASSERT_NE(ScreenDevice(), nullptr);
  EXPECT_EQ(gpu::record::CallCount(*ScreenDevice(), "Clear"), 1u);
}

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
  SelectScreenBackEnd(c.backEnd);
  SetScreenSize(16, 8);
  ScreenClear(0xFF, 0, 0, 0xFF);
  ScreenQuad(0, 0, 640, 480, 640, 480, 0, 0, 0, c.quadAlpha);
  ScreenPresent();
  if (!ScreenDevice()) GTEST_SKIP() << "no device";
  const std::string path = TempPng(c.name);
  ASSERT_TRUE(SaveScreenPicture(path));
  plat::DiskFile f = plat::DiskFile::Open(path, plat::FileAccess::kRead);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_GT(f.Size(), 8);
  gpu::Image image;
  ASSERT_EQ(ScreenDevice()->ReadBack(ScreenDevice()->BackBuffer(), &image), gpu::Result::kOk);
  ASSERT_EQ(image.width, 16u);
  ASSERT_EQ(image.height, 8u);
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
