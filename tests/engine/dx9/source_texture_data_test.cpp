/*
 * Drives the DX9 renderer data of source textures and source cube maps against a test device, from
 * engine pixels to what the device ends up holding. Tests run Start for a renderer and device,
 * build pixels with a known byte pattern, let Create, the preparer or the renderer make the data,
 * then read levels or faces back. Images that cannot be used are followed through a placeholder
 * hook that logs the requested error kind. The hook, mipmap skip level, preload flag and destroy
 * flag are process-wide, so SetUp and TearDown bracket each test with them, and a test's own
 * settings must precede the creation they affect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/ni_image_converter.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_source_texture_data.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;
using plat::gpu::Handle;
using plat::gpu::Result;

// Which error images were asked for.
std::vector<uint32_t>& Asked() {
  static std::vector<uint32_t> asked;
  return asked;
}
// Logs the kind, then has the engine supply an image with no hook installed. The hook is taken out
// around the nested request so that it cannot come back here, and is put back afterwards so that
// later requests are logged too.
NiPixelData* Recording(const NiObject* requester, uint32_t kind) {
  Asked().push_back(kind);
  NiTexture::SetPlaceholderFunction(nullptr);
  NiPixelData* image = NiTexture::GetPlaceholderPixelData(requester, NiTexture::PLACEHOLDER_KIND);
  NiTexture::SetPlaceholderFunction(&Recording);
  return image;
}

class SourceTextures : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    // Without preloading the tests decide when renderer data is made; ThePreparerMakesMissingData
    // depends on a freshly created texture having none.
    NiSourceTexture::SetUsePreloading(false);
    // The source pixels have to survive creation, since many tests compare them with the device's
    // copy.
    NiSourceTexture::SetDestroyAppDataFlag(false);
    Asked().clear();
    NiTexture::SetPlaceholderFunction(&Recording);
  }
  // The textures go before the renderer, and all of them before the base class tears down. Left to
  // the member destructors, they would be released only after Dx9Test::TearDown had run.
  void TearDown() override {
    texture = nullptr;
    cube = nullptr;
    renderer = nullptr;
    NiTexture::SetPlaceholderFunction(nullptr);
    NiDX9Renderer::SetMipmapSkipLevel(0);
    NiSourceTexture::SetUsePreloading(preload_);
    NiSourceTexture::SetDestroyAppDataFlag(destroy_);
    Dx9Test::TearDown();
  }
  // The profile is chosen before the renderer is created on it. Each test calls this itself rather
  // than SetUp, so that it can pick a profile or change the device's abilities first.
  void Start(plat::gpu::Profile profile = plat::gpu::Profile::kShaderModel3) {
    UseProfile(profile);
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
  }
  // Level l of every face filled with bytes l * 16 + face + running index.
  static NiPixelDataPtr Pixels(uint32_t w, uint32_t h, const NiPixelFormat& format, uint32_t levels,
                               uint32_t faces = 1) {
    NiPixelDataPtr pixels = new NiPixelData(w, h, format, levels, faces);
    // The loop asks the pixels for their level count because levels may be 0, which yields the
    // full chain: 4 levels for 8x8, 9 for 256x256.
    for (uint32_t f = 0; f < faces; ++f)
      for (uint32_t l = 0; l < pixels->GetNumMipmapLevels(); ++l) {
        // The pattern wraps at 256 and differs between neighbouring levels and faces, so a
        // mixed-up copy shows. Level 1, face 2, byte 3 holds 16 + 2 + 3 = 21.
        uint8_t* bits = pixels->GetPixels(l, f);
        for (uint32_t i = 0; i < pixels->GetSizeInBytes(l); ++i) bits[i] = uint8_t(l * 16 + f + i);
      }
    return pixels;
  }
  // The texture is kept in the fixture because the returned raw pointer is the texture's own
  // renderer data. A second call replaces that texture, so a pointer from the first should no
  // longer be used.
  NiDX9SourceTextureData* Make(NiPixelData* pixels,
                               const NiTexture::FormatPrefs& prefs = NiTexture::FormatPrefs()) {
    texture = NiSourceTexture::Create(pixels, prefs);
    return NiDX9SourceTextureData::Create(texture, renderer);
  }
  // Meant for levels known to exist, as the success flag of GetLevelDesc is not passed on.
  plat::gpu::SurfaceDesc Level(const NiDX9TextureData& data, uint32_t level) {
    plat::gpu::SurfaceDesc desc;
    NiDX9TextureData::GetLevelDesc(device, data.GetD3DTexture(), data.GetResourceType(), level,
                                   &desc);
    return desc;
  }
  // Copies the bytes in one run without using the pitch, so it suits levels whose rows are packed
  // without gaps. A failed lock gives an empty vector, which is why callers compare the size
  // before the contents.
  std::vector<uint8_t> LockedLevel(Handle handle, uint32_t level, uint32_t bytes) {
    plat::gpu::LockedRect locked;
    if (device->LockTexture(handle, level, nullptr, 0, &locked) != Result::kOk) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(locked.bits),
                             static_cast<uint8_t*>(locked.bits) + bytes);
    device->UnlockTexture(handle, level);
    return out;
  }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
  NiSourceTexturePtr texture;
  NiPointer<NiSourceCubeMap> cube;
  // Both flags are read while the fixture is constructed, which is before SetUp overwrites them,
  // so TearDown can restore what was there.
  const bool preload_ = NiSourceTexture::GetUsePreloading();
  const bool destroy_ = NiSourceTexture::GetDestroyAppDataFlag();
};

TEST_F(SourceTextures, FillsEveryLevelFromThePixels) {
  Start();
  NiPixelDataPtr pixels = Pixels(8, 8, NiPixelFormat::BGRA32, 0);
  NiDX9SourceTextureData* data = Make(pixels);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(texture->GetRendererData(), data);
  EXPECT_FALSE(data->IsReplacement());
  ASSERT_NE(data->GetD3DTexture(), 0u);
  EXPECT_EQ(data->GetNumMipmapLevels(), 4u);
  EXPECT_TRUE(data->IsMipmapped());
  // The chain is 8x8, 4x4, 2x2 and 1x1 at 4 bytes a pixel: (64 + 16 + 4 + 1) * 4 = 340 bytes.
  EXPECT_EQ(data->GetFormattedSize(), pixels->GetTotalSizeInBytes());
  // BGRA bytes in memory already are A8R8G8B8, so nothing is converted and the levels can be
  // compared byte for byte.
  EXPECT_EQ(data->GetPixelFormat().GetRendererHint(), int32_t(d3dfmt::A8R8G8B8));
  for (uint32_t level = 0; level < 4; ++level) {
    const std::vector<uint8_t> got =
        LockedLevel(data->GetD3DTexture(), level, pixels->GetSizeInBytes(level));
    ASSERT_EQ(got.size(), pixels->GetSizeInBytes(level)) << level;
    EXPECT_EQ(std::memcmp(got.data(), pixels->GetPixels(level), got.size()), 0) << level;
  }
}

TEST_F(SourceTextures, SkippedLevelsShrinkTheTexture) {
  Start();
  NiDX9Renderer::SetMipmapSkipLevel(2);
  NiPixelDataPtr pixels = Pixels(256, 256, NiPixelFormat::BGRA32, 0);
  ASSERT_EQ(pixels->GetNumMipmapLevels(), 9u);
  NiDX9SourceTextureData* data = Make(pixels);
  ASSERT_NE(data->GetD3DTexture(), 0u);
  EXPECT_EQ(data->GetSkippedLevels(), 2u);
  // Nine source levels less two leave seven, with sides 64, 32, 16, 8, 4, 2 and 1. The last is
  // level 6, so asking for level 7 must fail.
  EXPECT_EQ(Level(*data, 0).width, 64u);
  EXPECT_EQ(Level(*data, 6).width, 1u);
  plat::gpu::SurfaceDesc past;
  EXPECT_FALSE(NiDX9TextureData::GetLevelDesc(device, data->GetD3DTexture(),
                                              NiDX9TextureData::RTYPE_TEXTURE, 7, &past));
  // Device level 0 holds source level 2.
  const std::vector<uint8_t> got = LockedLevel(data->GetD3DTexture(), 0, 64 * 64 * 4);
  EXPECT_EQ(std::memcmp(got.data(), pixels->GetPixels(2), got.size()), 0);
}

// DXT1 stores blocks of 4x4 pixels, so even a 2x2 image holds one whole block, and the texture's
// sides are rounded up to 4 instead of the image being replaced.
TEST_F(SourceTextures, ATinyCompressedImageMakesAFourByFourTexture) {
  Start();
  NiTexture::FormatPrefs compressed;
  compressed.m_ePixelLayout = 3;
  NiDX9SourceTextureData* data = Make(Pixels(2, 2, NiPixelFormat::DXT1, 1), compressed);
  ASSERT_NE(data->GetD3DTexture(), 0u);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(Level(*data, 0).width, 4u);
  EXPECT_EQ(Level(*data, 0).height, 4u);
}

// The levels of a compressed chain below a block's side (2x2, 1x1) still
// carry their one block each to the device.
TEST_F(SourceTextures, CompressedLevelsSmallerThanABlockReachTheDevice) {
  Start();
  NiTexture::FormatPrefs compressed;
  compressed.m_ePixelLayout = 3;
  NiPixelDataPtr pixels = Pixels(8, 8, NiPixelFormat::DXT1, 0);
  NiDX9SourceTextureData* data = Make(pixels, compressed);
  ASSERT_NE(data->GetD3DTexture(), 0u);
  ASSERT_EQ(data->GetNumMipmapLevels(), 4u);
  // A DXT1 block takes 8 bytes: 8x8 is four blocks, or 32 bytes, while 4x4, 2x2 and 1x1 need one
  // block each.
  const uint32_t sizes[4] = {32, 8, 8, 8};
  for (uint32_t level = 0; level < 4; ++level) {
    ASSERT_EQ(pixels->GetSizeInBytes(level), sizes[level]) << level;
    const std::vector<uint8_t> got = LockedLevel(data->GetD3DTexture(), level, sizes[level]);
    ASSERT_EQ(got.size(), sizes[level]) << level;
    EXPECT_EQ(std::memcmp(got.data(), pixels->GetPixels(level), got.size()), 0) << level;
  }
}

TEST_F(SourceTextures, ANonPowerOfTwoImageOnAPowerOfTwoDeviceIsReplaced) {
  Start(plat::gpu::Profile::kShaderModel2);
  NiDX9SourceTextureData* data = Make(Pixels(100, 60, NiPixelFormat::BGRA32, 1));
  EXPECT_TRUE(data->IsReplacement());
  // Comparing the whole list also proves that the error image was asked for just once.
  EXPECT_EQ(Asked(), std::vector<uint32_t>{NiDX9SourceTextureData::ERROR_BAD_SIZE});
  EXPECT_NE(data->GetD3DTexture(), 0u);
  EXPECT_FALSE(data->IsMipmapped());
  // A replacement is never refreshed.
  texture->GetSourcePixelData()->MarkAsChanged();
  // Counted after creation, so that only locks made by Update could change the number.
  const uint64_t locks = plat::gpu::record::CallCount(*device, "LockTexture");
  data->Update();
  EXPECT_EQ(plat::gpu::record::CallCount(*device, "LockTexture"), locks);
}

TEST_F(SourceTextures, ATextureWithoutAnyImageIsReplaced) {
  Start();
  texture = new NiSourceTexture;
  texture->SetFilename("missing\\nothing.nif");
  NiDX9SourceTextureData* data = NiDX9SourceTextureData::Create(texture, renderer);
  // A missing image still yields data, holding the replacement; null is kept for cases such as a
  // device without cube formats.
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsReplacement());
  EXPECT_EQ(Asked(), std::vector<uint32_t>{NiDX9SourceTextureData::ERROR_NO_IMAGE});
  EXPECT_STREQ(NiDX9GetLastDiagnostic(), "Failed to find texture missing\\nothing.nif\n");
}

// One call of FitsLimits and its expected answer; an aspect of 0 switches the ratio check off.
struct LimitCase {
  const char* name;
  uint32_t w, h, maxW, maxH, aspect;
  bool fits;
};
class SizeLimits : public ::testing::TestWithParam<LimitCase> {};
TEST_P(SizeLimits, AgainstTheDevice) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(NiDX9SourceTextureData::FitsLimits(c.w, c.h, c.maxW, c.maxH, c.aspect), c.fits);
}
// The ratio is the longer side over the shorter, and the limit itself is allowed: 512 / 64 = 8
// fits, while 2048 / 64 = 32 and 1024 / 64 = 16 exceed 8. The names become part of the test names,
// so they must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Textures, SizeLimits,
    ::testing::Values(LimitCase{"WideBeyondAspect", 2048, 64, 4096, 4096, 8, false},
                      LimitCase{"AtTheAspect", 512, 64, 4096, 4096, 8, true},
                      LimitCase{"TallBeyondAspect", 64, 1024, 4096, 4096, 8, false},
                      LimitCase{"NoAspectLimit", 2048, 64, 4096, 4096, 0, true},
                      LimitCase{"TooWide", 8192, 64, 4096, 4096, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourceTextures, ChangedPixelsReachTheDeviceOnTheNextPrepare) {
  Start();
  NiPixelDataPtr pixels = Pixels(4, 4, NiPixelFormat::BGRA32, 1);
  NiDX9SourceTextureData* data = Make(pixels);
  texture->SetStatic(false);
  NiDX9TexturePreparer* preparer = renderer->GetTexturePreparer();
  ASSERT_NE(preparer, nullptr);
  // Writing the bytes alone goes unnoticed; MarkAsChanged moves the revision on, and that is what
  // the data's stored source revision is compared with.
  std::memset(pixels->GetPixels(0), 0xAB, pixels->GetSizeInBytes(0));
  pixels->MarkAsChanged();
  // The flags start opposite to the expected results, so a call that leaves them unwritten fails.
  bool created = true, mipmapped = true, odd = true;
  EXPECT_EQ(preparer->PrepareTexture(texture, created, mipmapped, odd), data->GetD3DTexture());
  EXPECT_FALSE(created);
  EXPECT_FALSE(mipmapped);
  EXPECT_FALSE(odd);
  EXPECT_EQ(data->GetSourceRevID(), pixels->GetRevisionID());
  const std::vector<uint8_t> got = LockedLevel(data->GetD3DTexture(), 0, 64);
  EXPECT_EQ(got, std::vector<uint8_t>(64, 0xAB));
  // Static textures are not looked at again.
  texture->SetStatic(true);
  pixels->MarkAsChanged();
  preparer->PrepareTexture(texture, created, mipmapped, odd);
  // The data still carries the earlier revision, which shows that the change was not picked up.
  EXPECT_NE(data->GetSourceRevID(), pixels->GetRevisionID());
}

TEST_F(SourceTextures, OnlyStaticTexturesDropTheirPixels) {
  Start();
  NiSourceTexture::SetDestroyAppDataFlag(true);
  // This local pointer keeps the pixels alive, so the texture dropping its reference does not
  // destroy them.
  NiPixelDataPtr pixels = Pixels(4, 4, NiPixelFormat::BGRA32, 1);
  texture = NiSourceTexture::Create(pixels);
  texture->SetStatic(false);
  NiDX9SourceTextureData::Create(texture, renderer);
  EXPECT_EQ(texture->GetSourcePixelData(), pixels);
  texture->SetStatic(true);
  // Dropping happens while data is made, so Create has to run again once the texture is static. It
  // still finds an image because the first run kept it.
  NiDX9SourceTextureData::Create(texture, renderer);
  EXPECT_EQ(texture->GetSourcePixelData(), nullptr);
}

TEST_F(SourceTextures, ThePreparerMakesMissingData) {
  Start();
  texture = NiSourceTexture::Create(Pixels(6, 4, NiPixelFormat::BGRA32, 1));
  ASSERT_EQ(texture->GetRendererData(), nullptr);
  bool created = false, mipmapped = true, odd = false;
  const Handle handle =
      renderer->GetTexturePreparer()->PrepareTexture(texture, created, mipmapped, odd);
  EXPECT_NE(handle, 0u);
  EXPECT_TRUE(created);
  EXPECT_FALSE(mipmapped);
  // A width of 6 is not a power of two, which sets the third flag; the 4x4 texture in the earlier
  // test leaves it false.
  EXPECT_TRUE(odd);
  EXPECT_TRUE(renderer->GetTexturePreparer()->PrecacheTexture(texture));
  EXPECT_EQ(renderer->GetTexturePreparer()->GetTextureFormat(texture), 5u);  // slot of A8R8G8B8
  EXPECT_EQ(renderer->GetTexturePreparer()->PrepareTexture(nullptr, created, mipmapped, odd), 0u);
}

TEST_F(SourceTextures, DeletedDataLeavesNoStageBound) {
  Start();
  NiDX9SourceTextureData* data = Make(Pixels(4, 4, NiPixelFormat::BGRA32, 1));
  const Handle handle = data->GetD3DTexture();
  NiDX9RenderStateManager* states = renderer->GetRenderState();
  states->SetTexture(0, handle);
  states->SetTexture(3, handle);
  // Taken after binding, so that the drop of one below is the device texture itself.
  const uint32_t live = device->LiveResources();
  // This deletes the data along with its device texture, so data must not be used from here on.
  texture->SetRendererData(nullptr);
  EXPECT_EQ(states->GetTexture(0), 0u);
  EXPECT_EQ(states->GetTexture(3), 0u);
  EXPECT_EQ(device->LiveResources(), live - 1);
}

TEST_F(SourceTextures, TheRendererMakesSourceDataOnce) {
  Start();
  texture = NiSourceTexture::Create(Pixels(4, 4, NiPixelFormat::BGRA32, 1));
  EXPECT_TRUE(renderer->MakeSourceTextureData(texture));
  NiTexture::RendererData* first = texture->GetRendererData();
  EXPECT_TRUE(renderer->MakeSourceTextureData(texture));
  EXPECT_EQ(texture->GetRendererData(), first);
  // The lock is free again for anyone.
  EXPECT_EQ(renderer->GetSourceDataLock().GetLockCount(), 0u);
}

TEST_F(SourceTextures, ExistingDeviceTexturesAreTakenAsTheyAre) {
  Start();
  Handle handle = 0;
  ASSERT_EQ(
      device->CreateTexture(16, 8, 2, 0, d3dfmt::X8R8G8B8, plat::gpu::Pool::kManaged, &handle),
      Result::kOk);
  texture = new NiSourceTexture;
  auto* data = NiDX9SourceTextureData::Create(texture, renderer);  // replaced: no image
  // Takes size, level count and format from the device texture, overwriting what the replacement
  // had set.
  ASSERT_TRUE(data->InitializeFromD3DTexture(handle, NiDX9TextureData::RTYPE_TEXTURE, 2));
  EXPECT_EQ(data->GetWidth(), 16u);
  EXPECT_EQ(data->GetHeight(), 8u);
  EXPECT_EQ(data->GetNumMipmapLevels(), 2u);
  // Level 0 is 16x8 and level 1 is 8x4, at 4 bytes a pixel: (128 + 32) * 4 = 640.
  EXPECT_EQ(data->GetFormattedSize(), (16u * 8 + 8 * 4) * 4);
  EXPECT_EQ(data->GetPixelFormat().GetRendererHint(), int32_t(d3dfmt::X8R8G8B8));
}

TEST_F(SourceTextures, CubeMapFacesReachTheDevice) {
  Start();
  cube = new NiSourceCubeMap;
  NiPixelDataPtr pixels = Pixels(8, 8, NiPixelFormat::BGRA32, 1, 6);
  cube->SetSourcePixelData(pixels);
  // Create picks the cube map class from the texture it is given; the cast fails if it made plain
  // texture data.
  auto* data =
      dynamic_cast<NiDX9SourceCubeMapData*>(NiDX9SourceTextureData::Create(cube, renderer));
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsReplacement());
  EXPECT_EQ(data->GetResourceType(), NiDX9TextureData::RTYPE_CUBETEXTURE);
  EXPECT_EQ(data->GetNumMipmapLevels(), 1u);  // the device has no mipmapped cube maps
  for (uint32_t face = 0; face < 6; ++face) {
    Handle surface = 0;
    ASSERT_EQ(device->GetCubeMapSurface(data->GetD3DTexture(), face, 0, &surface), Result::kOk);
    plat::gpu::Image image;
    ASSERT_EQ(device->ReadBack(surface, &image), Result::kOk);
    // B, G, R, A in memory read back as R, G, B, A.
    const uint8_t* src = pixels->GetPixels(0, face);
    // Face 3 starts with bytes 3, 4, 5, 6, so red reads 5 and blue 3. The values differ per face,
    // which catches swapped faces.
    EXPECT_EQ(image.rgba[0], src[2]) << face;
    EXPECT_EQ(image.rgba[2], src[0]) << face;
  }
}

TEST_F(SourceTextures, AnUnevenCubeMapIsReplaced) {
  Start();
  cube = new NiSourceCubeMap;
  cube->SetSourcePixelData(Pixels(100, 100, NiPixelFormat::BGRA32, 1, 6));
  NiDX9SourceTextureData* data = NiDX9SourceTextureData::Create(cube, renderer);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsReplacement());
  // Cube maps report an unusable size under their own kind, not as ERROR_BAD_SIZE.
  EXPECT_EQ(Asked(), std::vector<uint32_t>{NiDX9SourceCubeMapData::ERROR_CUBE_SHAPE});
}

TEST_F(SourceTextures, ADeviceWithoutCubeFormatsMakesNoCubeData) {
  // Set before Start so that the renderer is already created on a device that refuses cube
  // textures.
  dx9_test::SpySystem::RefuseCubeTextures() = true;
  Start();
  cube = new NiSourceCubeMap;
  cube->SetSourcePixelData(Pixels(8, 8, NiPixelFormat::BGRA32, 1, 6));
  EXPECT_EQ(NiDX9SourceTextureData::Create(cube, renderer), nullptr);
  EXPECT_EQ(cube->GetRendererData(), nullptr);
  EXPECT_STREQ(NiDX9GetLastDiagnostic(),
               "NiDX9SourceCubeMapData::Create> No Cube Map texture formats supported\n");
}

}  // namespace
