#pragma once
// Windows bitmaps (".bmp") of 4, 8, 24 and 32 bits, uncompressed, stored
// from either end. The palette and every row are checked against the bytes
// the file has.
#include <cstdint>

#include "engine/core/ni_image_reader.h"

class NiBmpImageReader : public NiImageFileReader {
 public:
  bool CanReadFile(const char* extension) const override;
  NiPixelDataPtr ReadFile(NiBinaryStream& stream, NiPixelData* reuse) override;
  bool ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height, NiPixelFormat& format,
                  bool& mipmapped, uint32_t& faces) override;

 private:
  uint32_t m_uiWidth = 0;
  uint32_t m_uiHeight = 0;
  NiPixelFormat m_kFormat;
  uint16_t m_usBitCount = 0;
  uint32_t m_uiColorsUsed = 0;
  uint32_t m_uiPixelDataOffset = 0;
  bool m_bBottomUp = true;
};
