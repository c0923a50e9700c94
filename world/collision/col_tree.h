#pragma once
// The spatial tree over a model's triangles: each node splits the box of the
// half that led to it into two child boxes with six planes quantised to a
// byte. Leaves name runs of the triangle array, so triangles are stored
// grouped by leaf. Queries walk it depth-first with a fixed stack.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/core/vector.h"
#include "world/collision/col_model.h"
#include "world/collision/col_vertical_grid.h"

// A node as held in memory.
struct CColTreeNode {
  uint8_t minPlane[3];
  uint8_t flags;  // bits 0-5: plane belongs to A (min x, y, z, max x, y, z); 6: A leaf; 7: B leaf
  uint8_t maxPlane[3];
  uint8_t leafCounts;  // low nibble A, high nibble B
  uint16_t childA;
  uint16_t childB;
};
static_assert(sizeof(CColTreeNode) == 12);

// One node's two child boxes decoded at load, so a line walk reads floats
// instead of plane bytes: index 0 is half A, 1 half B. `run` is the number
// of triangles a leaf half yields (a count of 0 yields its first), 0 for an
// inner half.
struct CColTreeBoxes {
  float minX[2], minY[2], minZ[2];
  float maxX[2], maxY[2], maxZ[2];
  uint16_t child[2];
  uint8_t run[2];
};

// The level below a node, made at load beside the boxes for lines moving
// along every axis: in lanes 0-1 the halves of half A's node, in 2-3 those
// of half B's (when inner), with where the node's halves and the lanes lead
// (a node index, or kColTreeWideLeaf with the run's first triangle and
// count), so one step of the walk settles two levels, the node's boxes and
// its record read side by side, instead of waiting on each node's box test
// for the next node's address.
struct alignas(16) CColTreeWide {
  float minX[4], minY[4], minZ[4];
  float maxX[4], maxY[4], maxZ[4];
  uint32_t leadsTo[2];       // the node's halves
  uint32_t innerLeadsTo[4];  // the lanes' halves
};
static_assert(sizeof(CColTreeWide) == 128);
// A target naming a leaf's run: first triangle in bits 0-15, count in 16-23.
constexpr uint32_t kColTreeWideLeaf = 0x80000000u;

constexpr uint32_t kColTreeMagic = 0xEF5DCB33u;
constexpr size_t kColTreeFileNodeSize = 12;
constexpr size_t kColTreeHeaderSize = 40;  // magic, box min and max (16 each), node count
constexpr int32_t kColTreeMaxDepth = 31;
constexpr int32_t kColTreeStackSize = 32;
constexpr uint16_t kColTreeNoTriangle = 0xFFFF;

struct CLineTriangleLane;

class CColTree {
 public:
  CVector boxMin;
  CVector boxMax;
  int32_t nodeCount = 0;
  CColTreeNode* nodes = nullptr;
  // Beside the nodes when every inner node has one parent (a node shared by
  // two parents has a box per path, and is walked from the nodes instead).
  CColTreeBoxes* boxes = nullptr;
  // The leaves' runs come in walk order (half A before B) and never overlap,
  // so a triangle's index is its place in the fixed walk: a line walk may
  // then take the nearer half first and settle equal hits by lower index.
  bool leavesInWalkOrder = false;
  // Straight-down lines' cells over the leaves, beside the boxes (see
  // col_vertical_grid.h); null where the walk answers them.
  CColVerticalGrid* grid = nullptr;
  // Each triangle's values for the line tests' first cuts (collision_tests.h),
  // made beside the boxes with three spare lanes at the end, so a leaf's run
  // reads four lanes from its first triangle; null where not made.
  CLineTriangleLane* lanes = nullptr;
  // A wide record per node beside the boxes (see CColTreeWide); null where
  // not made.
  CColTreeWide* wide = nullptr;

  CColTree() = default;
  ~CColTree() { Release(); }
  CColTree(const CColTree&) = delete;
  CColTree& operator=(const CColTree&) = delete;

