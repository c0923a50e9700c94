#pragma once
// Writer of the engine's NFF font files (versions 0 to 3), shared by tests,
// the fuzz seeds and the demo tree, and a grid font for the demo.
#include <cstdint>
#include <string>
#include <vector>

struct NffGlyphSpec {
  uint16_t code = 0;
  uint8_t texture = 0;                                // version 3 only
  uint16_t left = 0, top = 0, right = 0, bottom = 0;  // texels
};

struct NffTextureSpec {
  uint32_t width = 0, height = 0, bitsPerPixel = 32;
  std::vector<uint8_t> pixels;  // width * height * bitsPerPixel / 8 bytes
};

struct NffFontSpec {
  uint32_t version = 3;
  std::string name;  // version 3 (version 0 writes a 128-byte name that is skipped)
  uint32_t height = 0;
  uint32_t charHeight = 0;
  uint16_t fileMetric = 0;  // version 3
  uint16_t lineHeight = 0;  // version 3
  uint32_t flags = 0;
  std::vector<NffGlyphSpec> glyphs;
  // Version 3: every texture; versions 0-2: the first is the one texture,
  // and the glyph rectangles are written as fractions of its size.
  std::vector<NffTextureSpec> textures;
};

std::vector<uint8_t> EncodeNffFont(const NffFontSpec& spec);

// A font of the printable ASCII characters in cells of the given size on
// one white-on-clear texture, the widths varying with the code so text
// measures differently by content.
NffFontSpec GridNffFont(const std::string& name, uint16_t cellHeight);
