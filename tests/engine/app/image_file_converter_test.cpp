// The application's image converter: which pairs it converts, the pixels it
// writes, the mipmaps it makes, its place in the application's life, and a
// 32-bit RGBA source texture reaching the OpenGL device as itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/ni_application.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/demo_images.h"
#include "tools/lib/image_file_writer.h"

namespace {

using PF = NiPixelFormat;

// One row: a source and a destination format, and whether the converter should accept the pair.
// Formats are held by address, so what a row points to must last for the whole run.
struct PairCase {
  const char* name;
  const PF* source;
  const PF* destination;
  bool converts;
};

class ConverterPairTest : public EngineTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ConverterPairTest, SaysWhetherItConverts) {
  // Only the formats are asked about here; no pixel data is made. The tests further down check
  // what the accepted conversions write.
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  EXPECT_EQ(converter->CanConvertPixelData(*GetParam().source, *GetParam().destination),
            GetParam().converts);
}

// The answer depends on direction and on the exact pair. RGBA32 goes to 5-6-5 but BGRA32 does not,
// DXT5 expands to BGRA32 but RGBA32 does not compress, and PAL8 reaches 24-bit colour while PAL4
// does not shrink to 5-6-5.
INSTANTIATE_TEST_SUITE_P(
    Table, ConverterPairTest,
    ::testing::Values(PairCase{"EqualFormats", &PF::PAL8, &PF::PAL8, true},
                      PairCase{"Rgba32ToBgra32", &PF::RGBA32, &PF::BGRA32, true},
                      PairCase{"Bgra32ToRgba32", &PF::BGRA32, &PF::RGBA32, true},
                      PairCase{"Rgb24ToBgra32", &PF::RGB24, &PF::BGRA32, true},
                      PairCase{"Rgba32To565", &PF::RGBA32, &PF::BGR565, true},
                      PairCase{"Rgba32To4444", &PF::RGBA32, &PF::BGRA4444, true},
                      PairCase{"Rgba32ToCompressed", &PF::RGBA32, &PF::DXT1, false},
                      PairCase{"CompressedToBgra32", &PF::DXT5, &PF::BGRA32, true},
                      PairCase{"Rgba5551ToBgra5551", &PF::RGBA16, &PF::BGRA16, true},
                      PairCase{"Bgra5551ToRgba5551", &PF::BGRA16, &PF::RGBA16, true},
                      PairCase{"Rgba5551To565", &PF::RGBA16, &PF::BGR565, false},
                      PairCase{"Bgra32To565", &PF::BGRA32, &PF::BGR565, false},
                      PairCase{"Bgra32ToBump", &PF::BGRA32, &PF::BUMP16, false},
                      PairCase{"Pal8ToBgra32", &PF::PAL8, &PF::BGRA32, true},
                      PairCase{"Pala8To565", &PF::PALA8, &PF::BGR565, true},
                      PairCase{"Pal4ToRgba32", &NiImageReader::PAL4, &PF::RGBA32, true},
                      PairCase{"Pal4To565", &NiImageReader::PAL4, &PF::BGR565, false},
                      PairCase{"Pal8ToPal4", &PF::PAL8, &NiImageReader::PAL4, false},
                      PairCase{"Pal8ToRgb24", &PF::PAL8, &PF::RGB24, true},
                      PairCase{"Pal4ToPala4", &NiImageReader::PAL4, &NiImageReader::PALA4, true},
                      PairCase{"Pala8ToPal8", &PF::PALA8, &PF::PAL8, true},
                      PairCase{"Rgba32ToRgb24", &PF::RGBA32, &PF::RGB24, true},
                      PairCase{"Rgb24ToBgr24", &PF::RGB24, &PF::BGR24, true},
                      PairCase{"Rgba32ToBump16", &PF::RGBA32, &PF::BUMP16, true},
                      PairCase{"Rgb24ToBumpLuma32", &PF::RGB24, &PF::BUMPLUMA32, true},
                      PairCase{"Bump16ToBumpLuma32", &PF::BUMP16, &PF::BUMPLUMA32, true},
                      PairCase{"Bump16ToRgba32", &PF::BUMP16, &PF::RGBA32, false},
                      PairCase{"Argb32ToBgra32", &PF::ARGB32, &PF::BGRA32, true},
                      PairCase{"Bgrx32ToBgra32", &PF::BGRX32, &PF::BGRA32, false},
                      PairCase{"HalfFloatsToTheirByteOrder", &PF::RGBA64H, &PF::RGBA64H_BE, true},
                      PairCase{"ByteOrderAndLayoutDiffer", &PF::RGBA64H, &PF::RGBA128F_BE, false},
                      PairCase{"Rgba32ToGreenFirst24", &PF::RGBA32,
                               [] {
                                 // Static, so that the address the lambda returns stays valid
                                 // after it ends. The masks put green in the first byte, red in
                                 // the second and blue in the third, an order that the converter
                                 // refuses even at 24 bits.
                                 static const PF f =
                                     PF::CreateFromMasks(24, 0xFF00, 0xFF, 0xFF0000, 0);
                                 return &f;
                               }(),
                               false}),
    CaseName());