  void Release();
  // Takes `count` nodes in file order from `nodeBytes` (at least 12 * count
  // bytes). The tree is checked first: every inner child index above its
  // parent's and below the count, every leaf within `triangleCount`, depth at
  // most 31. False (logged, tree left empty) when it is not sound.
  // With the model's vertices and triangles, vertical lines get their grid
  // (col_vertical_grid.h).
  bool Build(const CVector& min, const CVector& max, int32_t count, const uint8_t* nodeBytes,
             size_t byteCount, int32_t triangleCount, const CColVertex* vertices = nullptr,
             int32_t vertexCount = 0, const CColTriangle* triangles = nullptr);

  // Each returns the first triangle index, or 0xFFFF when nothing is near.
  static uint16_t StartSphereQuery(const CColTree* tree, const CVector& centre, float radius,
                                   bool flat);
  static uint16_t StartLineQuery(const CColTree* tree, const CColLine& line);
  // 0xFFFF at the end, and while no query is active.
  static uint16_t NextTriangle();
  // Nothing past this fraction of the active line query matters any more
  // (a nearer hit is held): boxes beyond it are passed over from now on.
  static void ClipLineQuery(float fraction);
  // Abandons the active query (a yes/no test that has its answer).
  static void EndQuery();

  // Makes again the lanes of the triangles naming `vertex` (after it moved).
  void RefreshLanes(const CColVertex* vertices, const CColTriangle* triangles,
                    int32_t triangleCount, int32_t vertex);
  // The grid leaves a triangle out of the cells it was shown to miss; after
  // a vertex moves that may no longer hold, so vertical lines walk instead.
  void DropVerticalGrid();
  // Grows the tree's box and every box on the way to the triangles naming
  // `vertex` so they hold `point` (where it moved), the planes quantised
  // outward: no box shrinks, so nothing the tree found before is lost.
  void GrowToVertex(const CVector& point, const CColTriangle* triangles, int32_t triangleCount,
                    int32_t vertex);

  // The decoded side a plane byte gives inside [lo, hi]; 0 and 255 give the
  // parent's sides exactly.
  static float PlaneValue(float lo, float hi, uint8_t q) {
    if (q == 0) return lo;
    if (q == 255) return hi;
    return lo + (hi - lo) * kPlaneFractions[q];
  }
  // q / 255 for every byte, so decoding a node needs no division.
  static const float kPlaneFractions[256];
  // Both child boxes of a node within the parent box.
  static void ChildBoxes(const CColTreeNode& node, const CVector& parentMin,
                         const CVector& parentMax, CVector& minA, CVector& maxA, CVector& minB,
                         CVector& maxB);

 private:
  // The decoded boxes, when each inner node has one parent and memory allows.
  void DecodeBoxes(const std::vector<uint8_t>& depth);
  // The wide records from the boxes.
  void MakeWide();
};

// Calls visit(triangle, lineMax) for the triangles near `line` through the
// decoded boxes (which must exist), until visit returns true: in the order
// StartLineQuery yields them, or nearer half first when the line is not
// vertical and the tree's leaves are in walk order (a caller keeping the nearest hit then lets an
// equal hit with a lower index win, which is the fixed order's answer). visit may lower lineMax as
// ClipLineQuery does. Independent of the active query.
template <typename Visit>
bool WalkLineBoxes(const CColTree& tree, const CColLine& line, Visit&& visit);

// WalkLineBoxes calling visitRun(first, count, lineMax) once for each leaf's
// run of triangles first .. first + count - 1 (count 1 to 15), in the same
// order; visitRun may lower lineMax, and returns true to stop.
template <typename VisitRun>
bool WalkLineBoxRuns(const CColTree& tree, const CColLine& line, VisitRun&& visitRun);

// WalkLineBoxes for a line whose ends share x and y, through the tree's grid
// when it has one (col_vertical_grid.h): the same triangles in the same
// order, less those the line-triangle tests are shown to miss there.
template <typename Visit>
bool WalkVerticalLineBoxes(const CColTree& tree, const CColLine& line, Visit&& visit);

// Squared x-y distance from a point to the rectangle [min, max]; 0 inside.
float RectDistanceSqr2D(const CVector& min, const CVector& max, const CVector& point);

