/*
 * Builds the marker shapes from small hand-written corner and triangle lists, turns each into
 * scene file bytes in memory, and writes them under the given root. Both shape builders go through
 * ShapeBytes, so the doubling of faces happens in one place.
 */
#include "tools/lib/demo_markers.h"

#include "engine/core/ni_memory.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/disk_file.h"
#include "platform/paths.h"
#include "tools/lib/scene_bytes.h"

namespace {
// Every triangle is listed in both windings.
std::vector<uint8_t> ShapeBytes(const std::vector<NiPoint3>& points,
                                const std::vector<NiPoint2>& uvs,
                                const std::vector<uint16_t>& triangles) {
  // The point count drives every per-corner array, so uvs needs at least as many entries as
  // points, and the count must fit 16 bits.
  const auto count = static_cast<uint16_t>(points.size());
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * count));
  auto* uv = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * count));
  for (uint16_t i = 0; i < count; ++i) {
    v[i] = points[i];
    uv[i] = uvs[i];
  }
  const auto faces = static_cast<uint16_t>(triangles.size() / 3);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 6 * faces));
  for (uint16_t f = 0; f < faces; ++f) {
    const uint16_t a = triangles[f * 3], b = triangles[f * 3 + 1], c = triangles[f * 3 + 2];
    uint16_t* t = list + f * 6;
    // Swapping the last two corners turns the face round: 0, 2, 1 is stored as 0, 2, 1 and then 0,
    // 1, 2.
    t[0] = a, t[1] = b, t[2] = c, t[3] = a, t[4] = c, t[5] = b;
  }
  auto* data = new NiTriShapeData;
  data->Replace(count, v, nullptr, nullptr, uv, 1, 0);
  data->ReplaceTriangles(static_cast<uint16_t>(faces * 2), list);
  data->CalculateNormals();
  NiPointer<NiTriShape> shape = new NiTriShape(data);
  return SceneFileBytes({shape.Get()});
}

// Empty bytes count as a failure, so they never replace a file on disk.
bool Write(const std::string& root, const char* file, const std::vector<uint8_t>& bytes) {
  return !bytes.empty() && plat::WriteFileAtomic(root + "/" + file, bytes.data(), bytes.size());
}
}  // namespace

std::vector<uint8_t> DemoPointerBytes(float width, float height) {
  const float h = width / 2.0f;
  const std::vector<NiPoint3> points = {NiPoint3(0, 0, 0), NiPoint3(-h, -h, height),
                                        NiPoint3(h, -h, height), NiPoint3(h, h, height),
                                        NiPoint3(-h, h, height)};
  const std::vector<NiPoint2> uvs = {
      {0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  // The first four triangles join the tip to each base edge and the last two fill the base;
  // doubled, these 6 become 12.
  return ShapeBytes(points, uvs, {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4});
}

std::vector<uint8_t> DemoGlowBeamBytes() {
  const std::vector<NiPoint3> points = {NiPoint3(-0.5f, -0.5f, 0), NiPoint3(0.5f, -0.5f, 0),
                                        NiPoint3(0.5f, 0.5f, 0), NiPoint3(-0.5f, 0.5f, 0)};
  const std::vector<NiPoint2> uvs = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
  return ShapeBytes(points, uvs, {0, 1, 2, 0, 2, 3});
}

bool BuildDemoMarkerModels(const std::string& root) {
  // The folder must exist before the writes; the first failure skips the rest but leaves files
  // already written.
  return plat::EnsureFolder(root + "/Models") &&
         Write(root, kDemoPointerFile, DemoPointerBytes()) &&
         Write(root, kDemoPickupFile, DemoPointerBytes(0.5f, 0.6f)) &&
         Write(root, kDemoGlowBeamFile, DemoGlowBeamBytes());
}
