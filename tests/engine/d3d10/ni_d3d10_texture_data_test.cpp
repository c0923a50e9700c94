// Texture formats chosen by the second renderer's rules, and source textures
// turned into device textures with every level, or into the error image.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/app/support/ni_image_file_converter.h"
#include "engine/core/ni_init.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/d3d10/ni_d3d10_2d_buffer_data.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_texture_data.h"
#include "platform/gpu_runtime_control.h"

namespace rt = plat::gpu::rt;
namespace rec = plat::gpu::rt::record;

namespace {

// The engine starts once for the whole suite, while each test gets its own error record, image
// converter and renderer. Nothing a test creates on the device or leaves in the recorder carries
// over to the next.
class D3D10TextureData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NiInit(nullptr); }
  static void TearDownTestSuite() { NiShutdown(); }
  // The recorder is cleared first, so what it holds afterwards stems from this test alone. The
  // renderer comes last because the error record and the converter have to be in place before it
  // is used. A failed assertion here makes gtest skip the test body but still run TearDown.
  void SetUp() override {
    rec::Reset();
    NiD3D10CreateErrorRecord();
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    ASSERT_TRUE(NiD3D10Renderer::Create(NiD3D10RendererSettings(), renderer));
  }
  // Undoes SetUp in reverse order. Dropping the renderer reference first matters: the library and
  // the error record must still exist while the renderer goes away.
  void TearDown() override {
    renderer = nullptr;
    NiImageConverter::SetImageConverter(nullptr);
    NiD3D10ReleaseLibrary();
    NiD3D10DestroyErrorRecord();
  }
  // Turns a null format into 0, a number no test here expects, so a search that finds nothing
  // fails as a plain mismatch instead of dereferencing null.
  static uint32_t Dxgi(const NiPixelFormat* f) { return f ? NiD3D10GetDXGIFormat(*f) : 0; }
  NiD3D10RendererPtr renderer;
};

TEST_F(D3D10TextureData, SourceFormatRules) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 2;
  // sRGB 8-bit colour becomes the sRGB format.
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindSourceFormat(*NiD3D10GetPixelFormat(29), prefs,
                                                      rt::support::kTexture2D)),
            29u);
  // The preferences are the same as in the check above and only the source differs: 29 stays 29
  // and 28 stays 28. The choice between the two therefore comes from the source format, not from
  // the layout asked for.
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindSourceFormat(NiPixelFormat::RGBA32, prefs,
                                                      rt::support::kTexture2D)),
            28u);
  // Compressed sources keep their block format unless plain colour is asked.
  prefs.m_ePixelLayout = 6;
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindSourceFormat(*NiD3D10GetPixelFormat(71), prefs,
                                                      rt::support::kTexture2D)),
            71u);
  // A bump map never falls back to plain colour.
  prefs.m_ePixelLayout = 4;
  // Either outcome is accepted: no format at all, or one other than 28, the number the same source
  // gave under layout 2. The null test comes first, so the format number is only compared when
  // there is a format.
  const NiPixelFormat* bump =
      NiD3D10TextureData::FindSourceFormat(NiPixelFormat::RGBA32, prefs, rt::support::kTexture2D);
  EXPECT_TRUE(bump == nullptr || Dxgi(bump) != 28u);
  // Nothing supports a bit nobody reports.
  prefs.m_ePixelLayout = 2;
  // The source and layout are those that gave 28 above, so the empty support mask is the only
  // reason for the null result.
  EXPECT_EQ(NiD3D10TextureData::FindSourceFormat(NiPixelFormat::RGBA32, prefs, 0), nullptr);
}

// No source format takes part here. With the support mask held fixed, the layout alone decides the
// result: 1 gives 24, 8 gives 54, 14 gives 2 and 2 gives 28.
TEST_F(D3D10TextureData, RenderedFormatRules) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 1;
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindRenderedFormat(prefs, rt::support::kTexture2D)), 24u);
  prefs.m_ePixelLayout = 8;
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindRenderedFormat(prefs, rt::support::kTexture2D)), 54u);
  prefs.m_ePixelLayout = 14;
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindRenderedFormat(prefs, rt::support::kTexture2D)), 2u);
  prefs.m_ePixelLayout = 2;
  EXPECT_EQ(Dxgi(NiD3D10TextureData::FindRenderedFormat(prefs, rt::support::kTexture2D)), 28u);
}

TEST_F(D3D10TextureData, PixelsBecomeAMipmappedTexture) {
  NiPointer<NiPixelData> pixels = new NiPixelData(8, 8, NiPixelFormat::RGBA32, 1);
  // Every byte gets the same value, so the check on the uploaded bytes further down does not
  // depend on channel order or row layout.
  std::memset(pixels->GetPixels(0), 0x40, pixels->GetSizeInBytes(0));
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 2;
  prefs.m_eMipMapped = 1;
  NiPointer<NiSourceTexture> texture = NiSourceTexture::Create(pixels, prefs);
  ASSERT_TRUE(texture);
  ASSERT_TRUE(renderer->PrecacheTexture(texture));
  // A static_cast does not verify the type; the null check after it only proves that precaching
  // attached some renderer data.
  auto* data = static_cast<NiD3D10SourceTextureData*>(texture->GetRendererData());
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->IsErrorTexture());
  EXPECT_TRUE(data->IsMipmapped());
  ASSERT_NE(data->GetResource(), nullptr);
  ASSERT_NE(data->GetResourceView(), nullptr);
  EXPECT_EQ(data->GetResource()->GetDesc().format, 28u);
  // The pixel data holds one level, yet the texture has the full chain: 8, 4, 2 and 1 texels wide
  // make four levels.
  EXPECT_EQ(data->GetResource()->GetDesc().mipLevels, 4u);
  EXPECT_EQ(data->GetResourceView()->GetDesc().dimension, rt::dim::kSrTexture2D);
  EXPECT_EQ(rec::SubresourceBytes(*data->GetResource(), 0)[0], 0x40);
  // Masked because other flag bits may be set as well; only the source bit is of interest.
  EXPECT_EQ(data->GetFlags() & NiD3D10TextureData::TEXTURETYPE_SOURCE,
            NiD3D10TextureData::TEXTURETYPE_SOURCE);
}

