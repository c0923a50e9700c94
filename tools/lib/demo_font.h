#pragma once
// The demo's own font picture: printable ASCII drawn from a 5 x 7 pixel
// table into the 16 x 32 cells of a 16-wide grid (character 32 in the first
// cell), white, the coverage in alpha, as GridFontsBin(16, 32) lays out.
#include <cstdint>
#include <vector>

constexpr uint32_t kDemoFontCellWidth = 16;
constexpr uint32_t kDemoFontCellHeight = 32;
constexpr uint32_t kDemoFontAtlasWidth = 256;
constexpr uint32_t kDemoFontAtlasHeight = 512;

// Whether pixel (column 0-4, row 0-6) of a character's glyph is set; false
// outside printable ASCII.
bool DemoGlyphPixelSet(char32_t c, int column, int row);
// The atlas as RGBA bytes, rows top down.
std::vector<uint8_t> DemoFontAtlasPixels();
// A width x height RGBA picture of `text` in the same letters, as large as
// whole pixel steps allow and centred; `ink` and `paper` are 0xRRGGBBAA.
std::vector<uint8_t> DemoTextPicture(const char* text, uint32_t width, uint32_t height,
                                     uint32_t ink, uint32_t paper);
