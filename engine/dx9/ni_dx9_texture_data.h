#pragma once
// What the renderer keeps of a texture it prepared: the device texture, its
// size, levels and format. The source, rendered and dynamic kinds derive
// from it. Also the two rules that pick a device texture format from one of
// the renderer's tables: by the texture's preferences alone, or by them and
// what the image converter can turn the source pixels into.
#include <cstdint>

#include "engine/core/ni_palette.h"
#include "engine/core/ni_texture.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "platform/gpu.h"

class NiDX9Renderer;

// Diagnostics of the texture code go where the renderer's go.
void NiDX9TextureDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

class NiDX9TextureData : public NiTexture::RendererData {
 public:
  // Kind bits.
  static constexpr uint16_t TEXTURETYPE_SOURCE = 1, TEXTURETYPE_RENDERED = 2,
                            TEXTURETYPE_DYNAMIC = 4;
  // Resource types of a device texture, as the device numbers them.
  static constexpr uint32_t RTYPE_TEXTURE = 3, RTYPE_VOLUMETEXTURE = 4, RTYPE_CUBETEXTURE = 5;
  // A format table: one entry (or none) per texture-format slot.
  using FormatTable = const NiPixelFormat* const*;

  NiDX9TextureData(NiTexture* texture, NiDX9Renderer* renderer);
  // Unbinds the device texture from every stage that holds it, then
  // releases it.
  ~NiDX9TextureData() override;
  NiDX9TextureData(const NiDX9TextureData&) = delete;
  NiDX9TextureData& operator=(const NiDX9TextureData&) = delete;

  // Size, levels and format from an existing device texture (the device
  // tells no level count, so the caller does); false for a failed level
  // query or a palettised format.
  virtual bool InitializeFromD3DTexture(plat::gpu::Handle texture, uint32_t resourceType,
                                        uint32_t levels);
  virtual void Update() {}
  virtual NiPalette* GetPalette() const { return nullptr; }

  NiTexture* GetTexture() const { return m_pkTexture; }
  NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
  plat::gpu::Handle GetD3DTexture() const { return m_uiD3DTexture; }
  uint32_t GetResourceType() const { return m_uiResourceType; }
  uint16_t GetTextureType() const { return m_usTextureType; }
  bool IsSourceTexture() const { return (m_usTextureType & TEXTURETYPE_SOURCE) != 0; }
  bool IsRenderedTexture() const { return (m_usTextureType & TEXTURETYPE_RENDERED) != 0; }
  bool IsDynamicTexture() const { return (m_usTextureType & TEXTURETYPE_DYNAMIC) != 0; }
  // The device texture dropped (released) without deleting the data.
  void ReleaseD3DTexture();

  // The table entry chosen by preferences alone; null when none fits.
  static const NiPixelFormat* ChooseTextureFormat(const NiTexture::FormatPrefs& prefs,
                                                  FormatTable table);
  // The table entry the image converter can turn `source` into; null when
  // none fits.
  static const NiPixelFormat* FindClosestPixelFormat(const NiPixelFormat& source,
                                                     const NiTexture::FormatPrefs& prefs,
                                                     FormatTable table);
  // A level of a device texture described (0 sizes when it cannot be).
  static bool GetLevelDesc(plat::gpu::Device* device, plat::gpu::Handle texture,
                           uint32_t resourceType, uint32_t level, plat::gpu::SurfaceDesc* out);

 protected:
  // Takes over the device texture (releasing any held before).
  void SetD3DTexture(plat::gpu::Handle texture, uint32_t resourceType);
  plat::gpu::Device* GetDevice() const;
  using NiTexture::RendererData::SetNumMipmapLevels;
  using NiTexture::RendererData::SetPixelFormat;
  using NiTexture::RendererData::SetSize;

  NiTexture* m_pkTexture;
  NiDX9Renderer* m_pkRenderer;
  plat::gpu::Handle m_uiD3DTexture = 0;
  uint32_t m_uiResourceType = RTYPE_TEXTURE;
  uint16_t m_usTextureType = 0;
};

// The renderer's format table as slots.
struct NiDX9FormatTable {
  const NiPixelFormat* slots[NI_DX9_TEXTURE_FORMAT_SLOTS] = {};
  NiDX9FormatTable() = default;
  NiDX9FormatTable(const NiDX9Renderer* renderer, uint32_t table);
  operator NiDX9TextureData::FormatTable() const { return slots; }
};
