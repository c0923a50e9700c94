#pragma once
// SGI images (".sgi", ".rgb", ".rgba", ".int", ".inta"): big-endian, one
// to four channels of one or two bytes, verbatim or run-length packed, bottom
// row first. Row tables and packets are checked against the bytes read.
#include <cstdint>

#include "engine/core/ni_image_reader.h"

class NiSgiImageReader : public NiImageFileReader {
 public:
  bool CanReadFile(const char* extension) const override;
  NiPixelDataPtr ReadFile(NiBinaryStream& stream, NiPixelData* reuse) override;
  bool ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height, NiPixelFormat& format,
                  bool& mipmapped, uint32_t& faces) override;

 private:
  uint16_t m_usWidth = 0;
  uint16_t m_usHeight = 0;
  uint16_t m_usChannels = 0;
  uint8_t m_ucBytesPerChannel = 0;
  uint8_t m_ucRunLength = 0;
  NiPixelFormat m_kFormat;
};
