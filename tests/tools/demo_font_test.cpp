#include "tools/lib/demo_font.h"

#include <gtest/gtest.h>

namespace {

// Alpha of an atlas texel.
uint8_t Alpha(const std::vector<uint8_t>& atlas, uint32_t x, uint32_t y) {
  return atlas[(size_t{y} * kDemoFontAtlasWidth + x) * 4 + 3];
}

TEST(DemoFontTest, TheLettersComeFromTheirRowsOfFivePixels) {
  // 'A': a cap, then open sides, the bar across on the fourth row.
  EXPECT_FALSE(DemoGlyphPixelSet(U'A', 0, 0));
  EXPECT_TRUE(DemoGlyphPixelSet(U'A', 1, 0));
  EXPECT_TRUE(DemoGlyphPixelSet(U'A', 0, 1));
  EXPECT_FALSE(DemoGlyphPixelSet(U'A', 2, 1));
  for (int c = 0; c < 5; ++c) EXPECT_TRUE(DemoGlyphPixelSet(U'A', c, 3));
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_FALSE(DemoGlyphPixelSet(U' ', c, r));
  EXPECT_FALSE(DemoGlyphPixelSet(U'\x7F', 0, 0));
  EXPECT_FALSE(DemoGlyphPixelSet(U'A', 5, 0));
  EXPECT_FALSE(DemoGlyphPixelSet(U'A', 0, 7));
}

TEST(DemoFontTest, EachCharacterSitsInItsCellOfTheGrid) {
  const std::vector<uint8_t> atlas = DemoFontAtlasPixels();
  ASSERT_EQ(atlas.size(), size_t{kDemoFontAtlasWidth} * kDemoFontAtlasHeight * 4);
  // 'A' is character 65: cell 33, column 1 of row 2. Its bar's pixels are
  // two texels across and three down, set in 3 from the left and 6 from the top.
  const uint32_t left = 1 * kDemoFontCellWidth + 3, top = 2 * kDemoFontCellHeight + 6;
  EXPECT_EQ(Alpha(atlas, left, top + 3 * 3), 255) << "the bar's first pixel";
  EXPECT_EQ(Alpha(atlas, left + 9, top + 3 * 3 + 2), 255) << "the bar's last texel";
  EXPECT_EQ(Alpha(atlas, left, top), 0) << "the cap leaves the corner clear";
  EXPECT_EQ(Alpha(atlas, left + 2, top), 255);
  // The space's cell stays clear, and the colour is white throughout.
  for (uint32_t y = 0; y < kDemoFontCellHeight; ++y)
    for (uint32_t x = 0; x < kDemoFontCellWidth; ++x) EXPECT_EQ(Alpha(atlas, x, y), 0);
  EXPECT_EQ(atlas[0], 255);
  EXPECT_EQ(atlas[2], 255);
}

TEST(DemoFontTest, ATextPictureIsCentredInWholePixelSteps) {
  const std::vector<uint8_t> picture = DemoTextPicture("I", 20, 14, 0xFF0000FF, 0x000000FF);
  ASSERT_EQ(picture.size(), size_t{20} * 14 * 4);
  // One letter of 5 x 7 pixels at step 2: 10 x 14 from x 5.
  const auto red = [&](uint32_t x, uint32_t y) { return picture[(size_t{y} * 20 + x) * 4]; };
  EXPECT_EQ(red(5 + 2 * 2, 0), 255) << "the I's top bar";
  EXPECT_EQ(red(4, 0), 0);
  EXPECT_EQ(red(5 + 2 * 2, 7), 255) << "its stem";
  EXPECT_EQ(red(5, 7), 0);
  EXPECT_EQ(picture[3], 255) << "the paper's alpha";
  EXPECT_EQ(DemoTextPicture("", 4, 4, 0xFFFFFFFF, 0).size(), size_t{64});
}

}  // namespace
