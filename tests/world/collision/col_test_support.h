#pragma once
// Small builders for collision tests: models made through the file writer
// and the body reader, random meshes, and a brute-force triangle list.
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
