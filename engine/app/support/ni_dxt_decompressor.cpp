/*
 * Decompress chooses an alpha and a colour decoder for the source's format, allocates the RGBA32
 * result and runs DecodeLevel over every face and level. DecodeLevel walks the blocks row by row,
 * decodes each into a 4x4 scratch tile and copies the part that lies inside the image. The alpha
 * decoders write just the fourth byte of a pixel and the colour decoder paired with them leaves
 * that byte alone, so the two halves combine in one tile. The chosen decoders, the read cursor and
 * the pitch are members, so one object must not run two decompressions at once.
 */
#include "engine/app/support/ni_dxt_decompressor.h"

#include <cstring>

namespace {

struct Rgb {
  uint32_t r, g, b;
};

// Moves each channel to the top of its byte and leaves the low bits zero, so 0xFFFF becomes 248,
// 252, 248.
Rgb Expand565(uint16_t c) {
  return {uint32_t(c >> 8) & 0xF8u, uint32_t(c >> 3) & 0xFCu, uint32_t(c << 3) & 0xF8u};
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The four colours' indices: one byte per row, lowest bits the leftmost pixel.
void WriteColours(const uint8_t* indices, const uint8_t (&colours)[4][4], bool withAlpha,
                  uint8_t* out) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      const uint8_t* c = colours[(indices[row] >> (2 * col)) & 3];
      uint8_t* p = out + (row * 4 + col) * 4;
      p[0] = c[0], p[1] = c[1], p[2] = c[2];
      if (withAlpha) p[3] = c[3];
    }
}

}  // namespace

// Multiplying by 17 spreads 0..15 evenly over 0..255: 0x8 gives 136 and 0xF gives 255. Entry 0 is
// the low nibble, which belongs to the left pixel of a pair.
NiDxtDecompressor::NiDxtDecompressor() : m_pfnColour(&NiDxtDecompressor::DecodeFourColours) {
  for (uint32_t b = 0; b < 256; ++b) {
    m_aucNibbles[b][0] = uint8_t((b & 0xF) * 17);
    m_aucNibbles[b][1] = uint8_t((b >> 4) * 17);
  }
}

void NiDxtDecompressor::DecodeDxt1Colour(const uint8_t* half, uint8_t* out) const {
  const uint16_t c0 = Le16(half), c1 = Le16(half + 2);
  const Rgb a = Expand565(c0), b = Expand565(c1);
  uint8_t colours[4][4] = {{uint8_t(a.r), uint8_t(a.g), uint8_t(a.b), 255},
                           {uint8_t(b.r), uint8_t(b.g), uint8_t(b.b), 255}};
  // The order of the raw 16-bit endpoints selects the mode. With c0 larger the two extra colours
  // lie at one and two thirds: reds of 248 and 0 give 165 and 82.
  if (c0 > c1) {
    colours[2][0] = uint8_t((2 * a.r + b.r) / 3), colours[2][1] = uint8_t((2 * a.g + b.g) / 3);
    colours[2][2] = uint8_t((2 * a.b + b.b) / 3), colours[2][3] = 255;
    colours[3][0] = uint8_t((a.r + 2 * b.r) / 3), colours[3][1] = uint8_t((a.g + 2 * b.g) / 3);
    colours[3][2] = uint8_t((a.b + 2 * b.b) / 3), colours[3][3] = 255;
  } else {
    colours[2][0] = uint8_t((a.r + b.r) / 2), colours[2][1] = uint8_t((a.g + b.g) / 2);
    colours[2][2] = uint8_t((a.b + b.b) / 2), colours[2][3] = 255;
    // Index 3 is the transparent entry of this mode; it keeps the midpoint's RGB and differs in
    // alpha alone.
    std::memcpy(colours[3], colours[2], 3);
    colours[3][3] = 0;
  }
  WriteColours(half + 4, colours, true, out);
}

// Ignores the order of the endpoints, unlike DecodeDxt1Colour, because the alpha comes from the
// other half of the block. The zeros in the fourth column are not written out.
void NiDxtDecompressor::DecodeFourColours(const uint8_t* half, uint8_t* out) const {
  const Rgb a = Expand565(Le16(half)), b = Expand565(Le16(half + 2));
  const uint8_t colours[4][4] = {
      {uint8_t(a.r), uint8_t(a.g), uint8_t(a.b), 0},
      {uint8_t(b.r), uint8_t(b.g), uint8_t(b.b), 0},
      {uint8_t((2 * a.r + b.r) / 3), uint8_t((2 * a.g + b.g) / 3), uint8_t((2 * a.b + b.b) / 3), 0},
      {uint8_t((a.r + 2 * b.r) / 3), uint8_t((a.g + 2 * b.g) / 3), uint8_t((a.b + 2 * b.b) / 3),
       0}};
  WriteColours(half + 4, colours, false, out);
}

// Each byte holds two pixels: byte 3 fills pixels 6 and 7, whose alpha bytes are at offsets 27 and
// 31.
void NiDxtDecompressor::DecodeExplicitAlpha(const uint8_t* half, uint8_t* out) const {
  for (int i = 0; i < 8; ++i) {
    out[(2 * i) * 4 + 3] = m_aucNibbles[half[i]][0];
    out[(2 * i + 1) * 4 + 3] = m_aucNibbles[half[i]][1];
  }
}

