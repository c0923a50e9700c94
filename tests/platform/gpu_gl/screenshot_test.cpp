// Screenshots: a read-back image becomes a PNG file whose header says what
// the image is; malformed images and unwritable paths are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/disk_file.h"
#include "platform/gpu_gl/screenshot.h"
#include "platform/log.h"

namespace gpu = plat::gpu;

namespace {

// Red is four times the column and green four times the row, so neighbouring pixels differ; the
// casts would wrap from 64 on, but the largest size used here, 48, stops at 47 * 4 = 188. The
// buffer holds exactly w * h * 4 bytes.
gpu::Image Gradient(uint32_t w, uint32_t h) {
  gpu::Image image;
  image.width = w;
  image.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      image.rgba.insert(image.rgba.end(), {uint8_t(x * 4), uint8_t(y * 4), 0x80, 0xFF});
  return image;
}

// Reads four bytes, most significant first, the order PNG uses for integers. There is no bounds
// check, so at + 3 must lie inside the buffer.
uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(Screenshot, EncodesAPngOfTheImage) {
  const gpu::Image image = Gradient(48, 20);
  const std::vector<uint8_t> png = gpu::EncodePng(image);
  if (png.empty()) GTEST_SKIP() << "no PNG library in this build";
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 8-byte signature, a 25-byte IHDR chunk (length 4, type 4, data 13, CRC 4) and an empty
  // 12-byte IEND. This also keeps the fixed offsets below in range.
  ASSERT_GT(png.size(), 8u + 25u + 12u);
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), 48u);
  EXPECT_EQ(BigEndian(png, 20), 20u);
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 6) << "RGBA";
  // IEND carries no data, so its type sits just before the closing 4-byte CRC.
  EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
  EXPECT_EQ(gpu::EncodePng(image), png) << "the same bytes every time";
}

TEST(Screenshot, RefusesMalformedImagesAndPaths) {
  plat::SetLogMuted(true);
  gpu::Image short_rows = Gradient(8, 8);
  // An 8 by 8 image needs 256 bytes; this leaves 255.
  short_rows.rgba.pop_back();
  EXPECT_TRUE(gpu::EncodePng(short_rows).empty());
  EXPECT_TRUE(gpu::EncodePng(gpu::Image{}).empty());
  EXPECT_FALSE(gpu::WritePng(short_rows, "/tmp/never_written.png"));
  EXPECT_FALSE(gpu::WritePng(Gradient(4, 4), "/no/such/folder/shot.png"));
  plat::SetLogMuted(false);
}

TEST(Screenshot, WritesTheFileWhole) {
  const gpu::Image image = Gradient(16, 16);
  if (gpu::EncodePng(image).empty()) GTEST_SKIP() << "no PNG library in this build";
  const std::string path = ::testing::TempDir() + "gpu_screenshot_test.png";
  ASSERT_TRUE(gpu::WritePng(image, path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A file longer than this buffer would be cut short and fail the comparison.
  std::vector<uint8_t> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(bytes, gpu::EncodePng(image));
}

}  // namespace
