// The direct-load path of a source texture: files read through the image
// converter's readers straight into device textures (colour widened to
// 32-bit texels with a level chain, compressed and cube surfaces as
// stored), and what it hands back to the converter's own path.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"
#include "tools/lib/image_file_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// B, G, R, A texels whose bytes count up.
Bytes Texels(uint32_t w, uint32_t h, bool opaque) {
  Bytes out(size_t(w) * h * 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(i * 7 + 3);
  if (opaque)
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// The direct-load path: files under a fresh data root, read straight into
// device textures, or handed back to the image converter.
class DirectLoad : public dx9_test::Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    char tmpl[] = "/tmp/zgame_images_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    preload_ = NiSourceTexture::GetUsePreloading();
    NiSourceTexture::SetUsePreloading(false);
    // The application's converter, whose readers the direct path uses.
    previous_ = NiImageConverter::GetImageConverter();
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    renderer_ = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_TRUE(renderer_);
  }
  void TearDown() override {
    texture_ = nullptr;
    renderer_ = nullptr;
    NiImageConverter::SetImageConverter(previous_);
    previous_ = nullptr;
    NiSourceTexture::SetUsePreloading(preload_);
    plat::SetDataRoot("");
    std::filesystem::remove_all(root_);
    Dx9Test::TearDown();
  }
  void Write(const char* name, const Bytes& bytes) {
    std::ofstream(root_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  NiDX9SourceTextureData* Load(const char* name, bool direct,
                               const NiTexture::FormatPrefs& prefs = NiTexture::FormatPrefs()) {
    texture_ = NiSourceTexture::CreateFromFile(name, prefs, direct);
    return NiDX9SourceTextureData::Create(texture_, renderer_);
  }
  // The level-0 texels of a device texture, rows packed.
  Bytes Level0(const NiDX9SourceTextureData& data, uint32_t rowBytes, uint32_t rows) {
    plat::gpu::Device* device = renderer_->GetD3DDevice();
    plat::gpu::LockedRect locked;
    EXPECT_EQ(
        device->LockTexture(data.GetD3DTexture(), 0, nullptr, plat::gpu::lock::kReadOnly, &locked),
        plat::gpu::Result::kOk);
    Bytes out;
    const auto* bits = static_cast<const uint8_t*>(locked.bits);
    for (uint32_t row = 0; bits && row < rows; ++row)
      out.insert(out.end(), bits + row * locked.pitch, bits + row * locked.pitch + rowBytes);
    device->UnlockTexture(data.GetD3DTexture(), 0);
    return out;
  }
  std::string root_;
  bool preload_ = false;
  NiImageConverterPtr previous_;
  NiDX9RendererPtr renderer_;
  NiSourceTexturePtr texture_;
};

TEST_F(DirectLoad, AFileGoesStraightIntoADeviceTextureWithItsLevels) {
  const Bytes texels = Texels(8, 4, false);
  Write("Sky.tga", image_file::WriteTGA(8, 4, 32, texels, true, false));
  NiDX9SourceTextureData* data = Load("sky.TGA", true);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(texture_->GetRendererData(), data);
  EXPECT_EQ(data->GetWidth(), 8u);
  EXPECT_EQ(data->GetHeight(), 4u);
  EXPECT_EQ(data->GetNumMipmapLevels(), 4u);
  EXPECT_TRUE(data->IsMipmapped());
  EXPECT_EQ(data->GetFormattedSize(), (32u + 8 + 2 + 1) * 4);
  EXPECT_EQ(Level0(*data, 32, 4), texels);
}

// The writers' files through the direct path: the device format, the level
// chain (power-of-two sides only) and the texels, opaque without alpha.
struct RoundTrip {
  const char* name;
  const char* file;
  uint32_t width, height, bits;
  bool packed, topFirst;
  uint32_t format, levels;
};
class DirectRoundTrip : public DirectLoad, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(DirectRoundTrip, TheWritersFilesReadBackTexelForTexel) {
  const RoundTrip& c = GetParam();
  const Bytes texels = Texels(c.width, c.height, c.bits != 32);
  const bool tga = std::string(c.file).ends_with(".tga");
  Write(c.file, tga ? image_file::WriteTGA(c.width, c.height, c.bits, texels, c.packed, c.topFirst)
                    : image_file::WriteBMP(c.width, c.height, c.bits, texels));
  texture_ = NiSourceTexture::CreateFromFile(c.file, NiTexture::FormatPrefs(), true);
  NiDX9SourceTextureData* data = NiDX9SourceTextureData::Create(texture_, renderer_);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(data->GetPixelFormat()), c.format);
  EXPECT_EQ(data->GetWidth(), c.width);
  EXPECT_EQ(data->GetHeight(), c.height);
  EXPECT_EQ(data->GetNumMipmapLevels(), c.levels);
  Bytes expected = texels;
  if (c.format == d3dfmt::X8R8G8B8)
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 0;
  EXPECT_EQ(Level0(*data, c.width * 4, c.height), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DirectRoundTrip,
    ::testing::Values(
        RoundTrip{"Tga32", "a.tga", 8, 4, 32, false, false, d3dfmt::A8R8G8B8, 4},
        RoundTrip{"Tga32TopFirst", "b.tga", 8, 4, 32, false, true, d3dfmt::A8R8G8B8, 4},
        RoundTrip{"Tga24", "c.tga", 5, 3, 24, false, false, d3dfmt::X8R8G8B8, 1},
        RoundTrip{"Tga32Packed", "d.tga", 16, 16, 32, true, false, d3dfmt::A8R8G8B8, 5},
        RoundTrip{"Tga24PackedTopFirst", "e.tga", 7, 2, 24, true, true, d3dfmt::X8R8G8B8, 1},
        RoundTrip{"Bmp24", "f.bmp", 5, 3, 24, false, false, d3dfmt::X8R8G8B8, 1},
        RoundTrip{"Bmp32", "g.bmp", 4, 4, 32, false, false, d3dfmt::A8R8G8B8, 3}),
    CaseName());

// An 8-bit bitmap's indices through its palette, opaque.
TEST_F(DirectLoad, PaletteIndicesBecomeTheirColours) {
  Write("p.bmp", image_file::WriteBMP(3, 1, 8, {1, 0, 1}, {10, 20, 30, 0, 40, 50, 60, 0}));
  NiDX9SourceTextureData* data = Load("p.bmp", true);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(Level0(*data, 12, 1), (Bytes{40, 50, 60, 0, 10, 20, 30, 0, 40, 50, 60, 0}));
}

TEST_F(DirectLoad, SurfacesOfCompressedAndCubeKindsLoad) {
  Write("block.dds", image_file::WriteDDS(d3dfmt::DXT1, 8, 8, 4, false, Bytes(32 + 8 + 8 + 8, 1)));
  NiDX9SourceTextureData* data = Load("block.dds", true);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(data->GetNumMipmapLevels(), 4u);

  Write("room.dds", image_file::WriteDDS(d3dfmt::A8R8G8B8, 4, 4, 1, true, Bytes(6 * 64, 7)));
  data = Load("room.dds", true);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(data->GetFormattedSize(), 6u * 64);
}

TEST_F(DirectLoad, WhatTheDirectPathCannotTakeGoesToTheImageConverter) {
  Write("block.dds", image_file::WriteDDS(d3dfmt::DXT1, 4, 4, 1, false, Bytes(8)));
  Write("broken.tga", Bytes{1, 2, 3});
  Write("good.tga", image_file::WriteTGA(2, 2, 24, Texels(2, 2, true), false, false));
  Write("good.sgi", Bytes{1, 2, 3});
  NiTexture::FormatPrefs bump;
  bump.m_ePixelLayout = 4;
  struct Case {
    const char* name;
    NiTexture::FormatPrefs prefs;
    int replaced;  // by the error image, once the converter's path fails too (-1: either)
  } cases[] = {
      {"block.dds", bump, -1},                      // a bump layout wants a bump file
      {"broken.tga", NiTexture::FormatPrefs(), 1},  // refused by the reader
      {"good.sgi", NiTexture::FormatPrefs(), 1},    // not a kind the direct path takes
      {"missing.bmp", NiTexture::FormatPrefs(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texture_ = NiSourceTexture::CreateFromFile(c.name, c.prefs, true);
    NiDX9SourceTextureData* data = NiDX9SourceTextureData::Create(texture_, renderer_);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->LoadTextureFile(c.name, renderer_, c.prefs));
    if (c.replaced >= 0) EXPECT_EQ(data->IsReplacement(), c.replaced == 1);
  }
  // A file the direct load could not read is not read a second time: one
  // refusal, one line.
  plat::ClearLog();
  texture_ = NiSourceTexture::CreateFromFile("broken.tga", NiTexture::FormatPrefs(), true);
  ASSERT_NE(NiDX9SourceTextureData::Create(texture_, renderer_), nullptr);
  size_t refusals = 0;
  for (const std::string& line : plat::RecentLogLines())
    refusals += line.find("image files:") != std::string::npos;
  EXPECT_EQ(refusals, 1u);
  // Not asked to load directly: the converter reads and converts it.
  NiDX9SourceTextureData* data = Load("good.tga", false);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
}

}  // namespace