void NiDxtDecompressor::DecodeInterpolatedAlpha(const uint8_t* half, uint8_t* out) const {
  const uint32_t a0 = half[0], a1 = half[1];
  uint8_t values[8] = {uint8_t(a0), uint8_t(a1)};
  // A larger first endpoint gives six steps between the two: 255 and 0 yield 218 at index 2.
  // Otherwise there are four steps, and the last two entries are fixed at 0 and 255.
  if (a0 > a1) {
    for (uint32_t i = 1; i < 7; ++i) values[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
  } else {
    for (uint32_t i = 1; i < 5; ++i) values[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
    values[6] = 0;
    values[7] = 255;
  }
  // The 48 index bits are taken as two groups of 24, eight pixels of three bits each, so a group
  // fits a 32-bit value.
  for (int group = 0; group < 2; ++group) {
    const uint8_t* g = half + 2 + 3 * group;
    const uint32_t bits = uint32_t(g[0]) | (uint32_t(g[1]) << 8) | (uint32_t(g[2]) << 16);
    for (int i = 0; i < 8; ++i) out[(group * 8 + i) * 4 + 3] = values[(bits >> (3 * i)) & 7];
  }
}

void NiDxtDecompressor::DecodeDxt1Block(const uint8_t* block, uint8_t* out) const {
  DecodeDxt1Colour(block, out);
}

void NiDxtDecompressor::DecodeDxt3Block(const uint8_t* block, uint8_t* out) const {
  DecodeExplicitAlpha(block, out);
  DecodeFourColours(block + 8, out);
}

void NiDxtDecompressor::DecodeDxt5Block(const uint8_t* block, uint8_t* out) const {
  DecodeInterpolatedAlpha(block, out);
  DecodeFourColours(block + 8, out);
}

bool NiDxtDecompressor::DecodeLevel(const uint8_t* source, uint32_t bytes, uint32_t width,
                                    uint32_t height, uint8_t* destination) {
  const uint32_t blockBytes = m_pfnAlpha ? 16 : 8;
  // Partial blocks count as whole ones: a 5x3 level takes 2x1 blocks, 16 bytes in DXT1. The
  // product is formed in 64 bits before the comparison.
  const uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
  if (uint64_t(across) * down * blockBytes > bytes) return false;
  m_pucCursor = source;
  m_uiDestPitch = width * 4;
  uint8_t pixels[16 * 4];
  for (uint32_t by = 0; by < down; ++by)
    for (uint32_t bx = 0; bx < across; ++bx) {
      std::memset(pixels, 0, sizeof(pixels));
      if (m_pfnAlpha) {
        (this->*m_pfnAlpha)(m_pucCursor, pixels);
        (this->*m_pfnColour)(m_pucCursor + 8, pixels);
      } else {
        (this->*m_pfnColour)(m_pucCursor, pixels);
      }
      m_pucCursor += blockBytes;
      // Blocks at the right and bottom edges are cut to the image: at width 5 the second block
      // supplies one column. Without this the copy would run into the next row or past the buffer.
      const uint32_t columns = width - bx * 4 < 4 ? width - bx * 4 : 4;
      const uint32_t rows = height - by * 4 < 4 ? height - by * 4 : 4;
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(destination + size_t(by * 4 + r) * m_uiDestPitch + size_t(bx) * 16,
                    pixels + r * 16, columns * 4);
    }
  return true;
}

NiPixelDataPtr NiDxtDecompressor::Decompress(const NiPixelData& source) {
  switch (source.GetPixelFormat().GetFormat()) {
    case NiPixelFormat::FORMAT_DXT1:
      m_pfnAlpha = nullptr;
      m_pfnColour = &NiDxtDecompressor::DecodeDxt1Colour;
      break;
    case NiPixelFormat::FORMAT_DXT3:
      m_pfnAlpha = &NiDxtDecompressor::DecodeExplicitAlpha;
      m_pfnColour = &NiDxtDecompressor::DecodeFourColours;
      break;
    case NiPixelFormat::FORMAT_DXT5:
      m_pfnAlpha = &NiDxtDecompressor::DecodeInterpolatedAlpha;
      m_pfnColour = &NiDxtDecompressor::DecodeFourColours;
      break;
    default:
      return nullptr;
  }
  const uint32_t levels = source.GetNumMipmapLevels(), faces = source.GetNumFaces();
  if (!levels || !faces) return nullptr;
  NiPixelDataPtr out = new NiPixelData(source.GetWidth(0), source.GetHeight(0),
                                       NiPixelFormat::RGBA32, levels, faces);
  // The loops below index by the source's counts, so the new image must really have that many
  // levels and faces.
  if (out->GetNumMipmapLevels() != levels || out->GetNumFaces() != faces) return nullptr;
  for (uint32_t face = 0; face < faces; ++face)
    for (uint32_t level = 0; level < levels; ++level) {
      // DecodeLevel does not check its destination, so the size and room of each output level are
      // verified first. One bad level discards the whole result.
      const uint32_t w = source.GetWidth(level), h = source.GetHeight(level);
      const uint8_t* from = source.GetPixels(level, face);
      uint8_t* to = out->GetPixels(level, face);
      if (!from || !to || out->GetWidth(level) != w || out->GetHeight(level) != h ||
          out->GetSizeInBytes(level) < uint64_t(w) * h * 4 ||
          !DecodeLevel(from, source.GetSizeInBytes(level), w, h, to))
        return nullptr;
    }
  return out;
}