TEST_F(D3D10TextureData, PurgingAllTexturesDropsEveryTexturesData) {
  NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelFormat::RGBA32, 1);
  // Both textures share one pixel data object but receive renderer data of their own, so the purge
  // has two separate entries to drop.
  NiPointer<NiSourceTexture> a = NiSourceTexture::Create(pixels, NiTexture::FormatPrefs());
  NiPointer<NiSourceTexture> b = NiSourceTexture::Create(pixels, NiTexture::FormatPrefs());
  ASSERT_TRUE(renderer->PrecacheTexture(a));
  ASSERT_TRUE(renderer->PrecacheTexture(b));
  EXPECT_TRUE(renderer->PurgeAllTextures());
  EXPECT_EQ(a->GetRendererData(), nullptr);
  EXPECT_EQ(b->GetRendererData(), nullptr);
  EXPECT_FALSE(renderer->SaveScreenShot("shot.png", 1));
}

TEST_F(D3D10TextureData, AMissingImageShowsTheErrorImage) {
  // Creating the texture succeeds although there is no such image. The failure only shows once
  // renderer data is built.
  NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromFile("no_such_image.tga");
  ASSERT_TRUE(texture);
  // Falling back to the error image still counts as success, so a caller that cares must ask
  // IsErrorTexture rather than rely on the return value.
  ASSERT_TRUE(renderer->CreateSourceTextureRendererData(texture));
  auto* data = static_cast<NiD3D10SourceTextureData*>(texture->GetRendererData());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsErrorTexture());
  EXPECT_FALSE(data->IsMipmapped());
  ASSERT_NE(data->GetResource(), nullptr);
  EXPECT_EQ(data->GetResource()->GetDesc().format, 28u);
}

TEST_F(D3D10TextureData, RenderedTexturesGetATargetOnTheirBuffer) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 1;
  NiRenderedTexturePtr texture = NiRenderedTexture::Create(128, 64, renderer, prefs);
  ASSERT_TRUE(texture);
  // The dynamic_cast yields null for any other type, so the assertion below checks the kind of
  // data as well as its presence.
  auto* data = dynamic_cast<NiD3D10RenderedTextureData*>(texture->GetRendererData());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsRenderedTexture());
  EXPECT_EQ(data->GetResource()->GetDesc().format, 24u);
  EXPECT_EQ(data->GetResourceView()->GetDesc().dimension, rt::dim::kSrTexture2D);
  // A rendered texture carries two pieces of renderer data: its own, for sampling, and a second on
  // its buffer, for drawing into it.
  auto* target =
      dynamic_cast<NiD3D10RenderTargetBufferData*>(texture->GetBuffer()->GetRendererData());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetMultiSample(), 0x0100);
  // A group over it can be bound and cleared.
  NiPointer<NiRenderTargetGroup> group =
      NiRenderTargetGroup::Create(texture->GetBuffer(), renderer, nullptr);
  ASSERT_TRUE(group);
  EXPECT_TRUE(renderer->ValidateRenderTargetGroup(group));
  // Begin and End have to be paired. The group is released with End before the texture under it is
  // purged.
  ASSERT_TRUE(renderer->BeginUsingRenderTargetGroup(group, NiRenderer::CLEAR_BACKBUFFER));
  renderer->EndUsingRenderTargetGroup();
  EXPECT_EQ(renderer->GetPresentListLength(), 0u) << "no swap chain to present";
  // Purging the texture must clear the data on its buffer too, otherwise the buffer would keep a
  // target for a texture that is gone.
  EXPECT_TRUE(renderer->PurgeTexture(texture));
  EXPECT_EQ(texture->GetRendererData(), nullptr);
  EXPECT_EQ(texture->GetBuffer()->GetRendererData(), nullptr);
}

TEST_F(D3D10TextureData, RenderedCubeMapsTargetEachFace) {
  NiRenderedCubeMapPtr cube = NiRenderedCubeMap::Create(32, renderer);
  ASSERT_TRUE(cube);
  auto* data = dynamic_cast<NiD3D10RenderedTextureData*>(cube->GetRendererData());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsCubeMap());
  EXPECT_EQ(data->GetResource()->GetDesc().arraySize, 6u);
  EXPECT_EQ(data->GetResourceView()->GetDesc().dimension, rt::dim::kSrTextureCube);
  // The six faces are slices of one array resource, not six textures. Each face buffer's view must
  // start at its own slice, so face 3 draws into slice 3; a wrong slice would send one face's
  // image to another.
  for (uint32_t face = 0; face < 6; ++face) {
    auto* target = dynamic_cast<NiD3D102DBufferData*>(cube->GetFaceBuffer(face)->GetRendererData());
    ASSERT_NE(target, nullptr) << face;
    EXPECT_EQ(target->GetView()->GetDesc().firstArraySlice, face);
  }
}

}  // namespace
