#pragma once
// What the second renderer keeps for an engine texture: the 2D texture
// resource and its shader-resource view, and the rules that choose the
// display format of a texture made from pixels and of a render target. The
// source-texture kind loads or takes the texture's pixels, converts them
// through the image converter, makes the texture with every level (six
// faces for a cube map) and uploads again when the pixels or the palette
// change.
#include <cstdint>
#include <memory>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_texture.h"
#include "platform/gpu_runtime.h"

class NiSourceTexture;
class NiRenderedTexture;
class NiRenderedCubeMap;

class NiD3D10TextureData : public NiTexture::RendererData {
 public:
  enum : uint16_t {
    TEXTURETYPE_SOURCE = 0x0001,
    TEXTURETYPE_RENDERED = 0x0002,
    TEXTURETYPE_CUBE = 0x0008,
    RESOURCE_TEXTURE2D = 0x4000,
  };
  explicit NiD3D10TextureData(NiTexture* texture);
  ~NiD3D10TextureData() override;

  // Takes both; a buffer is refused.
  bool SetTexture(std::shared_ptr<plat::gpu::rt::Texture2D> resource,
                  std::shared_ptr<plat::gpu::rt::View> view);
  bool IsRenderedTexture() const { return (m_usFlags & TEXTURETYPE_RENDERED) != 0; }
  bool IsCubeMap() const { return (m_usFlags & TEXTURETYPE_CUBE) != 0; }
  uint16_t GetFlags() const { return m_usFlags; }
  plat::gpu::rt::Texture2D* GetResource() const { return m_spResource.get(); }
  plat::gpu::rt::View* GetResourceView() const { return m_spView.get(); }
  const std::shared_ptr<plat::gpu::rt::View>& GetSharedResourceView() const { return m_spView; }
  NiTexture* GetTexture() const { return m_pkTexture; }

  // The static format a texture of pixels in `source` becomes, or null.
  static const NiPixelFormat* FindSourceFormat(const NiPixelFormat& source,
                                               const NiTexture::FormatPrefs& prefs,
                                               uint32_t supportBits);
  static const NiPixelFormat* FindRenderedFormat(const NiTexture::FormatPrefs& prefs,
                                                 uint32_t supportBits);

 protected:
  NiTexture* m_pkTexture;
  uint16_t m_usFlags = 0;
  std::shared_ptr<plat::gpu::rt::View> m_spView;
  std::shared_ptr<plat::gpu::rt::Texture2D> m_spResource;
};

class NiD3D10SourceTextureData : public NiD3D10TextureData {
 public:
  // Error-image codes handed to the engine's placeholder hook.
  static constexpr uint32_t ERROR_NO_FORMAT = 0x80000004u, ERROR_NO_IMAGE = 0x80000005u,
                            ERROR_CUBE_NO_FORMAT = 0x80000007u, ERROR_CUBE_NO_IMAGE = 0x80000008u,
                            ERROR_CUBE_NOT_SQUARE = 0x80000009u;

  // Made, filled and set as the texture's renderer data.
  static NiD3D10SourceTextureData* Create(NiSourceTexture* texture);
  bool Initialize();
  bool CreateTexture(const NiPixelData& pixels, bool cubeMap, bool isStatic);
  void Update();
  void UploadLevels(const NiPixelData& pixels);
  // False for none; true when the palette or its revision changed.
  bool SetPalette(NiPalette* palette);

  bool IsErrorTexture() const { return m_bErrorTexture; }
  bool IsMipmapped() const { return m_bMipmapped; }
  uint32_t GetDataSize() const { return m_uiDataSize; }
  uint16_t GetFaces() const { return m_usFaces; }
  static void SetMipmapByDefault(bool on);

 private:
  explicit NiD3D10SourceTextureData(NiSourceTexture* texture);
  bool m_bErrorTexture = false;
  bool m_bMipmapped = false;
  uint32_t m_uiPixelRevision = 0;
  uint32_t m_uiDataSize = 0;
  uint16_t m_usFaces = 1;
  NiPointer<NiPalette> m_spPalette;
  uint32_t m_uiPaletteRevision = 0;
};

// A texture the renderer draws into: a render-target texture with its
// shader-resource view, and the render-target data of its 2D buffer (or of
// each of a cube map's six face buffers).
class NiD3D10RenderedTextureData : public NiD3D10TextureData {
 public:
  // `multiSample`: the sample count in the high byte (below 1 counts as 1),
  // the quality in the low byte. Null (nothing kept) when it fails.
  static NiD3D10RenderedTextureData* Create(NiRenderedTexture* texture, uint16_t multiSample);
  static NiD3D10RenderedTextureData* Create(NiRenderedCubeMap* cubeMap, uint16_t multiSample);
  uint16_t GetFaces() const { return m_usFaces; }

 private:
  explicit NiD3D10RenderedTextureData(NiTexture* texture) : NiD3D10TextureData(texture) {
    m_usFlags |= TEXTURETYPE_RENDERED;
  }
  bool Make(uint32_t width, uint32_t height, uint16_t multiSample, Ni2DBuffer* const* buffers);
  uint16_t m_usFaces = 1;
};
