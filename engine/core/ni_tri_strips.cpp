#include "engine/core/ni_tri_strips.h"

#include "engine/core/ni_memory.h"
#include "engine/core/ni_renderer.h"

NiImplementRTTI(NiTriStripsData, NiTriBasedGeomData);
NiImplementRTTI(NiTriStrips, NiTriBasedGeom);

NiTriStripsData::NiTriStripsData(uint16_t vertices, NiPoint3* positions, NiPoint3* normals,
                                 NiColorF* colors, NiPoint2* textures, uint16_t textureSets,
                                 uint16_t nbtMethod, uint16_t triangles, uint16_t strips,
                                 uint16_t* lengths, uint16_t* list) {
  Replace(vertices, positions, normals, colors, textures, textureSets, nbtMethod);
  SetTriangleCount(triangles);
  ReplaceStrips(strips, lengths, list);
}

NiTriStripsData::~NiTriStripsData() {
  ReleaseArray(m_pusStripLengths);
  ReleaseArray(m_pusStripLists);
}

void NiTriStripsData::ReplaceStrips(uint16_t strips, uint16_t* lengths, uint16_t* list) {
  if (m_pusStripLengths != lengths) ReleaseArray(m_pusStripLengths);
  if (m_pusStripLists != list) ReleaseArray(m_pusStripLists);
  m_usStrips = strips;
  m_pusStripLengths = lengths;
  m_pusStripLists = list;
}

void NiTriStripsData::GetTriangleIndices(uint16_t i, uint16_t& a, uint16_t& b, uint16_t& c) const {
  a = b = c = 0;
  if (!m_pusStripLengths || !m_pusStripLists) return;
  // Callers ask below the triangle count; the strip walk still stays inside
  // the strips it has, so a bad index reads nothing outside them.
  uint16_t k = i, p = 0;
  for (uint16_t s = 0;; ++s) {
    if (s >= m_usStrips) return;
    const uint16_t len = m_pusStripLengths[s];
    const uint16_t tris = len >= 2 ? uint16_t(len - 2) : 0;
    if (k < tris) break;
    k = uint16_t(k - tris);
    p = uint16_t(p + len);
  }
  const uint16_t* t = m_pusStripLists + p + k;
  if (k & 1) {
    a = t[1];
    b = t[0];
  } else {
    a = t[0];
    b = t[1];
  }
  c = t[2];
}

void NiTriStrips::GetTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const {
  FindTrianglePositions(i, a, b, c);
}

void NiTriStrips::RenderImmediate(NiRenderer* renderer) {
  NiGeometry::RenderImmediate(renderer);
  if (renderer) renderer->RenderTristrips(this);
}
