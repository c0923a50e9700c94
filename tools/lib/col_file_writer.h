#pragma once
// Writes collision files: one chunk per model in any of the three chunk forms
// and every face form, with optional tree and walkable blocks, and "PATH"
// chunks and sector padding when asked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lib/col_tree_builder.h"
#include "world/collision/col_model.h"

struct ColFileModel {
  uint32_t tag = 0;       // kColTagColl, kColTagCol2 or kColTagCol3
  uint32_t versionA = 0;  // COL2 and COL3
  uint32_t versionB = 1;  // COL3
  std::string name;       // at most 20 characters; empty: given by index
  uint32_t modelIndex = 0;
  CSphere bounds;
  CVector boxMin, boxMax;
  std::vector<CColSphere> spheres;
  std::vector<CColLine> lines;
  std::vector<CColBox> boxes;
  // Model-space vertices; written as floats (version A 0) or quantised.
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  // Version A 0 only: the 20-byte faces with the marker on the first one.
  bool longFaces = false;
  std::optional<ColTreeBlock> tree;
  std::optional<uint16_t> walkableKey;
  std::vector<CColWalkableRecord> walkable;  // one per face when present
};

// The model's chunk, header included.
std::vector<uint8_t> WriteColChunk(const ColFileModel& model);
// A "PATH" chunk of `size` filler bytes.
std::vector<uint8_t> WriteColPathChunk(uint32_t size);
// The chunks one after another, then zero padding up to whole 2,048-byte
// sectors when `padToSector` is set.
std::vector<uint8_t> WriteColFile(const std::vector<ColFileModel>& models,
                                  bool padToSector = false);

// Sets the bounds to the box around every part and the sphere around that box.
void FitColBounds(ColFileModel& model);
// Quantises the vertices as the reader will, builds the tree over the faces
// (reordering them) and stores it. False when the mesh is too small.
bool AttachColTree(ColFileModel& model, int32_t leafSize = kColTreeLeafDefault);
