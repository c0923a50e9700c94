// The application's image converter: which pairs it converts, the pixels it
// writes, the mipmaps it makes, its place in the application's life, and a
// 32-bit RGBA source texture reaching the OpenGL device as itself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/ni_application.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/gpu_gl/gpu_gl.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/engine_scope.h"

namespace {

using PF = NiPixelFormat;

struct PairCase {
  const char* name;
  const PF* source;
  const PF* destination;
  bool converts;
};

class ConverterPairTest : public EngineTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ConverterPairTest, SaysWhetherItConverts) {
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
  EXPECT_EQ(converter->CanConvertPixelData(*GetParam().source, *GetParam().destination),
            GetParam().converts);
}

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
                      PairCase{"Pal8ToPal4", &PF::PAL8, &NiImageReader::PAL4, false}),
    CaseName());

// Bytes of a one-level image in the given format.
NiPixelDataPtr Image(uint32_t w, uint32_t h, const PF& format, const std::vector<uint8_t>& bytes,
                     uint32_t levels = 1) {
  NiPixelDataPtr data = new NiPixelData(w, h, format, levels, 1);
  std::copy(bytes.begin(), bytes.end(), data->GetPixels(0));
  return data;
}

std::vector<uint8_t> Level(const NiPixelData& data, uint32_t level) {
  const uint8_t* p = data.GetPixels(level);
  return std::vector<uint8_t>(p, p + data.GetSizeInBytes(level));
}

class ConverterTest : public EngineTest {
 protected:
  NiPointer<NiImageFileConverter> converter = new NiImageFileConverter;
};

TEST_F(ConverterTest, ChannelsMoveToTheDestinationsOrder) {
  NiPixelDataPtr rgba = Image(2, 1, PF::RGBA32, {10, 20, 30, 40, 50, 60, 70, 80});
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
  NiPixelDataPtr packed = converter->ConvertPixelData(*one, PF::BGR565, nullptr, false);
  ASSERT_TRUE(packed);
  const std::vector<uint8_t> bytes = Level(*packed, 0);
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(uint32_t(bytes[0] | bytes[1] << 8), (0x1Fu << 11) | (0x3Fu << 5) | 0x01u);

  EXPECT_FALSE(converter->ConvertPixelData(*rgba, PF::DXT1, nullptr, false));
}

// 5:5:5:1 to its mirror: all ones stay all ones, red moves to the top bits.
TEST_F(ConverterTest, FiveBitChannelsSwapPlaces) {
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
  const size_t at[4] = {0, 1, 4, 5};
  for (int i = 0; i < 4; ++i) bytes[at[i] * 4] = reds[i];
  NiPixelDataPtr source = Image(4, 4, PF::RGBA32, bytes);
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::BGRA32, nullptr, true);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->GetNumMipmapLevels(), 3u);
  EXPECT_EQ(out->GetPixels(1)[2], (10 + 21 + 30 + 40) >> 2) << "red sits third in BGRA";

  NiPixelDataPtr row = Image(2, 1, PF::RGBA32, {100, 0, 0, 255, 51, 0, 0, 255});
  NiPixelDataPtr rowOut = converter->ConvertPixelData(*row, PF::RGBA32, nullptr, true);
  ASSERT_TRUE(rowOut);
  ASSERT_EQ(rowOut->GetNumMipmapLevels(), 2u);
  EXPECT_EQ(rowOut->GetPixels(1)[0], (100 + 51) >> 1);

  NiPixelDataPtr odd = Image(3, 2, PF::RGBA32, std::vector<uint8_t>(3 * 2 * 4, 7));
  NiPixelDataPtr oddOut = converter->ConvertPixelData(*odd, PF::BGRA32, nullptr, true);
  ASSERT_TRUE(oddOut);
  EXPECT_EQ(oddOut->GetNumMipmapLevels(), 1u) << "no mipmaps for a size not a power of two";
}

TEST_F(ConverterTest, FittingReuseDataIsFilledAndReturned) {
  NiPixelDataPtr source = Image(2, 2, PF::RGBA32, std::vector<uint8_t>(16, 9));
  NiPixelDataPtr reuse = new NiPixelData(2, 2, PF::BGRA32, 1, 1);
  NiPixelDataPtr out = converter->ConvertPixelData(*source, PF::BGRA32, reuse, false);
  EXPECT_EQ(out, reuse);
  EXPECT_EQ(Level(*reuse, 0), std::vector<uint8_t>(16, 9));
  NiPixelDataPtr small = new NiPixelData(1, 1, PF::BGRA32, 1, 1);
  NiPixelDataPtr other = converter->ConvertPixelData(*source, PF::BGRA32, small, false);
  ASSERT_TRUE(other);
  EXPECT_NE(other, small) << "another size gets new pixel data";
  EXPECT_EQ(other->GetWidth(0), 2u);
}

TEST_F(ConverterTest, TheApplicationInstallsItForItsLife) {
  NiDX9SourceTextureData::SetMipmapByDefault(false);
  {
    NiApplication app("t", 64, 48);
    EXPECT_TRUE(NiDX9SourceTextureData::GetMipmapByDefault()) << "mipmaps by default again";
    EXPECT_NE(dynamic_cast<NiImageFileConverter*>(NiImageConverter::GetImageConverter()), nullptr);
  }
  NiImageConverter* after = NiImageConverter::GetImageConverter();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(dynamic_cast<NiImageFileConverter*>(after), nullptr) << "a plain one again";
  ResetEngineApplicationState();
}

std::unique_ptr<plat::gpu::System> LoadGl() { return plat::gpu::CreateGlSystem(); }

using GlSourceTextureTest = dx9_test::Dx9Test;

// A 2 x 2 RGBA32 source texture with default preferences: the device's
// BGRA32 format through the application's converter, not the error image.
TEST_F(GlSourceTextureTest, ARgba32SourceIsConvertedNotReplaced) {
  NiDX9Renderer::ReleaseDirect3D();
  NiDX9Renderer::SetSystemLoader(&LoadGl);
  if (NiDX9Renderer::GetDirect3D() != 0) GTEST_SKIP() << "no OpenGL here";
  NiApplication app("t", 64, 64);
  NiDX9RendererPtr renderer = NiDX9Renderer::Create(64, 64, 0, 0, 0);
  ASSERT_NE(renderer, nullptr) << NiDX9Renderer::GetLastErrorString();
  NiPixelDataPtr pixels = Image(2, 2, PF::RGBA32, std::vector<uint8_t>(16, 0x80));
  NiPointer<NiSourceTexture> texture = NiSourceTexture::Create(pixels);
  auto* data = static_cast<NiDX9SourceTextureData*>(texture->GetRendererData());
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(data->GetWidth(), 2u);
  EXPECT_EQ(data->GetHeight(), 2u);
  EXPECT_TRUE(PF::Equals(data->GetPixelFormat(), PF::BGRA32));
  EXPECT_EQ(data->GetNumMipmapLevels(), 2u) << "mipmaps by default";
  texture = nullptr;
  renderer = nullptr;
  ResetEngineApplicationState();
}

}  // namespace
