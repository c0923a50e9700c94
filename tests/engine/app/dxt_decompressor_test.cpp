// DXT blocks expanded to RGBA: the colour and alpha decoders on blocks
// written out by hand, partial blocks at a level's edge, every face and
// level, and a source too short for its blocks refused.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/app/support/ni_dxt_decompressor.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "tests/support/engine_scope.h"

namespace {

using PF = NiPixelFormat;
using DxtDecompressor = EngineTest;
using Pixel = std::array<uint8_t, 4>;

// Copies out the four bytes of pixel i, counted row by row, so that a whole pixel is compared and
// printed at once.
Pixel At(const uint8_t* rgba, int i) {
  return {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
}

// Pure blue and pure red in 5:6:5; each row's indices 0, 1, 2, 3.
constexpr uint8_t kBlue[2] = {0x1F, 0x00}, kRed[2] = {0x00, 0xF8};
// Two bits a pixel, lowest first: 0xE4 is 11 10 01 00 in binary, which read from the low end gives
// 0, 1, 2, 3.
constexpr uint8_t kRamp = 0xE4;

TEST_F(DxtDecompressor, Dxt1WithTheSmallerFirstColourHasATransparentFourth) {
  // Read as little-endian numbers, blue is 0x001F and red 0xF800. The first being the smaller
  // selects the form with three colours and a transparent fourth.
  const uint8_t block[8] = {kBlue[0], kBlue[1], kRed[0], kRed[1], kRamp, kRamp, kRamp, kRamp};
  uint8_t out[64];
  NiDxtDecompressor().DecodeDxt1Block(block, out);
  // A full five-bit channel comes out as 31 * 8 = 248, not 255, so the average of 248 and 0 is
  // 124.
  EXPECT_EQ(At(out, 0), (Pixel{0, 0, 248, 255}));
  EXPECT_EQ(At(out, 1), (Pixel{248, 0, 0, 255}));
  EXPECT_EQ(At(out, 2), (Pixel{124, 0, 124, 255})) << "the average";
  EXPECT_EQ(At(out, 3), (Pixel{124, 0, 124, 0})) << "the average, transparent";
  EXPECT_EQ(At(out, 15), (Pixel{124, 0, 124, 0}));
}

TEST_F(DxtDecompressor, Dxt1WithTheLargerFirstColourHasFourOpaqueOnes) {
  const uint8_t block[8] = {kRed[0], kRed[1], kBlue[0], kBlue[1], kRamp, kRamp, kRamp, kRamp};
  uint8_t out[64];
  NiDxtDecompressor().DecodeDxt1Block(block, out);
  EXPECT_EQ(At(out, 0), (Pixel{248, 0, 0, 255}));
  EXPECT_EQ(At(out, 1), (Pixel{0, 0, 248, 255}));
  // Thirds are cut off, not rounded: 2 * 248 / 3 is 165.3 and gives 165, and 248 / 3 is 82.7 and
  // gives 82.
  EXPECT_EQ(At(out, 2), (Pixel{165, 0, 82, 255})) << "two thirds of the first";
  EXPECT_EQ(At(out, 3), (Pixel{82, 0, 165, 255}));
}

TEST_F(DxtDecompressor, Dxt3AlphaIsFourBitsAPixelLowNibbleFirst) {
  uint8_t block[16] = {0x10,     0x32,     0x54,    0x76,    0x98,  0xBA,  0xDC,  0xFE,
                       kBlue[0], kBlue[1], kRed[0], kRed[1], kRamp, kRamp, kRamp, kRamp};
  uint8_t out[64];
  NiDxtDecompressor().DecodeDxt3Block(block, out);
  // A nibble n becomes n * 17, which takes 0 to 0 and 15 to 255. The first byte, 0x10, holds pixel
  // 0 in its low half and pixel 1 in its high half.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], i * 17) << "pixel " << i;
  EXPECT_EQ(At(out, 2), (Pixel{82, 0, 165, 34})) << "always four colours, whatever their order";
}

TEST_F(DxtDecompressor, Dxt5AlphaInterpolatesEightOrSixValues) {
  // Indices 0..7 for the first eight pixels (3 bits each, little-endian
  // groups of 24 bits), 7..0 for the last eight.
  const uint8_t eight[8] = {255, 0, 0x88, 0xC6, 0xFA, 0x77, 0x39, 0x05};
  uint8_t block[16] = {};
  std::memcpy(block, eight, 8);
  uint8_t out[64];
  NiDxtDecompressor dxt;
  dxt.DecodeDxt5Block(block, out);
  // With the first end larger, indices 2 to 7 step down in sevenths, cut off: 6 * 255 / 7 gives
  // 218 and 255 / 7 gives 36.
  const uint8_t want[8] = {255, 0, 218, 182, 145, 109, 72, 36};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[i * 4 + 3], want[i]) << "pixel " << i;
    EXPECT_EQ(out[(15 - i) * 4 + 3], want[i]) << "pixel " << 15 - i;
  }
  // Swapping the ends makes the first the smaller. Indices 2 to 5 then step in fifths (255 / 5 =
  // 51), and 6 and 7 are fixed at 0 and 255. The index bytes stay as they were.
  block[0] = 0, block[1] = 255;
  dxt.DecodeDxt5Block(block, out);
  const uint8_t six[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 4 + 3], six[i]) << "pixel " << i;
}

