#pragma once
// A source texture's pixels already laid out for the target renderer, with
// their format, level table, face count and palette, so loading needs no
// conversion.
#include <cstdint>

#include "engine/core/ni_object.h"
#include "engine/core/ni_palette.h"
#include "engine/core/ni_pixel_format.h"

class NiPersistentSrcTextureRendererData : public NiObject {
  NiDeclareRTTI;

 public:
  enum PlatformID : uint32_t { NI_ANY = 0, NI_XENON = 1, NI_PS3 = 2, NI_DX9 = 3 };
  // The loader's fixed level tables hold this many entries.
  static constexpr uint32_t kMaxLevelTable = 16;

  NiPersistentSrcTextureRendererData() = default;
  ~NiPersistentSrcTextureRendererData() override;
  static NiObject* CreateObject() { return new NiPersistentSrcTextureRendererData; }
  // Registers this class's create function for its stream name again (a
  // renderer that made its own class for the name calls it when it goes).
  static void RegisterLoader();
  // Kept for saving a copy of the pixels; off, and nothing turns it on.
  static bool GetKeepPlatformCopy() { return ms_bKeepPlatformCopy; }

  // One block: faces x (face size rounded up to 4) pixel bytes, then the
  // widths, heights and level + 1 offsets.
  virtual bool AllocateData(uint32_t levels, uint32_t faces, uint32_t faceSize);
  virtual void FreeData();

  const NiPixelFormat& GetPixelFormat() const { return m_kPixelFormat; }
  void SetPixelFormat(const NiPixelFormat& format) { m_kPixelFormat = format; }
  NiPalette* GetPalette() const { return m_spPalette; }
  void SetPalette(NiPalette* palette) { m_spPalette = palette; }
  uint32_t GetMipmapLevels() const { return m_uiMipmapLevels; }
  uint32_t GetPixelStride() const { return m_uiPixelStride; }
  void SetPixelStride(uint32_t bytes) { m_uiPixelStride = bytes; }
  uint32_t GetFaces() const { return m_uiFaces; }
  uint32_t GetFaceSizeInBytes() const { return m_uiFaceSize; }
  uint32_t GetSecondSizeWord() const { return m_uiSecondSize; }
  uint32_t GetTargetPlatform() const { return m_eTargetPlatform; }
  void SetTargetPlatform(uint32_t platform) { m_eTargetPlatform = platform; }
  uint32_t GetWidth(uint32_t level = 0) const {
    return level < m_uiMipmapLevels ? m_puiWidth[level] : 0;
  }
  uint32_t GetHeight(uint32_t level = 0) const {
    return level < m_uiMipmapLevels ? m_puiHeight[level] : 0;
  }
  uint32_t GetOffset(uint32_t level) const {
    return level <= m_uiMipmapLevels && m_puiOffsetInBytes ? m_puiOffsetInBytes[level] : 0;
  }
  void SetLevel(uint32_t level, uint32_t width, uint32_t height, uint32_t offset);
  uint8_t* GetPixels() const { return m_pucPixels; }
  // Face i's first byte.
  uint8_t* GetFace(uint32_t i) const {
    return i < m_uiFaces && m_pucPixels ? m_pucPixels + size_t(i) * m_uiFaceSize : nullptr;
  }
  static const char* PlatformName(uint32_t platform);

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPixelFormat m_kPixelFormat;
  uint8_t* m_pucPixels = nullptr;  // the one block
  uint32_t* m_puiWidth = nullptr;
  uint32_t* m_puiHeight = nullptr;
  uint32_t* m_puiOffsetInBytes = nullptr;
  uint32_t m_uiFaceSize = 0;
  uint32_t m_uiSecondSize = 0;
  uint32_t m_uiMipmapLevels = 0;
  uint32_t m_uiPixelStride = 0;
  uint32_t m_uiFaces = 0;
  uint32_t m_eTargetPlatform = NI_ANY;
  uint8_t* m_pucPlatformCopy = nullptr;
  uint32_t m_uiPlatformFaceSize = 0;
  uint32_t m_uiPlatformSecondSize = 0;
  NiPalettePtr m_spPalette;
  static bool ms_bKeepPlatformCopy;
};
using NiPersistentSrcTextureRendererDataPtr = NiPointer<NiPersistentSrcTextureRendererData>;