// Bytes of a one-level image in the given format.
NiPixelDataPtr Image(uint32_t w, uint32_t h, const PF& format, const std::vector<uint8_t>& bytes,
                     uint32_t levels = 1) {
  NiPixelDataPtr data = new NiPixelData(w, h, format, levels, 1);
  // Copies as many bytes as it is given, starting at level 0, so a caller must pass no more than
  // the image holds. Packed formats count bytes, not pixels: four 4-bit pixels are two bytes.
  std::copy(bytes.begin(), bytes.end(), data->GetPixels(0));
  return data;
}

// Copies one level out as a vector, so that a comparison checks its size as well as its bytes.
std::vector<uint8_t> Level(const NiPixelData& data, uint32_t level) {
  const uint8_t* p = data.GetPixels(level);
  return std::vector<uint8_t>(p, p + data.GetSizeInBytes(level));
}

class ConverterTest : public EngineTest {
 protected:
  // Each test gets a fresh converter. As a member of the derived class it is built after the
  // EngineTest base and released before that base is destroyed.
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
};

TEST_F(ConverterTest, ChannelsMoveToTheDestinationsOrder) {
  NiPixelDataPtr rgba = Image(2, 1, PF::RGBA32, {10, 20, 30, 40, 50, 60, 70, 80});
  // The null argument means there is no pixel data to reuse, and false asks for no mipmaps. Each
  // pixel's first and third bytes trade places: 10, 20, 30, 40 becomes 30, 20, 10, 40.
  NiPixelDataPtr bgra = converter->ConvertPixelData(*rgba, PF::BGRA32, nullptr, false);
  ASSERT_TRUE(bgra);
  EXPECT_TRUE(PF::Equals(bgra->GetPixelFormat(), PF::BGRA32));
  EXPECT_EQ(Level(*bgra, 0), (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));

  NiPixelDataPtr rgb = Image(1, 1, PF::RGB24, {1, 2, 3});
  NiPixelDataPtr opaque = converter->ConvertPixelData(*rgb, PF::BGRA32, nullptr, false);
  ASSERT_TRUE(opaque);
  EXPECT_EQ(Level(*opaque, 0), (std::vector<uint8_t>{3, 2, 1, 255})) << "no alpha reads opaque";

  // 5-6-5: red 0xF8 keeps its top five bits, green 0xFC its top six.
  NiPixelDataPtr one = Image(1, 1, PF::RGBA32, {0xF8, 0xFC, 0x08, 0x00});
  // Blue 0x08 loses its low three bits and becomes 1. The source alpha of 0 has no place in this
  // format and is dropped.
  NiPixelDataPtr packed = converter->ConvertPixelData(*one, PF::BGR565, nullptr, false);
  ASSERT_TRUE(packed);
  const std::vector<uint8_t> bytes = Level(*packed, 0);
  ASSERT_EQ(bytes.size(), 2u);
  // The 16-bit value is stored low byte first: 0xF800 for red, 0x07E0 for green and 1 for blue
  // make 0xFFE1, so the bytes are 0xE1 and 0xFF.
  EXPECT_EQ(uint32_t(bytes[0] | bytes[1] << 8), (0x1Fu << 11) | (0x3Fu << 5) | 0x01u);

  EXPECT_FALSE(converter->ConvertPixelData(*rgba, PF::DXT1, nullptr, false));
}

// 5:5:5:1 to its mirror: all ones stay all ones, red moves to the top bits.
TEST_F(ConverterTest, FiveBitChannelsSwapPlaces) {
  // The second pixel is 0x001F, with only the low five bits set, which are red in this layout. In
  // the mirrored layout red takes bits 10 to 14, so it becomes 0x7C00, stored as 0x00, 0x7C.
  NiPixelDataPtr source = Image(2, 1, PF::RGBA16, {0xFF, 0xFF, 0x1F, 0x00});
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::BGRA16, nullptr, false);
  ASSERT_TRUE(out);
  EXPECT_EQ(Level(*out, 0), (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x7C}));
}

// A 4 x 4 image gets three levels; level 1's first pixel is the truncated
// average of the four pixels under it, and a 1-pixel-high level averages pairs.
TEST_F(ConverterTest, MipmapsAverageTheLevelBefore) {
  std::vector<uint8_t> bytes(4 * 4 * 4, 0);
  const uint8_t reds[4] = {10, 21, 30, 40};  // pixels (0,0), (1,0), (0,1), (1,1)
  // Pixel numbers in a four-wide image, y * 4 + x, so (0,1) is 4 and (1,1) is 5. These four pixels
  // lie under the first pixel of level 1.
  const size_t at[4] = {0, 1, 4, 5};
  for (int i = 0; i < 4; ++i) bytes[at[i] * 4] = reds[i];
  NiPixelDataPtr source = Image(4, 4, PF::RGBA32, bytes);
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::BGRA32, nullptr, true);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->GetNumMipmapLevels(), 3u);
  // The sum is 101, and shifting right by two gives 25; the fraction is cut off, not rounded.
  EXPECT_EQ(out->GetPixels(1)[2], (10 + 21 + 30 + 40) >> 2) << "red sits third in BGRA";

  NiPixelDataPtr row = Image(2, 1, PF::RGBA32, {100, 0, 0, 255, 51, 0, 0, 255});
  // The format stays the same here, yet the mipmaps are still made, so equal formats must not be
  // taken as nothing to do. The single row averages two pixels: 151 >> 1 is 75.
  NiPixelDataPtr rowOut = converter->ConvertPixelData(*row, PF::RGBA32, nullptr, true);
  ASSERT_TRUE(rowOut);
  ASSERT_EQ(rowOut->GetNumMipmapLevels(), 2u);
  EXPECT_EQ(rowOut->GetPixels(1)[0], (100 + 51) >> 1);

  // A width of 3 stops only the mipmaps. The conversion itself still succeeds and gives one level.
  NiPixelDataPtr odd = Image(3, 2, PF::RGBA32, std::vector<uint8_t>(3 * 2 * 4, 7));
  NiPixelDataPtr oddOut = converter->ConvertPixelData(*odd, PF::BGRA32, nullptr, true);
  ASSERT_TRUE(oddOut);
  EXPECT_EQ(oddOut->GetNumMipmapLevels(), 1u) << "no mipmaps for a size not a power of two";
}

