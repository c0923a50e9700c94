#include "world/collision/col_vertical_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/core/memory_heap.h"
#include "world/collision/col_tree.h"
#include "world/collision/collision_tests.h"

namespace {

constexpr int kColTreeLeafRunMax = 15;  // a leaf's count is a nibble
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Leaf {
  float minX, maxX, minY, maxY, minZ, maxZ;
  uint16_t first;
  uint8_t run;
  uint32_t parentStart;  // leaves before the walk reaches the leaf's parent node
};

// The leaves in walk order (half A before B), each with the x-y region of
// its whole way down. False when the tree does not keep the z ranges nested
// or holds a box that is not finite.
class LeafCollector {
 public:
  explicit LeafCollector(const CColTreeBoxes* boxes) : boxes_(boxes) {}
  std::vector<Leaf> leaves;

  bool Collect() { return Node(0, -kInf, kInf, -kInf, kInf, -kInf, kInf, 0); }

 private:
  bool Node(uint16_t node, float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
            int depth) {
    if (depth > kColTreeMaxDepth) return false;
    const CColTreeBoxes& b = boxes_[node];
    const uint32_t start = static_cast<uint32_t>(leaves.size());
    for (int h = 0; h < 2; ++h) {
      const float v[6] = {b.minX[h], b.maxX[h], b.minY[h], b.maxY[h], b.minZ[h], b.maxZ[h]};
      for (float f : v)
        if (!std::isfinite(f)) return false;
      if (!(b.minZ[h] <= b.maxZ[h] && b.minZ[h] >= minZ && b.maxZ[h] <= maxZ)) return false;
      const float lx = std::max(minX, b.minX[h]), hx = std::min(maxX, b.maxX[h]);
      const float ly = std::max(minY, b.minY[h]), hy = std::min(maxY, b.maxY[h]);
      if (b.run[h] == 0) {
        if (!Node(b.child[h], lx, hx, ly, hy, b.minZ[h], b.maxZ[h], depth + 1)) return false;
        continue;
      }
      // A region no point lies in is never visited.
      if (!(lx <= hx && ly <= hy)) continue;
      leaves.push_back({lx, hx, ly, hy, b.minZ[h], b.maxZ[h], b.child[h], b.run[h], start});
    }
    return true;
  }
  const CColTreeBoxes* boxes_;
};

// The slack about a cell that covers where a query point's cell index may
// round to, on one axis of the grid.
double Margin(float lo, float hi) {
  return 1e-4 * (static_cast<double>(hi) - lo) + 1e-6 * (std::fabs(lo) + std::fabs(hi));
}

// The model's triangles, when known, to leave out those no vertical line in
// a cell can meet: each one's corners, and whether the line tests take it
// on x-y (only those can be shown missed).
struct Mesh {
  struct Triangle {
    // The inside test's edges as it takes them: edge k runs from (x[k],
    // y[k]) by (du[k], dv[k]); its value at p is du * (p.y - y) - dv * (p.x - x).
    float x[3], y[3], du[3], dv[3];
    bool onXY;
  };
  std::vector<Triangle> triangles;

  Mesh(const CColVertex* vertices, int32_t vertexCount, const CColTriangle* faces, int32_t count) {
    if (!vertices || !faces || count <= 0) return;
    triangles.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const CColTriangle& t = faces[i];
      Triangle& m = triangles[static_cast<size_t>(i)];
      m.onXY = t.a < vertexCount && t.b < vertexCount && t.c < vertexCount;
      if (!m.onXY) continue;
      const CVector a = vertices[t.a].Get(), b = vertices[t.b].Get(), c = vertices[t.c].Get();
      m.onXY = LineTestsProjectOnXY(a, b, c);
      const CVector* p[4] = {&a, &b, &c, &a};
      for (int k = 0; k < 3; ++k) {
        m.x[k] = p[k]->x, m.y[k] = p[k]->y;
        m.du[k] = p[k + 1]->x - p[k]->x, m.dv[k] = p[k + 1]->y - p[k]->y;
      }
    }
  }
};

// A triangle's three edge terms over one column's or row's sides: the
// lows in lanes 0-2 and the highs in lanes 4-6 (lanes 3 and 7 unused), so a
// cell's test takes all three edges at once.
constexpr size_t kTermStride = 8;

