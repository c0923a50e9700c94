/*
 * Loads a model's triangle tree from file bytes, derives faster copies of it and answers sphere,
 * cylinder and line queries. Build checks the nodes, then DecodeBoxes turns plane bytes into
 * floats, from which MakeWide and the vertical grid are made, so that order matters. A query fills
 * g_query, Start tests the root's two halves, and NextLeaf pops halves and pushes their passing
 * children until it meets a leaf, whose run NextTriangle hands out one index at a time. That state
 * is shared by the whole program, so starting a query discards the one before it. GrowToVertex
 * rewrites the planes after a vertex moves and then makes the derived copies again.
 */
#include "world/collision/col_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/core/memory_heap.h"
#include "platform/log.h"
#include "world/collision/collision_tests.h"

namespace {

enum QueryKind : uint8_t { kQueryNone = 0, kQuerySphere = 1, kQueryLine = 2, kQueryCylinder = 3 };

// One half still to visit, with its box. The box travels along because a node's plane bytes are
// fractions of its parent box and mean nothing without it.
struct StackEntry {
  uint16_t node;  // bits 0-14 node index, bit 15 half B
  CVector min, max;
};

// One query at a time, as every caller runs on the main thread.
struct QueryState {
  const CColTree* tree = nullptr;
  QueryKind kind = kQueryNone;
  CSphere sphere;
  float radiusSqr = 0.0f;
  CColLine line;
  CVector lineDir, lineInv;  // end - start and its reciprocals (0 where a component is 0)
  float lineMax = 1.0f;      // the part of the line still of interest
  // The current leaf's run; leafNext is the offset from leafFirst of the next triangle to hand
  // out.
  uint16_t leafFirst = 0, leafCount = 0, leafNext = 0;
  int32_t depth = 0;
  StackEntry stack[kColTreeStackSize];
};
QueryState g_query;

// The walk's slab test (col_tree.h): it accepts every box the strict face
// test does (and those the segment only touches), so no triangle the line
// meets is left out, at a fraction of the cost.
using col_tree_detail::Slab;

// Narrows the range t0..t1 of the line inside the box axis by axis. With start 0, direction 8 and
// a box from 2 to 4 on one axis, the range becomes 0.25 to 0.5. Starting t1 at lineMax is what
// makes a clipped line skip farther boxes.
inline __attribute__((always_inline)) bool SegmentTouchesBox(const CVector& mn, const CVector& mx) {
  const CVector& s = g_query.line.start;
  const CVector& d = g_query.lineDir;
  const CVector& inv = g_query.lineInv;
  float t0 = 0.0f, t1 = g_query.lineMax;
  if (!Slab(s.x, inv.x, d.x, mn.x, mx.x, t0, t1) || !Slab(s.y, inv.y, d.y, mn.y, mx.y, t0, t1) ||
      !Slab(s.z, inv.z, d.z, mn.z, mx.z, t0, t1))
    return false;
  // The slack keeps a box the line only touches when rounding puts entry slightly past exit.
  return t0 <= t1 + 1e-5f;
}

template <QueryKind kind>
inline __attribute__((always_inline)) bool Passes(const CVector& mn, const CVector& mx) {
  switch (kind) {
    case kQuerySphere:
      return SphereOverlapsBox(g_query.sphere, mn, mx);
    case kQueryLine:
      return SegmentTouchesBox(mn, mx);
    case kQueryCylinder: {
      const CVector& c = g_query.sphere.centre;
      const float r = g_query.sphere.radius;
      // The square around the circle rejects most boxes cheaply; the distance then settles
      // corners. With radius 5 at the origin, a box whose nearest corner is (4, 4) passes the
      // square but fails on 32 < 25. Height is not looked at.
      return mn.x < c.x + r && mx.x > c.x - r && mn.y < c.y + r && mx.y > c.y - r &&
             RectDistanceSqr2D(mn, mx, c) < g_query.radiusSqr;
    }
    default:
      return false;
  }
}

void Push(uint16_t node, const CVector& mn, const CVector& mx) {
  // A checked tree never fills the stack; anything else drops the half.
  if (g_query.depth >= kColTreeStackSize) return;
  StackEntry& e = g_query.stack[g_query.depth++];
  e.node = node;
  e.min = mn;
  e.max = mx;
}

// Tests both halves of a node and stacks those that pass. The incoming box is needed only when no
// decoded boxes exist.
template <QueryKind kind>
void PushChildrenOf(uint16_t nodeIndex, const CVector& mn, const CVector& mx) {
  CVector minA, maxA, minB, maxB;
  if (const CColTreeBoxes* boxes = g_query.tree->boxes) {
    // Decoded at load (and again after growth) by ChildBoxes along the one
    // path to the node: the same values, without decoding every step.
    const CColTreeBoxes& b = boxes[nodeIndex];
    minA = CVector(b.minX[0], b.minY[0], b.minZ[0]);
    maxA = CVector(b.maxX[0], b.maxY[0], b.maxZ[0]);
    minB = CVector(b.minX[1], b.minY[1], b.minZ[1]);
    maxB = CVector(b.maxX[1], b.maxY[1], b.maxZ[1]);
  } else {
    CColTree::ChildBoxes(g_query.tree->nodes[nodeIndex], mn, mx, minA, maxA, minB, maxB);
  }
  // B goes on first so that A is popped first; this gives the fixed half A before half B order
  // that leavesInWalkOrder is checked against. Bit 15 is free for the half because Build accepts
  // at most 0x8000 nodes.
  if (Passes<kind>(minB, maxB)) Push(static_cast<uint16_t>(nodeIndex | 0x8000), minB, maxB);
  if (Passes<kind>(minA, maxA)) Push(nodeIndex, minA, maxA);
}

// One walk step per query kind, chosen once per node instead of per box.
void PushChildren(uint16_t nodeIndex, const CVector& mn, const CVector& mx) {
  switch (g_query.kind) {
    case kQuerySphere:
      return PushChildrenOf<kQuerySphere>(nodeIndex, mn, mx);
    case kQueryLine:
      return PushChildrenOf<kQueryLine>(nodeIndex, mn, mx);
    case kQueryCylinder:
      return PushChildrenOf<kQueryCylinder>(nodeIndex, mn, mx);
    default:
      return;
  }
}

// Pops halves until one is a leaf, and returns the first triangle of its run. Boxes were tested
// when pushed, so a popped half is not tested again.
uint16_t NextLeaf() {
  while (g_query.depth > 0) {
    // A copy, not a reference: PushChildren reuses this stack slot while still reading the popped
    // box.
    const StackEntry e = g_query.stack[--g_query.depth];
    const uint16_t index = e.node & 0x7FFF;
    const bool halfB = (e.node & 0x8000) != 0;
    const CColTreeNode& node = g_query.tree->nodes[index];
    const bool leaf = (node.flags & (halfB ? 0x80 : 0x40)) != 0;
    const uint16_t child = halfB ? node.childB : node.childA;
    if (leaf) {
      g_query.leafFirst = child;
      // With leafCounts 0x35, half A has 5 triangles and half B has 3. A count of 0 still returns
      // its first triangle below, and NextTriangle then moves straight on.
      g_query.leafCount = halfB ? node.leafCounts >> 4 : node.leafCounts & 0x0F;
      // Triangle 0 of the run is the return value here, so NextTriangle goes on from 1.
      g_query.leafNext = 1;
      return child;
    }
    PushChildren(child, e.min, e.max);
  }
  // The walk is over; clearing the kind makes later NextTriangle calls return kColTreeNoTriangle
  // at once.
  g_query.kind = kQueryNone;
  g_query.tree = nullptr;
  return kColTreeNoTriangle;
}

// The caller must have set the kind and the shape already, since the first boxes are tested here.
// The root's own box is not tested, only its two halves.
uint16_t Start(const CColTree* tree) {
  g_query.depth = 0;
  g_query.leafFirst = g_query.leafCount = g_query.leafNext = 0;
  if (!tree || tree->nodeCount <= 0 || !tree->nodes) {
    g_query.kind = kQueryNone;
    return kColTreeNoTriangle;
  }
  g_query.tree = tree;
  PushChildren(0, tree->boxMin, tree->boxMax);
  return NextLeaf();
}

// Built at compile time, so the fractions are ready before any start-up code could decode a node.
constexpr auto MakePlaneFractions() {
  struct Table {
    float v[256];
  } t{};
  for (int q = 0; q < 256; ++q) t.v[q] = static_cast<float>(q) / 255.0f;
  return t;
}
constexpr auto kFractionTable = MakePlaneFractions();

}  // namespace

