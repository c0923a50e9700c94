#pragma once
// Walkable collision meshes for tests, benchmarks and the demo tree: flat
// grids of clockwise triangles, the triangle adjacency array worked out from
// shared edges (within one mesh, and across meshes by world position), and
// the text of the mesh link-point file.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/col_file_writer.h"

// A grid of `columns` x `rows` square cells of side `cell` from (0, 0, z),
// two triangles a cell, walk class `walkClass`; cells listed in `holes`
// (row * columns + column) are left out. Vertices quantise exactly when
// `cell` and `z` are multiples of 1/128. Bounds fitted; no tree, no
// adjacency yet.
ColFileModel MakeWalkableGrid(int32_t columns, int32_t rows, float cell, float z = 0.0f,
                              const std::vector<int32_t>& holes = {}, uint8_t walkClass = 0);

// Fills the model's adjacency (one record a face) from the faces as they
// stand now (so after AttachColTree, which reorders them) and sets its key.
// Edges that no other face shares are borders (0xFFFFFFFF).
void BuildColAdjacency(ColFileModel& model, uint16_t key);

// Border edges of `a` placed at `aAt` that meet border edges of `b` placed
// at `bAt` (same end points within 1/256) name each other with the other
// mesh's key in the high half. Returns the number of edge pairs joined.
int32_t LinkColAdjacency(ColFileModel& a, const CVector& aAt, ColFileModel& b, const CVector& bAt);

// Reads the model back through the game's collision reader into `out`.
bool ReadWalkableModel(const ColFileModel& model, CColModel& out);

// "Config\\MeshLink.dat": an optional comment line, then "x y z" per point.
std::string WriteMeshLinkText(const std::vector<CVector>& points,
                              const std::string& comment = "link points between walkable meshes");
