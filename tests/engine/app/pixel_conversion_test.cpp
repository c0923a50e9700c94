// The channel descriptor and the per-level conversion routines: masks,
// shifts and losses of the standard layouts, reading and writing 8-bit
// components, and what each family of routines writes, including the
// common layouts' fast paths against the general loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/app/support/ni_channel_descriptor.h"
#include "engine/app/support/ni_pixel_conversion.h"
#include "engine/core/ni_image_reader.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using PF = NiPixelFormat;
using PC = NiPixelConversion;
using D = NiChannelDescriptor;

// Pins down how pixel layouts are described and converted, using hand-worked bytes and no renderer
// or image file. A layout becomes a descriptor of masks, shifts and losses, and a routine takes
// one descriptor for the destination and one for the source, so the descriptor tables check what
// the routine tests build on. Most routine tests go through one helper that fills the output with
// a marker byte, so bytes a routine leaves alone can be told from bytes it writes. The last group
// instead computes each expected pixel with the descriptor's own write rule and compares whole
// rows.
struct DescriptorCase {
  const char* name;
  // A pointer, so the format must still exist when the test runs, well after the table row was
  // built.
  const PF* format;
  // Indexed red, green, blue, alpha. A zero mask means the layout has no such component.
  uint32_t masks[4];
  uint8_t shifts[4];
  // Eight minus the component's width: in 5-6-5 the five-bit red loses 3 and the six-bit green
  // loses 2. An absent component loses all 8.
  uint8_t losses[4];
};

