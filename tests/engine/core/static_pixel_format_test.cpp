/*
 * Checks the built-in pixel format records, looked up by DXGI number. Loops cover what the 88
 * records have in common, a parameterised suite compares the channels of chosen records with a
 * table, and the remaining tests cover the sRGB twins, the default format and the looser
 * comparison that Equals makes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ni_pixel_format.h"

namespace {

using PF = NiPixelFormat;

TEST(StaticPixelFormat, OnlyValuesOneToEightyEightHaveDescriptors) {
  EXPECT_EQ(PF::GetStaticDXGIFormat(0), nullptr);
  EXPECT_EQ(PF::GetStaticDXGIFormat(89), nullptr);
  for (uint32_t v = 1; v <= 88; ++v) {
    const PF* f = PF::GetStaticDXGIFormat(v);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetRendererHint(), int32_t(v));
    EXPECT_TRUE(f->GetLittleEndian());
    EXPECT_EQ(f->GetTiling(), 0u);
    EXPECT_EQ(f->GetExtraData(), 0u);
    // In DXGI these are the sRGB variants of RGBA8 and of the block formats BC1, BC2 and BC3.
    EXPECT_EQ(f->GetSRGB(), v == 29 || v == 72 || v == 75 || v == 78) << v;
  }
}

TEST(StaticPixelFormat, SrgbTwinDiffersOnlyInSrgbAndHint) {
  const PF& a = *PF::GetStaticDXGIFormat(28);
  const PF& b = *PF::GetStaticDXGIFormat(29);
  EXPECT_EQ(a.GetFormat(), b.GetFormat());
  EXPECT_EQ(a.GetBitsPerPixel(), b.GetBitsPerPixel());
  for (uint32_t i = 0; i < PF::NUM_COMPS; ++i) EXPECT_EQ(a.GetChannel(i), b.GetChannel(i));
  EXPECT_NE(a.GetSRGB(), b.GetSRGB());
  // Differs takes the renderer hint into account, so twins with equal channels still count as
  // different.
  EXPECT_TRUE(a.Differs(b));  // the hints 28 and 29
}

struct ChannelCase {
  uint32_t dxgi;
  uint32_t kind;
  uint8_t bitsPerPixel;
  PF::Channel channels[4];
};

// The name becomes part of the test name, which must be unique, so a DXGI number can appear only
// once in the table.
std::string Name(const testing::TestParamInfo<ChannelCase>& info) {
  return "Dxgi" + std::to_string(info.param.dxgi);
}

class StaticPixelFormatChannels : public testing::TestWithParam<ChannelCase> {};

TEST_P(StaticPixelFormatChannels, MatchTheTable) {
  const ChannelCase& c = GetParam();
  const PF& f = *PF::GetStaticDXGIFormat(c.dxgi);
  EXPECT_EQ(f.GetFormat(), c.kind);
  EXPECT_EQ(f.GetBitsPerPixel(), c.bitsPerPixel);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.GetChannel(i).component, c.channels[i].component);
    EXPECT_EQ(f.GetChannel(i).representation, c.channels[i].representation);
    EXPECT_EQ(f.GetChannel(i).bits, c.channels[i].bits);
    EXPECT_EQ(f.GetChannel(i).isSigned, c.channels[i].isSigned);
  }
}

// The record for an unused channel; the default format fills its spare channels with it too.
constexpr PF::Channel kEmpty{19, 5, 0, false};

// In each row the channel bits add up to the bits per pixel, for example 11 + 11 + 10 = 32 for
// format 26. Block-compressed format 71 has no per-pixel size and gives 0 for both. Formats 85 and
// 88 list component 2 first.
INSTANTIATE_TEST_SUITE_P(
    Table, StaticPixelFormatChannels,
    testing::Values(
        ChannelCase{11,
                    1,
                    64,
                    {{0, 0, 16, false}, {1, 0, 16, false}, {2, 0, 16, false}, {3, 0, 16, false}}},
        ChannelCase{
            13, 8, 64, {{0, 0, 16, true}, {1, 0, 16, true}, {2, 0, 16, true}, {3, 0, 16, true}}},
        ChannelCase{20, 15, 64, {{17, 2, 32, true}, {18, 6, 8, false}, {14, 5, 24, false}, kEmpty}},
        ChannelCase{26, 0, 32, {{0, 2, 11, true}, {1, 2, 11, true}, {2, 2, 10, true}, kEmpty}},
        ChannelCase{66, 0, 1, {{0, 0, 1, false}, kEmpty, kEmpty, kEmpty}},
        ChannelCase{71, 4, 0, {{4, 4, 0, false}, kEmpty, kEmpty, kEmpty}},
        ChannelCase{85, 0, 16, {{2, 0, 5, false}, {1, 0, 6, false}, {0, 0, 5, false}, kEmpty}},
        ChannelCase{
            88, 0, 32, {{2, 0, 8, false}, {1, 0, 8, false}, {0, 0, 8, false}, {14, 5, 8, false}}}),
    Name);

TEST(StaticPixelFormat, DefaultIsThePaletteIndexRecord) {
  const PF& d = PF::DEFAULT;
  EXPECT_EQ(d.GetFormat(), uint32_t(PF::FORMAT_PAL));
  EXPECT_EQ(d.GetBitsPerPixel(), 8);
  EXPECT_EQ(d.GetRendererHint(), -1);
  EXPECT_EQ(d.GetChannel(0), (PF::Channel{16, 3, 8, false}));
  EXPECT_EQ(d.GetChannel(1), kEmpty);
}

TEST(StaticPixelFormat, EqualsIgnoresSrgbAndTakesAnyHint) {
  PF a = *PF::GetStaticDXGIFormat(28);
  // Same layout as format 28, but with sRGB on and a hint of -1, which matches whatever hint the
  // other side has.
  PF any(a.GetFormat(), a.GetBitsPerPixel(), 0, true, -1, true, a.GetChannel(0), a.GetChannel(1),
         a.GetChannel(2), a.GetChannel(3));
  EXPECT_TRUE(PF::Equals(a, any));
  EXPECT_TRUE(PF::Equals(any, *PF::GetStaticDXGIFormat(29)));
  // Both hints are given here, 28 and 29, so they must agree; the differing sRGB flag alone would
  // not matter.
  EXPECT_FALSE(PF::Equals(a, *PF::GetStaticDXGIFormat(29)));
  EXPECT_FALSE(PF::Equals(a, *PF::GetStaticDXGIFormat(87)));
}

}  // namespace