TEST_F(ConverterTest, FittingReuseDataIsFilledAndReturned) {
  NiPixelDataPtr source = Image(2, 2, PF::RGBA32, std::vector<uint8_t>(16, 9));
  // Reuse data fits here with the same size, destination format and level count. The result must
  // be that very object, not a copy of it.
  NiPixelDataPtr reuse = new NiPixelData(2, 2, PF::BGRA32, 1, 1);
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::BGRA32, reuse, false);
  EXPECT_EQ(out, reuse);
  EXPECT_EQ(Level(*reuse, 0), std::vector<uint8_t>(16, 9));
  // Data that does not fit is passed over without an error, so a caller has to use the returned
  // pointer and not assume that its own object was filled.
  NiPixelDataPtr small = new NiPixelData(1, 1, PF::BGRA32, 1, 1);
  NiPixelDataPtr other = converter->ConvertPixelData(*source, PF::BGRA32, small, false);
  ASSERT_TRUE(other);
  EXPECT_NE(other, small) << "another size gets new pixel data";
  EXPECT_EQ(other->GetWidth(0), 2u);
}

// A 256 x 256 RGB24 image asked for mipmaps as RGBA32 gets all nine levels.
TEST_F(ConverterTest, AFullChainOfNineLevels) {
  std::vector<uint8_t> bytes(256 * 256 * 3);
  // The values wrap at 256, and neighbouring pixels differ by 21 in each channel, so an average
  // taken from the wrong pixels would be likely to show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  NiPixelDataPtr source = Image(256, 256, PF::RGB24, bytes);
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::RGBA32, nullptr, true);
  ASSERT_TRUE(out);
  // Halving 256 down to 1 takes eight steps, which with level 0 makes nine levels.
  ASSERT_EQ(out->GetNumMipmapLevels(), 9u);
  const uint8_t* l0 = source->GetPixels(0);
  // Reads a channel of the RGB24 source, three bytes a pixel. For red at the top left the four
  // values are 0, 21, 0 and 21, as row 1 starts at byte 768 and 768 * 7 wraps to 0; their sum of
  // 42 gives 10.
  auto at = [&](uint32_t x, uint32_t y, uint32_t c) { return uint32_t(l0[(y * 256 + x) * 3 + c]); };
  for (uint32_t c = 0; c < 3; ++c)
    EXPECT_EQ(out->GetPixels(1)[c], (at(0, 0, c) + at(1, 0, c) + at(0, 1, c) + at(1, 1, c)) >> 2);
  // The source has no alpha, so level 0 is filled with 255, and averaging four such values keeps
  // it at 255.
  EXPECT_EQ(out->GetPixels(1)[3], 255);
  EXPECT_EQ(out->GetWidth(8), 1u);
}

// Palettes mipmap through RGB24 or RGBA32; a palette-less palettized image
// converts to nothing.
TEST_F(ConverterTest, PalettesMipmapThroughTheirColours) {
  const NiPalette::PaletteEntry entries[2] = {{0, 0, 0, 0}, {200, 100, 50, 20}};
  // The pixels are indices, which can't be averaged themselves: halfway between two indices is an
  // unrelated colour. They have to be looked up first.
  NiPixelDataPtr source = Image(2, 2, PF::PALA8, {0, 1, 1, 1});
  source->SetPalette(new NiPalette(true, 2, entries));
  NiPixelDataPtr chain = converter->GenerateMipmapLevels(*source, nullptr);
  ASSERT_TRUE(chain);
  // This palette has alpha, so the chain is made in RGBA32 to keep it.
  EXPECT_TRUE(PF::Equals(chain->GetPixelFormat(), PF::RGBA32));
  ASSERT_EQ(chain->GetNumMipmapLevels(), 2u);
  // Three of the four pixels use the second entry and the first is all zero, so each channel is
  // three times its value shifted right by two: 600 gives 150, 300 gives 75, 150 gives 37 and 60
  // gives 15.
  EXPECT_EQ(Level(*chain, 1), (std::vector<uint8_t>{150, 75, 37, 15}));
  NiPixelDataPtr bare = Image(2, 2, PF::PAL8, {0, 1, 1, 1});
  EXPECT_FALSE(converter->ConvertPixelData(*bare, PF::BGRA32, nullptr, false));
  // The refusal is about the source format: BGRA32 has the same channels as RGBA32, but
  // GenerateMipmapLevels does not take it.
  EXPECT_FALSE(
      converter->GenerateMipmapLevels(*Image(2, 2, PF::BGRA32, std::vector<uint8_t>(16)), nullptr))
      << "only palettes, RGB24 and RGBA32 make mipmaps";
}

