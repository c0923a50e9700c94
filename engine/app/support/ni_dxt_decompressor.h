#pragma once
// Expands DXT1, DXT3 and DXT5 blocks to 32-bit RGBA, every face and level.
// The image converter holds one and runs it before any other conversion of
// a compressed image.
#include <cstdint>

#include "engine/core/ni_pixel_data.h"

class NiDxtDecompressor {
 public:
  NiDxtDecompressor();

  // New RGBA32 pixel data of the source's size, levels and faces; null for
  // a source that is not DXT1, DXT3 or DXT5, or whose levels hold fewer
  // bytes than their blocks need.
  NiPixelDataPtr Decompress(const NiPixelData& source);

  // One 16-pixel block into `out` (RGBA, row by row). The alpha half comes
  // first in a 16-byte block.
  void DecodeDxt1Block(const uint8_t* block, uint8_t* out) const;
  void DecodeDxt3Block(const uint8_t* block, uint8_t* out) const;
  void DecodeDxt5Block(const uint8_t* block, uint8_t* out) const;

 private:
  using AlphaDecoder = void (NiDxtDecompressor::*)(const uint8_t*, uint8_t*) const;
  using ColourDecoder = void (NiDxtDecompressor::*)(const uint8_t*, uint8_t*) const;

  void DecodeExplicitAlpha(const uint8_t* half, uint8_t* out) const;
  void DecodeInterpolatedAlpha(const uint8_t* half, uint8_t* out) const;
  void DecodeDxt1Colour(const uint8_t* half, uint8_t* out) const;
  void DecodeFourColours(const uint8_t* half, uint8_t* out) const;
  bool DecodeLevel(const uint8_t* source, uint32_t bytes, uint32_t width, uint32_t height,
                   uint8_t* destination);

  AlphaDecoder m_pfnAlpha = nullptr;
  ColourDecoder m_pfnColour;
  const uint8_t* m_pucCursor = nullptr;
  uint32_t m_uiDestPitch = 0;
  uint8_t m_aucNibbles[256][2];
};
