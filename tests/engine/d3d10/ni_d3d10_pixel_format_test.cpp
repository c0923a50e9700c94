// Format names, sizes, the engine formats both ways and the depth/stencil
// choice.
#include <gtest/gtest.h>

#include <string>

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;

namespace {

// Checks the format tables by number, then the way back from engine formats to numbers, and last
// the search for a depth/stencil format. That search reads a support array indexed by format
// number, filled by hand in the parameterised cases and by a real query of a reference device in
// the final test. The tables do not all end at the same place: 88 has a size and a static format
// but no name.
TEST(D3D10Format, Names) {
  EXPECT_STREQ(NiD3D10GetFormatName(28, false), "R8G8B8A8_UNORM");
  EXPECT_STREQ(NiD3D10GetFormatName(28, true), "DXGI_FORMAT_R8G8B8A8_UNORM");
  EXPECT_STREQ(NiD3D10GetFormatName(1, true), "DXGI_FORMAT_R32G32B32A32_TYPELESS");
  EXPECT_STREQ(NiD3D10GetFormatName(87, false), "B8G8R8A8_UNORM");
  EXPECT_STREQ(NiD3D10GetFormatName(88, false), "Unknown format");
  // The prefix is added to known names only; the fallback text is the same with and without it.
  EXPECT_STREQ(NiD3D10GetFormatName(0, true), "Unknown format");
  EXPECT_STREQ(NiD3D10GetFormatName(45, false), "D24_UNORM_S8_UINT");
  EXPECT_STREQ(NiD3D10GetFormatName(72, false), "BC1_UNORM_SRGB");
}

TEST(D3D10Format, BitsPerPixelAgainstTheStaticFormats) {
  const struct {
    // An unknown number gives ~0u, which keeps it apart from formats such as 71 and 84, whose size
    // is reported as 0 bits.
    uint32_t format, bits;
  } kCases[] = {{1, 128}, {6, 96},  {20, 64}, {22, 64}, {23, 32}, {47, 32}, {48, 16},
                {55, 16}, {60, 8},  {65, 8},  {66, 1},  {67, 32}, {68, 16}, {71, 0},
                {84, 0},  {85, 16}, {86, 16}, {87, 32}, {88, 32}, {0, ~0u}, {89, ~0u}};
  for (const auto& c : kCases)
    EXPECT_EQ(NiD3D10GetFormatBitsPerPixel(c.format), c.bits) << c.format;
  // The engine's own record of 67 and 68 holds no bits.
  EXPECT_EQ(NiD3D10GetPixelFormat(67)->GetBitsPerPixel(), 0);
  EXPECT_EQ(NiD3D10GetPixelFormat(68)->GetBitsPerPixel(), 0);
}

TEST(D3D10Format, StaticFormatsCarryTheirNumber) {
  // Goes from number to static format and back for the whole range, so an entry out of place shows
  // up under its own number. The ends, 0 and 89, are checked below.
  for (uint32_t f = 1; f <= 88; ++f) {
    const NiPixelFormat* p = NiD3D10GetPixelFormat(f);
    ASSERT_NE(p, nullptr) << f;
    EXPECT_EQ(NiD3D10GetDXGIFormat(*p), f);
    EXPECT_EQ(p->GetSRGB(), f == 29 || f == 72 || f == 75 || f == 78) << f;
  }
  EXPECT_EQ(NiD3D10GetPixelFormat(0), nullptr);
  EXPECT_EQ(NiD3D10GetPixelFormat(89), nullptr);
  EXPECT_EQ(NiD3D10GetPixelFormat(45)->GetFormat(), uint32_t(NiPixelFormat::FORMAT_DEPTH_STENCIL));
  EXPECT_EQ(NiD3D10GetPixelFormat(74)->GetFormat(), uint32_t(NiPixelFormat::FORMAT_DXT3));
  EXPECT_EQ(NiD3D10GetPixelFormat(31)->GetFormat(), uint32_t(NiPixelFormat::FORMAT_BUMP));
}

TEST(D3D10Format, EngineFormatsWithoutANumber) {
  EXPECT_EQ(NiD3D10GetDXGIFormat(NiPixelFormat::RGBA32), 71u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(NiPixelFormat::DXT3), 74u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(NiPixelFormat::DXT5), 77u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(NiPixelFormat::PAL8), 0u);
  using C = NiPixelChannel;
  // Builds depth formats that differ in total bits and in whether the second channel holds
  // stencil. At 32 bits the stencil decides between 45 and 40; a 24-bit format has no match and
  // gives 0.
  const auto depth = [](uint8_t bits, bool stencil) {
    return NiPixelFormat(15, bits, 0, true, -1, false, C{17, 0, 24, false},
                         stencil ? C{18, 6, 8, false} : C{14, 5, 8, false});
  };
  EXPECT_EQ(NiD3D10GetDXGIFormat(depth(32, true)), 45u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(depth(32, false)), 40u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(depth(64, true)), 20u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(depth(16, false)), 55u);
  EXPECT_EQ(NiD3D10GetDXGIFormat(depth(24, false)), 0u);
  // Differs from the empty format below in its sRGB flag and its first channel; without them the
  // answer is 0.
  const NiPixelFormat srgb(1, 32, 0, true, -1, true, C{0, 0, 8, false});
  EXPECT_EQ(NiD3D10GetDXGIFormat(srgb), 72u);
  const NiPixelFormat empty(1, 32, 0, true, -1, false, C{});
  EXPECT_EQ(NiD3D10GetDXGIFormat(empty), 0u);
}

// One request and the formats a device is said to support, with the format that has to be picked
// from them.
struct DepthCase {
  const char* name;
  uint32_t depth, stencil;
  std::vector<uint32_t> supported;
  uint32_t chosen;  // 0: none
};
// googletest finds this by its name and prints the case's name instead of its raw bytes when a
// test fails.
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }
class D3D10DepthFormat : public ::testing::TestWithParam<DepthCase> {};

