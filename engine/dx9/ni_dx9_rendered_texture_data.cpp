/*
 * Makes and destroys the default-pool device textures behind rendered textures, rendered cube maps
 * and dynamic textures. Each Create builds a data object, lets CreateSurf choose a format and make
 * the device texture, and links the data to the engine texture only once that has worked. The two
 * render-target kinds then wrap level 0, or each cube face, in a 2D buffer and unlink the data if
 * that fails. The link steers clean-up: destructors tell the renderer to forget the texture only
 * while m_pkTexture is set, so Create nulls it before deleting data it never linked.
 */
#include "engine/dx9/ni_dx9_rendered_texture_data.h"

#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Handle;
using plat::gpu::Result;

namespace {
// The renderer's tables: 1 render-target textures, 3 render-target cube
// maps; dynamic textures choose from the plain table.
constexpr uint32_t kRenderTargetTable = 1, kRenderTargetCubeTable = 3, kDynamicTable = 0;
}  // namespace

// --- Rendered textures ------------------------------------------------------------------

NiDX9RenderedTextureData::~NiDX9RenderedTextureData() {
  if (m_pkRenderer && m_pkTexture)
    m_pkRenderer->ForgetTextureData(m_pkTexture, NiDX9Renderer::TEXTURE_MAP_RENDERED);
}

const NiPixelFormat* NiDX9RenderedTextureData::CreateSurf(NiRenderedTexture* texture) {
  plat::gpu::Device* device = GetDevice();
  if (!device || !texture) return nullptr;
  SetSize(texture->GetWidth(), texture->GetHeight());
  SetNumMipmapLevels(1);
  // The texture's preferences are matched against the formats in the render-target table. The
  // renderer hint of the chosen format is the Direct3D format number passed to CreateTexture
  // below.
  const NiPixelFormat* format = ChooseTextureFormat(
      texture->GetFormatPreferences(), NiDX9FormatTable(m_pkRenderer, kRenderTargetTable));
  if (!format) return nullptr;
  SetPixelFormat(*format);
  Handle handle = 0;
  // Direct3D 9 accepts render targets in the default pool only, so the contents are lost at a
  // device reset.
  const Result r = device->CreateTexture(
      GetWidth(), GetHeight(), 1, plat::gpu::usage::kRenderTarget,
      uint32_t(format->GetRendererHint()), plat::gpu::Pool::kDefault, &handle);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic("NiDX9RenderedTextureData::CreateSurf> Failed CreateImageSurface - %s",
                           NiDX9GetD3DErrorName(r));
    // If this object already had a texture, a failed remake must not leave the old handle in
    // place.
    SetD3DTexture(0, RTYPE_TEXTURE);
    return nullptr;
  }
  SetD3DTexture(handle, RTYPE_TEXTURE);
  return format;
}

NiDX9RenderedTextureData* NiDX9RenderedTextureData::Create(NiRenderedTexture* texture,
                                                           NiDX9Renderer* renderer) {
  if (!texture || !renderer) return nullptr;
  auto* data = new NiDX9RenderedTextureData(texture, renderer);
  if (!data->CreateSurf(texture)) {
    data->m_pkTexture = nullptr;  // never linked: nothing to forget
    delete data;
    return nullptr;
  }
  texture->SetRendererData(data);
  Ni2DBuffer* buffer = texture->GetBuffer();
  // Linking comes first, so from here a failure is undone through the texture and not by deleting
  // the data directly. The wrapper gives no result code, so the message below reports a fixed
  // kInvalidCall.
  if (!buffer ||
      !NiDX9TextureBufferData::Create(renderer->GetD3DDevice(), data->GetD3DTexture(), buffer)) {
    NiDX9TextureDiagnostic(
        "NiDX9RenderedTextureData::Create> Failed NiDX92DBufferData::Create - %s",
        NiDX9GetD3DErrorName(Result::kInvalidCall));
    texture->SetRendererData(nullptr);  // deletes the data, which unlinks it
    return nullptr;
  }
  return data;
}

// --- Rendered cube maps -----------------------------------------------------------------

NiDX9RenderedCubeMapData::~NiDX9RenderedCubeMapData() {
  // The base destructor runs after this one and makes its own call for TEXTURE_MAP_RENDERED if
  // both pointers are still set.
  if (m_pkRenderer && m_pkTexture)
    m_pkRenderer->ForgetTextureData(m_pkTexture, NiDX9Renderer::TEXTURE_MAP_RENDERED_CUBE);
}

const NiPixelFormat* NiDX9RenderedCubeMapData::CreateSurf(NiRenderedCubeMap* cubeMap) {
  plat::gpu::Device* device = GetDevice();
  if (!device || !cubeMap) return nullptr;
  // Cube faces are square, so the width alone serves as the edge for both dimensions.
  const uint32_t edge = cubeMap->GetWidth();
  SetSize(edge, edge);
  SetNumMipmapLevels(1);
  const NiPixelFormat* format = ChooseTextureFormat(
      cubeMap->GetFormatPreferences(), NiDX9FormatTable(m_pkRenderer, kRenderTargetCubeTable));
  if (!format) return nullptr;
  Handle handle = 0;
  const Result r = device->CreateCubeTexture(edge, 1, plat::gpu::usage::kRenderTarget,
                                             uint32_t(format->GetRendererHint()),
                                             plat::gpu::Pool::kDefault, &handle);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic("NiDX9RenderedCubeMapData::CreateSurf> Failed CreateImageSurface - %s",
                           NiDX9GetD3DErrorName(r));
    return nullptr;
  }
  SetD3DTexture(handle, RTYPE_CUBETEXTURE);
  return format;
}