// Palette to palette: the indices are copied; adding alpha makes every
// entry opaque, dropping it gives a table of the whole index range.
TEST_F(ConverterTest, PaletteToPaletteCopiesIndicesAndTheTable) {
  const NiPalette::PaletteEntry entries[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 33}};
  NiPixelDataPtr opaque = Image(2, 1, PF::PAL8, {2, 1});
  // The palette is declared to be without alpha, though its entries still carry alpha bytes of 0,
  // 0 and 33. Those bytes mean nothing then, and must not reach the converted table as
  // transparency.
  opaque->SetPalette(new NiPalette(false, 3, entries));
  NiPixelDataPtr withAlpha = converter->ConvertPixelData(*opaque, PF::PALA8, nullptr, false);
  ASSERT_TRUE(withAlpha);
  EXPECT_EQ(Level(*withAlpha, 0), (std::vector<uint8_t>{2, 1}));
  ASSERT_TRUE(withAlpha->GetPalette());
  ASSERT_EQ(withAlpha->GetPalette()->GetNumEntries(), 3u);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(withAlpha->GetPalette()->GetEntries()[i].m_ucAlpha, 255);
  EXPECT_NE(withAlpha->GetPalette(), opaque->GetPalette()) << "the source's table is left alone";
  // The 33 is still there, so the opaque values were written to a new table. Writing them to the
  // shared one would change every image that uses it.
  EXPECT_EQ(opaque->GetPalette()->GetEntries()[2].m_ucAlpha, 33);

  // Four pixels of four bits each fit in two bytes. The conversion copies the packed bytes as they
  // are, since an index keeps its meaning in the new format.
  NiPixelDataPtr four = Image(4, 1, NiImageReader::PALA4, {0x21, 0x10});
  four->SetPalette(new NiPalette(true, 3, entries));
  NiPixelDataPtr dropped = converter->ConvertPixelData(*four, NiImageReader::PAL4, nullptr, false);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(Level(*dropped, 0), (std::vector<uint8_t>{0x21, 0x10}));
  ASSERT_TRUE(dropped->GetPalette());
  EXPECT_FALSE(dropped->GetPalette()->GetHasAlpha());
  // Three entries grow to sixteen, one for each value a 4-bit index can take, so that no index can
  // point past the table. The added entries are zero, as the check of entry 15 shows.
  EXPECT_EQ(dropped->GetPalette()->GetNumEntries(), 16u);
  EXPECT_EQ(dropped->GetPalette()->GetEntries()[2].m_ucBlue, 9);
  EXPECT_EQ(dropped->GetPalette()->GetEntries()[15], NiPalette::PaletteEntry{});
}

// Another byte order: the same layout swaps, in place when the source is
// handed as the reuse data; another layout is refused.
TEST_F(ConverterTest, ByteOrderSwapsOnlyTheSameLayout) {
  // Four channels of two bytes each, so the swap works on pairs: 1, 2 becomes 2, 1.
  NiPixelDataPtr source = Image(1, 1, PF::RGBA64H, {1, 2, 3, 4, 5, 6, 7, 8});
  NiPixelDataPtr swapped = converter->ConvertPixelData(*source, PF::RGBA64H_BE, nullptr, false);
  ASSERT_TRUE(swapped);
  EXPECT_NE(swapped, source);
  EXPECT_FALSE(swapped->GetPixelFormat().GetLittleEndian());
  EXPECT_EQ(Level(*swapped, 0), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7}));
  EXPECT_EQ(Level(*source, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The source is also the reuse data, so this call overwrites it. The check that the first
  // conversion left the source alone therefore has to come before this line.
  NiPixelDataPtr inPlace = converter->ConvertPixelData(*source, PF::RGBA64H_BE, source, false);
  EXPECT_EQ(inPlace, source);
  EXPECT_EQ(Level(*source, 0), (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 8, 7}));
  // Here both the byte order and the channel layout differ, and a byte swap alone cannot bridge
  // that.
  EXPECT_FALSE(converter->ConvertPixelData(*Image(1, 1, PF::RGBA32, {1, 2, 3, 4}), PF::RGBA128F_BE,
                                           nullptr, false));
}