namespace col_tree_detail {
// The walk's box test, as the query's: a slab test with a little slack for
// the rounding of the reciprocals.
inline bool Slab(float s, float inv, float d, float lo, float hi, float& t0, float& t1) {
  if (d == 0.0f) return s >= lo && s <= hi;
  float a = (lo - s) * inv, b = (hi - s) * inv;
  if (a > b) {
    const float t = a;
    a = b;
    b = t;
  }
  if (a > t0) t0 = a;
  if (b < t1) t1 = b;
  return true;
}

// Slab's arithmetic for an axis the line moves along, written as selects
// the compiler keeps free of branches (the same comparisons, NaN included).
inline void SlabMoving(float s, float inv, float lo, float hi, float& t0, float& t1) {
  const float a = (lo - s) * inv, b = (hi - s) * inv;
  const float enter = b < a ? b : a, leave = a > b ? a : b;
  t0 = enter > t0 ? enter : t0;
  t1 = leave < t1 ? leave : t1;
}

// HalfPasses for a line that is not vertical, without a branch on the box.
inline bool HalfPassesMoving(const CColTreeBoxes& b, int h, const CVector& s, const CVector& d,
                             const CVector& inv, float lineMax, float& t0) {
  t0 = 0.0f;
  float t1 = lineMax;
  bool in = true;
  if (d.x != 0.0f)
    SlabMoving(s.x, inv.x, b.minX[h], b.maxX[h], t0, t1);
  else
    in &= (s.x >= b.minX[h]) & (s.x <= b.maxX[h]);
  if (d.y != 0.0f)
    SlabMoving(s.y, inv.y, b.minY[h], b.maxY[h], t0, t1);
  else
    in &= (s.y >= b.minY[h]) & (s.y <= b.maxY[h]);
  if (d.z != 0.0f)
    SlabMoving(s.z, inv.z, b.minZ[h], b.maxZ[h], t0, t1);
  else
    in &= (s.z >= b.minZ[h]) & (s.z <= b.maxZ[h]);
  return in & (t0 <= t1 + 1e-5f);
}

// HalfPassesMoving for both halves at once (bit 0 half A, bit 1 half B), in
// two lanes where the target has them: the same operations lane by lane,
// with the selects as min/max in the operand order that keeps NaN alike.
inline int BothHalvesPassMoving(const CColTreeBoxes& b, const CVector& s, const CVector& d,
                                const CVector& inv, float lineMax, float& enterA, float& enterB) {
#if defined(__SSE2__)
  __m128 t0 = _mm_setzero_ps(), t1 = _mm_set1_ps(lineMax);
  int in = 3;
  const auto axis = [&](float sv, float iv, float dv, const float* lo2, const float* hi2) {
    const __m128 lo = _mm_setr_ps(lo2[0], lo2[1], 0.0f, 0.0f);
    const __m128 hi = _mm_setr_ps(hi2[0], hi2[1], 0.0f, 0.0f);
    const __m128 sp = _mm_set1_ps(sv);
    if (dv != 0.0f) {
      const __m128 ip = _mm_set1_ps(iv);
      const __m128 a = _mm_mul_ps(_mm_sub_ps(lo, sp), ip), c = _mm_mul_ps(_mm_sub_ps(hi, sp), ip);
      t0 = _mm_max_ps(_mm_min_ps(c, a), t0);
      t1 = _mm_min_ps(_mm_max_ps(a, c), t1);
    } else {
      in &= _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(lo, sp), _mm_cmple_ps(sp, hi)));
    }
  };
  axis(s.x, inv.x, d.x, b.minX, b.maxX);
  axis(s.y, inv.y, d.y, b.minY, b.maxY);
  axis(s.z, inv.z, d.z, b.minZ, b.maxZ);
  enterA = _mm_cvtss_f32(t0);
  enterB = _mm_cvtss_f32(_mm_shuffle_ps(t0, t0, 1));
  return in & _mm_movemask_ps(_mm_cmple_ps(t0, _mm_add_ps(t1, _mm_set1_ps(1e-5f))));
