#pragma once
// Builds the spatial tree of a collision mesh: median splits along the
// longest axis, at most 15 triangles a leaf, planes rounded outward so every
// decoded leaf box holds its triangles. The faces are reordered so each leaf
// is one run of the triangle array.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"

struct ColFileFace {
  uint16_t a = 0, b = 0, c = 0;
  uint8_t surface = 0;
};

struct ColTreeBlock {
  CVector min, max;
  int32_t nodeCount = 0;
  std::vector<uint8_t> nodeBytes;  // file order, 12 bytes a node
};

constexpr int32_t kColTreeLeafMax = 15;
// Small leaves keep the boxes tight, so queries test fewer triangles.
constexpr int32_t kColTreeLeafDefault = 4;

// `vertices` are the mesh's vertices as the game decodes them; leaves hold at
// most `leafSize` triangles (1-15). Needs two faces or more; false (block
// untouched) otherwise or when a face names a vertex past the array.
bool BuildColTree(const std::vector<CVector>& vertices, std::vector<ColFileFace>& faces,
                  ColTreeBlock& out, int32_t leafSize = kColTreeLeafDefault);