// The macros spell out all 256 entries because a plain array cannot be initialised from the
// table's array member; F64(64), for example, covers 64 to 127.
const float CColTree::kPlaneFractions[256] = {
#define F4(q) \
  kFractionTable.v[q], kFractionTable.v[q + 1], kFractionTable.v[q + 2], kFractionTable.v[q + 3]
#define F16(q) F4(q), F4(q + 4), F4(q + 8), F4(q + 12)
#define F64(q) F16(q), F16(q + 16), F16(q + 32), F16(q + 48)
    F64(0), F64(64), F64(128), F64(192)
#undef F64
#undef F16
#undef F4
};

// Nulls each pointer after freeing, so it can run again from Build or the destructor. The wide
// records come from the aligned allocator and must go back through its own free. The root box
// keeps its values.
void CColTree::Release() {
  MemFree(nodes);
  nodes = nullptr;
  MemFree(boxes);
  boxes = nullptr;
  FreeVerticalGrid(grid);
  grid = nullptr;
  MemFree(lanes);
  lanes = nullptr;
  MemFreeAligned(wide);
  wide = nullptr;
  leavesInWalkOrder = false;
  nodeCount = 0;
}

// Works on a local copy until all checks pass, so a rejected tree leaves no nodes behind, though
// the box is already set. Nodes the root does not lead to are copied but not checked.
bool CColTree::Build(const CVector& min, const CVector& max, int32_t count, const uint8_t* bytes,
                     size_t byteCount, int32_t triangleCount, const CColVertex* vertices,
                     int32_t vertexCount, const CColTriangle* triangles) {
  Release();
  boxMin = min;
  boxMax = max;
  // Indices must fit in 15 bits, as bit 15 marks half B in the walks. Dividing the byte count
  // avoids an overflowing product: 25 bytes hold 2 nodes of 12.
  if (count <= 0 || count > 0x8000 || !bytes ||
      static_cast<size_t>(count) > byteCount / kColTreeFileNodeSize) {
    plat::Log("collision tree: %d nodes do not fit its %zu bytes; tree dropped", count, byteCount);
    return false;
  }
  // Longest path from the root to each node, the root being 1; 0 means not reached.
  std::vector<uint8_t> depth(static_cast<size_t>(count), 0);
  depth[0] = 1;
  std::vector<CColTreeNode> loaded(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes + static_cast<size_t>(i) * kColTreeFileNodeSize;
    CColTreeNode& n = loaded[static_cast<size_t>(i)];
    // The file puts both flag bytes first while CColTreeNode puts flags between the planes, so
    // fields are copied one by one.
    n.flags = p[0];
    n.leafCounts = p[1];
    std::memcpy(n.minPlane, p + 2, 3);
    std::memcpy(n.maxPlane, p + 5, 3);
    // Child indices are little-endian: bytes 0x34, 0x12 give 0x1234.
    n.childA = static_cast<uint16_t>(p[8] | p[9] << 8);
    n.childB = static_cast<uint16_t>(p[10] | p[11] << 8);
  }
  // One forward pass is enough: a child must have a higher index than its parent, so a node's
  // depth is final before it is visited.
  for (int32_t i = 0; i < count; ++i) {
    const CColTreeNode& n = loaded[static_cast<size_t>(i)];
    if (depth[static_cast<size_t>(i)] == 0) continue;  // never reached from the root
    for (int half = 0; half < 2; ++half) {
      const bool leaf = (n.flags & (half ? 0x80 : 0x40)) != 0;
      const uint16_t child = half ? n.childB : n.childA;
      if (leaf) {
        int32_t c = half ? n.leafCounts >> 4 : n.leafCounts & 0x0F;
        if (c == 0) c = 1;  // a count of 0 still yields its first triangle
        if (static_cast<int32_t>(child) + c > triangleCount) {
          plat::Log("collision tree: leaf %u+%d past the %d triangles; tree dropped", child, c,
                    triangleCount);
          return false;
        }
        continue;
      }
      // Demanding a higher index rules out cycles, so every walk ends, and it lets later passes
      // run in index order.
      if (child <= i || child >= count) {
        plat::Log("collision tree: node %d names child %u of %d nodes; tree dropped", i, child,
                  count);
        return false;
      }
      const uint8_t d = static_cast<uint8_t>(depth[static_cast<size_t>(i)] + 1);
      // The limit matches the query stack. Each level leaves one half waiting, so expanding a node
      // at level d can leave d + 1 entries; 31 levels need exactly the 32 slots.
      if (d > kColTreeMaxDepth) {
        plat::Log("collision tree: deeper than %d levels; tree dropped", kColTreeMaxDepth);
        return false;
      }
      // A shared node keeps its deepest path, which is the one that counts for the stack.
      if (d > depth[child]) depth[child] = d;
    }
  }
  nodes =
      static_cast<CColTreeNode*>(MemAllocate(sizeof(CColTreeNode) * static_cast<size_t>(count)));
  if (!nodes) {
    plat::Log("collision tree: no memory for %d nodes; tree dropped", count);
    return false;
  }
  std::memcpy(nodes, loaded.data(), sizeof(CColTreeNode) * static_cast<size_t>(count));
  nodeCount = count;
  // May leave boxes null, in which case the wide records, grid and lanes are skipped and queries
  // decode the nodes as they go.
  DecodeBoxes(depth);
#if defined(__SSE2__)
  if (boxes) MakeWide();
#endif
  if (boxes && vertices && triangles) {
    grid = BuildVerticalGrid(boxes, nodeCount, vertices, vertexCount, triangles, triangleCount);
#if defined(__SSE2__)
    // A run starting at the last triangle n - 1 still reads four lanes, up to n + 2. The spare
    // ones are zeroed below.
    const size_t laneCount = static_cast<size_t>(triangleCount) + 3;
    lanes = static_cast<CLineTriangleLane*>(MemAllocate(sizeof(CLineTriangleLane) * laneCount));
    if (lanes) {  // else the line tests read the vertices
      std::memset(static_cast<void*>(lanes), 0, sizeof(CLineTriangleLane) * laneCount);
      for (int32_t i = 0; i < triangleCount; ++i)
        MakeLineTriangleLane(vertices, triangles[i], lanes[i]);
    }
#endif
  }
  return true;
}