#else
  return static_cast<int>(HalfPassesMoving(b, 0, s, d, inv, lineMax, enterA)) |
         (static_cast<int>(HalfPassesMoving(b, 1, s, d, inv, lineMax, enterB)) << 1);
#endif
}

#if defined(__SSE2__)
// A line moving along all three axes, as BothHalvesPassAllMoving reads it:
// made once a walk, x and y side by side as the boxes keep them.
struct MovingLineLanes {
  __m128 sXY, iXY, sZ, iZ;
  MovingLineLanes(const CVector& s, const CVector& inv)
      : sXY(_mm_setr_ps(s.x, s.x, s.y, s.y)),
        iXY(_mm_setr_ps(inv.x, inv.x, inv.y, inv.y)),
        sZ(_mm_set1_ps(s.z)),
        iZ(_mm_set1_ps(inv.z)) {}
};

// BothHalvesPassMoving for such a line, to the bit: x and y go through one
// register (lanes 0-1 x, 2-3 y), then each lane takes the same operations in
// the same order as there.
[[gnu::always_inline]] inline int BothHalvesPassAllMoving(const CColTreeBoxes& b,
                                                          const MovingLineLanes& l, float lineMax,
                                                          float& enterA, float& enterB) {
  static_assert(offsetof(CColTreeBoxes, minY) == offsetof(CColTreeBoxes, minX) + 8 &&
                offsetof(CColTreeBoxes, maxY) == offsetof(CColTreeBoxes, maxX) + 8);
  const __m128 loXY = _mm_loadu_ps(b.minX), hiXY = _mm_loadu_ps(b.maxX);
  const __m128 loZ = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(b.minZ));
  const __m128 hiZ = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(b.maxZ));
  const __m128 aXY = _mm_mul_ps(_mm_sub_ps(loXY, l.sXY), l.iXY);
  const __m128 cXY = _mm_mul_ps(_mm_sub_ps(hiXY, l.sXY), l.iXY);
  const __m128 enterXY = _mm_min_ps(cXY, aXY), leaveXY = _mm_max_ps(aXY, cXY);
  __m128 t0 = _mm_max_ps(enterXY, _mm_setzero_ps());
  __m128 t1 = _mm_min_ps(leaveXY, _mm_set1_ps(lineMax));
  t0 = _mm_max_ps(_mm_movehl_ps(enterXY, enterXY), t0);
  t1 = _mm_min_ps(_mm_movehl_ps(leaveXY, leaveXY), t1);
  const __m128 aZ = _mm_mul_ps(_mm_sub_ps(loZ, l.sZ), l.iZ);
  const __m128 cZ = _mm_mul_ps(_mm_sub_ps(hiZ, l.sZ), l.iZ);
  t0 = _mm_max_ps(_mm_min_ps(cZ, aZ), t0);
  t1 = _mm_min_ps(_mm_max_ps(aZ, cZ), t1);
  enterA = _mm_cvtss_f32(t0);
  enterB = _mm_cvtss_f32(_mm_shuffle_ps(t0, t0, 1));
  return _mm_movemask_ps(_mm_cmple_ps(t0, _mm_add_ps(t1, _mm_set1_ps(1e-5f)))) & 3;
}

