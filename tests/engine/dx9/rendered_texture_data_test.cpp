/*
 * Checks the device-side data behind rendered, cube and dynamic textures from creation through
 * locking, purging and a device reset. The renderer counts such textures by kind, and the tests
 * compare those counts with the renderer data hanging on the textures and their buffers. Dynamic
 * textures are tested on two device profiles, one that can lock them directly and one that needs a
 * staging texture whose contents are copied on unlock. For a reset, default-pool data must be
 * released first, then the device reset, then the data recreated. The last tests cover the choice
 * of a texture format and the driver description.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/dx9/ni_dx9_light_manager.h"
#include "engine/dx9/ni_dx9_rendered_texture_data.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "platform/gpu_control.h"
#include "tests/engine/dx9/dx9_fixture.h"

namespace {

using dx9_test::Dx9Test;
using plat::gpu::Handle;
using plat::gpu::Result;

class DeviceTextures : public Dx9Test {
 protected:
  void SetUp() override {
    Dx9Test::SetUp();
    renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
    ASSERT_NE(renderer, nullptr);
    device = renderer->GetD3DDevice();
  }
  // The renderer's reference is dropped before the base fixture cleans up what it set up first.
  void TearDown() override {
    renderer = nullptr;
    Dx9Test::TearDown();
  }
  uint64_t Calls(const char* name) const { return plat::gpu::record::CallCount(*device, name); }
  // The dynamic_cast yields null both when the texture has no renderer data and when the data is
  // of another kind, so one null check in a test covers both.
  template <typename T>
  static T* Data(NiTexture* texture) {
    return dynamic_cast<T*>(texture->GetRendererData());
  }

  NiDX9RendererPtr renderer;
  plat::gpu::Device* device = nullptr;
};

TEST_F(DeviceTextures, ARenderedTextureIsARenderTargetWithItsBuffer) {
  NiRenderedTexturePtr texture = NiRenderedTexture::Create(64, 32, renderer);
  ASSERT_NE(texture, nullptr);
  auto* data = Data<NiDX9RenderedTextureData>(texture);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsRenderedTexture());
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED), 1u);
  plat::gpu::SurfaceDesc desc;
  ASSERT_TRUE(NiDX9TextureData::GetLevelDesc(device, data->GetD3DTexture(),
                                             NiDX9TextureData::RTYPE_TEXTURE, 0, &desc));
  EXPECT_EQ(desc.width, 64u);
  // The mask isolates the render-target bit, so other usage bits may be set without failing the
  // test.
  EXPECT_EQ(desc.usage & plat::gpu::usage::kRenderTarget, plat::gpu::usage::kRenderTarget);
  ASSERT_NE(texture->GetBuffer()->GetRendererData(), nullptr);
  // Purging takes the data from the texture and from the buffer that shares its surface. The local
  // data pointer must not be used after this.
  EXPECT_TRUE(renderer->PurgeTexture(texture));
  EXPECT_EQ(texture->GetRendererData(), nullptr);
  EXPECT_EQ(texture->GetBuffer()->GetRendererData(), nullptr);
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED), 0u);
}

TEST_F(DeviceTextures, PurgingARenderedCubeMapClearsAllSixFaces) {
  NiRenderedCubeMapPtr cube = NiRenderedCubeMap::Create(32, renderer);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED_CUBE), 1u);
  // A cube map has one buffer per face, so purging has to visit six of them. One left behind would
  // still refer to a surface of the purged texture.
  for (uint32_t face = 0; face < 6; ++face)
    ASSERT_NE(cube->GetFaceBuffer(face)->GetRendererData(), nullptr) << face;
  renderer->PurgeTexture(cube);
  for (uint32_t face = 0; face < 6; ++face)
    EXPECT_EQ(cube->GetFaceBuffer(face)->GetRendererData(), nullptr) << face;
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED_CUBE), 0u);
}

TEST_F(DeviceTextures, ForgettingLeavesTheDataAlive) {
  NiRenderedTexturePtr texture = NiRenderedTexture::Create(16, 16, renderer);
  auto* data = Data<NiDX9RenderedTextureData>(texture);
  ASSERT_NE(data, nullptr);
  // Forgetting detaches the data and removes it from the count, but does not destroy it as a purge
  // does. Ownership passes to the caller, hence the delete at the end of this test.
  renderer->ForgetRenderedTextureData(texture);
  EXPECT_EQ(texture->GetRendererData(), nullptr);
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED), 0u);
  EXPECT_NE(data->GetD3DTexture(), 0u);
  delete data;
}

// A device that locks dynamic textures is written straight through one.
TEST_F(DeviceTextures, ADynamicTextureLocksDirectlyWhereTheDeviceCan) {
  ASSERT_TRUE(device->GetCaps().dynamicTextures);
  // Live resources are counted before creation, so the rise shows how many device objects one
  // dynamic texture needs: one here, two when staging is used.
  const uint32_t live = device->LiveResources();
  NiDynamicTexturePtr texture = NiDynamicTexture::Create(4, 4);
  ASSERT_NE(texture, nullptr);
  auto* data = Data<NiDX9DynamicTextureData>(texture);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(device->LiveResources(), live + 1);
  EXPECT_EQ(data->GetStagingTexture(), 0u);
  int32_t pitch = -1;
  auto* bits = static_cast<uint8_t*>(texture->Lock(pitch));
  ASSERT_NE(bits, nullptr);
  // Four pixels of four bytes make a row of 16 bytes, and four rows make the 64 bytes that the
  // loop below fills.
  EXPECT_EQ(pitch, 16);
  for (uint32_t i = 0; i < 64; i += 4) bits[i] = 0x10, bits[i + 1] = 0x20, bits[i + 2] = 0x30;
  const uint64_t copies = Calls("StretchRect");
  EXPECT_TRUE(renderer->UnLockDynamicTexture(data));
  // No copy is recorded because the lock already wrote into the texture itself.
  EXPECT_EQ(Calls("StretchRect"), copies);
  Handle surface = 0;
  ASSERT_EQ(device->GetSurfaceLevel(data->GetD3DTexture(), 0, &surface), Result::kOk);
  plat::gpu::Image image;
  ASSERT_EQ(device->ReadBack(surface, &image), Result::kOk);
  // Memory is laid out blue, green, red, alpha, while the image read back starts with red. The
  // byte 0x30 written at offset 2 therefore comes first.
  EXPECT_EQ(image.rgba[0], 0x30);
}

TEST_F(DeviceTextures, ADynamicTextureWritesThroughItsStagingTexture) {
  // An adapter that cannot lock dynamic textures.
  renderer = nullptr;
  // The profile is changed while no renderer exists, so the next Create builds its device from it.
  // The fixture's device pointer is stale until it is fetched again below.
  UseProfile(plat::gpu::Profile::kNoHardwareVertexProcessing);
  renderer = NiDX9Renderer::Create(320, 240, 0, 1, 1);
  ASSERT_NE(renderer, nullptr);
  device = renderer->GetD3DDevice();
  ASSERT_FALSE(device->GetCaps().dynamicTextures);
  const uint32_t live = device->LiveResources();
  NiDynamicTexturePtr texture = NiDynamicTexture::Create(4, 4);
  ASSERT_NE(texture, nullptr);
  auto* data = Data<NiDX9DynamicTextureData>(texture);
  ASSERT_NE(data, nullptr);
  // The device cannot lock dynamic textures: one in the default pool, one
  // in system memory.
  EXPECT_EQ(device->LiveResources(), live + 2);
  EXPECT_NE(data->GetStagingTexture(), 0u);
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_DYNAMIC), 1u);

  int32_t pitch = -1;
  auto* bits = static_cast<uint8_t*>(texture->Lock(pitch));
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(pitch, 16);
  EXPECT_TRUE(data->IsLocked());
  int32_t again = -1;
  // A second lock while the first is held is refused, and the pitch is set to 0 so that the caller
  // cannot go on with an old value.
  EXPECT_EQ(renderer->LockDynamicTexture(data, again), nullptr);
  EXPECT_EQ(again, 0);
  for (uint32_t i = 0; i < 64; i += 4) bits[i] = 0x10, bits[i + 1] = 0x20, bits[i + 2] = 0x30;
  const uint64_t copies = Calls("StretchRect");
  EXPECT_TRUE(renderer->UnLockDynamicTexture(data));
  // Unlocking moves the staging contents into the default-pool texture with one copy. Before that
  // the texture used for drawing does not have the new pixels.
  EXPECT_EQ(Calls("StretchRect"), copies + 1);
  // The first unlock ended the lock, so a second has nothing to release and reports failure.
  EXPECT_FALSE(renderer->UnLockDynamicTexture(data));
  Handle surface = 0;
  ASSERT_EQ(device->GetSurfaceLevel(data->GetD3DTexture(), 0, &surface), Result::kOk);
  plat::gpu::Image image;
  ASSERT_EQ(device->ReadBack(surface, &image), Result::kOk);
  EXPECT_EQ(image.rgba[0], 0x30);
  EXPECT_EQ(image.rgba[2], 0x10);
}

TEST_F(DeviceTextures, OnlyDynamicDataLocks) {
  NiPixelDataPtr pixels = new NiPixelData(4, 4, NiPixelFormat::BGRA32);
  NiSourceTexturePtr texture = NiSourceTexture::Create(pixels);
  ASSERT_TRUE(renderer->MakeSourceTextureData(texture));
  // Starting at 7 proves that a refused lock writes 0 to the pitch instead of leaving it
  // untouched.
  int32_t pitch = 7;
  EXPECT_EQ(renderer->LockDynamicTexture(texture->GetRendererData(), pitch), nullptr);
  EXPECT_EQ(pitch, 0);
  EXPECT_FALSE(renderer->UnLockDynamicTexture(texture->GetRendererData()));
  EXPECT_EQ(renderer->LockDynamicTexture(nullptr, pitch), nullptr);
}

TEST_F(DeviceTextures, AResetDropsAndRemakesTheDefaultPool) {
  NiRenderedTexturePtr rendered = NiRenderedTexture::Create(32, 32, renderer);
  NiRenderedCubeMapPtr cube = NiRenderedCubeMap::Create(16, renderer);
  NiDynamicTexturePtr dynamic = NiDynamicTexture::Create(8, 8);
  NiPixelDataPtr pixels = new NiPixelData(4, 4, NiPixelFormat::BGRA32);
  NiSourceTexturePtr source = NiSourceTexture::Create(pixels);
  ASSERT_TRUE(rendered && cube && dynamic);
  ASSERT_TRUE(renderer->MakeSourceTextureData(source));
  // The pointer is remembered so the check after the release can prove that this is the same data,
  // not data that was remade.
  NiTexture::RendererData* sourceData = source->GetRendererData();
  renderer->ReleaseDefaultPoolTextures();
  EXPECT_EQ(rendered->GetRendererData(), nullptr);
  EXPECT_EQ(cube->GetRendererData(), nullptr);
  EXPECT_EQ(dynamic->GetRendererData(), nullptr);
  EXPECT_EQ(source->GetRendererData(), sourceData);  // the managed pool stays
  // Nothing of ours holds the device back from a reset.
  ASSERT_EQ(device->Reset(device->Params()), Result::kOk);
  // The textures lost their data but the renderer still knows them, and so it can rebuild each one
  // at its old texture object.
  EXPECT_TRUE(renderer->RecreateDefaultPoolTextures());
  EXPECT_NE(Data<NiDX9RenderedTextureData>(rendered), nullptr);
  EXPECT_NE(Data<NiDX9RenderedCubeMapData>(cube), nullptr);
  EXPECT_NE(Data<NiDX9DynamicTextureData>(dynamic), nullptr);
  EXPECT_NE(rendered->GetBuffer()->GetRendererData(), nullptr);
  // Each count is back at 1, so recreating did not register a texture a second time.
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED), 1u);
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_RENDERED_CUBE), 1u);
  EXPECT_EQ(renderer->GetTextureMapCount(NiDX9Renderer::TEXTURE_MAP_DYNAMIC), 1u);
}

TEST_F(DeviceTextures, RenderTargetChoiceFollowsThePreferences) {
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 1;
  prefs.m_eAlphaFmt = 0;
  const NiPixelFormat* chosen = renderer->ChooseTextureFormat(prefs, 1);
  ASSERT_NE(chosen, nullptr);
  // The renderer hint of a chosen format holds the matching Direct3D format. R5G6B5 has no alpha
  // bits.
  EXPECT_EQ(chosen->GetRendererHint(), int32_t(d3dfmt::R5G6B5));
}

TEST_F(DeviceTextures, DriverInfoNamesTheAdapterAndDeviceKind) {
  const std::string info = renderer->GetDriverInfo();
  plat::gpu::AdapterInfo adapter;
  ASSERT_EQ(NiDX9Renderer::GetSystem()->GetAdapterInfo(0, &adapter), Result::kOk);
  // The expected text is put together from the adapter's own description and the renderer's device
  // description, so the test does not depend on a particular adapter name.
  EXPECT_EQ(info, adapter.description + " (HAL-" + renderer->GetDeviceDescription() + ")");
}

}  // namespace
