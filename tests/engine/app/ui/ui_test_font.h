#pragma once
// Small fonts for the UI tests: glyphs of given widths side by side on one
// texture, every glyph as high as the font's cells.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/app/ui/ni_font.h"
#include "engine/core/ni_binary_stream.h"
#include "tools/lib/nff_font_writer.h"

// Glyph 0 is the first given; the texture is as wide as all glyphs together.
inline NiFont* MakeTestFont(const std::vector<std::pair<uint16_t, uint16_t>>& glyphs,
                            uint16_t height, uint32_t extraTextureWidth = 0) {
  NffFontSpec spec;
  spec.name = "test";
  spec.height = height;
  spec.charHeight = height;
  spec.fileMetric = height;
  spec.lineHeight = height;
  uint16_t x = 0;
  for (const auto& [code, width] : glyphs) {
    spec.glyphs.push_back({code, 0, x, 0, uint16_t(x + width), height});
    x = uint16_t(x + width);
  }
  const uint32_t w = x + extraTextureWidth;
  spec.textures.push_back({w, height, 32, std::vector<uint8_t>(size_t(w) * height * 4, 0xFF)});
  const std::vector<uint8_t> bytes = EncodeNffFont(spec);
  NiMemStream stream(bytes.data(), uint32_t(bytes.size()));
  auto* font = new NiFont(nullptr);
  font->ReadFont(stream);
  return font;
}

// Every printable ASCII character and the blank, each `width` pixels wide.
inline NiFont* MakeEvenFont(uint16_t width, uint16_t height) {
  std::vector<std::pair<uint16_t, uint16_t>> glyphs;
  for (uint16_t c = 32; c < 127; ++c) glyphs.emplace_back(c, width);
  return MakeTestFont(glyphs, height);
}
