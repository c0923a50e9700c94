/*
 * Passes small generated pictures through the JPEG encoder, decoder and file writer and compares
 * the results with the source, within a tolerance because JPEG is lossy. Gradient supplies pixels
 * with known values. The failing cases mute the log around the errors they provoke and unmute it
 * before they end, since the setting outlasts the call that made it.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/jpeg_codec.h"
#include "platform/log.h"

namespace {

// Red runs from 0 to 255 across and green does so downwards, so both sides must be at least 2 or
// the division is by zero. At w = 40 the last column gives 39 * 255 / 39 = 255.
plat::gpu::Image Gradient(uint32_t w, uint32_t h) {
  plat::gpu::Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = 128;
      p[3] = 7;  // dropped: JPEG has no alpha
    }
  return image;
}

TEST(JpegCodec, AnImageComesBackCloseWithFullAlpha) {
  const plat::gpu::Image image = Gradient(40, 24);
  const std::vector<uint8_t> bytes = plat::jpeg::Encode(image, 95);
  ASSERT_GT(bytes.size(), 4u);
  // FF D8 is the marker that starts a JPEG stream.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  plat::gpu::Image back;
  ASSERT_TRUE(plat::jpeg::Decode(bytes.data(), bytes.size(), &back));
  ASSERT_EQ(back.width, 40u);
  ASSERT_EQ(back.height, 24u);
  int worst = 0;
  for (size_t i = 0; i < back.rgba.size(); ++i) {
    // Alpha is left out of the error: the source holds 7 there, and the decoder fills in 255.
    if (i % 4 == 3) {
      EXPECT_EQ(back.rgba[i], 255);
      continue;
    }
    worst = std::max(worst, std::abs(int(back.rgba[i]) - int(image.rgba[i])));
  }
  EXPECT_LE(worst, 12);
}

TEST(JpegCodec, BadInputIsRefusedWithALogLine) {
  plat::SetLogMuted(true);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = plat::jpeg::Encode(Gradient(16, 16));
  // Twenty bytes keep the start marker but have no room for the coding tables and the image data.
  cut.resize(20);
  for (const Case& c : {Case{"empty", {}}, Case{"not a jpeg", {1, 2, 3, 4, 5, 6, 7, 8}},
                        Case{"cut in its header", cut}}) {
    plat::ClearLog();
    // Starts as a filled 1x1 picture, so the checks below prove that a failed decode empties it.
    plat::gpu::Image out{1, 1, {1, 2, 3, 4}};
    EXPECT_FALSE(plat::jpeg::Decode(c.bytes.data(), c.bytes.size(), &out)) << c.name;
    EXPECT_EQ(out.width, 0u) << c.name;
    EXPECT_TRUE(out.rgba.empty()) << c.name;
    EXPECT_FALSE(plat::RecentLogLines().empty()) << c.name;
  }
  // No pixels at all; 10 bytes where 4 * 4 * 4 = 64 are needed; and a buffer that fits its size,
  // 20000 * 1 * 4 = 80000, so that only the width is left to refuse.
  for (const plat::gpu::Image& bad :
       {plat::gpu::Image{}, plat::gpu::Image{4, 4, std::vector<uint8_t>(10)},
        plat::gpu::Image{20000, 1, std::vector<uint8_t>(80000)}})
    EXPECT_TRUE(plat::jpeg::Encode(bad).empty());
  plat::ClearLog();
  plat::SetLogMuted(false);
}

TEST(JpegCodec, WritingReplacesTheFileWholeOrNotAtAll) {
  // The process id keeps two runs at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("jpeg_codec_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "photo.jpg").string();
  ASSERT_TRUE(plat::jpeg::Write(Gradient(8, 8), path));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  plat::SetLogMuted(true);
  EXPECT_FALSE(plat::jpeg::Write(plat::gpu::Image{}, path));
  EXPECT_FALSE(plat::jpeg::Write(Gradient(8, 8), (dir / "missing" / "photo.jpg").string()));
  plat::SetLogMuted(false);
  EXPECT_GT(std::filesystem::file_size(path), 0u) << "the old file stays";
  std::filesystem::remove_all(dir);
}

}  // namespace
