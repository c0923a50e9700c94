/*
 * Encodes NFF fonts as little-endian bytes and can draw a simple grid font to feed the encoder.
 * EncodeNffFont has two layouts: version 3 keeps texel rectangles and any number of textures,
 * while the older versions keep one texture and rectangles as fractions of its size. GridNffFont
 * leaves the version at its default of 3.
 */
#include "tools/lib/nff_font_writer.h"

#include <cstring>

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(out, u);
}
void PutTexture(std::vector<uint8_t>& out, const NffTextureSpec& t) {
  Put32(out, t.width);
  Put32(out, t.height);
  Put32(out, t.bitsPerPixel);
  // The pixel length is not written, so it must agree with the size and depth just before it.
  for (uint8_t b : t.pixels) out.push_back(b);
}
}  // namespace

std::vector<uint8_t> EncodeNffFont(const NffFontSpec& spec) {
  std::vector<uint8_t> out;
  for (char c : {'N', 'F', 'F', '\0'}) out.push_back(uint8_t(c));
  Put32(out, spec.version);
  if (spec.version >= 3) {
    Put32(out, uint32_t(spec.name.size()));
    for (char c : spec.name) out.push_back(uint8_t(c));
    // The terminator follows the name but is not counted in its length.
    out.push_back(0);
    Put32(out, spec.height);
    Put32(out, spec.charHeight);
    Put16(out, spec.fileMetric);
    Put16(out, spec.lineHeight);
    Put32(out, spec.flags);
    Put32(out, uint32_t(spec.glyphs.size()));
    // Codes, texture numbers and rectangles are three parallel arrays, so the loops must keep the
    // same glyph order.
    for (const NffGlyphSpec& g : spec.glyphs) Put16(out, g.code);
    for (const NffGlyphSpec& g : spec.glyphs) out.push_back(g.texture);
    for (const NffGlyphSpec& g : spec.glyphs) {
      Put16(out, g.left);
      Put16(out, g.top);
      Put16(out, g.right);
      Put16(out, g.bottom);
    }
    Put32(out, uint32_t(spec.textures.size()));
    for (const NffTextureSpec& t : spec.textures) PutTexture(out, t);
    return out;
  }
  if (spec.version == 0) {
    std::vector<uint8_t> name(128, 0);
    // At most 127 characters are copied, which keeps the last of the 128 bytes zero.
    std::memcpy(name.data(), spec.name.data(), spec.name.size() < 127 ? spec.name.size() : 127);
    for (uint8_t b : name) out.push_back(b);
  }
  Put32(out, spec.height);
  Put32(out, spec.charHeight);
  Put32(out, spec.flags);
  Put32(out, uint32_t(spec.glyphs.size()));
  // Only the low byte of a code is kept here: 300 would become 44.
  for (const NffGlyphSpec& g : spec.glyphs) out.push_back(uint8_t(g.code));
  // Without a texture an empty one stands in, so its size is written as 0 by 0.
  const NffTextureSpec none;
  const NffTextureSpec& t = spec.textures.empty() ? none : spec.textures[0];
  Put32(out, t.width);
  Put32(out, t.height);
  Put32(out, 0);
  // A zero size divides by 1 instead; otherwise a left edge of 32 on a 128-wide texture gives
  // 0.25.
  const float w = t.width ? float(t.width) : 1.0f, h = t.height ? float(t.height) : 1.0f;
  for (const NffGlyphSpec& g : spec.glyphs) {
    PutFloat(out, g.left / w);
    PutFloat(out, g.top / h);
    PutFloat(out, g.right / w);
    PutFloat(out, g.bottom / h);
  }
  // Versions 0 and 1 have 16 more bytes between the rectangles and the texture.
  if (spec.version < 2)
    for (int i = 0; i < 4; ++i) Put32(out, 0);
  PutTexture(out, t);
  return out;
}

// Lays out codes 32 to 126, 95 glyphs, in six rows of 16 cells; a height of 16 makes a 256 by 96
// texture. The height must be at least 2, because half of it is used as a divisor.
NffFontSpec GridNffFont(const std::string& name, uint16_t cellHeight) {
  NffFontSpec spec;
  spec.name = name;
  spec.height = cellHeight;
  spec.charHeight = cellHeight;
  spec.fileMetric = cellHeight;
  spec.lineHeight = cellHeight;
  const uint16_t cellWidth = cellHeight;
  const uint32_t perRow = 16;
  NffTextureSpec texture;
  texture.width = perRow * cellWidth;
  texture.height = 6 * cellHeight;
  texture.pixels.assign(size_t(texture.width) * texture.height * 4, 0);
  for (uint16_t code = 32; code < 127; ++code) {
    const uint32_t cell = code - 32u;
    NffGlyphSpec g;
    g.code = code;
    g.left = uint16_t((cell % perRow) * cellWidth);
    g.top = uint16_t((cell / perRow) * cellHeight);
    // The width is half a cell plus a remainder below that half, so it stays inside the cell: with
    // 16-texel cells, code 65 is 8 + 1 = 9 wide.
    g.right = uint16_t(g.left + cellWidth / 2 + code % (cellWidth / 2));
    g.bottom = uint16_t(g.top + cellHeight);
    // A solid block of the glyph's width, one texel in from the cell's edge.
    for (uint32_t y = g.top + 1u; y + 1u < g.bottom; ++y)
      for (uint32_t x = g.left + 1u; x + 1u < g.right; ++x) {
        uint8_t* p = &texture.pixels[(size_t(y) * texture.width + x) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    spec.glyphs.push_back(g);
  }
  spec.textures.push_back(std::move(texture));
  return spec;
}
