/*
 * Samples a wave plus seeded noise on a grid of 51 by 101 vertices and splits each cell into two
 * triangles; StoredVertices passes those vertices through CColVertex to get the rounded positions.
 */
#include "bench/bumpy_terrain.h"

#include <cmath>
#include <random>

#include "world/queries/col_file.h"
#include "world/collision/col_model.h"

ColFileModel MakeBumpyTerrain(uint8_t surface) {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 4;
  m.versionB = 1;
  m.name = "terrain";
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> bump(-0.5f, 0.5f);
  const int nx = 50, ny = 100;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const float x = -100.0f + i * 4.0f, y = -100.0f + j * 2.0f;
      m.vertices.push_back({x, y, 3.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f) + bump(rng)});
    }
  // Matches the row-by-row push order above, with 51 vertices to a row. The largest index, 100 *
  // 51 + 50 = 5150, fits in 16 bits.
  const auto at = [&](int i, int j) { return static_cast<uint16_t>(j * (nx + 1) + i); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j), surface});  // facing up
      m.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), surface});
    }
  return m;
}

std::vector<CVector> StoredVertices(const ColFileModel& m) {
  std::vector<CVector> out;
  out.reserve(m.vertices.size());
  for (const CVector& v : m.vertices) {
    CColVertex q;
    q.Set(v);
    out.push_back(q.Get());
  }
  return out;
}
