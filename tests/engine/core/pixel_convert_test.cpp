/*
 * Checks pixel conversion and mipmap building against expected bytes, partly worked out by hand
 * and partly computed by simple loops written here. Single pixels fix the bit layout of each
 * format, then pseudo-random buffers and whole images with several faces and levels cover counts,
 * sizes and edges. The byte-order table drives the loops for the 8-bit formats, so one check
 * serves each pair of layouts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_pixel_convert.h"
#include "tests/support/engine_scope.h"

namespace {

using PF = NiPixelFormat;

class PixelConvertTest : public EngineTest {};

// One pixel of red 0xFF, green 0x80, blue 0x10, alpha 0x40 in each format.
TEST_F(PixelConvertTest, OnePixelIntoEachFormat) {
  const uint8_t rgba[4] = {0xFF, 0x80, 0x10, 0x40};
  struct Case {
    const char* what;
    NiPixelFormat to;
    std::vector<uint8_t> want;
  };
  // Packed pixels are stored low byte first. For 5-6-5, 0xF800 | 0x0400 | 2 = 0xFC02, giving 02
  // FC. For 4-4-4-4, alpha is on top and blue at the bottom: 0x4F81. For 5-5-5-1, red is lowest:
  // 31 | 16<<5 | 2<<10 = 0x0A1F, and alpha 0x40 is below half, so its one bit is 0.
  const Case cases[] = {
      {"blue-green-red-alpha", PF::BGRA32, {0x10, 0x80, 0xFF, 0x40}},
      {"red-green-blue", PF::RGB24, {0xFF, 0x80, 0x10}},
      {"blue-green-red", PF::BGR24, {0x10, 0x80, 0xFF}},
      // blue 0x10>>3=2, green 0x80>>2=32, red 0xFF>>3=31: 31<<11 | 32<<5 | 2
      {"5-6-5", PF::BGR565, {0x02, 0xFC}},
      // blue 1, green 8, red 15, alpha 4
      {"4-4-4-4", PF::BGRA4444, {0x81, 0x4F}},
      // red 31, green 16, blue 2, alpha 0
      {"5-5-5-1", PF::RGBA16, {0x1F, 0x0A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected bytes also set the pixel size of the target, so each `want` must hold exactly
    // one pixel.
    std::vector<uint8_t> out(c.want.size());
    ASSERT_TRUE(NiConvertPixels(PF::RGBA32, rgba, c.to, out.data(), 1));
    EXPECT_EQ(out, c.want);
  }
}

TEST_F(PixelConvertTest, NarrowChannelsWidenToTheFullRange) {
  struct Case {
    const char* what;
    NiPixelFormat from;
    std::vector<uint8_t> pixel;
    uint8_t r, g, b, a;
  };
  // The largest narrow value must reach 0xFF, not stop at 31<<3 = 0xF8. A 4-bit 8 becomes 0x88,
  // its digit repeated. A format without alpha reads as opaque, 0xFF.
  const Case cases[] = {
      {"5-6-5 white, no alpha", PF::BGR565, {0xFF, 0xFF}, 0xFF, 0xFF, 0xFF, 0xFF},
      {"4-4-4-4 halves", PF::BGRA4444, {0x88, 0x88}, 0x88, 0x88, 0x88, 0x88},
      {"5-5-5-1 red, alpha off", PF::RGBA16, {0x1F, 0x00}, 0xFF, 0x00, 0x00, 0x00},
      {"24 bits", PF::BGR24, {1, 2, 3}, 3, 2, 1, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t out[4] = {};
    ASSERT_TRUE(NiConvertPixels(c.from, c.pixel.data(), PF::RGBA32, out, 1));
    EXPECT_EQ(out[0], c.r);
    EXPECT_EQ(out[1], c.g);
    EXPECT_EQ(out[2], c.b);
    EXPECT_EQ(out[3], c.a);
  }
}

TEST_F(PixelConvertTest, UnhandledFormatsAreRefused) {
  uint8_t in[16] = {}, out[16] = {};
  // Has the same 32 bits per pixel as RGBA32 but is not little-endian, which alone is enough for a
  // refusal.
  const NiPixelFormat bigEndian(PF::FORMAT_RGBA, 32, 0, false, -1, false, {PF::COMP_RED, 0, 8});
  for (const NiPixelFormat* f : {&PF::DXT1, &PF::PAL8, &PF::BUMP16, &bigEndian}) {
    EXPECT_FALSE(NiCanConvertPixels(*f));
    // An unhandled format is refused both as source and as target.
    EXPECT_FALSE(NiConvertPixels(*f, in, PF::RGBA32, out, 1));
    EXPECT_FALSE(NiConvertPixels(PF::RGBA32, in, *f, out, 1));
  }
  // The functions for whole images refuse too: conversion gives null, and mipmap building gives
  // false.
  NiPixelDataPtr dxt = new NiPixelData(4, 4, PF::DXT1, 1, 1);
  EXPECT_EQ(NiConvertPixelData(*dxt, PF::RGBA32), nullptr);
  EXPECT_FALSE(NiBuildMipmaps(*dxt));
}

TEST_F(PixelConvertTest, WholeImagesKeepLevelsAndFaces) {
  // A level count of 0 asks for the full chain: 4x2, 2x1 and 1x1, hence the three levels expected
  // below.
  NiPixelDataPtr src = new NiPixelData(4, 2, PF::RGBA32, 0, 6);
  for (uint32_t i = 0; i < src->GetTotalSizeInBytes(); ++i) src->GetPixels()[i] = uint8_t(i);
  NiPixelDataPtr bgra = NiConvertPixelData(*src, PF::BGRA32);
  ASSERT_NE(bgra, nullptr);
  EXPECT_EQ(bgra->GetNumFaces(), 6u);
  EXPECT_EQ(bgra->GetNumMipmapLevels(), 3u);
  NiPixelDataPtr back = NiConvertPixelData(*bgra, PF::RGBA32);
  EXPECT_TRUE(back->IsEqualTo(src));
  // Looks into level 1 of the last face: the first byte of a BGRA pixel is blue, the third byte of
  // the RGBA source. This shows that the smaller levels and later faces were converted as well.
  EXPECT_EQ(bgra->GetPixels(1, 5)[0], src->GetPixels(1, 5)[2]);
}

TEST_F(PixelConvertTest, MipmapsAverageTwoByTwoAndRepeatEdges) {
  NiPixelDataPtr p = new NiPixelData(4, 2, PF::RGBA32, 0, 1);
  const uint8_t values[8] = {0, 100, 200, 40, 20, 60, 255, 1};
  // All four bytes of a pixel get the same value, so any channel may be read below. The upper row
  // is 0, 100, 200, 40 and the lower one 20, 60, 255, 1.
  for (uint32_t i = 0; i < 8; ++i) std::memset(p->GetPixels() + 4 * i, values[i], 4);
  ASSERT_TRUE(NiBuildMipmaps(*p));
  // Level 1 (2 x 1): (0+100+20+60)/4 = 45, (200+40+255+1)/4 = 124.
  EXPECT_EQ(p->GetPixels(1)[0], 45);
  EXPECT_EQ(p->GetPixels(1)[4], 124);
  // Level 2 (1 x 1) from a 2 x 1 level: the row repeats, (45+124+45+124+2)/4 = 85.
  EXPECT_EQ(p->GetPixels(2)[3], 85);
  // The build counts as one change to the data, raising the revision from 1 to 2.
  EXPECT_EQ(p->GetRevisionID(), 2u);
}

// The byte orders of the 8-bit formats, red, green, blue, alpha (-1 none).
struct ByteOrder {
  const char* name;
  const NiPixelFormat* format;
  uint32_t bytes;
  // Byte offset of each channel within a pixel. In BGRA32, red is at 2 and blue at 0.
  int at[4];
};
const ByteOrder kByteOrders[] = {{"RGBA32", &PF::RGBA32, 4, {0, 1, 2, 3}},
                                 {"BGRA32", &PF::BGRA32, 4, {2, 1, 0, 3}},
                                 {"RGB24", &PF::RGB24, 3, {0, 1, 2, -1}},
                                 {"BGR24", &PF::BGR24, 3, {2, 1, 0, -1}}};

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  // A linear congruential step that wraps at 32 bits. The top byte is used because the low bits of
  // such a generator repeat after short periods. The same seed gives the same bytes, so a failure
  // can be reproduced.
  for (uint8_t& b : v) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return v;
}

TEST_F(PixelConvertTest, EightBitLayoutsMoveEveryChannelToItsPlace) {
  // A prime count: no block size divides it, so a conversion working in blocks must also get the
  // leftover pixels right.
  const uint32_t count = 37;
  for (const ByteOrder& from : kByteOrders)
    for (const ByteOrder& to : kByteOrders) {
      SCOPED_TRACE(std::string(from.name) + " to " + to.name);
      const std::vector<uint8_t> src = Noise(count * from.bytes, from.bytes * 7 + to.bytes);
      // Filled with a marker value, so bytes the conversion leaves unwritten show up as
      // mismatches.
      std::vector<uint8_t> out(count * to.bytes, 0xEE);
      ASSERT_TRUE(NiConvertPixels(*from.format, src.data(), *to.format, out.data(), count));
      for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c) {
          // The target has no alpha, so there is no byte to check. In the opposite case, when the
          // source has none, 255 is expected.
          if (to.at[c] < 0) continue;
          const uint8_t want = from.at[c] >= 0 ? src[i * from.bytes + uint32_t(from.at[c])] : 255;
          ASSERT_EQ(out[i * to.bytes + uint32_t(to.at[c])], want)
              << "pixel " << i << " channel " << c;
        }
    }
}

// Mipmaps of 8-bit layouts against a box filter written here, at sizes with
// odd and single-texel sides.
TEST_F(PixelConvertTest, EightBitMipmapsAverageEachByteWithEdgesRepeated) {
  const struct { uint32_t w, h; } sizes[] = {{8, 4}, {5, 3}, {1, 6}, {16, 16}};
  // One layout of four bytes and one of three, as the filter has to step by the pixel size.
  for (const ByteOrder& order : {kByteOrders[1], kByteOrders[2]})
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(order.name) + " " + std::to_string(size.w) + "x" +
                   std::to_string(size.h));
      NiPixelDataPtr p = new NiPixelData(size.w, size.h, *order.format, 0, 2);
      // Fills every level with noise, not just the first, so a level the build failed to overwrite
      // would not match its average.
      const std::vector<uint8_t> base = Noise(p->GetTotalSizeInBytes(), size.w * 31 + size.h);
      std::copy(base.begin(), base.end(), p->GetPixels());
      ASSERT_TRUE(NiBuildMipmaps(*p));
      const uint32_t B = order.bytes;
      for (uint32_t f = 0; f < 2; ++f)
        for (uint32_t l = 1; l < p->GetNumMipmapLevels(); ++l) {
          // Each level is checked against the stored level above it, not against the base image,
          // because rounding at one level carries on into the next.
          const uint8_t* above = p->GetPixels(l - 1, f);
          const uint32_t w = p->GetWidth(l - 1), h = p->GetHeight(l - 1);
          for (uint32_t y = 0; y < p->GetHeight(l); ++y)
            for (uint32_t x = 0; x < p->GetWidth(l); ++x)
              for (uint32_t c = 0; c < B; ++c) {
                // The indices are held at the last column and row. With a width of 1, x0 = 0 and
                // x1 = min(1, 0) = 0, so that column counts twice.
                const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                const uint32_t sum = above[(y0 * w + x0) * B + c] + above[(y0 * w + x1) * B + c] +
                                     above[(y1 * w + x0) * B + c] + above[(y1 * w + x1) * B + c];
                // Adding 2 before dividing by 4 rounds to the nearest value, halves upward: a sum
                // of 338 gives 85, where plain division would give 84.
                ASSERT_EQ(p->GetPixels(l, f)[(y * p->GetWidth(l) + x) * B + c], (sum + 2) / 4)
                    << "face " << f << " level " << l << " at " << x << "," << y;
              }
        }
    }
}

}  // namespace
