#include "world/collision/col_vertical_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/core/memory_heap.h"
#include "world/collision/col_tree.h"

namespace {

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

CColVerticalGrid* TryGrid(const std::vector<Leaf>& leaves, float minX, float maxX, float minY,
                          float maxY, int32_t columns, int32_t rows) {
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
  // entry, those it holds whole take no x-y test.
  const auto forCells = [&](const Leaf& l, auto&& take) {
    const int32_t c0 = column(l.minX - mx), c1 = column(l.maxX + mx);
    const int32_t r0 = row(l.minY - my), r1 = row(l.maxY + my);
    for (int32_t r = r0; r <= r1; ++r) {
      const double y0 = minY + r * h - my, y1 = minY + (r + 1) * h + my;
      if (l.maxY < y0 || l.minY > y1) continue;
      const bool wholeY = l.minY <= y0 && l.maxY >= y1;
      for (int32_t c = c0; c <= c1; ++c) {
        const double x0 = minX + c * w - mx, x1 = minX + (c + 1) * w + mx;
        if (l.maxX < x0 || l.minX > x1) continue;
        take(static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c),
             l.minX <= x0 && l.maxX >= x1, wholeY);
      }
    }
  };
  std::vector<uint32_t> counts(cells + 1, 0);
  size_t total = 0;
  const size_t bound = leaves.size() * kColVerticalEntriesPerLeaf;
  for (const Leaf& l : leaves) {
    forCells(l, [&](size_t cell, bool, bool) {
      ++counts[cell];
      ++total;
    });
    if (total > bound) return nullptr;
  }
  for (size_t i = 0; i < cells; ++i)
    if (counts[i] > kColVerticalCellMax) return nullptr;

  auto* grid = static_cast<CColVerticalGrid*>(MemAllocate(sizeof(CColVerticalGrid)));
  if (!grid) return nullptr;
  grid->cellStart = static_cast<uint32_t*>(MemAllocate(sizeof(uint32_t) * (cells + 1)));
  grid->entries = static_cast<CColVerticalEntry*>(
      MemAllocate(sizeof(CColVerticalEntry) * std::max<size_t>(total, 1)));
  if (!grid->cellStart || !grid->entries) {
    FreeVerticalGrid(grid);
    return nullptr;
  }
  grid->minX = minX, grid->maxX = maxX, grid->minY = minY, grid->maxY = maxY;
  grid->columns = columns, grid->rows = rows;
  grid->cellsPerX = columns > 1 ? static_cast<float>(columns) / (maxX - minX) : 0.0f;
  grid->cellsPerY = rows > 1 ? static_cast<float>(rows) / (maxY - minY) : 0.0f;
  uint32_t at = 0;
  for (size_t i = 0; i < cells; ++i) {
    grid->cellStart[i] = at;
    at += counts[i];
  }
  grid->cellStart[cells] = at;
  // Fill in walk order, keeping each entry's leaf number for its test point.
  std::vector<uint32_t> fill(grid->cellStart, grid->cellStart + cells);
  std::vector<uint32_t> leafOf(total);
  for (size_t n = 0; n < leaves.size(); ++n) {
    const Leaf& l = leaves[n];
    forCells(l, [&](size_t cell, bool wholeX, bool wholeY) {
      const uint32_t e = fill[cell]++;
      CColVerticalEntry& en = grid->entries[e];
      en.minX = wholeX ? -kInf : l.minX;
      en.maxX = wholeX ? kInf : l.maxX;
      en.minY = wholeY ? -kInf : l.minY;
      en.maxY = wholeY ? kInf : l.maxY;
      en.minZ = l.minZ;
      en.maxZ = l.maxZ;
      en.first = l.first;
      en.run = l.run;
      leafOf[e] = static_cast<uint32_t>(n);
    });
  }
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

CColVerticalGrid* BuildVerticalGrid(const CColTreeBoxes* boxes, int32_t count) {
  if (!boxes || count <= 0) return nullptr;
  LeafCollector collector(boxes);
  if (!collector.Collect()) return nullptr;
  const std::vector<Leaf>& leaves = collector.leaves;
  if (static_cast<int32_t>(leaves.size()) < kColVerticalMinLeaves) return nullptr;
  float minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
  for (const Leaf& l : leaves) {
    minX = std::min(minX, l.minX), maxX = std::max(maxX, l.maxX);
    minY = std::min(minY, l.minY), maxY = std::max(maxY, l.maxY);
  }
  const float w = maxX - minX, h = maxY - minY;
  if (!std::isfinite(w) || !std::isfinite(h)) return nullptr;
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
    if (CColVerticalGrid* grid = TryGrid(leaves, minX, maxX, minY, maxY, columns, rows))
      return grid;
  }
  return nullptr;
}

void FreeVerticalGrid(CColVerticalGrid* grid) {
  if (!grid) return;
  MemFree(grid->cellStart);
  MemFree(grid->entries);
  MemFree(grid);
}