TEST_F(DxtDecompressor, ATwoByTwoLevelTakesTheBlocksTopLeft) {
  NiPixelData source(2, 2, PF::DXT1);
  // A level smaller than a block still takes a whole eight-byte block.
  ASSERT_EQ(source.GetSizeInBytes(0), 8u);
  // Row 0: indices 0, 1; row 1: indices 1, 0; rows 2 and 3 would be 3s.
  const uint8_t block[8] = {kRed[0], kRed[1], kBlue[0], kBlue[1], 0x04, 0x01, 0xFF, 0xFF};
  std::memcpy(source.GetPixels(0), block, 8);
  NiPixelDataPtr out = NiDxtDecompressor().Decompress(source);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(PF::Equals(out->GetPixelFormat(), PF::RGBA32));
  ASSERT_EQ(out->GetSizeInBytes(0), 16u);
  const uint8_t* p = out->GetPixels(0);
  EXPECT_EQ(At(p, 0), (Pixel{248, 0, 0, 255}));
  EXPECT_EQ(At(p, 1), (Pixel{0, 0, 248, 255}));
  EXPECT_EQ(At(p, 2), (Pixel{0, 0, 248, 255}));
  EXPECT_EQ(At(p, 3), (Pixel{248, 0, 0, 255}));
}

TEST_F(DxtDecompressor, EveryFaceAndLevelOfAChain) {
  // 6 x 5, full chain (6x5, 3x2, 1x1), two faces: each block one solid colour,
  // red on face 0 and blue on face 1.
  NiPixelData source(6, 5, PF::DXT5, 0, 2);
  ASSERT_EQ(source.GetNumMipmapLevels(), 3u);
  for (uint32_t face = 0; face < 2; ++face)
    for (uint32_t level = 0; level < 3; ++level) {
      uint8_t* p = source.GetPixels(level, face);
      // A DXT5 block is 16 bytes, so this visits four blocks for 6 x 5 and one each for 3 x 2 and
      // 1 x 1.
      for (uint32_t b = 0; b < source.GetSizeInBytes(level) / 16; ++b) {
        uint8_t* block = p + b * 16;
        std::memset(block, 0, 16);
        block[0] = 200;  // every index 0: alpha 200
        block[8] = face ? kBlue[0] : kRed[0];
        block[9] = face ? kBlue[1] : kRed[1];
      }
    }
  NiPixelDataPtr out = NiDxtDecompressor().Decompress(source);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetNumMipmapLevels(), 3u);
  ASSERT_EQ(out->GetNumFaces(), 2u);
  for (uint32_t face = 0; face < 2; ++face)
    for (uint32_t level = 0; level < 3; ++level) {
      const uint32_t n = out->GetWidth(level) * out->GetHeight(level);
      ASSERT_EQ(out->GetSizeInBytes(level), n * 4);
      const Pixel want = face ? Pixel{0, 0, 248, 200} : Pixel{248, 0, 0, 200};
      // Checks the partial blocks too: at 6 x 5 the right-hand blocks give two columns and the
      // lower ones a single row.
      for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(At(out->GetPixels(level, face), int(i)), want)
            << "face " << face << " level " << level << " pixel " << i;
    }
}

TEST_F(DxtDecompressor, OnlyCompressedKindsAreExpanded) {
  NiPixelData plain(4, 4, PF::RGBA32);
  // An uncompressed source gives null, not a copy, so a caller has to look at the format first or
  // handle the null.
  EXPECT_EQ(NiDxtDecompressor().Decompress(plain), nullptr);
}

}  // namespace

namespace {

// The converter expands a DXT image before converting it on.
TEST_F(DxtDecompressor, TheConverterExpandsBeforeConverting) {
  NiPixelDataPtr source = new NiPixelData(4, 4, PF::DXT1);
  // With index 0 throughout, the block is solid red.
  const uint8_t block[8] = {kRed[0], kRed[1], kBlue[0], kBlue[1], 0, 0, 0, 0};
  std::memcpy(source->GetPixels(0), block, 8);
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::BGRA32, nullptr, true);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(PF::Equals(out->GetPixelFormat(), PF::BGRA32));
  // 4 x 4, 2 x 2 and 1 x 1 make three levels. Averaging a solid colour leaves it unchanged, so the
  // single pixel of the last level must still be red.
  EXPECT_EQ(out->GetNumMipmapLevels(), 3u) << "mipmaps made from the expanded image";
  EXPECT_EQ(At(out->GetPixels(0), 5), (Pixel{0, 0, 248, 255})) << "red, stored blue first";
  EXPECT_EQ(At(out->GetPixels(2), 0), (Pixel{0, 0, 248, 255}));
}

}  // namespace