// f * (side - o) at both sides of [a, b], lowest and highest, for each edge.
inline void EdgeTerms(const float* f, const float* o, float a, float b, float* out) {
#if defined(__SSE2__)
  const __m128 fv = _mm_setr_ps(f[0], f[1], f[2], 0.0f);
  const __m128 ov = _mm_setr_ps(o[0], o[1], o[2], 0.0f);
  const __m128 v0 = _mm_mul_ps(fv, _mm_sub_ps(_mm_set1_ps(a), ov));
  const __m128 v1 = _mm_mul_ps(fv, _mm_sub_ps(_mm_set1_ps(b), ov));
  // min and max take v1 on ties and NaN, as "v0 < v1 ? v0 : v1" does.
  _mm_storeu_ps(out, _mm_min_ps(v0, v1));
  _mm_storeu_ps(out + 4, _mm_max_ps(v0, v1));
#else
  for (int e = 0; e < 3; ++e) {
    const float v0 = f[e] * (a - o[e]), v1 = f[e] * (b - o[e]);
    out[e] = v0 < v1 ? v0 : v1;
    out[4 + e] = v0 > v1 ? v0 : v1;
  }
#endif
}

// Whether the edge values du * (y - y0) - dv * (x - x0), at their lowest and
// highest over a cell, are below zero for one edge and above for another:
// then no vertical line in the cell passes the inside test.
inline bool ShownMissed(const float* x, const float* y) {
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const int below =
      _mm_movemask_ps(_mm_cmplt_ps(_mm_sub_ps(_mm_loadu_ps(y + 4), _mm_loadu_ps(x)), zero));
  const int above =
      _mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(_mm_loadu_ps(y), _mm_loadu_ps(x + 4)), zero));
  return (below & 7) && (above & 7);
#else
  bool below = false, above = false;
  for (int e = 0; e < 3; ++e) {
    below |= y[4 + e] - x[e] < 0.0f;
    above |= y[e] - x[4 + e] > 0.0f;
  }
  return below && above;
#endif
}

// Which of a leaf's triangles each of its cells offers: all but those the
// line-triangle tests take on x-y and can be shown to miss for every
// vertical line through the cell's rectangle, taken inside the leaf's region
// (the line is in both when the leaf is visited). They find a hit only
// where the inside test holds at the line's x and y, so a triangle is missed
// when one edge value is below zero and another above over the whole
// rectangle. Each step of an edge value rounds monotonically, so its values
// at the rectangle's sides bound what the test computes anywhere inside;
// the terms of a column's sides and a row's are worked out once.
class LeafOffers {
 public:
  LeafOffers(const Mesh& mesh, const std::vector<float>& colLo, const std::vector<float>& colHi,
             const std::vector<float>& rowLo, const std::vector<float>& rowHi)
      : mesh_(mesh), colLo_(colLo), colHi_(colHi), rowLo_(rowLo), rowHi_(rowHi) {}

