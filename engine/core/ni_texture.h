#pragma once
// The texture base with the process-wide list of live textures, the
// rendered texture a click can draw into, and the placeholder images the
// renderers show for textures they cannot make.
#include <cstdint>

#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_system.h"

class NiRenderer;

class NiTexture : public NiObjectNET {
  NiDeclareRTTI;

 public:
  // How the renderer should store the image; the values are the renderer's.
  struct FormatPrefs {
    static constexpr uint32_t PIX_DEFAULT = 6;
    static constexpr uint32_t ALPHA_DEFAULT = 3;
    static constexpr uint32_t MIP_DEFAULT = 2;
    uint32_t m_ePixelLayout = PIX_DEFAULT;
    uint32_t m_eAlphaFmt = ALPHA_DEFAULT;
    uint32_t m_eMipMapped = MIP_DEFAULT;
    bool operator==(const FormatPrefs&) const = default;
  };

  // What a renderer made for the texture: its device image's size, levels
  // and format. Owned by the texture.
  class RendererData : public NiMemObject {
   public:
    RendererData(uint32_t width, uint32_t height, uint32_t levels, const NiPixelFormat& format)
        : m_uiWidth(width), m_uiHeight(height), m_uiLevels(levels), m_kPixelFormat(format) {}
    virtual ~RendererData() = default;
    uint32_t GetWidth() const { return m_uiWidth; }
    uint32_t GetHeight() const { return m_uiHeight; }
    uint32_t GetNumMipmapLevels() const { return m_uiLevels; }
    const NiPixelFormat& GetPixelFormat() const { return m_kPixelFormat; }

   protected:
    // A renderer's data learns its image as it makes the device texture.
    void SetSize(uint32_t width, uint32_t height) { m_uiWidth = width, m_uiHeight = height; }
    void SetNumMipmapLevels(uint32_t levels) { m_uiLevels = levels; }
    void SetPixelFormat(const NiPixelFormat& format) { m_kPixelFormat = format; }

   private:
    uint32_t m_uiWidth, m_uiHeight, m_uiLevels;
    NiPixelFormat m_kPixelFormat;
  };

  ~NiTexture() override;

  virtual uint32_t GetWidth() const = 0;
  virtual uint32_t GetHeight() const = 0;

  const FormatPrefs& GetFormatPreferences() const { return m_kFormatPrefs; }
  void SetFormatPreferences(const FormatPrefs& prefs) { m_kFormatPrefs = prefs; }
  RendererData* GetRendererData() const { return m_pkRendererData; }
  // Deletes the data held before.
  void SetRendererData(RendererData* data);
  // Lets go of the data without deleting it.
  RendererData* DetachRendererData() {
    RendererData* data = m_pkRendererData;
    m_pkRendererData = nullptr;
    return data;
  }

  // The live textures, oldest first; walk under the list lock.
  static NiTexture* GetListHead() { return ms_pkHead; }
  NiTexture* GetListNext() const { return m_pkNext; }
  static NiCriticalSection& GetListLock() { return ms_kListLock; }
  static uint32_t GetListCount();

  // Placeholder images: only kinds with bit 31 set are answered; their low
  // bits pick one of ten cached images.
  using PlaceholderFunction = NiPixelData* (*)(const NiObject* requester, uint32_t kind);
  static NiPixelData* GetPlaceholderPixelData(const NiObject* requester, uint32_t kind);
  // Null restores the default images.
  static void SetPlaceholderFunction(PlaceholderFunction function);
  static void SetPlaceholderPixelFormat(const NiPixelFormat& format);
  static void ResetPlaceholderPixelFormat();
  static const NiPixelFormat& GetPlaceholderPixelFormat();
  static void ReleasePlaceholders();
  static constexpr uint32_t PLACEHOLDER_KIND = 0x80000000u;
  static constexpr uint32_t PLACEHOLDER_COUNT = 10;

  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  NiTexture();

 private:
  FormatPrefs m_kFormatPrefs;
  RendererData* m_pkRendererData = nullptr;
  NiTexture* m_pkPrev = nullptr;
  NiTexture* m_pkNext = nullptr;

  static NiTexture* ms_pkHead;
  static NiTexture* ms_pkTail;
  static NiCriticalSection ms_kListLock;
};
using NiTexturePtr = NiPointer<NiTexture>;

class NiRenderedTexture : public NiTexture {
  NiDeclareRTTI;

 public:
  // Null without a renderer, when the renderer cannot make its data, or
  // for a side that is 0 or not a power of two on a renderer without
  // free sizes (flags 0x4 or 0x8).
  static NiRenderedTexture* Create(uint32_t width, uint32_t height, NiRenderer* renderer,
                                   const FormatPrefs& prefs = FormatPrefs(), uint32_t flags = 0);
  uint32_t GetWidth() const override { return m_spBuffer ? m_spBuffer->GetWidth() : 0; }
  uint32_t GetHeight() const override { return m_spBuffer ? m_spBuffer->GetHeight() : 0; }
  Ni2DBuffer* GetBuffer() const { return m_spBuffer; }

 protected:
  NiRenderedTexture() = default;

 private:
  Ni2DBufferPtr m_spBuffer;
};
using NiRenderedTexturePtr = NiPointer<NiRenderedTexture>;

// Whether a side is one a renderer without free texture sizes can make.
bool NiIsTextureSideAllowed(uint32_t side, const NiRenderer* renderer);
