/*
 * Makes flat triangle grids and records which face lies across each edge. Word k of a face's
 * record belongs to the edge from its corner k to the next corner, wrapping at 3. The records hold
 * face indices, so the faces must be in their final order before BuildColAdjacency runs;
 * LinkColAdjacency comes after it, as it only joins edges still marked as borders.
 */
#include "tools/lib/walkable_mesh_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "world/queries/col_file.h"

namespace {

uint16_t FaceVertex(const ColFileFace& f, int32_t k) { return k == 0 ? f.a : k == 1 ? f.b : f.c; }

// A round trip through the packed vertex form, so positions are compared with the rounding that
// form brings.
CVector Quantised(const CVector& v) {
  CColVertex q;
  q.Set(v);
  return q.Get();
}

bool Near(const CVector& a, const CVector& b) {
  const float e = 1.0f / 256.0f;
  return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

}  // namespace

ColFileModel MakeWalkableGrid(int32_t columns, int32_t rows, float cell, float z,
                              const std::vector<int32_t>& holes, uint8_t walkClass) {
  ColFileModel m;
  m.tag = kColTagColl;
  const int32_t across = columns + 1;
  for (int32_t y = 0; y <= rows; ++y)
    for (int32_t x = 0; x <= columns; ++x)
      m.vertices.emplace_back(static_cast<float>(x) * cell, static_cast<float>(y) * cell, z);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      // A hole drops only the faces; its vertices stay, which keeps the index formula below true
      // for every other cell.
      if (std::find(holes.begin(), holes.end(), y * columns + x) != holes.end()) continue;
      // With 2 columns a vertex row holds 3, so cell x = 1, y = 1 has corners 4, 5, 7 and 8.
      // Indices are 16-bit, so the grid may have at most 65536 vertices, 255 x 255 cells if
      // square.
      const auto v00 = static_cast<uint16_t>(y * across + x);
      const auto v10 = static_cast<uint16_t>(v00 + 1);
      const auto v01 = static_cast<uint16_t>(v00 + across);
      const auto v11 = static_cast<uint16_t>(v01 + 1);
      // Clockwise seen from above.
      m.faces.push_back(ColFileFace{v00, v01, v11, walkClass});
      m.faces.push_back(ColFileFace{v00, v11, v10, walkClass});
    }
  }
  FitColBounds(m);
  return m;
}

void BuildColAdjacency(ColFileModel& m, uint16_t key) {
  m.walkableKey = key;
  m.walkable.assign(m.faces.size(), CColWalkableRecord{{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}});
  std::map<std::pair<uint16_t, uint16_t>, std::vector<std::pair<uint32_t, int32_t>>> edges;
  for (size_t i = 0; i < m.faces.size(); ++i) {
    for (int32_t k = 0; k < 3; ++k) {
      const uint16_t a = FaceVertex(m.faces[i], k), b = FaceVertex(m.faces[i], (k + 1) % 3);
      // Neighbouring faces run along a shared edge in opposite directions; sorting the ends gives
      // both the same map key.
      edges[{std::min(a, b), std::max(a, b)}].push_back({static_cast<uint32_t>(i), k});
    }
  }
  for (const auto& [ends, sides] : edges) {
    // One side means a border. Three or more leave no single neighbour to name, so those edges
    // stay borders too.
    if (sides.size() != 2) continue;
    m.walkable[sides[0].first].words[sides[0].second] = sides[1].first & 0xFFFF;
    m.walkable[sides[1].first].words[sides[1].second] = sides[0].first & 0xFFFF;
  }
}

int32_t LinkColAdjacency(ColFileModel& a, const CVector& aAt, ColFileModel& b, const CVector& bAt) {
  if (!a.walkableKey || !b.walkableKey) return 0;
  int32_t joined = 0;
  for (size_t i = 0; i < a.faces.size(); ++i) {
    for (int32_t k = 0; k < 3; ++k) {
      if (a.walkable[i].words[k] != 0xFFFFFFFFu) continue;
      const CVector p = Quantised(a.vertices[FaceVertex(a.faces[i], k)]) + aAt;
      const CVector q = Quantised(a.vertices[FaceVertex(a.faces[i], (k + 1) % 3)]) + aAt;
      for (size_t j = 0; j < b.faces.size(); ++j) {
        for (int32_t e = 0; e < 3; ++e) {
          if (b.walkable[j].words[e] != 0xFFFFFFFFu) continue;
          const CVector r = Quantised(b.vertices[FaceVertex(b.faces[j], e)]) + bAt;
          const CVector s = Quantised(b.vertices[FaceVertex(b.faces[j], (e + 1) % 3)]) + bAt;
          // Both meshes wind the same way, so a shared edge runs backwards in the other one: start
          // meets end.
          if (!(Near(p, s) && Near(q, r))) continue;
          // Key 3 and face 5 give 0x00030005; links inside one mesh leave the high half zero.
          a.walkable[i].words[k] = (static_cast<uint32_t>(*b.walkableKey) << 16) | (j & 0xFFFF);
          b.walkable[j].words[e] = (static_cast<uint32_t>(*a.walkableKey) << 16) | (i & 0xFFFF);
          ++joined;
        }
      }
    }
  }
  return joined;
}

bool ReadWalkableModel(const ColFileModel& model, CColModel& out) {
  // The tag and version are forced on a copy, so the caller's model keeps its own.
  ColFileModel copy = model;
  copy.tag = kColTagColl;
  copy.versionA = 0;
  const std::vector<uint8_t> chunk = WriteColChunk(copy);
  // The body reader starts after these 32 bytes, so they are skipped and taken off the size.
  constexpr size_t kHeader = 8 + 24;  // tag and size, name and model index
  if (chunk.size() < kHeader) return false;
  return ReadCollisionBody(chunk.data() + kHeader, out,
                           static_cast<uint32_t>(chunk.size() - kHeader), 0, 1);
}

std::string WriteMeshLinkText(const std::vector<CVector>& points, const std::string& comment) {
  std::string out;
  if (!comment.empty()) out += "# " + comment + "\n";
  char line[96];
  for (const CVector& p : points) {
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z));
    out += line;
  }
  return out;
}
