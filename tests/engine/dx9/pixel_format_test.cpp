/*
 * Checks the conversions between Direct3D 9 format codes and the engine's pixel format records,
 * along with the lookups built on them: names, bit depths, framebuffer indices, error names and
 * texture slots. A record made from a device code remembers that code as its renderer hint, and
 * converting back returns the hint. With the hint set to -1 the code has to be found again from
 * kind, size and channels, which can give a different code or 0. The tests are mostly tables and
 * create neither renderer nor device.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "tests/support/case_names.h"

namespace {

// Every device format with a record of its own comes back through its hint;
// the forward table finds most of them again from kind, bits and masks.
struct RoundCase {
  const char* name;
  uint32_t d3d;
  uint32_t kind;
  uint8_t bits;
  uint32_t withoutHint;  // what the record converts to once its hint is gone
};
class FormatRoundTrip : public ::testing::TestWithParam<RoundCase> {};

// Converts a code to a record and back twice, first with the hint in place and then without it.
// The first way must return the very code; the second shows what the layout alone can tell.
TEST_P(FormatRoundTrip, BothWays) {
  const RoundCase& c = GetParam();
  NiPixelFormat f;
  NiDX9PixelFormatFromD3DFormat(c.d3d, f);
  EXPECT_EQ(f.GetFormat(), c.kind);
  EXPECT_EQ(f.GetBitsPerPixel(), c.bits);
  EXPECT_EQ(f.GetRendererHint(), int32_t(c.d3d));
  EXPECT_EQ(f.GetExtraData(), 0u);
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(f), c.d3d);
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(NiDX9WithRendererHint(f, -1)), c.withoutHint);
}

// Kind 0 is colour without alpha, 1 colour with alpha, 15 depth, and 4 to 6 the compressed
// formats, whose size is given as 0 bits. The last column differs from the code where two formats
// share a layout, as D16_LOCKABLE does with D16, and is 0 where the search finds nothing: the
// R3G3B2 record has 10 bits, a size without a match. Code 37 survives through its hint alone,
// since its catch-all record describes no layout.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatRoundTrip,
    ::testing::Values(
        RoundCase{"A8R8G8B8", d3dfmt::A8R8G8B8, 1, 32, d3dfmt::A8R8G8B8},
        RoundCase{"X8R8G8B8", d3dfmt::X8R8G8B8, 0, 32, d3dfmt::X8R8G8B8},
        RoundCase{"R8G8B8", d3dfmt::R8G8B8, 0, 24, d3dfmt::R8G8B8},
        RoundCase{"R5G6B5", d3dfmt::R5G6B5, 0, 16, d3dfmt::R5G6B5},
        RoundCase{"X1R5G5B5", d3dfmt::X1R5G5B5, 0, 16, d3dfmt::X1R5G5B5},
        RoundCase{"A1R5G5B5", d3dfmt::A1R5G5B5, 1, 16, d3dfmt::A1R5G5B5},
        RoundCase{"A4R4G4B4", d3dfmt::A4R4G4B4, 1, 16, d3dfmt::A4R4G4B4},
        RoundCase{"X4R4G4B4", d3dfmt::X4R4G4B4, 0, 16, d3dfmt::X4R4G4B4},
        RoundCase{"A8B8G8R8", d3dfmt::A8B8G8R8, 1, 32, d3dfmt::A8B8G8R8},
        RoundCase{"A2R10G10B10", d3dfmt::A2R10G10B10, 1, 32, d3dfmt::A2R10G10B10},
        RoundCase{"A2B10G10R10", d3dfmt::A2B10G10R10, 1, 32, d3dfmt::A2B10G10R10},
        RoundCase{"R3G3B2HasTenBits", d3dfmt::R3G3B2, 0, 10, 0},
        RoundCase{"A8", d3dfmt::A8, 11, 8, d3dfmt::A8},
        RoundCase{"L8", d3dfmt::L8, 11, 8, d3dfmt::L8},
        RoundCase{"A8L8", d3dfmt::A8L8, 12, 16, d3dfmt::A8L8},
        RoundCase{"P8", d3dfmt::P8, 2, 8, d3dfmt::P8},
        RoundCase{"V8U8", d3dfmt::V8U8, 8, 16, d3dfmt::V8U8},
        RoundCase{"L6V5U5", d3dfmt::L6V5U5, 9, 16, d3dfmt::L6V5U5},
        RoundCase{"D16", d3dfmt::D16, 15, 16, d3dfmt::D16},
        RoundCase{"D16LockableSharesD16", d3dfmt::D16_LOCKABLE, 15, 16, d3dfmt::D16},
        RoundCase{"D15S1", d3dfmt::D15S1, 15, 16, d3dfmt::D15S1},
        RoundCase{"D24S8", d3dfmt::D24S8, 15, 32, d3dfmt::D24S8},
        RoundCase{"D24X8", d3dfmt::D24X8, 15, 32, d3dfmt::D24X8},
        RoundCase{"D24X4S4", d3dfmt::D24X4S4, 15, 32, d3dfmt::D24X4S4},
        RoundCase{"D32", d3dfmt::D32, 15, 32, d3dfmt::D32},
        RoundCase{"R16F", d3dfmt::R16F, 11, 16, d3dfmt::R16F},
        RoundCase{"G16R16F", d3dfmt::G16R16F, 12, 32, d3dfmt::G16R16F},
        RoundCase{"A16B16G16R16F", d3dfmt::A16B16G16R16F, 1, 64, d3dfmt::A16B16G16R16F},
        RoundCase{"A16B16G16R16SharesHalfFloat", d3dfmt::A16B16G16R16, 1, 64,
                  d3dfmt::A16B16G16R16F},
        RoundCase{"R32F", d3dfmt::R32F, 11, 32, d3dfmt::R32F},
        RoundCase{"G32R32F", d3dfmt::G32R32F, 12, 64, d3dfmt::G32R32F},
        RoundCase{"A32B32G32R32F", d3dfmt::A32B32G32R32F, 1, 128, d3dfmt::A32B32G32R32F},
        RoundCase{"DXT1", d3dfmt::DXT1, 4, 0, d3dfmt::DXT1},
        RoundCase{"DXT3", d3dfmt::DXT3, 5, 0, d3dfmt::DXT3},
        RoundCase{"DXT5", d3dfmt::DXT5, 6, 0, d3dfmt::DXT5},
        // Codes without a record of their own get the catch-all one.
        RoundCase{"UnknownGetsCatchAll", d3dfmt::UNKNOWN, 11, 0, 0},
        RoundCase{"Code37GetsCatchAll", 37, 11, 0, 0},
        RoundCase{"YUY2GetsCatchAll", d3dfmt::YUY2, 11, 0, 0}),
    CaseName());

TEST(FormatConversion, MasksDecideWithoutAHint) {
  // Each channel gives its content, its representation, its bits and whether it is signed. They
  // are listed from the lowest bit up: blue in bits 0 to 7, green in 8 to 15, red in 16 to 23, as
  // in X8R8G8B8.
  const NiPixelChannel b8{2, 0, 8, false}, g8{1, 0, 8, false}, r8{0, 0, 8, false},
      a8{3, 0, 8, false};
  // The same masks as RGB and as RGBA.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(NiPixelFormat(0, 32, 0, true, -1, false, b8, g8, r8)),
            d3dfmt::X8R8G8B8);
  // The colour channels are the same as before; the kind and the fourth channel make the
  // difference.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(NiPixelFormat(1, 32, 0, true, -1, false, b8, g8, r8, a8)),
            d3dfmt::A8R8G8B8);
  // A hint wins whatever the kind.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(NiPixelFormat(2, 8, 0, true, 77, false, b8)), 77u);
  // Depth: 24 bits without stencil, and neither 24 bits nor stencil.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(
                NiPixelFormat(15, 32, 0, true, -1, false, {14, 5, 8, false}, {17, 0, 24, false})),
            d3dfmt::D24X8);
  // Here the depth channel has 16 bits inside a 32-bit record. That is not 24, and there is no
  // stencil, so the choice falls to D32.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(
                NiPixelFormat(15, 32, 0, true, -1, false, {17, 0, 16, false}, {14, 5, 16, false})),
            d3dfmt::D32);
  // Kinds and sizes the table lacks.
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(NiPixelFormat(3, 8, 0, true, -1, false, b8)), 0u);
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(NiPixelFormat(0, 12, 0, true, -1, false, b8)), 0u);
  // The function returns a new record that the caller has to delete, hence the unique_ptr.
  std::unique_ptr<NiPixelFormat> made(NiDX9CreatePixelFormat(d3dfmt::D24S8));
  EXPECT_EQ(NiDX9FindChannelBits(*made, 18), 8u);
  EXPECT_EQ(NiDX9FindChannelBits(*made, 17), 24u);
}

// The text "UNKNOWN" stands both for the code UNKNOWN and for codes without a name; the depth
// tells them apart, with 0 for the first and -1 for the others. A depth of 0 is also given to
// named formats without a fixed size per pixel, such as DXT1.
struct NameCase {
  uint32_t d3d;
  const char* text;
  int32_t bits;
};
class FormatNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FormatNames, AndBitDepths) {
  EXPECT_STREQ(NiDX9Renderer::GetD3DFormatName(GetParam().d3d), GetParam().text);
  EXPECT_EQ(NiDX9Renderer::GetD3DFormatBitDepth(GetParam().d3d), GetParam().bits);
}

// These lookups are separate from the format records: R3G3B2 has 8 bits here and 10 in its record.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatNames,
    ::testing::Values(
        NameCase{d3dfmt::UNKNOWN, "UNKNOWN", 0}, NameCase{d3dfmt::A1, "UNKNOWN", -1},
        NameCase{d3dfmt::BINARYBUFFER, "UNKNOWN", -1}, NameCase{d3dfmt::DXT1, "D3DFMT_DXT1", 0},
        NameCase{d3dfmt::R8G8B8, "D3DFMT_R8G8B8", 24},
        NameCase{d3dfmt::A8R8G8B8, "D3DFMT_A8R8G8B8", 32},
        NameCase{d3dfmt::R3G3B2, "D3DFMT_R3G3B2", 8}, NameCase{d3dfmt::CxV8U8, "D3DFMT_CxV8U8", 16},
        NameCase{d3dfmt::A32B32G32R32F, "D3DFMT_A32B32G32R32F", 128},
        NameCase{d3dfmt::UYVY, "D3DFMT_UYVY", 0},
        NameCase{d3dfmt::VERTEXDATA, "D3DFMT_VERTEXDATA", 0}, NameCase{37, "UNKNOWN", -1}),
    CaseName());

TEST(FormatConversion, FramebufferIndexMapsBothWays) {
  // Starts at 1 because index 0 means no format. The round trip also requires the codes to be
  // distinct: if two indices shared a code, the way back could return just one of them and the
  // other would fail.
  for (uint32_t i = 1; i < NI_DX9_FRAMEBUFFER_FORMAT_COUNT; ++i)
    EXPECT_EQ(NiDX9D3DToFramebufferFormat(NiDX9FramebufferFormatToD3D(i)), i);
  EXPECT_EQ(NiDX9FramebufferFormatToD3D(2), d3dfmt::A8R8G8B8);
  EXPECT_EQ(NiDX9FramebufferFormatToD3D(17), d3dfmt::A32B32G32R32F);
  EXPECT_EQ(NiDX9FramebufferFormatToD3D(0), 0u);
  EXPECT_EQ(NiDX9FramebufferFormatToD3D(18), 0u);
  // A code that is no framebuffer format gives index 0, the same value that stands for no format
  // on the way in.
  EXPECT_EQ(NiDX9D3DToFramebufferFormat(d3dfmt::D24S8), 0u);
  EXPECT_EQ(NiDX9D3DToFramebufferFormat(0), 0u);
  // The adapter format is the display layout with the same colour bits and no alpha: index 2 is
  // A8R8G8B8 and gives X8R8G8B8. Index 12 has no such partner and gives 0.
  EXPECT_EQ(NiDX9AdapterFormatOf(2), d3dfmt::X8R8G8B8);
  EXPECT_EQ(NiDX9AdapterFormatOf(6), d3dfmt::X1R5G5B5);
  EXPECT_EQ(NiDX9AdapterFormatOf(11), d3dfmt::X4R4G4B4);
  EXPECT_EQ(NiDX9AdapterFormatOf(12), 0u);
}

TEST(FormatConversion, ErrorNames) {
  using plat::gpu::Result;
  EXPECT_STREQ(NiDX9GetD3DErrorName(Result::kInvalidCall), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(NiDX9GetD3DErrorName(Result::kDeviceLost), "D3DERR_DEVICELOST");
  EXPECT_STREQ(NiDX9GetD3DErrorName(Result::kDeviceNotReset), "D3DERR_DEVICENOTRESET");
  EXPECT_STREQ(NiDX9GetD3DErrorName(Result::kNotAvailable), "D3DERR_NOTAVAILABLE");
  EXPECT_STREQ(NiDX9GetD3DErrorName(Result::kOutOfMemory), "D3DERR_OUTOFVIDEOMEMORY");
  // Success is not an error and has no entry, so it gets the fallback text.
  EXPECT_STREQ(NiDX9GetD3DErrorName(Result::kOk), "UNKNOWN!");
}

// The texture tables' slots hold the engine's standard formats: the same
// layouts the device formats read back as, with the slot's device format and
// the slot number on them.
TEST(SlotFormats, AreTheStandardLayoutsOfTheirDeviceFormats) {
  // The position in this list is the slot number, so the order is part of what is checked. A 0
  // marks slots 6 and 7, which have no format.
  static const uint32_t kSlots[NI_DX9_TEXTURE_FORMAT_SLOTS] = {d3dfmt::X1R5G5B5,
                                                               d3dfmt::R5G6B5,
                                                               d3dfmt::X8R8G8B8,
                                                               d3dfmt::A1R5G5B5,
                                                               d3dfmt::A4R4G4B4,
                                                               d3dfmt::A8R8G8B8,
                                                               0,
                                                               0,
                                                               d3dfmt::DXT1,
                                                               d3dfmt::DXT3,
                                                               d3dfmt::DXT5,
                                                               d3dfmt::V8U8,
                                                               d3dfmt::L6V5U5,
                                                               d3dfmt::X8L8V8U8,
                                                               d3dfmt::L8,
                                                               d3dfmt::A8,
                                                               d3dfmt::R16F,
                                                               d3dfmt::G16R16F,
                                                               d3dfmt::A16B16G16R16F,
                                                               d3dfmt::R32F,
                                                               d3dfmt::G32R32F,
                                                               d3dfmt::A32B32G32R32F};
  for (uint32_t slot = 0; slot < NI_DX9_TEXTURE_FORMAT_SLOTS; ++slot) {
    EXPECT_EQ(NiDX9SlotD3DFormat(slot), kSlots[slot]) << slot;
    NiPixelFormat format;
    // The 77 is a marker: a refused slot must leave the caller's record untouched, while a valid
    // one overwrites it with the slot number.
    format.SetExtraData(77);
    if (!kSlots[slot]) {
      EXPECT_FALSE(NiDX9SlotTextureFormat(slot, format)) << slot;
      EXPECT_EQ(format.GetExtraData(), 77u);
      continue;
    }
    ASSERT_TRUE(NiDX9SlotTextureFormat(slot, format)) << slot;
    EXPECT_EQ(format.GetExtraData(), slot);
    EXPECT_EQ(format.GetRendererHint(), int32_t(kSlots[slot]));
    std::unique_ptr<NiPixelFormat> record(NiDX9CreatePixelFormat(kSlots[slot]));
    // The second record is made from the device code alone and knows nothing of the slot, so
    // Differs has to look past the slot number in the extra data and compare the layout.
    EXPECT_FALSE(format.Differs(*record)) << slot;
  }
  NiPixelFormat format;
  // The count itself is one past the last slot; both lookups must refuse it instead of reading
  // beyond their tables.
  EXPECT_FALSE(NiDX9SlotTextureFormat(NI_DX9_TEXTURE_FORMAT_SLOTS, format));
  EXPECT_EQ(NiDX9SlotD3DFormat(NI_DX9_TEXTURE_FORMAT_SLOTS), 0u);
  // Where the engine has a standard record of its own, the slot uses it.
  ASSERT_TRUE(NiDX9SlotTextureFormat(5, format));
  // BGRA32 names its channels from the lowest byte up and A8R8G8B8 from the highest bit down, so
  // both describe one layout.
  EXPECT_TRUE(NiPixelFormat::Equals(format, NiPixelFormat::BGRA32));
  ASSERT_TRUE(NiDX9SlotTextureFormat(11, format));
  EXPECT_TRUE(NiPixelFormat::Equals(format, NiPixelFormat::BUMP16));
}

}  // namespace