TEST_P(D3D10DepthFormat, TriedInTheRequestsOrder) {
  const DepthCase& c = GetParam();
  uint32_t support[NID3D10_FORMAT_COUNT] = {};
  for (uint32_t f : c.supported) support[f] = rt::support::kDepthStencil | rt::support::kTexture2D;
  // A texture format without the depth bit is always on offer, so the search has to look at the
  // bits and not just for a non-zero entry.
  support[28] = rt::support::kTexture2D;
  const NiPixelFormat* found = NiD3D10FindDepthStencilFormat(support, c.depth, c.stencil);
  if (!c.chosen) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(NiD3D10GetDXGIFormat(*found), c.chosen);
  }
}
// The order depends on the request. For 32 bits with stencil, 20 comes first, then 45 ahead of 40,
// which has no stencil. For 24 with stencil, 45 wins even though 20 is there, and 55 is taken when
// only 40 and 55 are left. A depth of 17 is treated like 24 and falls back to 40 without 45; a
// depth of 32 falls back to 55.
INSTANTIATE_TEST_SUITE_P(
    Orders, D3D10DepthFormat,
    ::testing::Values(DepthCase{"deep_stencil", 32, 8, {20, 40, 45, 55}, 20},
                      DepthCase{"deep_stencil_no_20", 32, 8, {40, 45, 55}, 45},
                      DepthCase{"shallow_stencil", 24, 8, {20, 40, 45, 55}, 45},
                      DepthCase{"shallow_stencil_only_d", 24, 8, {40, 55}, 55},
                      DepthCase{"d16", 16, 0, {20, 40, 45, 55}, 55},
                      DepthCase{"d24", 24, 0, {20, 40, 45, 55}, 45},
                      DepthCase{"d24_no_45", 17, 0, {20, 40, 55}, 40},
                      DepthCase{"d32", 32, 0, {20, 40, 45, 55}, 40},
                      DepthCase{"d32_only_55", 32, 0, {55}, 55}, DepthCase{"none", 32, 8, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(D3D10FormatSupport, AskedOfTheDeviceButTheLastFour) {
  plat::gpu::rt::record::Reset();
  NiD3D10CreateErrorRecord();
  auto device = NiD3D10CreateProbeDevice(nullptr, rt::DriverType::kReference, 0);
  ASSERT_TRUE(device);
  uint32_t support[NID3D10_FORMAT_COUNT];
  // Filled with set bits first, so the zeros expected at 0 and at 85 to 88 can only have been
  // written by the call.
  std::fill(std::begin(support), std::end(support), 0xFFFFu);
  NiD3D10CheckFormatSupport(*device, support);
  EXPECT_EQ(support[0], 0u);
  for (uint32_t f = 85; f <= 88; ++f) EXPECT_EQ(support[f], 0u);
  EXPECT_TRUE(support[28] & rt::support::kDisplay);
  EXPECT_TRUE(support[45] & rt::support::kDepthStencil);
  // One query for each of the formats 1 to 84; the entries set to zero are not asked about.
  EXPECT_EQ(plat::gpu::rt::record::CallCount(*device, "CheckFormatSupport"), 84u);
  // The one format this device cannot use at all was warned about.
  EXPECT_STREQ(NiD3D10GetLastWarning(),
               "NiD3D10Renderer WARNING: ID3D10Device::CheckFormatSupport failed on format "
               "R1_UNORM; error HRESULT = 0x887A0004.\n");
  // Feeds the queried array to the search, where a request for 32 and 8 takes 20 first, as in the
  // cases above.
  const NiPixelFormat* chosen = NiD3D10FindDepthStencilFormat(support, 32, 8);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(NiD3D10GetDXGIFormat(*chosen), 20u);
  NiD3D10ReleaseLibrary();
  NiD3D10DestroyErrorRecord();
}

}  // namespace