  // The leaf over cells [c0, c1] x [r0, r1].
  void Take(const Leaf& l, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
    const Mesh& mesh = mesh_;
    c0_ = c0, r0_ = r0, cols_ = c1 - c0 + 1, rows_ = r1 - r0 + 1;
    always_ = 0;
    count_ = 0;
    const uint16_t all = static_cast<uint16_t>((1u << l.run) - 1u);
    if (mesh.triangles.empty()) {
      always_ = all;
      return;
    }
    for (int k = 0; k < l.run; ++k) {
      const size_t i = static_cast<size_t>(l.first) + static_cast<size_t>(k);
      if (i >= mesh.triangles.size()) continue;  // the queries pass over it too
      const Mesh::Triangle& t = mesh.triangles[i];
      if (!t.onXY) {
        always_ = static_cast<uint16_t>(always_ | 1u << k);
        continue;
      }
      shown_[count_] = &t;
      bits_[count_++] = static_cast<uint16_t>(1u << k);
    }
    // Far-off sides could overflow the products: nothing is shown there.
    constexpr float kFar = 1e6f;
    const auto sides = [&](const std::vector<float>& lo, const std::vector<float>& hi, int32_t at,
                           int32_t n, float regionLo, float regionHi, bool x,
                           std::vector<float>& out, std::vector<uint8_t>& far) {
      const size_t need = static_cast<size_t>(n) * static_cast<size_t>(count_) * kTermStride;
      if (out.size() < need) out.resize(need);
      if (far.size() < static_cast<size_t>(n)) far.resize(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) {
        const float a = std::max(lo[static_cast<size_t>(at + j)], regionLo);
        const float b = std::min(hi[static_cast<size_t>(at + j)], regionHi);
        far[static_cast<size_t>(j)] = !(a >= -kFar && b <= kFar);
        float* slot =
            out.data() + static_cast<size_t>(j) * static_cast<size_t>(count_) * kTermStride;
        for (int32_t m = 0; m < count_; ++m, slot += kTermStride) {
          const Mesh::Triangle& t = *shown_[m];
          EdgeTerms(x ? t.dv : t.du, x ? t.x : t.y, a, b, slot);
        }
      }
    };
    sides(colLo_, colHi_, c0, cols_, l.minX, l.maxX, true, xTerms_, farX_);
    sides(rowLo_, rowHi_, r0, rows_, l.minY, l.maxY, false, yTerms_, farY_);
  }

  uint16_t At(int32_t c, int32_t r) const {
    const size_t j = static_cast<size_t>(c - c0_), i = static_cast<size_t>(r - r0_);
    uint16_t offered = always_;
    const bool far = count_ > 0 && (farX_[j] || farY_[i]);
    // data(): a leaf with no triangle shown has no terms at all.
    const float* x = xTerms_.data() + j * static_cast<size_t>(count_) * kTermStride;
    const float* y = yTerms_.data() + i * static_cast<size_t>(count_) * kTermStride;
    for (int32_t m = 0; m < count_; ++m, x += kTermStride, y += kTermStride)
      if (far || !ShownMissed(x, y)) offered = static_cast<uint16_t>(offered | bits_[m]);
    return offered;
  }

 private:
  const Mesh& mesh_;
  const std::vector<float>&colLo_, &colHi_, &rowLo_, &rowHi_;
  int32_t c0_ = 0, r0_ = 0, cols_ = 0, rows_ = 0;
  uint16_t always_ = 0;
  int32_t count_ = 0;
  const Mesh::Triangle* shown_[kColTreeLeafRunMax] = {};
  uint16_t bits_[kColTreeLeafRunMax] = {};
  std::vector<float> xTerms_, yTerms_;  // per column or row and triangle: the edges' lows, highs
  std::vector<uint8_t> farX_, farY_;
};

