#pragma once
// Small builders for collision tests: models made through the file writer
// and the body reader, random meshes, and a brute-force triangle list.
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/core/memory_heap.h"
#include "tools/lib/col_file_writer.h"
#include "world/queries/col_file.h"
#include "world/collision/col_model.h"

using ColModelPtr = std::unique_ptr<CColModel>;

// The chunk's body as the file reader sees it.
inline ColModelPtr ReadModel(const ColFileModel& m) {
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  const size_t versionSize = m.tag == kColTagColl ? 0 : 4;
  const size_t offset = kColChunkHeaderSize + versionSize + kColChunkNameSize + 4;
  ColModelPtr model(new CColModel);
  if (!ReadCollisionBody(chunk.data() + offset, *model,
                         static_cast<uint32_t>(chunk.size() - offset), m.versionA, m.versionB))
    return nullptr;
  return model;
}

inline ColFileModel MeshModel(const std::vector<CVector>& vertices,
                              const std::vector<ColFileFace>& faces, bool withTree,
                              int32_t leafSize = kColTreeLeafDefault) {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 2;
  m.versionB = 1;
  m.name = "mesh";
  m.vertices = vertices;
  m.faces = faces;
  FitColBounds(m);
  if (withTree) AttachColTree(m, leafSize);
  return m;
}

// Random triangles of modest size inside a cube of half-size `extent`.
inline void RandomMesh(std::mt19937& rng, int triangles, float extent,
                       std::vector<CVector>& vertices, std::vector<ColFileFace>& faces) {
  std::uniform_real_distribution<float> pos(-extent, extent);
  std::uniform_real_distribution<float> off(-extent * 0.1f, extent * 0.1f);
  for (int i = 0; i < triangles; ++i) {
    const CVector c(pos(rng), pos(rng), pos(rng));
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    for (int k = 0; k < 3; ++k) vertices.push_back(c + CVector(off(rng), off(rng), off(rng)));
    faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                     static_cast<uint8_t>(i % 3)});
  }
}

// Terrain of `n` x `n` squares with heights from `rng`, some flat runs and
// shared corners, plus `extra` random triangles (walls and slivers among
// them), a few walls straight up and repeated-corner triangles; `doubled`
// repeats some squares' first face and each wall.
inline ColFileModel TerrainModel(std::mt19937& rng, int n, float size, int extra, int32_t leaf,
                                 bool doubled = false) {
  std::vector<CVector> vertices;
  std::vector<ColFileFace> faces;
  std::uniform_int_distribution<int> height(-4, 4);
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      vertices.push_back(CVector(size * (static_cast<float>(x) - n * 0.5f),
                                 size * (static_cast<float>(y) - n * 0.5f),
                                 rng() % 3 ? 0.25f * static_cast<float>(height(rng)) : 0.0f));
  const auto at = [&](int x, int y) { return static_cast<uint16_t>(y * (n + 1) + x); };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      faces.push_back({at(x, y), at(x + 1, y + 1), at(x + 1, y), 1});
      faces.push_back({at(x, y), at(x, y + 1), at(x + 1, y + 1), 2});
      if (doubled && rng() % 7 == 0) faces.push_back({at(x, y), at(x + 1, y + 1), at(x + 1, y), 5});
    }
  RandomMesh(rng, extra, size * n * 0.5f, vertices, faces);
  for (int k = 0; k < extra / 8; ++k) {
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    const float x = size * static_cast<float>(static_cast<int>(rng() % n) - n / 2);
    const float y = size * static_cast<float>(static_cast<int>(rng() % n) - n / 2);
    vertices.push_back(CVector(x, y, -1.0f));
    vertices.push_back(CVector(x, y, 2.0f));
    vertices.push_back(CVector(x + size, y + (k % 2 ? 0.0f : size), -1.0f));
    faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), 3});
    faces.push_back({base, base, static_cast<uint16_t>(base + 2), 4});
    if (doubled)
      faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), 6});
  }
  return MeshModel(vertices, faces, true, leaf);
}

// A visitor's shortening by a hash of the visit: now and then halved, cut
// to a fraction the boxes' tests meet at their edges too, or cut to zero;
// never lengthened, as no query does.
inline void ShortenByHash(uint32_t h, float& lineMax) {
  switch ((h >> 7) % 8) {
    case 0:
      lineMax *= 0.5f;
      break;
    case 1:
      lineMax = std::fmin(lineMax, static_cast<float>((h >> 12) % 1000) / 1000.0f);
      break;
    case 2:
      lineMax = 0.0f;
      break;
    default:
      break;
  }
}

// Plane bytes and plane owners changed at random: boxes that no longer hold
// their triangles, still nested as the planes keep them.
inline void ScrambleTreePlanes(std::mt19937& rng, ColFileModel& m) {
  std::vector<uint8_t>& b = m.tree->nodeBytes;
  for (size_t node = 0; node * 12 < b.size(); ++node) {
    if (rng() % 3) continue;
    uint8_t* p = b.data() + node * 12;
    p[0] = static_cast<uint8_t>((p[0] & 0xC0) | (rng() & 0x3F));
    for (int k = 2; k < 8; ++k)
      if (rng() % 2) p[k] = static_cast<uint8_t>(rng());
  }
}
