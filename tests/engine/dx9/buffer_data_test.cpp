/*
 * Checks how 2D buffers get, lose and regain their device-side data, and how multisample settings
 * pack into 16-bit codes. The device tests make a renderer, create or fetch the data behind a
 * buffer, and compare its surface, format and size with what the device reports. Shutdown drops a
 * surface and Recreate brings it back, with a device reset between the two in one test. Smart
 * pointers hold the buffers while the data is watched through raw pointers, so a data pointer is
 * good only while its buffer is held.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "tests/engine/dx9/dx9_fixture.h"
#include "tests/support/case_names.h"

namespace {

using dx9_test::Dx9Test;
using plat::gpu::Result;

// One round trip: type and quality must pack into code, and code must unpack into backType and the
// same quality.
struct SampleCase {
  uint32_t type, quality;
  uint16_t code;
  uint32_t backType;
};
class MultiSampleCodes : public ::testing::TestWithParam<SampleCase> {};

TEST_P(MultiSampleCodes, ConvertBothWays) {
  const SampleCase& c = GetParam();
  // The high byte carries the sample type and the low byte the quality, so type 4 with quality 2
  // gives 0x0402.
  EXPECT_EQ(NiDX92DBufferData::ConvertMultisampleFromD3D(c.type, c.quality), c.code);
  // 99 is not an expected result in the table, so an output the conversion failed to write would
  // show up.
  uint32_t type = 99, quality = 99;
  NiDX92DBufferData::ConvertMultisampleToD3D(c.code, type, quality);
  EXPECT_EQ(type, c.backType);
  EXPECT_EQ(quality, c.quality);
}

// Two rows are special: type 0 is stored as 0x01 and type 1 as 0xFF in the high byte. Types 4 and
// 16 go in unchanged, as 0x04 and 0x10.
INSTANTIATE_TEST_SUITE_P(Table, MultiSampleCodes,
                         ::testing::Values(SampleCase{0, 0, 0x0100, 0}, SampleCase{1, 3, 0xFF03, 1},
                                           SampleCase{4, 2, 0x0402, 4},
                                           SampleCase{16, 0, 0x1000, 16}),
                         CaseName());

// Sharing a name with the parameterised fixture is no clash, because GoogleTest runs that suite as
// Table/MultiSampleCodes.
TEST(MultiSampleCodes, PackingCountsAndQuality) {
  EXPECT_EQ(NiDX92DBufferData::PackMultisample(0, 0), 0x0100);
  EXPECT_EQ(NiDX92DBufferData::PackMultisample(4, 2), 0x0402);
  // A count of 1000 does not fit in the high byte and becomes 0xFF, the same code that type 1 with
  // quality 3 gets in the table.
  EXPECT_EQ(NiDX92DBufferData::PackMultisample(1000, 3), 0xFF03);
  uint32_t type = 99, quality = 99;
  NiDX92DBufferData::ConvertMultisampleToD3D(0, type, quality);
  EXPECT_EQ(type, 0u) << "0 and 256 both mean no multisampling";
}

TEST(MultiSampleCodes, SmallCodesMeanOneSample) {
  uint32_t type = 99, quality = 99;
  // 300 is 0x012C: the high byte 1 means one sample and unpacks to type 0, while the low byte 0x2C
  // comes out as quality 44.
  NiDX92DBufferData::ConvertMultisampleToD3D(300, type, quality);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(quality, 300u & 0xFF);
}

// Returns a raw pointer, which the callers put straight into a NiDX9RendererPtr so that the
// renderer is released when the test ends.
NiDX9Renderer* MakeRenderer() { return NiDX9Renderer::Create(320, 240, 0, 1, 1); }

// Follows one depth buffer through creation, ShutdownAll, RecreateAll and release, counting listed
// data and device resources along the way.
TEST_F(Dx9Test, AdditionalDepthBuffersFollowTheDeviceAndTheList) {
  NiDX9RendererPtr renderer = MakeRenderer();
  ASSERT_NE(renderer, nullptr);
  // The list is shared by the whole class, so later counts are compared with this starting value
  // and not with zero.
  const uint32_t listed = NiDX9AdditionalDepthStencilBufferData::GetLiveCount();
  NiPointer<Ni2DBuffer> buffer = new NiDepthStencilBuffer(128, 64);
  NiPixelFormat format;
  NiDX9PixelFormatFromD3DFormat(d3dfmt::D24S8, format);
  Ni2DBuffer* raw = buffer;
  auto* data = NiDX9AdditionalDepthStencilBufferData::Create(renderer, raw, &format, 0x0100);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(buffer->GetRendererData(), data);
  EXPECT_EQ(data->GetOwner(), buffer.Get());
  EXPECT_EQ(data->GetD3DFormat(), d3dfmt::D24S8);
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(*data->GetPixelFormat()), d3dfmt::D24S8);
  EXPECT_EQ(NiDX9AdditionalDepthStencilBufferData::GetLiveCount(), listed + 1);
  plat::gpu::SurfaceDesc desc;
  ASSERT_EQ(renderer->GetD3DDevice()->GetSurfaceDesc(data->GetSurface(), &desc), Result::kOk);
  EXPECT_EQ(desc.width, 128u);
  EXPECT_EQ(desc.height, 64u);

  // Taken while the depth surface exists. ShutdownAll must then free exactly one resource, and
  // RecreateAll must bring the count back to this value.
  const uint32_t live = renderer->GetD3DDevice()->LiveResources();
  NiDX9AdditionalDepthStencilBufferData::ShutdownAll();
  // The data object outlives ShutdownAll and stays attached to its buffer; only its surface and
  // pixel format are gone.
  EXPECT_EQ(data->GetSurface(), 0u);
  EXPECT_EQ(data->GetPixelFormat(), nullptr);
  EXPECT_EQ(renderer->GetD3DDevice()->LiveResources(), live - 1);
  NiDX9AdditionalDepthStencilBufferData::RecreateAll(renderer->GetD3DDevice());
  EXPECT_NE(data->GetSurface(), 0u);
  EXPECT_EQ(renderer->GetD3DDevice()->LiveResources(), live);

  // The buffer already has its data here and the request still succeeds. The count at the end
  // shows that no extra entry stays listed.
  EXPECT_TRUE(renderer->CreateDepthStencilRendererData(buffer, &format, 0x0100));
  // Letting the buffer go also frees its data and takes it off the list, so raw and data must not
  // be used from here on.
  buffer = nullptr;
  EXPECT_EQ(NiDX9AdditionalDepthStencilBufferData::GetLiveCount(), listed);
}

// A failed Create must return null and attach nothing. A null format and a null buffer are refused
// as well.
TEST_F(Dx9Test, ARefusedDepthFormatLeavesTheBufferBare) {
  NiDX9RendererPtr renderer = MakeRenderer();
  ASSERT_NE(renderer, nullptr);
  NiPointer<Ni2DBuffer> buffer = new NiDepthStencilBuffer(64, 64);
  Ni2DBuffer* raw = buffer;
  NiPixelFormat format;
  NiDX9PixelFormatFromD3DFormat(d3dfmt::D15S1, format);
  EXPECT_EQ(NiDX9AdditionalDepthStencilBufferData::Create(renderer, raw, &format, 0x0100), nullptr);
  EXPECT_EQ(buffer->GetRendererData(), nullptr);
  EXPECT_EQ(NiDX9AdditionalDepthStencilBufferData::Create(renderer, raw, nullptr, 0x0100), nullptr);
  EXPECT_FALSE(renderer->CreateDepthStencilRendererData(nullptr, &format, 0x0100));
}

TEST_F(Dx9Test, TextureLevelsBecomeBuffers) {
  NiDX9RendererPtr renderer = MakeRenderer();
  ASSERT_NE(renderer, nullptr);
  plat::gpu::Device* device = renderer->GetD3DDevice();
  plat::gpu::Handle texture = 0;
  ASSERT_EQ(device->CreateTexture(64, 32, 1, plat::gpu::usage::kRenderTarget, d3dfmt::A8R8G8B8,
                                  plat::gpu::Pool::kDefault, &texture),
            Result::kOk);
  // Create hands the new buffer back through this pointer and returns the data behind it.
  Ni2DBuffer* made = nullptr;
  NiDX9TextureBufferData* data = NiDX9TextureBufferData::Create(device, texture, made);
  ASSERT_NE(data, nullptr);
  // This reference keeps made and data alive for the checks below, and clearing it later lets the
  // buffer go before the texture is released.
  NiPointer<Ni2DBuffer> hold = made;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWidth(), 64u);
  EXPECT_EQ(made->GetHeight(), 32u);
  EXPECT_EQ(made->GetRendererData(), data);
  EXPECT_EQ(data->GetTexture(), texture);
  EXPECT_EQ(data->GetMultiSample(), 0x0100);
  EXPECT_TRUE(data->BindAsRenderTarget(device, 0));
  // A colour texture can be bound as a render target but not as depth, and it cannot display a
  // frame as the back buffer can.
  EXPECT_FALSE(data->BindAsDepthStencil(device));
  EXPECT_FALSE(data->CanDisplayFrame());

  Ni2DBuffer* none = nullptr;
  // The device gave out no handle 9999, so Create fails and must leave the output pointer null.
  EXPECT_EQ(NiDX9TextureBufferData::Create(device, 9999, none), nullptr);
  EXPECT_EQ(none, nullptr);
  hold = nullptr;
  device->Release(texture);
}

TEST_F(Dx9Test, TheBackBufferComesBackAfterItsSurfaceIsGivenUp) {
  NiDX9RendererPtr renderer = MakeRenderer();
  ASSERT_NE(renderer, nullptr);
  auto* back =
      dynamic_cast<NiDX9ImplicitBufferData*>(renderer->GetDefaultBackBuffer()->GetRendererData());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->CanDisplayFrame());
  // Remembered because no reset happens in between, so Recreate has to find this very surface
  // again.
  const plat::gpu::Handle surface = back->GetSurface();
  EXPECT_TRUE(back->Shutdown());
  EXPECT_EQ(back->GetSurface(), 0u);
  EXPECT_EQ(back->GetPixelFormat(), nullptr);
  EXPECT_TRUE(back->Recreate(renderer->GetD3DDevice()));
  EXPECT_EQ(back->GetSurface(), surface);
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(*back->GetPixelFormat()), d3dfmt::A8R8G8B8);
  EXPECT_EQ(back->GetMultiSample(), 0x0100);

  auto* depth = dynamic_cast<NiDX9ImplicitDepthStencilBufferData*>(
      renderer->GetDefaultDepthStencilBuffer()->GetRendererData());
  ASSERT_NE(depth, nullptr);
  EXPECT_TRUE(depth->BindAsDepthStencil(renderer->GetD3DDevice()));
  // Recreate runs here without a Shutdown before it and must still succeed.
  EXPECT_TRUE(depth->Recreate(renderer->GetD3DDevice()));
  EXPECT_EQ(NiDX9PixelFormatToD3DFormat(*depth->GetPixelFormat()), d3dfmt::D32);
}

TEST_F(Dx9Test, CubeFacesBecomeBuffers) {
  NiDX9RendererPtr renderer = MakeRenderer();
  ASSERT_NE(renderer, nullptr);
  plat::gpu::Device* device = renderer->GetD3DDevice();
  plat::gpu::Handle cube = 0, plain = 0;
  ASSERT_EQ(device->CreateCubeTexture(32, 1, plat::gpu::usage::kRenderTarget, d3dfmt::A8R8G8B8,
                                      plat::gpu::Pool::kDefault, &cube),
            Result::kOk);
  ASSERT_EQ(device->CreateTexture(16, 16, 1, plat::gpu::usage::kRenderTarget, d3dfmt::A8R8G8B8,
                                  plat::gpu::Pool::kDefault, &plain),
            Result::kOk);
  std::vector<NiPointer<Ni2DBuffer>> faces;
  std::vector<plat::gpu::Handle> surfaces;
  for (uint32_t face = 0; face < 6; ++face) {
    Ni2DBuffer* made = nullptr;
    NiDX9TextureBufferData* data = NiDX9TextureBufferData::CreateCubeFace(device, cube, face, made);
    ASSERT_NE(data, nullptr) << face;
    // Holding a reference to each buffer keeps all six surfaces alive together, so equal handles
    // could not come from one being reused.
    faces.push_back(made);
    EXPECT_EQ(made->GetWidth(), 32u);
    EXPECT_EQ(made->GetHeight(), 32u);
    EXPECT_EQ(data->GetTexture(), cube);
    EXPECT_EQ(NiDX9PixelFormatToD3DFormat(*data->GetPixelFormat()), d3dfmt::A8R8G8B8);
    EXPECT_TRUE(data->BindAsRenderTarget(device, 0));
    surfaces.push_back(data->GetSurface());
  }
  // Six faces, six surfaces.
  std::sort(surfaces.begin(), surfaces.end());
  // std::unique only finds equal neighbours, which is why the handles are sorted first. Getting
  // end() back means no two were the same.
  EXPECT_EQ(std::unique(surfaces.begin(), surfaces.end()), surfaces.end());

  // A face past the sixth, a plain texture's face and a cube's plain level
  // give nothing, and no buffer is made for them.
  Ni2DBuffer* none = nullptr;
  EXPECT_EQ(NiDX9TextureBufferData::CreateCubeFace(device, cube, 6, none), nullptr);
  EXPECT_EQ(NiDX9TextureBufferData::CreateCubeFace(device, plain, 0, none), nullptr);
  EXPECT_EQ(NiDX9TextureBufferData::Create(device, cube, none), nullptr);
  EXPECT_EQ(none, nullptr);
  // The face buffers go before the textures they were made from.
  faces.clear();
  EXPECT_EQ(device->Release(cube), Result::kOk);
  EXPECT_EQ(device->Release(plain), Result::kOk);
}

TEST_F(Dx9Test, AResetBackBufferTakesTheNewSizeAndKeepsItsSampleCode) {
  // Two samples asked for at creation.
  NiDX9RendererPtr renderer =
      NiDX9Renderer::Create(320, 240, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0x00010000);
  ASSERT_NE(renderer, nullptr);
  plat::gpu::Device* device = renderer->GetD3DDevice();
  Ni2DBuffer* backBuffer = renderer->GetDefaultBackBuffer();
  Ni2DBuffer* depthBuffer = renderer->GetDefaultDepthStencilBuffer();
  auto* back = dynamic_cast<NiDX9ImplicitBufferData*>(backBuffer->GetRendererData());
  auto* depth = dynamic_cast<NiDX9ImplicitDepthStencilBufferData*>(depthBuffer->GetRendererData());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(back->GetMultiSample(), 0x0200);

  // A local copy, so the edits below reach the device only through Reset.
  NiDX9PresentParams params = back->GetPresentParams();
  params.BackBufferWidth = 800;
  params.BackBufferHeight = 600;
  // Asks for no multisampling, yet 0x0200 is expected afterwards: Recreate keeps the code from
  // creation and does not take it from these parameters.
  params.MultiSampleType = d3dpresent::MULTISAMPLE_NONE;
  EXPECT_TRUE(back->Shutdown());
  EXPECT_TRUE(depth->Shutdown());
  // Both surfaces must be given up first, since Direct3D 9 refuses a reset while such references
  // are held.
  ASSERT_EQ(device->Reset(params.ToDevice()), Result::kOk);
  EXPECT_TRUE(back->Recreate(device));
  EXPECT_TRUE(depth->Recreate(device));

  // These are the buffer objects fetched before the reset. They are updated in place, so pointers
  // to them stay good and the render target group reports the new width too.
  EXPECT_EQ(backBuffer->GetWidth(), 800u);
  EXPECT_EQ(backBuffer->GetHeight(), 600u);
  EXPECT_EQ(depthBuffer->GetWidth(), 800u);
  EXPECT_EQ(depthBuffer->GetHeight(), 600u);
  EXPECT_EQ(back->GetMultiSample(), 0x0200);
  EXPECT_EQ(renderer->GetDefaultRenderTargetGroup()->GetWidth(0), 800u);
}

}  // namespace

namespace {

TEST(BufferDataClasses, RecordsFormOneTreeUnderTheBase) {
  struct Case {
    const NiClassRecord* record;
    const char* name;
    const NiClassRecord* parent;
  };
  const Case cases[] = {
      {&NiDX92DBufferData::ms_RTTI, "NiDX92DBufferData", nullptr},
      {&NiDX9TextureBufferData::ms_RTTI, "NiDX9TextureBufferData", &NiDX92DBufferData::ms_RTTI},
      {&NiDX9DepthStencilBufferData::ms_RTTI, "NiDX9DepthStencilBufferData",
       &NiDX92DBufferData::ms_RTTI},
      {&NiDX9ImplicitDepthStencilBufferData::ms_RTTI, "NiDX9ImplicitDepthStencilBufferData",
       &NiDX9DepthStencilBufferData::ms_RTTI},
      {&NiDX9AdditionalDepthStencilBufferData::ms_RTTI, "NiDX9AdditionalDepthStencilBufferData",
       &NiDX9DepthStencilBufferData::ms_RTTI},
      {&NiDX9OnscreenBufferData::ms_RTTI, "NiDX9OnscreenBufferData", &NiDX92DBufferData::ms_RTTI},
      {&NiDX9ImplicitBufferData::ms_RTTI, "NiDX9ImplicitBufferData",
       &NiDX9OnscreenBufferData::ms_RTTI},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.record->GetName(), c.name);
    // Parents are compared by address, as a class has a single static record; the root's parent is
    // null.
    EXPECT_EQ(c.record->GetParent(), c.parent) << c.name;
  }
}

}  // namespace