CColVerticalGrid* TryGrid(const std::vector<Leaf>& leaves, const Mesh& mesh, float minX, float maxX,
                          float minY, float maxY, int32_t columns, int32_t rows) {
  const double w = (static_cast<double>(maxX) - minX) / columns;
  const double h = (static_cast<double>(maxY) - minY) / rows;
  const double mx = Margin(minX, maxX), my = Margin(minY, maxY);
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  const auto column = [&](double x) {
    const double k = std::floor((x - minX) / w);
    return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(columns - 1)));
  };
  const auto row = [&](double y) {
    const double k = std::floor((y - minY) / h);
    return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(rows - 1)));
  };
  // Each leaf's cells, by the cells' widened bounds: those it misses have no
  // entry, nor those where none of its triangles can be met.
  // Each cell's sides widened to floats around every point it takes.
  std::vector<float> colLo(static_cast<size_t>(columns)), colHi(colLo.size());
  std::vector<float> rowLo(static_cast<size_t>(rows)), rowHi(rowLo.size());
  const auto down = [](double v) {
    const float f = static_cast<float>(v);
    return f > v ? std::nextafter(f, -kInf) : f;
  };
  const auto up = [](double v) {
    const float f = static_cast<float>(v);
    return f < v ? std::nextafter(f, kInf) : f;
  };
  for (int32_t c = 0; c < columns; ++c) {
    colLo[static_cast<size_t>(c)] = down(minX + c * w - mx);
    colHi[static_cast<size_t>(c)] = up(minX + (c + 1) * w + mx);
  }
  for (int32_t r = 0; r < rows; ++r) {
    rowLo[static_cast<size_t>(r)] = down(minY + r * h - my);
    rowHi[static_cast<size_t>(r)] = up(minY + (r + 1) * h + my);
  }
  struct Item {
    uint32_t cell, leaf;
    uint16_t offered;
  };
  std::vector<Item> items;
  const size_t bound = leaves.size() * kColVerticalEntriesPerLeaf;
  items.reserve(std::min<size_t>(bound, leaves.size() * 4));
  // The cells' widened sides as the leaves are dealt by them.
  std::vector<double> colX0(static_cast<size_t>(columns)), colX1(colX0.size());
  std::vector<double> rowY0(static_cast<size_t>(rows)), rowY1(rowY0.size());
  for (int32_t c = 0; c < columns; ++c)
    colX0[static_cast<size_t>(c)] = minX + c * w - mx,
    colX1[static_cast<size_t>(c)] = minX + (c + 1) * w + mx;
  for (int32_t r = 0; r < rows; ++r)
    rowY0[static_cast<size_t>(r)] = minY + r * h - my,
    rowY1[static_cast<size_t>(r)] = minY + (r + 1) * h + my;
  LeafOffers offers(mesh, colLo, colHi, rowLo, rowHi);
  for (size_t n = 0; n < leaves.size(); ++n) {
    const Leaf& l = leaves[n];
    const int32_t c0 = column(l.minX - mx), c1 = column(l.maxX + mx);
    const int32_t r0 = row(l.minY - my), r1 = row(l.maxY + my);
    if (static_cast<size_t>(c1 - c0 + 1) * static_cast<size_t>(r1 - r0 + 1) > bound) return nullptr;
    offers.Take(l, c0, c1, r0, r1);
    for (int32_t r = r0; r <= r1; ++r) {
      const double y0 = rowY0[static_cast<size_t>(r)], y1 = rowY1[static_cast<size_t>(r)];
      if (l.maxY < y0 || l.minY > y1) continue;
      for (int32_t c = c0; c <= c1; ++c) {
        const double x0 = colX0[static_cast<size_t>(c)], x1 = colX1[static_cast<size_t>(c)];
        if (l.maxX < x0 || l.minX > x1) continue;
        const uint16_t offered = offers.At(c, r);
        if (!offered) continue;
        items.push_back(
            {static_cast<uint32_t>(r) * static_cast<uint32_t>(columns) + static_cast<uint32_t>(c),
             static_cast<uint32_t>(n), offered});
        if (items.size() > bound) return nullptr;
      }
    }
  }
  std::vector<uint32_t> counts(cells, 0);
  for (const Item& it : items)
    if (++counts[it.cell] > kColVerticalCellMax) return nullptr;

  auto* grid = static_cast<CColVerticalGrid*>(MemAllocate(sizeof(CColVerticalGrid)));
  if (!grid) return nullptr;
  grid->cellStart = static_cast<uint32_t*>(MemAllocate(sizeof(uint32_t) * (cells + 1)));
  grid->entries = static_cast<CColVerticalEntry*>(
      MemAllocate(sizeof(CColVerticalEntry) * std::max<size_t>(items.size(), 1)));
  grid->leaves =
      static_cast<CColVerticalLeaf*>(MemAllocate(sizeof(CColVerticalLeaf) * leaves.size()));
  if (!grid->cellStart || !grid->entries || !grid->leaves) {
    FreeVerticalGrid(grid);
    return nullptr;
  }
  grid->minX = minX, grid->maxX = maxX, grid->minY = minY, grid->maxY = maxY;
  grid->columns = columns, grid->rows = rows;
  grid->cellsPerX = columns > 1 ? static_cast<float>(columns) / (maxX - minX) : 0.0f;
  grid->cellsPerY = rows > 1 ? static_cast<float>(rows) / (maxY - minY) : 0.0f;
  // A line's cell number is taken as an integer: it must stay near the
  // count at the extent's far side.
  if (!((maxX - minX) * grid->cellsPerX <= static_cast<float>(columns) + 1.0f &&
        (maxY - minY) * grid->cellsPerY <= static_cast<float>(rows) + 1.0f)) {
    FreeVerticalGrid(grid);
    return nullptr;
  }
  uint32_t at = 0;
  for (size_t i = 0; i < cells; ++i) {
    grid->cellStart[i] = at;
    at += counts[i];
  }
  grid->cellStart[cells] = at;
  // Fill in walk order, keeping each entry's leaf number for its test point.
  std::vector<uint32_t> fill(grid->cellStart, grid->cellStart + cells);
  std::vector<uint32_t> leafOf(items.size());
  for (size_t n = 0; n < leaves.size(); ++n) {
    const Leaf& l = leaves[n];
    grid->leaves[n] = {l.minX, l.maxX, l.minY, l.maxY, l.minZ, l.maxZ, l.first};
  }
  for (const Item& it : items) {
    const uint32_t e = fill[it.cell]++;
    grid->entries[e].leaf = static_cast<uint16_t>(it.leaf);
    grid->entries[e].offered = it.offered;
    leafOf[e] = it.leaf;
  }
  // A left-out leaf changes no line length, so each leaf's test point is
  // the first listed leaf at or past its parent node.
  for (size_t i = 0; i < cells; ++i) {
    const uint32_t* begin = leafOf.data() + grid->cellStart[i];
    const uint32_t* end = leafOf.data() + grid->cellStart[i + 1];
    for (const uint32_t* p = begin; p != end; ++p) {
      const uint32_t* q = std::lower_bound(begin, end, leaves[*p].parentStart);
      grid->entries[grid->cellStart[i] + static_cast<uint32_t>(p - begin)].testAt =
          static_cast<uint8_t>(q - begin);
    }
  }
  return grid;
}

}  // namespace

