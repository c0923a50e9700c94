// Windows bitmaps through their reader: hand-written files for the layouts
// the format gives (row padding, either row order, palettes of 4- and 8-bit
// images), the project's writer checked against them, and refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/support/ni_bmp_image_reader.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_binary_stream.h"
#include "platform/log.h"
#include "tests/engine/app/image_refusal.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tools/lib/image_file_writer.h"

namespace {

using PF = NiPixelFormat;
using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v, low byte first; the casts drop the rest. 24 becomes 0x18, 0x00
// whatever the host's byte order.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The two headers: "BM", file size, reserved, pixel offset; then the
// 40-byte information header.
Bytes Headers(int32_t w, int32_t h, uint16_t bits, uint32_t offset, uint32_t imageSize,
              uint32_t colorsUsed = 0, uint32_t compression = 0, uint32_t headerSize = 40) {
  Bytes b = {'B', 'M'};
  Put32(b, offset + imageSize);
  Put32(b, 0);
  Put32(b, offset);
  // Just the declared size changes with headerSize; the same 40 bytes follow in any case. That
  // lets HeaderSizeFour claim 4 without moving a later field.
  Put32(b, headerSize);
  // Signed sizes go out in two's complement, so a height of -2 is stored as FE FF FF FF and a
  // negative width in the same way.
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(h));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  Put32(b, imageSize);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, colorsUsed);
  Put32(b, 0);
  return b;
}

// Takes the first part by value and appends to that copy, so nested calls build a file from left
// to right and a caller's own bytes stay as they were.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A new reader for each call keeps one test's state out of the next. A refused file gives null, so
// callers assert the result before they look into it.
NiPixelDataPtr Read(const Bytes& file, NiPixelData* reuse = nullptr) {
  NiBmpImageReader reader;
  NiMemStream stream(file.data(), uint32_t(file.size()));
  return reader.ReadFile(stream, reuse);
}

// Copies level 0 at the size the image itself reports, so comparing with an expected list also
// shows that row padding is gone: k24Bit holds 24 pixel bytes, the image 18.
Bytes Pixels(const NiPixelData& data) {
  const uint8_t* p = data.GetPixels(0);
  return Bytes(p, p + data.GetSizeInBytes(0));
}

class BmpReaderTest : public EngineTest {};

// 24 bits, 3 wide, 2 high, bottom row first: rows of 9 bytes and 3 of padding.
const Bytes k24Bit =
    Cat(Headers(3, 2, 24, 54, 24), {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  // bottom
                                    11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0});

TEST_F(BmpReaderTest, RowsArePaddedToFourBytesAndStoredBottomUp) {
  NiPixelDataPtr image = Read(k24Bit);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::RGB24));
  // The second stored row comes first, because the file starts at the bottom. Each pixel turns
  // from blue, green, red to red, green, blue: 11, 12, 13 is read as 13, 12, 11.
  EXPECT_EQ(Pixels(*image), (Bytes{13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7}));
  image_file::BmpImageSpec spec;
  spec.width = 3;
  spec.height = 2;
  // The writer is given rows from the top, unpadded and still in blue, green, red order; flipping
  // and padding them is its part of the work.
  spec.pixels = {11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(image_file::WriteBMPImage(spec), k24Bit);
}

TEST_F(BmpReaderTest, ANegativeHeightIsReadTopDown) {
  const Bytes file = Cat(Headers(1, -2, 32, 54, 8), {1, 2, 3, 4, 5, 6, 7, 8});
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::RGBA32));
  EXPECT_EQ(image->GetHeight(0), 2u);
  // The rows keep their stored order here. Red and blue change places and the fourth byte stays as
  // alpha: 1, 2, 3, 4 is read as 3, 2, 1, 4.
  EXPECT_EQ(Pixels(*image), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
  image_file::BmpImageSpec spec;
  spec.bits = 32;
  spec.width = 1;
  spec.height = -2;
  spec.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(image_file::WriteBMPImage(spec), file);
}

// Colours used 0 on an 8-bit image: all 256 entries are read.
TEST_F(BmpReaderTest, EightBitsWithNoColourCountReadAFullPalette) {
  Bytes palette;
  for (uint32_t i = 0; i < 256; ++i)
    palette.insert(palette.end(), {uint8_t(i), 0, uint8_t(255 - i), 0});
  // The pixels start after 54 header bytes and 256 entries of 4 bytes. The row has two indices and
  // two bytes of padding.
  const Bytes file = Cat(Cat(Headers(2, 1, 8, 54 + 1024, 4), palette), {0, 255, 0, 0});
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::PAL8));
  EXPECT_EQ(Pixels(*image), (Bytes{0, 255}));
  ASSERT_TRUE(image->GetPalette());
  ASSERT_EQ(image->GetPalette()->GetNumEntries(), 256u);
  // Entry 255 is stored as 255, 0, 0, 0: blue, green, red and a spare byte. It reads as red 0,
  // green 0, blue 255, and its alpha is 255 rather than the stored 0.
  EXPECT_EQ(image->GetPalette()->GetEntries()[255], (NiPalette::PaletteEntry{0, 0, 255, 255}));
  EXPECT_FALSE(image->GetPalette()->GetHasAlpha());
}