NiDX9RenderedCubeMapData* NiDX9RenderedCubeMapData::Create(NiRenderedCubeMap* cubeMap,
                                                           NiDX9Renderer* renderer) {
  if (!cubeMap || !renderer) return nullptr;
  auto* data = new NiDX9RenderedCubeMapData(cubeMap, renderer);
  if (!data->CreateSurf(cubeMap)) {
    data->m_pkTexture = nullptr;
    delete data;
    return nullptr;
  }
  cubeMap->SetRendererData(data);
  // Each face gets its own buffer over the one device texture. A failure at any face, say face 3
  // after 0 to 2 succeeded, gives up the whole cube map and returns null.
  for (uint32_t face = 0; face < NiRenderedCubeMap::FACE_NUM; ++face) {
    Ni2DBuffer* buffer = cubeMap->GetFaceBuffer(face);
    if (!buffer || !NiDX9TextureBufferData::CreateCubeFace(renderer->GetD3DDevice(),
                                                           data->GetD3DTexture(), face, buffer)) {
      NiDX9TextureDiagnostic(
          "NiDX9RenderedCubeMapData::Create> NiDX9TextureBufferData::CreateCubeFace - %s",
          NiDX9GetD3DErrorName(Result::kInvalidCall));
      cubeMap->SetRendererData(nullptr);
      return nullptr;
    }
  }
  return data;
}

// --- Dynamic textures -------------------------------------------------------------------

NiDX9DynamicTextureData::~NiDX9DynamicTextureData() {
  if (m_pkRenderer && m_pkTexture)
    m_pkRenderer->ForgetTextureData(m_pkTexture, NiDX9Renderer::TEXTURE_MAP_DYNAMIC);
  // The staging texture is this class's own handle, so it is released here; 0 means none was made.
  if (m_uiStagingTexture)
    if (plat::gpu::Device* device = GetDevice()) device->Release(m_uiStagingTexture);
}

const NiPixelFormat* NiDX9DynamicTextureData::CreateSurf(NiDynamicTexture* texture,
                                                         bool dynamicSupported) {
  plat::gpu::Device* device = GetDevice();
  if (!device || !texture) return nullptr;
  SetSize(texture->GetWidth(), texture->GetHeight());
  SetNumMipmapLevels(1);
  const NiPixelFormat* format = ChooseTextureFormat(texture->GetFormatPreferences(),
                                                    NiDX9FormatTable(m_pkRenderer, kDynamicTable));
  if (!format) return nullptr;
  SetPixelFormat(*format);
  const uint32_t d3dFormat = uint32_t(format->GetRendererHint());
  Handle handle = 0;
  // With dynamic support one lockable texture is enough. Without it the same call makes a plain
  // default-pool texture, and the staging copy below is needed as well.
  const Result r = device->CreateTexture(GetWidth(), GetHeight(), 1,
                                         dynamicSupported ? plat::gpu::usage::kDynamic : 0u,
                                         d3dFormat, plat::gpu::Pool::kDefault, &handle);
  if (r != Result::kOk) {
    NiDX9TextureDiagnostic("NiDX9DynamicTextureData::CreateSurf> Failed CreateImageSurface - %s",
                           NiDX9GetD3DErrorName(r));
    return nullptr;
  }
  SetD3DTexture(handle, RTYPE_TEXTURE);
  // Direct3D 9 cannot lock a default-pool texture made without the dynamic usage. The application
  // therefore writes a system-memory texture of the same size and format.
  if (!dynamicSupported &&
      device->CreateTexture(GetWidth(), GetHeight(), 1, 0, d3dFormat,
                            plat::gpu::Pool::kSystemMemory, &m_uiStagingTexture) != Result::kOk) {
    // Zeroed so that the destructor does not release a handle that was never made.
    m_uiStagingTexture = 0;
    return nullptr;
  }
  return format;
}

NiDX9DynamicTextureData* NiDX9DynamicTextureData::Create(NiDynamicTexture* texture) {
  // Takes the current renderer, as this Create has no renderer parameter, and returns null when
  // there is none.
  NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
  if (!texture || !renderer) return nullptr;
  if (texture->GetTiled()) {
    NiDX9TextureDiagnostic(
        "NiDX9DynamicTextureData Failed> Can not create a tiled dynamic texture.\n");
    return nullptr;
  }
  auto* data = new NiDX9DynamicTextureData(texture, renderer);
  // The capability flag decides between the one-texture and the staging arrangement for the life
  // of this data.
  if (!data->CreateSurf(texture, renderer->GetDynamicTexturesCapable())) {
    data->m_pkTexture = nullptr;
    delete data;
    return nullptr;
  }
  texture->SetRendererData(data);
  return data;
}