// A height map's red differences across and down; the last column and row
// look back, a one-pixel-high level has no V, a constant map no slope.
TEST_F(ConverterTest, HeightMapsBecomeBumpMaps) {
  // Red holds the heights 10, 30 and 25, and alpha holds 90 to 92. The other channels are zero and
  // play no part in the result.
  NiPixelDataPtr heights = Image(3, 1, PF::RGBA32, {10, 0, 0, 90, 30, 0, 0, 91, 25, 0, 0, 92});
  NiPixelDataPtr bump = converter->ConvertToBumpMap(*heights, PF::BUMP16);
  ASSERT_TRUE(bump);
  EXPECT_TRUE(PF::Equals(bump->GetPixelFormat(), PF::BUMPLUMA32)) << "RGBA32 keeps its luminance";
  // Each pixel is the slope across, the slope down, the source alpha and the height. The first
  // slope is 30 - 10 = 20 and the second 25 - 30 = -5; the last pixel has no right neighbour, so
  // it repeats the step before it. Negative slopes are stored as signed bytes, -5 as 251.
  EXPECT_EQ(Level(*bump, 0),
            (std::vector<uint8_t>{20, 0, 90, 10, uint8_t(-5), 0, 91, 30, uint8_t(-5), 0, 92, 25}));

  NiPixelDataPtr column = Image(1, 2, PF::RGB24, {5, 0, 0, 3, 0, 0});
  NiPixelDataPtr small = converter->ConvertToBumpMap(*column, PF::BUMP16);
  ASSERT_TRUE(small);
  EXPECT_TRUE(PF::Equals(small->GetPixelFormat(), PF::BUMP16));
  // One pixel wide means no slope across. Going down, the first pixel gets 3 - 5 = -2, and the
  // last one looks back and gets the same.
  EXPECT_EQ(Level(*small, 0), (std::vector<uint8_t>{0, uint8_t(-2), 0, uint8_t(-2)}));
  NiPixelDataPtr lit = converter->ConvertToBumpMap(*column, PF::BUMPLUMA32);
  ASSERT_TRUE(lit);
  // RGB24 has no alpha to give as luminance, so that byte is 255; the height still fills the
  // fourth byte.
  EXPECT_EQ(Level(*lit, 0), (std::vector<uint8_t>{0, uint8_t(-2), 255, 5, 0, uint8_t(-2), 255, 3}));

  NiPixelDataPtr flat = Image(2, 2, PF::RGB24, std::vector<uint8_t>(12, 77));
  NiPixelDataPtr level = converter->ConvertToBumpMap(*flat, PF::BUMP16);
  ASSERT_TRUE(level);
  // Four pixels of two bytes each, all zero. The height of 77 leaves no trace, because BUMP16
  // stores only the differences.
  EXPECT_EQ(Level(*level, 0), std::vector<uint8_t>(8, 0));
  // BGRA32 is not taken as a height map, although it has a red channel.
  EXPECT_FALSE(converter->ConvertToBumpMap(*Image(1, 1, PF::BGRA32, {1, 2, 3, 4}), PF::BUMP16));

  // Through ConvertPixelData a bump destination starts from the heights.
  NiPixelDataPtr viaConvert = converter->ConvertPixelData(*flat, PF::BUMP16, nullptr, false);
  ASSERT_TRUE(viaConvert);
  EXPECT_EQ(Level(*viaConvert, 0), std::vector<uint8_t>(8, 0));
}

// A DXT1 image converted to RGB24 passes through RGBA32: its colours land,
// its alpha is dropped.
TEST_F(ConverterTest, CompressedImagesExpandFirst) {
  // One block: c0 = c1 = pure red in 5:6:5, every index 0.
  NiPixelDataPtr block = Image(4, 4, PF::DXT1, {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
  NiPixelDataPtr rgb = converter->ConvertPixelData(*block, PF::RGB24, nullptr, false);
  ASSERT_TRUE(rgb);
  EXPECT_TRUE(PF::Equals(rgb->GetPixelFormat(), PF::RGB24));
  // The five-bit red 31 is widened by a shift alone, so it becomes 0xF8 and not 0xFF. Two bytes of
  // green and blue follow it, and no alpha.
  EXPECT_EQ(std::vector<uint8_t>(rgb->GetPixels(0), rgb->GetPixels(0) + 3),
            (std::vector<uint8_t>{0xF8, 0, 0}));
}

// Files in a data root of their own, read through a converter.
class ConverterFileTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    NiInit(nullptr);
    // Made after NiInit and released in TearDown before NiShutdown, so the converter exists only
    // while the engine is up.
    converter = new NiImageFileConverter;
  }
  void TearDown() override {
    converter = nullptr;
    NiShutdown();
    TempDataRootTest::TearDown();
  }
  // Writes a square 32-bit Targa file with every byte of every pixel set to value, so that one
  // byte read back tells which file a level came from. A cut other than 0 keeps just that many
  // bytes of the file, to make a broken one.
  void PutTga(const std::string& name, uint32_t side, uint8_t value, size_t cut = 0) {
    const std::vector<uint8_t> rgba(size_t(side) * side * 4, value);
    const std::vector<uint8_t> file = image_file::WriteTGA(side, side, 32, rgba, false, true);
    Put(name, std::string(file.begin(), cut ? file.begin() + std::ptrdiff_t(cut) : file.end()));
  }
  NiPointer<NiImageFileConverter> converter;
};