// Walk<false, kNearFirst, true, true> over the wide records: the same runs
// in the same order, the line as long at each. A node's own halves take
// the walk's test from its boxes; the halves of the node the walk chooses
// take the same operations lane by lane with the same line length, as the
// walk tests that node next before any run can shorten the line. The other
// lanes' answers go unused: a half left on the stack is tested again when
// the walk comes back to it.
template <bool kNearFirst, typename VisitRun>
bool WalkWideRuns(const CColTree& tree, const CColLine& line, VisitRun& visit) {
  const CVector s = line.start;
  const CVector d = line.end - line.start;
  const CVector inv(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                    d.z != 0.0f ? 1.0f / d.z : 0.0f);
  const MovingLineLanes lanes(s, inv);
  const __m128 sX = _mm_set1_ps(s.x), sY = _mm_set1_ps(s.y), sZ = _mm_set1_ps(s.z);
  const __m128 iX = _mm_set1_ps(inv.x), iY = _mm_set1_ps(inv.y), iZ = _mm_set1_ps(inv.z);
  float lineMax = 1.0f;
  uint32_t stack[kColTreeStackSize + 1];  // one over for the unkept write
  int32_t depth = 0;
  uint32_t target = 0;
  for (;;) {
    if (target & kColTreeWideLeaf) {
      if (visit(static_cast<uint16_t>(target), static_cast<uint8_t>(target >> 16), lineMax))
        return true;
      if (depth == 0) return false;
      target = stack[--depth];
      continue;
    }
    const CColTreeWide& w = tree.wide[target];
    const __m128 aX = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.minX), sX), iX);
    const __m128 cX = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.maxX), sX), iX);
    const __m128 aY = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.minY), sY), iY);
    const __m128 cY = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.maxY), sY), iY);
    const __m128 aZ = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.minZ), sZ), iZ);
    const __m128 cZ = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.maxZ), sZ), iZ);
    __m128 t0 = _mm_max_ps(_mm_min_ps(cX, aX), _mm_setzero_ps());
    __m128 t1 = _mm_min_ps(_mm_max_ps(aX, cX), _mm_set1_ps(lineMax));
    t0 = _mm_max_ps(_mm_min_ps(cY, aY), t0);
    t1 = _mm_min_ps(_mm_max_ps(aY, cY), t1);
    t0 = _mm_max_ps(_mm_min_ps(cZ, aZ), t0);
    t1 = _mm_min_ps(_mm_max_ps(aZ, cZ), t1);
    const int innerPass = _mm_movemask_ps(_mm_cmple_ps(t0, _mm_add_ps(t1, _mm_set1_ps(1e-5f))));
    // Bit 0: the second half of half A's node is entered first; bit 2 the same for B's.
    const int innerBFirst =
        _mm_movemask_ps(_mm_cmplt_ps(_mm_shuffle_ps(t0, t0, _MM_SHUFFLE(2, 3, 0, 1)), t0));
    float enterA = 0.0f, enterB = 0.0f;
    const int pass = BothHalvesPassAllMoving(tree.boxes[target], lanes, lineMax, enterA, enterB);
    const bool passA = pass & 1, passB = pass >> 1;
    const bool takeB = passB & (!passA | (kNearFirst && enterB < enterA));
    stack[depth] = w.leadsTo[!takeB];
    depth += static_cast<int32_t>(passA & passB & (depth < kColTreeStackSize));
    if (!(passA | passB)) {
      if (depth == 0) return false;
      target = stack[--depth];
      continue;
    }
    target = w.leadsTo[takeB];
    if (target & kColTreeWideLeaf) continue;
    const int lane = takeB ? 2 : 0;
    const bool innerA = (innerPass >> lane) & 1, innerB = (innerPass >> (lane + 1)) & 1;
    const bool innerTakeB = innerB & (!innerA | (kNearFirst && ((innerBFirst >> lane) & 1) != 0));
    stack[depth] = w.innerLeadsTo[lane + !innerTakeB];
    depth += static_cast<int32_t>(innerA & innerB & (depth < kColTreeStackSize));
    if (innerA | innerB) {
      target = w.innerLeadsTo[lane + innerTakeB];
      continue;
    }
    if (depth == 0) return false;
    target = stack[--depth];
  }
}
#endif

// A line with no x or y extent tests those axes as a point. t0 is where the
// line enters the half.
template <bool kVertical>
inline bool HalfPasses(const CColTreeBoxes& b, int h, const CVector& s, const CVector& d,
                       const CVector& inv, float lineMax, float& t0) {
  t0 = 0.0f;
  float t1 = lineMax;
  if (kVertical) {
    if (!(s.x >= b.minX[h] && s.x <= b.maxX[h] && s.y >= b.minY[h] && s.y <= b.maxY[h]))
      return false;
  } else if (!Slab(s.x, inv.x, d.x, b.minX[h], b.maxX[h], t0, t1) ||
             !Slab(s.y, inv.y, d.y, b.minY[h], b.maxY[h], t0, t1)) {
    return false;
  }
  if (!Slab(s.z, inv.z, d.z, b.minZ[h], b.maxZ[h], t0, t1)) return false;
  return t0 <= t1 + 1e-5f;
}