class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorTest, MasksShiftsAndLossesOfTheLayout) {
  const DescriptorCase& c = GetParam();
  const D d(*c.format);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.GetMask(i), c.masks[i]) << "channel " << i;
    EXPECT_EQ(d.GetShift(i), c.shifts[i]) << "channel " << i;
    EXPECT_EQ(d.GetLoss(i), c.losses[i]) << "channel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DescriptorTest,
    ::testing::Values(
        DescriptorCase{"Rgba32",
                       &PF::RGBA32,
                       {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                       {0, 8, 16, 24},
                       {0, 0, 0, 0}},
        DescriptorCase{"Bgra32",
                       &PF::BGRA32,
                       {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                       {16, 8, 0, 24},
                       {0, 0, 0, 0}},
        DescriptorCase{"Argb32",
                       &PF::ARGB32,
                       {0xFF00, 0xFF0000, 0xFF000000, 0xFF},
                       {8, 16, 24, 0},
                       {0, 0, 0, 0}},
        DescriptorCase{
            "Bgrx32", &PF::BGRX32, {0xFF0000, 0xFF00, 0xFF, 0}, {16, 8, 0, 0}, {0, 0, 0, 8}},
        DescriptorCase{
            "Rgb24", &PF::RGB24, {0xFF, 0xFF00, 0xFF0000, 0}, {0, 8, 16, 0}, {0, 0, 0, 8}},
        DescriptorCase{
            "Bgr565", &PF::BGR565, {0xF800, 0x07E0, 0x001F, 0}, {11, 5, 0, 0}, {3, 2, 3, 8}},
        DescriptorCase{"Rgba5551",
                       &PF::RGBA16,
                       {0x001F, 0x03E0, 0x7C00, 0x8000},
                       {0, 5, 10, 15},
                       {3, 3, 3, 7}},
        DescriptorCase{"Bgra4444",
                       &PF::BGRA4444,
                       {0x0F00, 0x00F0, 0x000F, 0xF000},
                       {8, 4, 0, 12},
                       {4, 4, 4, 4}},
        // Bump layouts: the offsets in red and green, luminance in alpha.
        DescriptorCase{"Bump16", &PF::BUMP16, {0xFF, 0xFF00, 0, 0}, {0, 8, 0, 0}, {0, 0, 8, 8}},
        DescriptorCase{"BumpLuma32",
                       &PF::BUMPLUMA32,
                       {0xFF, 0xFF00, 0, 0xFF0000},
                       {0, 8, 0, 16},
                       {0, 0, 8, 0}},
        DescriptorCase{"Pal8HasNone", &PF::PAL8, {0, 0, 0, 0}, {0, 0, 0, 0}, {8, 8, 8, 8}},
        // Big-endian: the mask byte-reversed within the pixel, the shift as stored.
        DescriptorCase{"Rgba32BigEndian",
                       [] {
                         // A static copy: it outlives the lambda whose address the row keeps, and
                         // the shared RGBA32 stays little-endian for the other tests. Red's mask
                         // turns from 0xFF into 0xFF000000 while its shift remains 0.
                         static PF f = PF::RGBA32;
                         f.SetLittleEndian(false);
                         return &f;
                       }(),
                       {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
                       {0, 8, 16, 24},
                       {0, 0, 0, 0}}),
    CaseName());

TEST(ChannelDescriptor, ReadsAndWritesEightBitValues) {
  // Red is the low five bits here and alpha the single top bit.
  const D d(PF::RGBA16);
  // Reading shifts the value back up by the loss without filling the low bits: 31 << 3 is 248, not
  // 255.
  EXPECT_EQ(d.Read(0xFFFF, D::RED), 248) << "a 5-bit 31 reads as 248";
  EXPECT_EQ(d.Read(0x8000, D::ALPHA), 128);
  // 0xFF >> 3 is 31, and 31 << 5 is 0x03E0.
  EXPECT_EQ(d.Write(D::GREEN, 0xFF), 0x03E0u);
  EXPECT_EQ(d.Write(D::ALPHA, 0x7F), 0u) << "one bit keeps the top bit";
  const D none(PF::RGB24);
  EXPECT_EQ(none.Write(D::ALPHA, 0xFF), 0u) << "an absent component writes nothing";
  // A channel wider than 8 bits keeps the value in its top bits.
  PF wide;
  // Red takes ten bits here, 20 to 29, so its mask is 0x3FF00000.
  NiDX9PixelFormatFromD3DFormat(d3dfmt::A2R10G10B10, wide);
  const D ten(wide);
  // The eight bits land in bits 22 to 29, 0xFF << 22, and the component's two lowest bits stay
  // clear.
  EXPECT_EQ(ten.Write(D::RED, 0xFF), 0x3FC00000u);
  EXPECT_EQ(ten.Read(0x3FF00000u, D::RED), 0xFF);
}

// Runs a routine over a one-row level of `pixels` pixels.
std::vector<uint8_t> RunRoutine(PC::Routine routine, const PF& to, const PF& from,
                                const std::vector<uint8_t>& source, uint32_t pixels,
                                uint32_t outBytes, const NiPalette* palette = nullptr) {
  // 0xEE marks bytes the routine did not write; expected values that contain it assert that
  // nothing was stored there.
  std::vector<uint8_t> out(size_t(pixels) * outBytes, 0xEE);
  // The routine is told the destination's size but not the source's, so `source` must hold enough
  // bytes for `pixels`, and `outBytes` must match the layout of `to`.
  routine(pixels, 1, uint32_t(out.size()), out.data(), palette, D(to), source.data(), D(from));
  return out;
}

TEST(PixelRoutines, MirroredFiveBitLayoutsKeepAllOnes) {
  // The second pixel, 0x001F, is pure red in the low bits; the destination keeps red in bits 10 to
  // 14, giving 0x7C00, stored low byte first.
  EXPECT_EQ(RunRoutine(PC::From16To16, PF::BGRA16, PF::RGBA16, {0xFF, 0xFF, 0x1F, 0x00}, 2, 2),
            (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x7C}));
}

TEST(PixelRoutines, TwentyFourBitDestinationsByTheirRedMask) {
  const std::vector<uint8_t> rgb{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(RunRoutine(PC::FromRGB24To24, PF::RGB24, PF::RGB24, rgb, 2, 3), rgb);
  EXPECT_EQ(RunRoutine(PC::FromRGB24To24, PF::BGR24, PF::RGB24, rgb, 2, 3),
            (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}))
      << "red 0xFF0000 swaps the first and third byte";
  EXPECT_EQ(RunRoutine(PC::FromRGBA32To24, PF::BGR24, PF::RGBA32, {1, 2, 3, 4}, 1, 3),
            (std::vector<uint8_t>{3, 2, 1}));
  // Green not in the middle byte: nothing is written.
  const PF odd = PF::CreateFromMasks(24, 0xFF00, 0xFF, 0xFF0000, 0);
  // All six bytes keep the marker, so an unsupported order leaves the destination untouched rather
  // than half converted.
  EXPECT_EQ(RunRoutine(PC::FromRGB24To24, odd, PF::RGB24, rgb, 2, 3),
            std::vector<uint8_t>(6, 0xEE));
  // The source has no alpha, so the routine supplies 255.
  EXPECT_EQ(RunRoutine(PC::From24ToRGBA32, PF::RGBA32, PF::BGR24, {3, 2, 1}, 1, 4),
            (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(RunRoutine(PC::From24ToRGB24, PF::RGB24, PF::BGR24, {3, 2, 1}, 1, 3),
            (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PixelRoutines, PackedSourcesWidenThroughTheirDescriptor) {
  // 5-6-5 all ones: 248, 252, 248; opaque.
  EXPECT_EQ(RunRoutine(PC::From16ToRGBA32Opaque, PF::RGBA32, PF::BGR565, {0xFF, 0xFF}, 1, 4),
            (std::vector<uint8_t>{248, 252, 248, 255}));
  // Only the alpha bit of 0x8000 is set, and one bit reads as 128, not as full opacity.
  EXPECT_EQ(RunRoutine(PC::From16ToRGBA32, PF::RGBA32, PF::BGRA16, {0x00, 0x80}, 1, 4),
            (std::vector<uint8_t>{0, 0, 0, 128}));
  EXPECT_EQ(RunRoutine(PC::From32ToRGB24, PF::RGB24, PF::BGRA32, {3, 2, 1, 9}, 1, 3),
            (std::vector<uint8_t>{1, 2, 3}));
  // The source's fourth byte, 9, is padding and must not leak into alpha.
  EXPECT_EQ(RunRoutine(PC::From32ToRGBA32Opaque, PF::RGBA32, PF::BGRX32, {3, 2, 1, 9}, 1, 4),
            (std::vector<uint8_t>{1, 2, 3, 255}));
}

TEST(PixelRoutines, BumpOffsetsGoToRedAndGreen) {
  // BUMP16 into BUMPLUMA32: the offsets kept, every luminance bit set.
  EXPECT_EQ(RunRoutine(PC::FromBump16To32, PF::BUMPLUMA32, PF::BUMP16, {0x81, 0x7F}, 1, 4),
            (std::vector<uint8_t>{0x81, 0x7F, 0xFF, 0x00}));
  // Luminance 7 and the unused byte 8 have no place in the 16-bit layout and are dropped.
  EXPECT_EQ(RunRoutine(PC::FromBumpLuma32To16, PF::BUMP16, PF::BUMPLUMA32, {5, 6, 7, 8}, 1, 2),
            (std::vector<uint8_t>{5, 6}));
  // Even between equal layouts this is no plain copy: the byte outside every mask, 8, comes out as
  // 0.
  EXPECT_EQ(RunRoutine(PC::FromBumpLuma32To32, PF::BUMPLUMA32, PF::BUMPLUMA32, {5, 6, 7, 8}, 1, 4),
            (std::vector<uint8_t>{5, 6, 7, 0}));
}

TEST(PixelRoutines, PalettesLookUpEachIndexAndNeverPastTheirEntries) {
  const NiPalette::PaletteEntry entries[2] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
  NiPalette palette(true, 2, entries);
  // Four-bit indices high half first; index 2 lies past the two entries.
  EXPECT_EQ(RunRoutine(PC::FromPal4To32Alpha, PF::RGBA32, NiImageReader::PALA4, {0x10, 0x20}, 4, 4,
                       &palette),
            (std::vector<uint8_t>{50, 60, 70, 80, 10, 20, 30, 40, 0, 0, 0, 0, 10, 20, 30, 40}));
  // Index 3 is past the entries too, but the opaque routine still writes alpha 255 over its black.
  EXPECT_EQ(RunRoutine(PC::FromPal8To32Opaque, PF::BGRA32, PF::PAL8, {1, 3}, 2, 4, &palette),
            (std::vector<uint8_t>{70, 60, 50, 255, 0, 0, 0, 255}));
  EXPECT_EQ(RunRoutine(PC::FromPal8To24, PF::BGR24, PF::PAL8, {0}, 1, 3, &palette),
            (std::vector<uint8_t>{30, 20, 10}));
  const std::vector<uint8_t> packed =
      RunRoutine(PC::FromPal8To16Alpha, PF::BGRA16, PF::PALA8, {1}, 1, 2, &palette);
  // 6 << 10 | 7 << 5 | 8 is 0x18E8. The entry's alpha of 80 is below 128, so the single alpha bit
  // stays clear.
  EXPECT_EQ(uint32_t(packed[0] | packed[1] << 8), (50u >> 3) << 10 | (60u >> 3) << 5 | (70u >> 3));
  // An odd-width four-bit level: its last pixel has no index and reads index 0.
  std::vector<uint8_t> out(3 * 4, 0xEE);
  // One byte holds indices for two pixels only, so the third must be produced without reading a
  // second byte. The temporary vector lasts until the call returns, which keeps its pointer valid.
  PC::FromPal4To32Opaque(3, 1, uint32_t(out.size()), out.data(), &palette, D(PF::RGBA32),
                         std::vector<uint8_t>{0x11}.data(), D(NiImageReader::PAL4));
  EXPECT_EQ(out, (std::vector<uint8_t>{50, 60, 70, 255, 50, 60, 70, 255, 10, 20, 30, 255}));
}

TEST(PixelRoutines, NothingIsWrittenPastTheDestinationsSize) {
  std::vector<uint8_t> out(6, 0xEE);
  const std::vector<uint8_t> src(16, 1);
  // Four 16-bit pixels would need 8 bytes, but the stated size is 4. The buffer has 6, so a third
  // pixel written by mistake would land in the two bytes checked below.
  PC::FromRGBA32To16(4, 1, 4, out.data(), nullptr, D(PF::BGR565), src.data(), D(PF::RGBA32));
  EXPECT_EQ(out[4], 0xEE);
  EXPECT_EQ(out[5], 0xEE);
}

// The fast paths for the common layouts give what the general loop gives:
// every destination layout of the device's table from every byte source.
struct FastCase {
  const char* name;
  uint32_t d3d;
};

class FastPathTest : public ::testing::TestWithParam<FastCase> {};

TEST_P(FastPathTest, TheCommonLayoutsMatchTheDescriptorsRule) {
  PF to;
  NiDX9PixelFormatFromD3DFormat(GetParam().d3d, to);
  // Confirms the format survives the trip there and back, since a misread layout would make the
  // comparisons below meaningless.
  ASSERT_EQ(NiDX9PixelFormatToD3DFormat(to), GetParam().d3d);
  const D toD(to), rgba(PF::RGBA32);
  std::vector<uint8_t> src(64 * 4);
  // 37 is odd, so the 256 bytes take each value from 0 to 255 exactly once, and each channel sees
  // 64 different values.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
  const uint32_t bytes = to.GetBitsPerPixel() / 8u;
  std::vector<uint8_t> out(64 * bytes);
  // The table holds only 2-byte and 4-byte layouts, so this alone picks the routine.
  const bool sixteen = bytes == 2;
  (sixteen ? PC::FromRGBA32To16 : PC::From32To32)(64, 1, uint32_t(out.size()), out.data(), nullptr,
                                                  toD, src.data(), rgba);
  for (uint32_t i = 0; i < 64; ++i) {
    const uint8_t* p = &src[i * 4];
    // The expected pixel is built component by component. A layout without alpha adds nothing for
    // the fourth, so its spare bits must come out zero.
    const uint32_t want =
        toD.Write(0, p[0]) | toD.Write(1, p[1]) | toD.Write(2, p[2]) | toD.Write(3, p[3]);
    uint32_t got = 0;
    // Assembles the pixel low byte first, whatever the byte order of the machine running the test.
    for (uint32_t b = 0; b < bytes; ++b) got |= uint32_t(out[i * bytes + b]) << (8 * b);
    ASSERT_EQ(got, want) << "pixel " << i;
  }
  // RGB24 sources write alpha 255.
  std::vector<uint8_t> out24(64 * bytes);
  (sixteen ? PC::FromRGB24To16 : PC::FromRGB24To32)(64, 1, uint32_t(out24.size()), out24.data(),
                                                    nullptr, toD, src.data(), D(PF::RGB24));
  for (uint32_t i = 0; i < 64; ++i) {
    // The same bytes are now read three to a pixel, so only the first 192 are used.
    const uint8_t* p = &src[i * 3];
    // Alpha 255 sets every alpha bit the layout has: bit 15 in A1R5G5B5, both top bits in
    // A2R10G10B10, none in the X layouts.
    const uint32_t want =
        toD.Write(0, p[0]) | toD.Write(1, p[1]) | toD.Write(2, p[2]) | toD.Write(3, 255);
    uint32_t got = 0;
    for (uint32_t b = 0; b < bytes; ++b) got |= uint32_t(out24[i * bytes + b]) << (8 * b);
    ASSERT_EQ(got, want) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FastPathTest,
                         ::testing::Values(FastCase{"R5G6B5", d3dfmt::R5G6B5},
                                           FastCase{"A1R5G5B5", d3dfmt::A1R5G5B5},
                                           FastCase{"X1R5G5B5", d3dfmt::X1R5G5B5},
                                           FastCase{"A4R4G4B4", d3dfmt::A4R4G4B4},
                                           FastCase{"X4R4G4B4", d3dfmt::X4R4G4B4},
                                           FastCase{"A8R8G8B8", d3dfmt::A8R8G8B8},
                                           FastCase{"X8R8G8B8", d3dfmt::X8R8G8B8},
                                           FastCase{"A8B8G8R8", d3dfmt::A8B8G8R8},
                                           FastCase{"A2R10G10B10", d3dfmt::A2R10G10B10}),
                         CaseName());

}  // namespace