void CColTree::DropVerticalGrid() {
  FreeVerticalGrid(grid);
  grid = nullptr;
}

// Scans all the triangles, as nothing maps a vertex to its users. The vertices must already hold
// the moved position, and triangleCount must not exceed the count given to Build.
void CColTree::RefreshLanes(const CColVertex* vertices, const CColTriangle* triangles,
                            int32_t triangleCount, int32_t vertex) {
  if (!lanes) return;
  for (int32_t i = 0; i < triangleCount; ++i) {
    const CColTriangle& t = triangles[i];
    if (t.a == vertex || t.b == vertex || t.c == vertex)
      MakeLineTriangleLane(vertices, t, lanes[i]);
  }
}

namespace {
// The plane byte whose side within [lo, hi] lies at or below `want` (a min
// side) or at or above it (a max side).
uint8_t QuantiseOutward(float lo, float hi, float want, bool minSide) {
  // A parent with no extent on this axis would divide by zero; 0 and 255 decode to its sides
  // exactly.
  if (!(hi > lo)) return minSide ? 0 : 255;
  // With lo 0, hi 10 and want 3, f is 76.5: a min side takes 76 (about 2.98), a max side 77 (about
  // 3.02), both outside the wanted value.
  const float f = (want - lo) / (hi - lo) * 255.0f;
  int q = minSide ? static_cast<int>(std::floor(f)) : static_cast<int>(std::ceil(f));
  // A wanted side beyond the parent's can only get the parent's side.
  q = q < 0 ? 0 : (q > 255 ? 255 : q);
  // Rounding in the decode may still land just inside, so the byte is checked with the same
  // PlaneValue the walks use and moved outward until it covers.
  if (minSide)
    while (q > 0 && CColTree::PlaneValue(lo, hi, static_cast<uint8_t>(q)) > want) --q;
  else
    while (q < 255 && CColTree::PlaneValue(lo, hi, static_cast<uint8_t>(q)) < want) ++q;
  return static_cast<uint8_t>(q);
}

CVector Min3(const CVector& a, const CVector& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
CVector Max3(const CVector& a, const CVector& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
}  // namespace

// Finds which halves lead to the vertex, returns early if their boxes already hold the point, and
// otherwise rewrites the planes and derived boxes. The grid and lanes are not touched;
// DropVerticalGrid and RefreshLanes deal with those.
void CColTree::GrowToVertex(const CVector& point, const CColTriangle* triangles,
                            int32_t triangleCount, int32_t vertex) {
  // The existing planes can only be decoded within the box they were quantised for, so it is kept
  // before growing.
  const CVector oldRootMin = boxMin, oldRootMax = boxMax;
  boxMin = Min3(boxMin, point);
  boxMax = Max3(boxMax, point);
  if (nodeCount <= 0 || !nodes) return;
  const size_t count = static_cast<size_t>(nodeCount);
  // Reached nodes and their parents; children always follow their parents.
  std::vector<uint8_t> depth(count, 0), parents(count, 0);
  depth[0] = 1;
  bool shared = false;
  for (size_t i = 0; i < count; ++i) {
    if (depth[i] == 0) continue;
    for (int h = 0; h < 2; ++h) {
      if (nodes[i].flags & (h ? 0x80 : 0x40)) continue;
      const uint16_t c = h ? nodes[i].childB : nodes[i].childA;
      depth[c] = static_cast<uint8_t>(std::max<int>(depth[c], depth[i] + 1));
      shared |= ++parents[c] > 1;
    }
  }
  // Whether each half leads to a triangle naming the vertex, from the leaves up.
  std::vector<uint8_t> holds(count, 0);  // bit 0 half A, bit 1 half B
  const auto names = [&](int32_t t) {
    const CColTriangle& tri = triangles[t];
    return tri.a == vertex || tri.b == vertex || tri.c == vertex;
  };
  // Backwards, because children have higher indices and their bits must be final before the parent
  // reads them.
  for (size_t i = count; i-- > 0;) {
    if (depth[i] == 0) continue;
    const CColTreeNode& n = nodes[i];
    for (int h = 0; h < 2; ++h) {
      const uint16_t c = h ? n.childB : n.childA;
      bool any = false;
      if (n.flags & (h ? 0x80 : 0x40)) {
        int32_t run = h ? n.leafCounts >> 4 : n.leafCounts & 0x0F;
        // The same rule as in the walk: a count of 0 still yields one triangle.
        if (run == 0) run = 1;
        for (int32_t t = c; t < c + run && t < triangleCount; ++t) any |= names(t);
      } else {
        any = holds[c] != 0;
      }
      if (any) holds[i] |= static_cast<uint8_t>(1 << h);
    }
  }
  const auto inside = [&](const CVector& mn, const CVector& mx) {
    return point.x >= mn.x && point.x <= mx.x && point.y >= mn.y && point.y <= mx.y &&
           point.z >= mn.z && point.z <= mx.z;
  };
  // Only possible while the root box is unchanged, since a grown root alters what every plane byte
  // decodes to. A shared node has no single box to compare.
  if (!shared && inside(oldRootMin, oldRootMax)) {
    // Nothing to do when every box on the way already holds the point.
    std::vector<CVector> mins(count), maxs(count);
    mins[0] = oldRootMin, maxs[0] = oldRootMax;
    bool holdsAll = true;
    for (size_t i = 0; i < count && holdsAll; ++i) {
      if (depth[i] == 0 || holds[i] == 0) continue;
      CVector mn[2], mx[2];
      ChildBoxes(nodes[i], mins[i], maxs[i], mn[0], mx[0], mn[1], mx[1]);
      for (int h = 0; h < 2; ++h) {
        if (!((holds[i] >> h) & 1)) continue;
        holdsAll &= inside(mn[h], mx[h]);
        if (nodes[i].flags & (h ? 0x80 : 0x40)) continue;
        const uint16_t c = h ? nodes[i].childB : nodes[i].childA;
        mins[c] = mn[h], maxs[c] = mx[h];
      }
    }
    if (holdsAll) return;
  }
  if (shared) {
    // A node with two parents has a box per path; every child box made
    // its parent's keeps them all sound.
    for (size_t i = 0; i < count; ++i) {
      // Bytes 0 and 255 decode to the parent's sides, so each box becomes the grown root box.
      // Queries still reach the right triangles but no longer narrow down below the root.
      std::memset(nodes[i].minPlane, 0, 3);
      std::memset(nodes[i].maxPlane, 255, 3);
    }
  } else {
    // Each node's old and new box, from the root down: a half's planes are
    // written again within the parent's new box so its side covers the old
    // one (and the point where the half leads to the vertex).
    std::vector<CVector> oldMin(count), oldMax(count), newMin(count), newMax(count);
    // The old boxes say what must stay covered; the new ones are the ranges the bytes are written
    // in.
    oldMin[0] = oldRootMin, oldMax[0] = oldRootMax;
    newMin[0] = boxMin, newMax[0] = boxMax;
    for (size_t i = 0; i < count; ++i) {
      if (depth[i] == 0) continue;
      CColTreeNode& n = nodes[i];
      CVector om[2], oM[2];
      // Must come before the planes are overwritten below.
      ChildBoxes(n, oldMin[i], oldMax[i], om[0], oM[0], om[1], oM[1]);
      float wantMin[2][3], wantMax[2][3];
      for (int h = 0; h < 2; ++h) {
        const bool grow = (holds[i] >> h) & 1;
        const CVector mn = grow ? Min3(om[h], point) : om[h];
        const CVector mx = grow ? Max3(oM[h], point) : oM[h];
        wantMin[h][0] = mn.x, wantMin[h][1] = mn.y, wantMin[h][2] = mn.z;
        wantMax[h][0] = mx.x, wantMax[h][1] = mx.y, wantMax[h][2] = mx.z;
      }
      const float lo[3] = {newMin[i].x, newMin[i].y, newMin[i].z};
      const float hi[3] = {newMax[i].x, newMax[i].y, newMax[i].z};
      for (int axis = 0; axis < 3; ++axis) {
        // The flag bit names the half whose side the plane is.
        const int hMin = (n.flags >> axis) & 1 ? 0 : 1;
        const int hMax = (n.flags >> (axis + 3)) & 1 ? 0 : 1;
        n.minPlane[axis] = QuantiseOutward(lo[axis], hi[axis], wantMin[hMin][axis], true);
        n.maxPlane[axis] = QuantiseOutward(lo[axis], hi[axis], wantMax[hMax][axis], false);
      }
      CVector nm[2], nM[2];
      // Children are quantised within what the bytes really decode to, not within the wanted
      // sides; otherwise the error would add up down the tree.
      ChildBoxes(n, newMin[i], newMax[i], nm[0], nM[0], nm[1], nM[1]);
      for (int h = 0; h < 2; ++h) {
        if (n.flags & (h ? 0x80 : 0x40)) continue;
        const uint16_t c = h ? n.childB : n.childA;
        oldMin[c] = om[h], oldMax[c] = oM[h];
        newMin[c] = nm[h], newMax[c] = nM[h];
      }
    }
  }
  // Both copies are out of date now. The wide records go even if new boxes cannot be made, since
  // they would no longer match the nodes.
  MemFree(boxes);
  boxes = nullptr;
  MemFreeAligned(wide);
  wide = nullptr;
  DecodeBoxes(depth);
#if defined(__SSE2__)
  if (boxes) MakeWide();
#endif
}

// Fills boxes from the root down and then finds whether the leaf runs are in walk order. Returns
// with boxes null when a node has two parents, as one record cannot hold a box per path.
void CColTree::DecodeBoxes(const std::vector<uint8_t>& depth) {
  const size_t count = static_cast<size_t>(nodeCount);
  std::vector<uint8_t> parents(count, 0);
  for (size_t i = 0; i < count; ++i) {
    if (depth[i] == 0) continue;
    // Leaf halves are passed over because their child is a triangle index, not a node.
    for (int half = 0; half < 2; ++half)
      if (!(nodes[i].flags & (half ? 0x80 : 0x40)) &&
          ++parents[half ? nodes[i].childB : nodes[i].childA] > 1)
        return;
  }
  boxes = static_cast<CColTreeBoxes*>(MemAllocate(sizeof(CColTreeBoxes) * count));
  if (!boxes) return;  // the walk reads the nodes instead
  std::vector<CVector> mins(count), maxs(count);
  mins[0] = boxMin;
  maxs[0] = boxMax;
  for (size_t i = 0; i < count; ++i) {
    CColTreeBoxes& b = boxes[i];
    // Unreached nodes stay all zero, which MakeWide reads as inner halves leading to node 0, a
    // valid index.
    std::memset(&b, 0, sizeof b);
    if (depth[i] == 0) continue;  // never reached
    const CColTreeNode& n = nodes[i];
    CVector mn[2], mx[2];
    ChildBoxes(n, mins[i], maxs[i], mn[0], mx[0], mn[1], mx[1]);
    for (int h = 0; h < 2; ++h) {
      b.minX[h] = mn[h].x, b.minY[h] = mn[h].y, b.minZ[h] = mn[h].z;
      b.maxX[h] = mx[h].x, b.maxY[h] = mx[h].y, b.maxZ[h] = mx[h].z;
      b.child[h] = h ? n.childB : n.childA;
      if (n.flags & (h ? 0x80 : 0x40)) {
        const int c = h ? n.leafCounts >> 4 : n.leafCounts & 0x0F;
        // Stored as at least 1, since a run of 0 marks an inner half.
        b.run[h] = static_cast<uint8_t>(c == 0 ? 1 : c);
      } else {
        mins[b.child[h]] = mn[h];
        maxs[b.child[h]] = mx[h];
      }
    }
  }
  // Every run starts at or past the end of the one the fixed walk takes
  // before it.
  leavesInWalkOrder = true;
  // Replays the walk with every box taken as passed, half A on top of half B.
  uint16_t stack[kColTreeStackSize * 2];
  int32_t top = 0;
  stack[top++] = 0x8000;
  stack[top++] = 0;
  uint32_t next = 0;
  while (top > 0 && leavesInWalkOrder) {
    const uint16_t entry = stack[--top];
    const CColTreeBoxes& b = boxes[entry & 0x7FFF];
    const int h = entry >> 15;
    if (b.run[h] != 0) {
      // Runs 0-3 then 4-6 are in order; a run starting at 2 after one ending at 3 is not, and
      // near-first walks are then ruled out.
      leavesInWalkOrder = b.child[h] >= next;
      next = static_cast<uint32_t>(b.child[h]) + b.run[h];
      continue;
    }
    // Without room to finish the check, false is the cautious answer: line walks keep the fixed
    // order.
    if (top + 2 > kColTreeStackSize * 2) {
      leavesInWalkOrder = false;
      break;
    }
    stack[top++] = static_cast<uint16_t>(b.child[h] | 0x8000);
    stack[top++] = b.child[h];
  }
}

// Needs boxes to exist, and copies each inner half's two child boxes into the record of the node
// above.
void CColTree::MakeWide() {
  const size_t count = static_cast<size_t>(nodeCount);
  wide = static_cast<CColTreeWide*>(
      MemAllocateAligned(sizeof(CColTreeWide) * count, alignof(CColTreeWide)));
  if (!wide) return;  // the walk reads the boxes instead
  // A leaf run of 5 from triangle 300 packs to 0x8005012C; an inner half is just its node index.
  const auto leadsTo = [](const CColTreeBoxes& b, int h) {
    return b.run[h] != 0 ? kColTreeWideLeaf | b.child[h] | static_cast<uint32_t>(b.run[h]) << 16
                         : static_cast<uint32_t>(b.child[h]);
  };
  for (size_t i = 0; i < count; ++i) {
    CColTreeWide& w = wide[i];
    std::memset(static_cast<void*>(&w), 0, sizeof w);
    for (int h = 0; h < 2; ++h) {
      w.leadsTo[h] = leadsTo(boxes[i], h);
      // A leaf half has no level below, so its two lanes stay zero and leadsTo alone describes it.
      if (boxes[i].run[h] != 0) continue;
      const CColTreeBoxes& c = boxes[boxes[i].child[h]];
      for (int k = 0; k < 2; ++k) {
        const int lane = h * 2 + k;
        w.minX[lane] = c.minX[k], w.minY[lane] = c.minY[k], w.minZ[lane] = c.minZ[k];
        w.maxX[lane] = c.maxX[k], w.maxY[lane] = c.maxY[k], w.maxZ[lane] = c.maxZ[k];
        w.innerLeadsTo[lane] = leadsTo(c, k);
      }
    }
  }
}

// Both children start as the parent box and each plane pulls in one side of one child. With flag
// bit 0 set, parent x from 0 to 10 and minPlane[0] 51, A starts at 2 and B stays at 0. The outputs
// must not be the parent's own vectors, which are still read after the first writes.
void CColTree::ChildBoxes(const CColTreeNode& node, const CVector& pmin, const CVector& pmax,
                          CVector& minA, CVector& maxA, CVector& minB, CVector& maxB) {
  minA = minB = pmin;
  maxA = maxB = pmax;
  const uint8_t f = node.flags;
  // Each plane tightens the child its flag bit names.
  (f & 0x01 ? minA : minB).x = PlaneValue(pmin.x, pmax.x, node.minPlane[0]);
  (f & 0x02 ? minA : minB).y = PlaneValue(pmin.y, pmax.y, node.minPlane[1]);
  (f & 0x04 ? minA : minB).z = PlaneValue(pmin.z, pmax.z, node.minPlane[2]);
  (f & 0x08 ? maxA : maxB).x = PlaneValue(pmin.x, pmax.x, node.maxPlane[0]);
  (f & 0x10 ? maxA : maxB).y = PlaneValue(pmin.y, pmax.y, node.maxPlane[1]);
  (f & 0x20 ? maxA : maxB).z = PlaneValue(pmin.z, pmax.z, node.maxPlane[2]);
}

// With flat set, only x and y count, so the shape is a cylinder without ends.
uint16_t CColTree::StartSphereQuery(const CColTree* tree, const CVector& centre, float radius,
                                    bool flat) {
  g_query.kind = flat ? kQueryCylinder : kQuerySphere;
  g_query.sphere.Set(radius, centre);
  g_query.radiusSqr = radius * radius;
  return Start(tree);
}

uint16_t CColTree::StartLineQuery(const CColTree* tree, const CColLine& line) {
  g_query.kind = kQueryLine;
  g_query.line = line;
  const CVector d = line.end - line.start;
  g_query.lineDir = d;
  // Undoes any clip left by an earlier line query.
  g_query.lineMax = 1.0f;
  // A zero component gets 0 instead of infinity; Slab looks at the direction first and compares
  // the start as a point there.
  g_query.lineInv = CVector(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                            d.z != 0.0f ? 1.0f / d.z : 0.0f);
  return Start(tree);
}

// Finishes the current run before walking on: a run of 3 from 40 gives 40, 41, 42. Triangles in a
// run are not tested one by one, so the caller must do the exact test.
uint16_t CColTree::NextTriangle() {
  if (g_query.kind == kQueryNone) return kColTreeNoTriangle;
  if (g_query.leafNext < g_query.leafCount)
    return static_cast<uint16_t>(g_query.leafFirst + g_query.leafNext++);
  return NextLeaf();
}

void CColTree::EndQuery() {
  g_query.kind = kQueryNone;
  g_query.tree = nullptr;
  g_query.depth = 0;
}

// Can only shorten the line. Halves already stacked are still popped, but their children are
// tested against the new length.
void CColTree::ClipLineQuery(float fraction) {
  if (g_query.kind == kQueryLine && fraction < g_query.lineMax) g_query.lineMax = fraction;
}

// Each axis adds only the distance outside the rectangle: for 0..4 by 0..4 and the point (7, 8), 3
// and 4 give 25.
float RectDistanceSqr2D(const CVector& mn, const CVector& mx, const CVector& p) {
  float dx = 0.0f, dy = 0.0f;
  if (p.x < mn.x)
    dx = mn.x - p.x;
  else if (p.x > mx.x)
    dx = p.x - mx.x;
  if (p.y < mn.y)
    dy = mn.y - p.y;
  else if (p.y > mx.y)
    dy = p.y - mx.y;
  return dx * dx + dy * dy;
}