// Whether a vertical line may read the grid: its z extent and reciprocal
// finite and not zero, so every z test orders boxes as their ranges nest.
inline bool GridTakes(const CColLine& line) {
  const float dz = line.end.z - line.start.z;
  return dz != 0.0f && std::isfinite(line.start.z) && std::isfinite(dz) && std::isfinite(1.0f / dz);
}

// The walk's visits for a vertical line, read from the line's cell: each
// leaf there whose region holds the line and whose own z test passes with
// the line as long as it was when the walk tested it.
template <typename Visit>
bool WalkGrid(const CColVerticalGrid& g, const CColLine& line, Visit& visit) {
  const float x = line.start.x, y = line.start.y;
  if (!(x >= g.minX && x <= g.maxX && y >= g.minY && y <= g.maxY)) return false;
  const int32_t c = std::min(static_cast<int32_t>((x - g.minX) * g.cellsPerX), g.columns - 1);
  const int32_t r = std::min(static_cast<int32_t>((y - g.minY) * g.cellsPerY), g.rows - 1);
  const uint32_t cell = static_cast<uint32_t>(r * g.columns + c);
  const CColVerticalEntry* e = g.entries + g.cellStart[cell];
  const int32_t n = static_cast<int32_t>(g.cellStart[cell + 1] - g.cellStart[cell]);
  const float sz = line.start.z, inv = 1.0f / (line.end.z - line.start.z);
  float lineMax = 1.0f;
  float before[kColVerticalCellMax];
  for (int32_t k = 0; k < n; ++k) {
    before[k] = lineMax;
    const CColVerticalEntry& en = e[k];
    const CColVerticalLeaf& l = g.leaves[en.leaf];
    const bool inside = (x >= l.minX) & (x <= l.maxX) & (y >= l.minY) & (y <= l.maxY);
    // The walk's z slab test (dz is not zero here), with the line as long
    // as when the walk made it.
    float t0 = 0.0f, t1 = before[en.testAt];
    float a = (l.minZ - sz) * inv, b = (l.maxZ - sz) * inv;
    if (a > b) {
      const float t = a;
      a = b;
      b = t;
    }
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    if (!(inside & (t0 <= t1 + 1e-5f))) continue;
    for (uint32_t m = en.offered; m != 0; m &= m - 1)
      if (visit(static_cast<uint16_t>(l.first + __builtin_ctz(m)), lineMax)) return true;
  }
  return false;
}

// kRuns: visit(first, count, lineMax) once a leaf's run instead of once a
// triangle.
// kAllMoving: the line moves along x, y and z.
template <bool kVertical, bool kNearFirst, bool kRuns = false, bool kAllMoving = false,
          typename Visit>