// One file a level: the level files' sizes must be theirs; the first level
// may come read already.
TEST_F(ConverterFileTest, MipChainsFromOneFileALevel) {
  PutTga("l4.tga", 4, 40);
  PutTga("l2.tga", 2, 20);
  PutTga("l1.tga", 1, 10);
  PutTga("l3.tga", 3, 30);
  // The names go from the largest level to the smallest, and each file must have half the side of
  // the one before it.
  const char* chain[3] = {"l4.tga", "l2.tga", "l1.tga"};
  NiPixelDataPtr built = converter->BuildMipmapsFromFiles(chain, 3, nullptr);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->GetNumMipmapLevels(), 3u);
  EXPECT_EQ(built->GetPixels(1)[0], 20);
  EXPECT_EQ(built->GetPixels(2)[0], 10);
  const char* wrong[3] = {"l4.tga", "l3.tga", "l1.tga"};
  EXPECT_FALSE(converter->BuildMipmapsFromFiles(wrong, 3, nullptr)) << "a 3 x 3 second level";
  // A null name in the middle fails the whole chain; the levels that could be read are not
  // returned on their own.
  const char* missing[3] = {"l4.tga", nullptr, "l1.tga"};
  EXPECT_FALSE(converter->BuildMipmapsFromFiles(missing, 3, nullptr));
  // A 4 x 4 image has only three levels. The count has to be refused before a fourth name is read,
  // since the array holds three.
  EXPECT_FALSE(converter->BuildMipmapsFromFiles(chain, 4, nullptr)) << "past the full chain";
  NiPixelDataPtr given = Image(4, 4, PF::RGBA32, std::vector<uint8_t>(64, 99));
  NiPixelDataPtr withFirst = converter->BuildMipmapsFromFiles(chain, 3, given);
  ASSERT_TRUE(withFirst);
  // The value is 99 and not the 40 stored in l4.tga, so the first level came from the given data.
  EXPECT_EQ(withFirst->GetPixels(0)[0], 99);
}

// The reader statistics the sample reports: whole files read, and how many
// readers read one.
TEST_F(ConverterFileTest, CountsTheFilesReadAndTheReadersUsed) {
  PutTga("a.tga", 2, 50);
  // The extension in capitals must find the same reader, which is why two files read below still
  // make one reader used.
  PutTga("b.TGA", 2, 50);
  PutTga("c.tga", 2, 50, 5);
  EXPECT_TRUE(converter->ReadImageFile("a.tga", nullptr));
  EXPECT_TRUE(converter->ReadImageFile("b.TGA", nullptr));
  // Five bytes are too few for a Targa header. The failed read must not add to the files counted.
  EXPECT_FALSE(converter->ReadImageFile("c.tga", nullptr));
  EXPECT_EQ(converter->GetFilesRead(), 2u);
  EXPECT_EQ(converter->GetReadersUsed(), 1u);
}

// The demo tree's image files: one for each reader, each read back in the
// layout its reader gives, and the scene that names them.
TEST_F(ConverterFileTest, TheDemoImagesReadThroughEachReader) {
  ASSERT_TRUE(BuildDemoImages(root_));
  // What each file should come back as. The DXT5 file stays compressed and the BMP keeps its
  // palette indices, so reading alone does not convert.
  struct Want {
    const char* name;
    const PF* format;
    uint32_t levels, faces;
  } wants[] = {{kDemoImageTga, &PF::RGBA32, 1, 1},
               {kDemoImageBmp, &PF::PAL8, 1, 1},
               {kDemoImageSgi, &PF::RGB24, 1, 1},
               {kDemoImageDxt5, &PF::DXT5, 5, 1},
               {kDemoImageCube, &PF::RGBA32, 1, 6}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    NiPixelDataPtr image = converter->ReadImageFile(w.name, nullptr);
    ASSERT_TRUE(image);
    EXPECT_TRUE(PF::Equals(image->GetPixelFormat(), *w.format));
    EXPECT_EQ(image->GetNumMipmapLevels(), w.levels);
    EXPECT_EQ(image->GetNumFaces(), w.faces);
  }
  // Checked before the Targa is read a second time below, which would raise the number of files.
  // Five files but four readers means that two of them share one.
  EXPECT_EQ(converter->GetFilesRead(), 5u);
  EXPECT_EQ(converter->GetReadersUsed(), 4u);
  // The run-length Targa's first band, blue, green, red in the file.
  NiPixelDataPtr tga = converter->ReadImageFile(kDemoImageTga, nullptr);
  // The pixels were checked to be RGBA32 above, so this first byte is red, the channel that comes
  // third in the file.
  EXPECT_EQ(Level(*tga, 0)[0], 220);
  NiStream stream;
  ASSERT_TRUE(stream.Load(kDemoImagesScene)) << stream.GetErrorMessage();
  // Gives null when the first object is not a node, and the next line then ends the test before
  // the pointer is used.
  auto* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(static_cast<const char*>(root->GetName()), kDemoImagesNode);
  EXPECT_EQ(root->GetChildCount(), 5u) << "four boxes and the environment map";
}

// The format chosen for a target from the preferences (layout, alpha) and
// the source and default formats.
struct ClosestCase {
  const char* name;
  // The target, layout and alpha are plain numbers passed on to the converter as they are. The row
  // names give the target first, so T6 rows use target 6.
  uint32_t target;
  uint32_t layout;
  uint32_t alpha;
  const PF* source;
  const PF* defaultFormat;
  const PF* want;  // null: none
};

class ClosestFormatTest : public EngineTest, public ::testing::WithParamInterface<ClosestCase> {};

