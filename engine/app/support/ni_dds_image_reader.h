#pragma once
// DirectDraw surfaces (".dds"): DXT1/3/5 blocks, half and full floats, and
// packed RGB of 16, 24 or 32 bits (turned into RGB24 or RGBA32), with their
// mip chains and the six faces of a cube map. The level table is checked
// against the bytes the file has.
#include <cstdint>

#include "engine/core/ni_image_reader.h"

class NiDdsImageReader : public NiImageFileReader {
 public:
  bool CanReadFile(const char* extension) const override;
  NiPixelDataPtr ReadFile(NiBinaryStream& stream, NiPixelData* reuse) override;
  bool ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height, NiPixelFormat& format,
                  bool& mipmapped, uint32_t& faces) override;

 private:
  bool ReadLevel(NiBinaryStream& stream, uint8_t* to, uint32_t pixels);

  uint32_t m_uiHeight = 0;
  uint32_t m_uiWidth = 0;
  uint32_t m_uiLevels = 0;
  uint32_t m_uiFaces = 1;
  NiPixelFormat m_kFileFormat;
  NiPixelFormat m_kFormat;
  // The packed RGB masks of the file (the alpha mask only with alpha pixels).
  uint32_t m_auiMask[4] = {0, 0, 0, 0};
};
