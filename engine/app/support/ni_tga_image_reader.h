#pragma once
// Targa files (".tga", ".targa"): true-colour, grey and colour-mapped
// images, plain or run-length packed, stored from either end. Counts, maps
// and packets are checked against the bytes the file has.
#include <cstdint>
#include <vector>

#include "engine/core/ni_image_reader.h"
#include "engine/core/ni_palette.h"

class NiTgaImageReader : public NiImageFileReader {
 public:
  bool CanReadFile(const char* extension) const override;
  NiPixelDataPtr ReadFile(NiBinaryStream& stream, NiPixelData* reuse) override;
  bool ReadHeader(NiBinaryStream& stream, uint32_t& width, uint32_t& height, NiPixelFormat& format,
                  bool& mipmapped, uint32_t& faces) override;

 private:
  enum class Row : uint8_t { NONE, INDEX4, INDEX8, MAPPED16, GREY8, RGB555, BGR24, BGRA32 };
  bool ReadColorMap(NiBinaryStream& stream);
  bool DecodeRow(NiBinaryStream& stream, uint32_t width);
  void ConvertRow(uint8_t* destination, uint32_t width) const;

  uint8_t m_ucIDLength = 0;
  uint8_t m_ucColorMapType = 0;
  uint8_t m_ucImageType = 0;
  uint16_t m_usColorMapFirstIndex = 0;
  uint16_t m_usColorMapLength = 0;
  uint8_t m_ucColorMapEntrySize = 0;
  uint16_t m_usWidth = 0;
  uint16_t m_usHeight = 0;
  uint8_t m_ucPixelDepth = 0;
  uint8_t m_ucImageDescriptor = 0;
  uint8_t m_ucBytesPerPixel = 0;
  bool m_b32Bit = false;
  bool m_bColorMapped = false;
  bool m_bBottomUp = true;
  bool m_bRunLength = false;
  NiPixelFormat m_kFormat;
  Row m_eRow = Row::NONE;
  std::vector<uint8_t> m_kRowBuffer;
  std::vector<NiPalette::PaletteEntry> m_kColorMap;
  // A run-length packet may go on into the next row.
  uint32_t m_uiRunCount = 0;
  bool m_bRunRepeats = false;
  uint8_t m_aucRunValue[4] = {0, 0, 0, 0};
};