TEST_P(ClosestFormatTest, PicksTheTablesFormat) {
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  const ClosestCase& c = GetParam();
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = c.layout;
  prefs.m_eAlphaFmt = c.alpha;
  const PF* got = converter->FindClosestPixelFormat(c.target, prefs, *c.source, *c.defaultFormat);
  // A row without a wanted format expects the converter to return null, and ends here so that
  // nothing is read through that pointer.
  if (!c.want) {
    EXPECT_EQ(got, nullptr);
    return;
  }
  ASSERT_NE(got, nullptr);
  // The byte order is compared separately, so a row that wants RGBA64H_BE does not rely on Equals
  // to tell it from RGBA64H.
  EXPECT_TRUE(PF::Equals(*got, *c.want) && got->GetLittleEndian() == c.want->GetLittleEndian());
}

// The same preference can lead to different formats. For target 6 with layout 1, alpha 1, 2 and 3
// give BGRA16, BGRA4444 and BGR565; for target 4 with layout 1 it is the source's own alpha that
// decides. Layout 6 starts from the default format, and target 5 then turns it to its own byte
// order, as with RGBA64H to RGBA64H_BE.
INSTANTIATE_TEST_SUITE_P(
    Table, ClosestFormatTest,
    ::testing::Values(
        ClosestCase{"T0KeepsTheDefault", 0, 2, 3, &PF::RGB24, &PF::BGR565, &PF::BGR565},
        ClosestCase{"T0BumpOverSixteenBits", 0, 4, 3, &PF::RGB24, &PF::BGR565, &PF::RGBA32},
        ClosestCase{"T0BumpOverAPalette", 0, 4, 3, &PF::RGB24, &PF::PAL8, &PF::RGBA32},
        ClosestCase{"T1IsNone", 1, 2, 3, &PF::RGB24, &PF::BGRA32, nullptr},
        ClosestCase{"T6Luminance", 6, 7, 0, &PF::RGB24, &PF::BGRA32, &PF::L8},
        ClosestCase{"T6AlphaOnly", 6, 7, 2, &PF::RGB24, &PF::BGRA32, &PF::A8},
        ClosestCase{"T6HalfFloat", 6, 8, 3, &PF::RGB24, &PF::BGRA32, &PF::R16H},
        ClosestCase{"T6TwoFloats", 6, 11, 3, &PF::RGB24, &PF::BGRA32, &PF::RG64F},
        ClosestCase{"T6Padded", 6, 2, 0, &PF::RGBA32, &PF::BGRA32, &PF::BGRX32},
        ClosestCase{"T6OneBitAlpha", 6, 1, 1, &PF::RGBA32, &PF::BGRA32, &PF::BGRA16},
        ClosestCase{"T6SmoothAlpha16", 6, 1, 2, &PF::RGBA32, &PF::BGRA32, &PF::BGRA4444},
        ClosestCase{"T6NoAlpha16", 6, 1, 3, &PF::RGBA32, &PF::BGRA32, &PF::BGR565},
        ClosestCase{"T6CompressedSmooth", 6, 0, 2, &PF::RGBA32, &PF::BGRA32, &PF::DXT5},
        ClosestCase{"T6CompressedOfTheDefaultsKind", 6, 3, 0, &PF::RGBA32, &PF::DXT3, &PF::DXT3},
        ClosestCase{"T6Bump", 6, 4, 3, &PF::RGBA32, &PF::BGRA32, &PF::BUMPLUMA32},
        ClosestCase{"T6DefaultSixteenBitsWithAlpha", 6, 6, 3, &PF::RGBA32, &PF::BGRA4444,
                    &PF::BGRA4444},
        ClosestCase{"T6DefaultThirtyTwoRgb", 6, 6, 3, &PF::RGBA32, &PF::BGRX32, &PF::BGRX32},
        ClosestCase{"T6DefaultThirtyTwoAlpha", 6, 6, 0, &PF::RGBA32, &PF::BGRA32, &PF::BGRX32},
        ClosestCase{"T6DefaultOtherSize", 6, 6, 3, &PF::RGBA32, &PF::RGB24, &PF::RGB24},
        ClosestCase{"T6DefaultPalette", 6, 6, 2, &PF::RGBA32, &PF::PAL8, &PF::DXT5},
        ClosestCase{"T6UnknownLayout", 6, 15, 3, &PF::RGBA32, &PF::BGRA32, nullptr},
        ClosestCase{"T4Floats", 4, 9, 3, &PF::RGBA32, &PF::BGRA32, &PF::BGRA32},
        ClosestCase{"T4Halves", 4, 13, 3, &PF::RGBA32, &PF::BGRA32, &PF::RGBA64H},
        ClosestCase{"T4SixteenBySourceAlpha", 4, 1, 0, &PF::RGBA32, &PF::BGRA32, &PF::BGRA4444},
        ClosestCase{"T4SixteenNoSourceAlpha", 4, 1, 2, &PF::RGB24, &PF::BGRA32, &PF::BGR565},
        ClosestCase{"T4CompressedBySource", 4, 5, 0, &PF::DXT1, &PF::BGRA32, &PF::DXT5},
        ClosestCase{"T4DefaultWide", 4, 6, 3, &PF::RGB24, &PF::RGBA128F, &PF::RGBA128F},
        ClosestCase{"T4DefaultPlain", 4, 6, 3, &PF::RGB24, &PF::RGB24, &PF::BGRA32},
        ClosestCase{"T5Floats", 5, 10, 3, &PF::RGBA32, &PF::BGRA32, &PF::ARGB32},
        ClosestCase{"T5Halves", 5, 12, 3, &PF::RGBA32, &PF::BGRA32, &PF::RGBA64H_BE},
        ClosestCase{"T5Full", 5, 14, 3, &PF::RGBA32, &PF::BGRA32, &PF::RGBA128F_BE},
        ClosestCase{"T5DefaultHalves", 5, 6, 3, &PF::RGBA32, &PF::RGBA64H, &PF::RGBA64H_BE},
        ClosestCase{"T5DefaultSixteenNoAlpha", 5, 6, 0, &PF::RGBA32, &PF::BGRA4444, &PF::BGR565},
        ClosestCase{"T5DefaultPlain", 5, 6, 3, &PF::RGBA32, &PF::BGRA32, &PF::ARGB32}),
    CaseName());

