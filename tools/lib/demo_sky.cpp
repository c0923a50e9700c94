/*
 * Builds a bowl of triangles from a grid of rings and segments, and writes it as a scene file next
 * to a text file of moon settings. The dome comes first and the first failure ends the work with
 * false, so a dome may be left without its moon file.
 */
#include "tools/lib/demo_sky.h"

#include <cmath>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_tri_shape.h"
#include "platform/disk_file.h"
#include "platform/paths.h"
#include "tools/lib/scene_bytes.h"
#include "tools/lib/text_archive_writer.h"

std::vector<uint8_t> DemoSkyDomeBytes(int rings, int segments) {
  // One column more than segments: the last lies where the first does but carries u = 1 instead of
  // 0, which closes the seam. The defaults give 13 by 5, or 65 vertices. The total must fit 16
  // bits, and neither argument may be zero, as both are divisors.
  const int columns = segments + 1, rows = rings + 1;
  const uint16_t count = uint16_t(columns * rows);
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * count));
  auto* uv = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * count));
  const float pi = 3.14159265f;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float up = 0.5f * pi * float(r) / float(rings);
      const float around = 2.0f * pi * float(c) / float(segments);
      // The radius falls as the height rises: 400 at height 0, about 283 at height 106 halfway up,
      // and practically a point at 150.
      const float radius = 400.0f * std::cos(up);
      v[r * columns + c] =
          NiPoint3(radius * std::cos(around), radius * std::sin(around), 150.0f * std::sin(up));
      uv[r * columns + c] = NiPoint2{float(c) / float(segments), float(r) / float(rings)};
    }
  const uint16_t triangles = uint16_t(2 * rings * segments);
  auto* list = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * 3 * triangles));
  uint16_t* t = list;
  for (int r = 0; r < rings; ++r)
    for (int c = 0; c < segments; ++c) {
      const uint16_t a = uint16_t(r * columns + c), b = uint16_t(a + 1);
      const uint16_t d = uint16_t(a + columns), e = uint16_t(d + 1);
      // Each quad is split along its a-e diagonal; in the top ring d and e coincide, so the second
      // triangle has no area there.
      for (uint16_t i : {a, b, e, a, e, d}) *t++ = i;
    }
  auto* data = new NiTriShapeData;
  data->Replace(count, v, nullptr, nullptr, uv, 1, 0);
  data->ReplaceTriangles(triangles, list);
  // Normals depend on both the positions and the triangle list, so this follows the two
  // replacements.
  data->CalculateNormals();
  NiNodePtr root = new NiNode;
  root->AttachChild(new NiTriShape(data));
  return SceneFileBytes({root});
}

bool BuildDemoSky(const std::string& root) {
  if (!plat::EnsureFolder(root + "/models/skydome")) return false;
  const std::vector<uint8_t> dome = DemoSkyDomeBytes();
  if (dome.empty() ||
      !plat::WriteFileAtomic(root + "/" + kDemoSkyDomeFile, dome.data(), dome.size()))
    return false;
  TextArchiveWriter moon;
  moon.Float("Moon Size", 4.0f)
      .Float("Shadow Size", 4.5f)
      .Float("Shadow Left", -1.2f)
      .Float("Shadow Right", 1.2f)
      .Int("Moon Cycle Days", 8)
      .Float("Red Value", 1.0f)
      .Float("Green Value", 1.0f)
      .Float("Blue Value", 0.85f)
      .Float("Moon Pos X", 60.0f)
      .Float("Moon Pos Y", 80.0f)
      .Float("Moon Pos Z", 50.0f)
      .Float("North Star Pos X", -20.0f)
      .Float("North Star Pos Y", 170.0f)
      .Float("North Star Pos Z", 60.0f);
  return plat::EnsureFolder(root + "/Config/hdt") && moon.WriteTo(root + "/Config/hdt/moon.hdt");
}
