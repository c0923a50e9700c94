#pragma once
// A straight-down (or up) line's shortcut through a model's tree: the tree's
// leaves dealt onto a uniform x-y grid, each cell listing in walk order the
// leaves whose x-y region (its own and every ancestor's box, intersected)
// touches it. A vertical line then reads one cell instead of walking down.
//
// It answers as the walk does, leaf for leaf. The walk visits a leaf when
// the line's x-y lies in every box on the way down and every box's z test
// passed when it was made. Built only where each half's z range lies inside
// its parent half's: a z test that passes then passes for every ancestor
// too, at that moment and at every earlier one (a held hit only ever
// shortens the line), so the leaf's own z test stands for the chain. That
// test is made with the line as it was when the walk reached the leaf's
// parent node, before the visits inside the parent's other half.
#include <cstddef>
#include <cstdint>

// A leaf the grid lists: its x-y region (its own box and every ancestor's,
// intersected) and its own z range.
struct CColVerticalLeaf {
  float minX, maxX, minY, maxY;
  float minZ, maxZ;
  uint16_t first;  // the leaf's first triangle
};
static_assert(sizeof(CColVerticalLeaf) == 28);

// One leaf as a cell lists it: of its triangles, those the line-triangle
// tests could find a line through the cell in (a leaf with none is left
// out: visiting it changes nothing).
struct CColVerticalEntry {
  uint16_t leaf;
  uint16_t offered;  // bit k: triangle first + k
  uint8_t testAt;    // the cell entry before whose visit the walk tests this leaf
};
static_assert(sizeof(CColVerticalEntry) == 6);

struct CColVerticalGrid {
  float minX, minY, maxX, maxY;  // every listed leaf region lies inside
  float cellsPerX, cellsPerY;    // 0 with a single column or row
  int32_t columns, rows;
  uint32_t* cellStart;  // columns * rows + 1 offsets into entries
  CColVerticalEntry* entries;
  CColVerticalLeaf* leaves;
};

// Cells hold at most this many entries (the walk keeps a line length for
// each).
constexpr int32_t kColVerticalCellMax = 255;
// Models with fewer leaves are walked (the walk is already short).
constexpr int32_t kColVerticalMinLeaves = 16;
// A grid holds at most this many entries per leaf, else a coarser one or
// none is made: with about two cells a leaf, at most 84 bytes a leaf (its
// record, its entries and its cells' offsets).
constexpr int32_t kColVerticalEntriesPerLeaf = 8;

struct CColTreeBoxes;
struct CColVertex;
struct CColTriangle;
// The grid for `count` decoded nodes over the model's triangles, or null
// (the walk answers instead) when the tree is small, a reached box is not
// finite or a half's z range leaves its parent half's, or the grid would
// outgrow its bound. Without vertices every leaf triangle is offered. Freed
// with FreeVerticalGrid.
CColVerticalGrid* BuildVerticalGrid(const CColTreeBoxes* boxes, int32_t count,
                                    const CColVertex* vertices, int32_t vertexCount,
                                    const CColTriangle* triangles, int32_t triangleCount);
void FreeVerticalGrid(CColVerticalGrid* grid);
