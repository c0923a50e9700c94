#pragma once
// Device textures in the default pool: rendered textures and rendered cube
// maps (render targets a click draws into) and dynamic textures (written by
// the application through lock and unlock). They are dropped before every
// device reset and made again after it; their contents are not kept.
#include <cstdint>

#include "engine/dx9/ni_dx9_texture_data.h"

class NiDynamicTexture;
class NiRenderedCubeMap;
class NiRenderedTexture;

class NiDX9RenderedTextureData : public NiDX9TextureData {
 public:
  // The data made the texture's renderer data, with its 2D buffer wrapping
  // level 0; null (and no data) when the device cannot make it.
  static NiDX9RenderedTextureData* Create(NiRenderedTexture* texture, NiDX9Renderer* renderer);
  // The chosen render-target format; null when none fits or the texture
  // cannot be made.
  const NiPixelFormat* CreateSurf(NiRenderedTexture* texture);
  // The renderer forgets the texture before the device texture goes.
  ~NiDX9RenderedTextureData() override;

 protected:
  NiDX9RenderedTextureData(NiTexture* texture, NiDX9Renderer* renderer)
      : NiDX9TextureData(texture, renderer) {
    m_usTextureType = TEXTURETYPE_RENDERED;
  }
};

class NiDX9RenderedCubeMapData : public NiDX9RenderedTextureData {
 public:
  static NiDX9RenderedCubeMapData* Create(NiRenderedCubeMap* cubeMap, NiDX9Renderer* renderer);
  const NiPixelFormat* CreateSurf(NiRenderedCubeMap* cubeMap);
  ~NiDX9RenderedCubeMapData() override;

 private:
  NiDX9RenderedCubeMapData(NiTexture* texture, NiDX9Renderer* renderer)
      : NiDX9RenderedTextureData(texture, renderer) {}
};

class NiDX9DynamicTextureData : public NiDX9TextureData {
 public:
  // Null for a tiled texture or one the device cannot make.
  static NiDX9DynamicTextureData* Create(NiDynamicTexture* texture);
  const NiPixelFormat* CreateSurf(NiDynamicTexture* texture, bool dynamicSupported);
  ~NiDX9DynamicTextureData() override;

  // The system-memory texture the application writes when the device
  // cannot lock dynamic textures; 0 otherwise.
  virtual plat::gpu::Handle GetStagingTexture() const { return m_uiStagingTexture; }
  virtual bool IsLocked() const { return m_bLocked; }
  virtual void SetLocked(bool locked) { m_bLocked = locked; }

 private:
  NiDX9DynamicTextureData(NiTexture* texture, NiDX9Renderer* renderer)
      : NiDX9TextureData(texture, renderer) {
    m_usTextureType = TEXTURETYPE_DYNAMIC;
  }

  plat::gpu::Handle m_uiStagingTexture = 0;
  bool m_bLocked = false;
};