// 4 bits, 3 wide: two bytes a row (high half first) padded to four; a gap
// between the palette and the pixels is skipped.
TEST_F(BmpReaderTest, FourBitIndicesUnpackHighHalfFirst) {
  const Bytes palette = {1, 2, 3, 0, 4, 5, 6, 0};
  const Bytes file =
      Cat(Cat(Cat(Headers(3, 1, 4, 54 + 8 + 2, 4, 2), palette), {0xEE, 0xEE}), {0x10, 0x10, 0, 0});
  NiPixelDataPtr image = Read(file);
  ASSERT_TRUE(image);
  EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), PF::PAL8));
  // The bytes 0x10, 0x10 hold the indices 1, 0, 1, 0; the width of 3 leaves out the last one.
  EXPECT_EQ(Pixels(*image), (Bytes{1, 0, 1}));
  EXPECT_EQ(image->GetPalette()->GetEntries()[1], (NiPalette::PaletteEntry{6, 5, 4, 255}));
  image_file::BmpImageSpec spec;
  spec.bits = 4;
  spec.width = 3;
  spec.height = 1;
  spec.colorsUsed = 2;
  spec.palette = palette;
  spec.gap = 2;
  spec.pixels = {1, 0, 1};
  Bytes written = image_file::WriteBMPImage(spec);
  // The sizes must agree before bytes 62 and 63 are touched. The gap starts at 62, after 54 header
  // bytes and two palette entries of 4 bytes.
  ASSERT_EQ(written.size(), file.size());
  written[62] = written[63] = 0xEE;  // the gap's bytes are the writer's own
  EXPECT_EQ(written, file);
  // Through the palette into 32-bit colour.
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  NiPixelDataPtr rgba = converter->ConvertPixelData(*image, PF::RGBA32, nullptr, false);
  ASSERT_TRUE(rgba);
  // Indices 1, 0, 1 pick the entries stored as 4, 5, 6 and 1, 2, 3, which come out with red first
  // and alpha 255.
  EXPECT_EQ(Pixels(*rgba), (Bytes{6, 5, 4, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
}

struct RefusalCase {
  const char* name;
  Bytes file;
  const char* logged;  // null: refused without a word
};

class BmpRefusalTest : public BmpReaderTest, public ::testing::WithParamInterface<RefusalCase> {};

// The read is passed as a lambda, so it does not run before ExpectImageRefused is entered.
TEST_P(BmpRefusalTest, IsRefusedSafely) {
  ExpectImageRefused([&] { return Read(GetParam().file); }, GetParam().logged);
}

// Some rows aim at arithmetic limits. HugeFewBytes asks for 2^30 x 2^30 x 4 = 2^62 bytes, a
// product that is 0 in 32 bits; ColoursPastTheFile asks for 0x40000000 x 4 palette bytes, which
// also wraps to 0. INT32_MIN has no positive counterpart in int32_t, so its height cannot simply
// be negated. RunLength carries its full 1028 bytes, so the compression field is what gets it
// refused, not a lack of data.
INSTANTIATE_TEST_SUITE_P(
    Table, BmpRefusalTest,
    ::testing::Values(
        RefusalCase{"NotBM", Cat(Bytes{'M', 'B'}, Bytes(60, 0)), nullptr},
        RefusalCase{"RunLength", Cat(Headers(1, 1, 8, 54 + 1024, 4, 0, 1), Bytes(1028, 0)),
                    nullptr},
        RefusalCase{"SixteenBits", Cat(Headers(1, 1, 16, 54, 4), Bytes(4, 0)), nullptr},
        RefusalCase{"HeaderSizeFour", Cat(Headers(1, 1, 24, 54, 4, 0, 0, 4), Bytes(4, 0)), nullptr},
        RefusalCase{"ShortHeaders", Bytes{'B', 'M', 1, 2, 3}, "inside its headers"},
        RefusalCase{"RowsMissing", Cat(Headers(4, 4, 24, 54, 48), Bytes(20, 0)), "needs"},
        RefusalCase{"HugeFewBytes", Cat(Headers(1 << 30, 1 << 30, 32, 54, 0), Bytes(8, 0)),
                    "needs"},
        RefusalCase{"PalettePastTheEnd", Cat(Headers(1, 1, 8, 54, 4, 200), Bytes(8, 0)), "needs"},
        RefusalCase{"NegativeWidth", Cat(Headers(-3, 1, 24, 54, 12), Bytes(12, 0)), "wide"},
        RefusalCase{"NoPixels", Headers(0, 5, 24, 54, 0), "nothing to read"},
        RefusalCase{"ColoursPastTheFile", Cat(Headers(1, 1, 8, 54, 4, 0x40000000), Bytes(8, 0)),
                    "needs"},
        RefusalCase{"PixelOffsetPastTheFile", Cat(Headers(1, 1, 24, 0x7FFFFFFF, 4), Bytes(4, 0)),
                    "needs"},
        RefusalCase{"TallestTopDown", Cat(Headers(1, INT32_MIN, 24, 54, 4), Bytes(4, 0)), "needs"}),
    CaseName());

}  // namespace
