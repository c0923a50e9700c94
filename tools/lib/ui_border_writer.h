#pragma once
// Writer of the UI skin's border file (".bdr", text): font files, picture
// rectangles in texels and text colours, and the demo tree's skin.
#include <cstdint>
#include <string>
#include <vector>

struct BorderRectSpec {
  std::string name;  // a picture name, e.g. "UI_GROUP"
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool hasInner = false;
  uint32_t innerX = 0, innerY = 0, innerWidth = 0, innerHeight = 0;
};

struct BorderColorSpec {
  std::string name;  // e.g. "TEXT_ON_UI_DEFAULT"
  float r = 1, g = 1, b = 1, a = 1;
};

struct BorderFileSpec {
  std::string fonts[3];  // low, medium, high resolution; empty ones are left out
  std::vector<BorderRectSpec> rects;
  std::vector<BorderColorSpec> colors;
};

std::string WriteBorderFile(const BorderFileSpec& spec);

// The demo skin: a 256 x 256 texture, every picture a 32 x 32 cell with an
// 8-texel frame, the three fonts named by screen size.
BorderFileSpec DemoBorderFile();
// Its texture as B, G, R, A bytes, top row first: each picture's frame a
// saturated orange, its centre a dark grey, the rest clear.
std::vector<uint8_t> DemoSkinTexels(uint32_t* width, uint32_t* height);

// The demo cursor atlas, 256 x 64, B, G, R, A bytes top row first: two rows
// of eight 32 x 32 cells, each a white pointer outlined in black whose tip
// sits on the hot spot given, the rest clear.
std::vector<uint8_t> DemoCursorTexels(const uint32_t hotSpots[16][2]);

// Writes the demo tree's skin (UISkinFull.dds, 32-bit uncompressed, and
// UISkinFull.bdr), its three fonts and the cursor atlas (SystemCursors.tga,
// 32-bit) under the root.
bool BuildDemoUI(const std::string& root);
