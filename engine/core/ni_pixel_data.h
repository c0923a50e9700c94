#pragma once
// An image in memory: one or more faces (six for a cube map), each a chain of
// mipmap levels in one pixel format, with an optional palette. Pixels, level
// sizes and offsets share one engine allocation.
#include <cstdint>

#include "engine/core/ni_object.h"
#include "engine/core/ni_palette.h"
#include "engine/core/ni_pixel_format.h"

class NiPixelData : public NiObject {
  NiDeclareRTTI;

 public:
  NiPixelData();
  // A mipmap count of 0 asks for the full chain.
  NiPixelData(uint32_t width, uint32_t height, const NiPixelFormat& format,
              uint32_t mipmapLevels = 1, uint32_t faces = 1);
  NiPixelData(const NiPixelData& other);
  NiPixelData& operator=(const NiPixelData&) = delete;
  ~NiPixelData() override;
  static NiObject* CreateObject();

  static uint32_t ComputeMipmapLevels(uint32_t width, uint32_t height);

  const NiPixelFormat& GetPixelFormat() const { return m_kPixelFormat; }
  NiPalette* GetPalette() const { return m_spPalette; }
  void SetPalette(NiPalette* palette) {
    if (palette != m_spPalette) m_spPalette = palette;
  }
  uint32_t GetWidth(uint32_t level = 0) const {
    return level < m_uiMipmapLevels ? m_puiWidth[level] : 0;
  }
  uint32_t GetHeight(uint32_t level = 0) const {
    return level < m_uiMipmapLevels ? m_puiHeight[level] : 0;
  }
  uint32_t GetNumMipmapLevels() const { return m_uiMipmapLevels; }
  uint32_t GetNumFaces() const { return m_uiFaces; }
  uint32_t GetPixelStride() const { return m_uiPixelStride; }
  uint32_t GetRevisionID() const { return m_uiRevID; }
  void MarkAsChanged() { ++m_uiRevID; }
  uint32_t GetFaceSizeInBytes() const {
    return m_uiMipmapLevels ? m_puiOffsetInBytes[m_uiMipmapLevels] : 0;
  }
  uint32_t GetTotalSizeInBytes() const { return GetFaceSizeInBytes() * m_uiFaces; }
  uint32_t GetSizeInBytes(uint32_t level) const {
    return level < m_uiMipmapLevels ? m_puiOffsetInBytes[level + 1] - m_puiOffsetInBytes[level] : 0;
  }
  uint32_t GetOffsetInBytes(uint32_t level) const {
    return level <= m_uiMipmapLevels && m_puiOffsetInBytes ? m_puiOffsetInBytes[level] : 0;
  }
  // The first byte of a level of a face; null out of range.
  uint8_t* GetPixels(uint32_t level = 0, uint32_t face = 0);
  const uint8_t* GetPixels(uint32_t level = 0, uint32_t face = 0) const;

  bool SwapByteOrder();

  // One block: faces of the face size rounded up to four bytes each, then
  // the width, height and offset tables; false without memory (the image is
  // then empty).
  bool AllocateData(uint32_t levels, uint32_t faces, uint32_t faceSize);
  void FreeData();
  // Bytes of the block AllocateData made; 0 without one.
  uint32_t GetAllocationSize() const { return m_uiAllocated; }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiPixelFormat m_kPixelFormat;
  NiPalettePtr m_spPalette;
  uint8_t* m_pucPixels = nullptr;
  uint32_t* m_puiWidth = nullptr;
  uint32_t* m_puiHeight = nullptr;
  uint32_t* m_puiOffsetInBytes = nullptr;
  uint32_t m_uiMipmapLevels = 0;
  uint32_t m_uiPixelStride = 0;
  uint32_t m_uiRevID = 1;
  uint32_t m_uiFaces = 0;
  uint32_t m_uiAllocated = 0;
};
using NiPixelDataPtr = NiPointer<NiPixelData>;