bool Walk(const CColTree& tree, const CColLine& line, Visit& visit) {
  const CVector s = line.start;
  const CVector d = line.end - line.start;
  const CVector inv(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                    d.z != 0.0f ? 1.0f / d.z : 0.0f);
#if defined(__SSE2__)
  const MovingLineLanes lanes(s, inv);
#endif
  float lineMax = 1.0f;
  uint16_t stack[kColTreeStackSize + 1];  // one over for the unkept write
  int32_t depth = 0;
  // Half A comes before B, unless the walk may take the nearer half first
  // and B is nearer. The first passing half is taken at once and the other
  // waits on the stack (a checked tree never fills it; anything else drops
  // the half); with neither, the walk goes on from the stack. False at the
  // end of the walk.
  const auto expand = [&](uint16_t node, uint16_t& next) {
    const CColTreeBoxes& b = tree.boxes[node];
    float enterA = 0.0f, enterB = 0.0f;
    if constexpr (!kVertical) {
      int pass;
#if defined(__SSE2__)
      if constexpr (kAllMoving)
        pass = BothHalvesPassAllMoving(b, lanes, lineMax, enterA, enterB);
      else
#endif
        pass = BothHalvesPassMoving(b, s, d, inv, lineMax, enterA, enterB);
      const bool passA = pass & 1, passB = pass >> 1;
      // The same choice with one unsure branch instead of three: the taken
      // half is chosen by masks, and the other is always written above the
      // stack's top but kept only when both passed and there is room.
      const bool takeB = passB & (!passA | (kNearFirst && enterB < enterA));
      const uint16_t chosen = static_cast<uint16_t>(node | (static_cast<uint16_t>(takeB) << 15));
      stack[depth] = static_cast<uint16_t>(chosen ^ 0x8000);
      depth += static_cast<int32_t>(passA & passB & (depth < kColTreeStackSize));
      if (passA | passB) {
        next = chosen;
        return true;
      }
      if (depth == 0) return false;
      next = stack[--depth];
      return true;
    }
    const bool passA = HalfPasses<true>(b, 0, s, d, inv, lineMax, enterA);
    const bool passB = HalfPasses<true>(b, 1, s, d, inv, lineMax, enterB);
    const uint16_t halfB = static_cast<uint16_t>(node | 0x8000);
    if (passA && passB) {
      const bool bFirst = kNearFirst && enterB < enterA;
      if (depth < kColTreeStackSize) stack[depth++] = bFirst ? node : halfB;
      next = bFirst ? halfB : node;
      return true;
    }
    if (passA || passB) {
      next = passA ? node : halfB;
      return true;
    }
    if (depth == 0) return false;
    next = stack[--depth];
    return true;
  };
  uint16_t entry = 0;
  bool more = expand(0, entry);
  while (more) {
    const CColTreeBoxes& b = tree.boxes[entry & 0x7FFF];
    const int h = entry >> 15;
    if (b.run[h] == 0) {
      more = expand(b.child[h], entry);
      continue;
    }
    if constexpr (kRuns) {
      if (visit(b.child[h], b.run[h], lineMax)) return true;
    } else {
      for (uint16_t k = 0; k < b.run[h]; ++k)
        if (visit(static_cast<uint16_t>(b.child[h] + k), lineMax)) return true;
    }
    if (depth == 0) break;
    entry = stack[--depth];
  }
  return false;
}
}  // namespace col_tree_detail

template <typename Visit>
bool WalkLineBoxes(const CColTree& tree, const CColLine& line, Visit&& visit) {
  using col_tree_detail::Walk;
  const CVector d = line.end - line.start;
  const bool vertical = d.x == 0.0f && d.y == 0.0f;
  // A straight-down line over ground seldom meets stacked halves, so the
  // order test costs more than it saves there.
  if (vertical) return Walk<true, false>(tree, line, visit);
  if (tree.leavesInWalkOrder) return Walk<false, true>(tree, line, visit);
  return Walk<false, false>(tree, line, visit);
}

template <typename VisitRun>
bool WalkLineBoxRuns(const CColTree& tree, const CColLine& line, VisitRun&& visitRun) {
  using col_tree_detail::Walk;
  const CVector d = line.end - line.start;
  if (d.x == 0.0f && d.y == 0.0f) return Walk<true, false, true>(tree, line, visitRun);
  if (d.x != 0.0f && d.y != 0.0f && d.z != 0.0f) {
#if defined(__SSE2__)
    if (tree.wide) {
      using col_tree_detail::WalkWideRuns;
      if (tree.leavesInWalkOrder) return WalkWideRuns<true>(tree, line, visitRun);
      return WalkWideRuns<false>(tree, line, visitRun);
    }
#endif
    if (tree.leavesInWalkOrder) return Walk<false, true, true, true>(tree, line, visitRun);
    return Walk<false, false, true, true>(tree, line, visitRun);
  }
  if (tree.leavesInWalkOrder) return Walk<false, true, true>(tree, line, visitRun);
  return Walk<false, false, true>(tree, line, visitRun);
}

template <typename Visit>
bool WalkVerticalLineBoxes(const CColTree& tree, const CColLine& line, Visit&& visit) {
  if (tree.grid && col_tree_detail::GridTakes(line))
    return col_tree_detail::WalkGrid(*tree.grid, line, visit);
  return col_tree_detail::Walk<true, false>(tree, line, visit);
}