CColVerticalGrid* BuildVerticalGrid(const CColTreeBoxes* boxes, int32_t count,
                                    const CColVertex* vertices, int32_t vertexCount,
                                    const CColTriangle* triangles, int32_t triangleCount) {
  const Mesh mesh(vertices, vertexCount, triangles, triangleCount);
  if (!boxes || count <= 0) return nullptr;
  LeafCollector collector(boxes);
  if (!collector.Collect()) return nullptr;
  const std::vector<Leaf>& leaves = collector.leaves;
  if (leaves.size() < static_cast<size_t>(kColVerticalMinLeaves) || leaves.size() > 0xFFFF)
    return nullptr;
  float minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
  for (const Leaf& l : leaves) {
    minX = std::min(minX, l.minX), maxX = std::max(maxX, l.maxX);
    minY = std::min(minY, l.minY), maxY = std::max(maxY, l.maxY);
  }
  float w = maxX - minX, h = maxY - minY;
  if (!std::isfinite(w) || !std::isfinite(h)) return nullptr;
  // A side much under a stored vertex step takes one cell across.
  if (w < 1e-3f) w = 0.0f;
  if (h < 1e-3f) h = 0.0f;
  // About two cells a leaf, shaped like the extent; fewer when the entries
  // outgrow their bound.
  for (double target = 2.0 * static_cast<double>(leaves.size()); target >= 1.0; target /= 4.0) {
    int32_t columns = 1, rows = 1;
    if (w > 0.0f && h > 0.0f) {
      const double c = std::sqrt(target * w / h);
      columns = static_cast<int32_t>(std::clamp(std::round(c), 1.0, 1024.0));
      rows = static_cast<int32_t>(std::clamp(std::round(target / columns), 1.0, 1024.0));
    } else if (w > 0.0f) {
      columns = static_cast<int32_t>(std::clamp(std::round(target), 1.0, 1024.0));
    } else if (h > 0.0f) {
      rows = static_cast<int32_t>(std::clamp(std::round(target), 1.0, 1024.0));
    }
    if (CColVerticalGrid* grid = TryGrid(leaves, mesh, minX, maxX, minY, maxY, columns, rows))
      return grid;
  }
  return nullptr;
}

void FreeVerticalGrid(CColVerticalGrid* grid) {
  if (!grid) return;
  MemFree(grid->cellStart);
  MemFree(grid->entries);
  MemFree(grid->leaves);
  MemFree(grid);
}