TEST_F(ConverterTest, ConvertingToTheClosestFormat) {
  NiTexture::FormatPrefs prefs;
  // Layout 1 with alpha 0 leads to BGR565 for target 6. The source channels 0xF8, 0xFC and 0xF8
  // fill all sixteen bits, hence the two bytes of 0xFF.
  prefs.m_ePixelLayout = 1;
  prefs.m_eAlphaFmt = 0;
  NiPixelDataPtr source = Image(1, 1, PF::RGBA32, {0xF8, 0xFC, 0xF8, 0x00});
  NiPixelDataPtr same = converter->ConvertToClosestFormat(6, prefs, *source, PF::BGRA32);
  ASSERT_TRUE(same);
  EXPECT_TRUE(PF::Equals(same->GetPixelFormat(), PF::BGR565));
  EXPECT_EQ(Level(*same, 0), (std::vector<uint8_t>{0xFF, 0xFF}));
  // Target 0 takes the default format, which here equals the source's, so the source itself comes
  // back and no copy is made.
  NiPixelDataPtr keep = converter->ConvertToClosestFormat(0, prefs, *source, PF::RGBA32);
  EXPECT_EQ(keep, source) << "already in the closest format";
  // This layout picks a compressed format. Finding a closest format is not enough: the conversion
  // to it must also be possible, and otherwise the result is null.
  prefs.m_ePixelLayout = 3;
  EXPECT_FALSE(converter->ConvertToClosestFormat(6, prefs, *source, PF::BGRA32))
      << "nothing converts into a compressed format";
}

TEST_F(ConverterTest, TheApplicationInstallsItForItsLife) {
  // Set to false first, so that the check inside the block proves that the application turned it
  // on.
  NiDX9SourceTextureData::SetMipmapByDefault(false);
  {
    // The block ends the application's life, and the checks after it see what its destructor
    // leaves behind.
    NiApplication app("t", 64, 48);
    EXPECT_TRUE(NiDX9SourceTextureData::GetMipmapByDefault()) << "mipmaps by default again";
    EXPECT_NE(dynamic_cast<NiImageFileConverter*>(NiImageConverter::GetImageConverter()), nullptr);
  }
  NiImageConverter* after = NiImageConverter::GetImageConverter();
  // Leaving must put a converter back, not just remove the application's own: code that asks for
  // one afterwards still gets an object.
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(dynamic_cast<NiImageFileConverter*>(after), nullptr) << "a plain one again";
  ResetEngineApplicationState();
}

// Has the signature that SetSystemLoader takes, so the renderer builds its device system on
// OpenGL.
std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

using GlSourceTextureTest = dx9_test::Dx9Test;

// A 2 x 2 RGBA32 source texture with default preferences: the device's
// BGRA32 format through the application's converter, not the error image.
TEST_F(GlSourceTextureTest, ARgba32SourceIsConvertedNotReplaced) {
  // Releases the system held so far before the loader is changed, so that the GetDirect3D call
  // below goes through LoadGl.
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  // A value other than 0 means that no system could be made. The test is then skipped, as a
  // machine without OpenGL says nothing about the conversion.
  if (NiDX9Renderer::GetDirect3D() != 0) GTEST_SKIP() << "no OpenGL here";
  // The application has to exist before the texture is made, because its converter is the one that
  // turns RGBA32 into the device's format.
  NiApplication app("t", 64, 64);
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  NiPixelDataPtr pixels = Image(2, 2, PF::RGBA32, std::vector<uint8_t>(16, 0x80));
  NiPointer<NiSourceTexture> texture = NiSourceTexture::Create(pixels);
  auto* data = static_cast<NiDX9SourceTextureData*>(texture->GetRendererData());
  ASSERT_NE(data, nullptr);
  // A replacement would mean that the conversion failed and the error image was used. The size and
  // format checks below then confirm that the data is the texture's own.
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(data->GetWidth(), 2u);
  EXPECT_EQ(data->GetHeight(), 2u);
  EXPECT_TRUE(PF::Equals(data->GetPixelFormat(), PF::BGRA32));
  // A 2 x 2 image halves once to 1 x 1. The source has just one level, so the second was made
  // during conversion.
  EXPECT_EQ(data->GetNumMipmapLevels(), 2u) << "mipmaps by default";
  // The texture is let go before the renderer, so its device data does not outlive the device it
  // belongs to.
  texture = nullptr;
  renderer = nullptr;
  ResetEngineApplicationState();
}

}  // namespace
