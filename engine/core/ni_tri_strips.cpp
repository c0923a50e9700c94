/*
 * Keeps triangles as strips in two arrays, the strip lengths and one run of all strips' indices,
 * and derives single triangles, smooth normals and the stored form from them. The size of the
 * index run is never kept: it follows from the strip and triangle counts, so lengths, counts and
 * run must agree. ReplaceStrips installs the arrays for both construction and loading. The
 * drawable class at the end hands position lookups to its base and drawing to the renderer.
 */
#include "engine/core/ni_tri_strips.h"

#include "engine/core/ni_memory.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiTriStripsData, NiTriBasedGeomData);
NiImplementRTTI(NiTriStrips, NiTriBasedGeom);

NiTriStripsData::NiTriStripsData(uint16_t vertices, NiPoint3* positions, NiPoint3* normals,
                                 NiColorF* colors, NiPoint2* textures, uint16_t textureSets,
                                 uint16_t nbtMethod, uint16_t triangles, uint16_t strips,
                                 uint16_t* lengths, uint16_t* list) {
  // Counts and arrays are taken as given, so the lengths must already add up to 2 x strips +
  // triangles: two strips with 5 triangles need 9 indices.
  Replace(vertices, positions, normals, colors, textures, textureSets, nbtMethod);
  SetTriangleCount(triangles);
  ReplaceStrips(strips, lengths, list);
}

NiTriStripsData::~NiTriStripsData() {
  ReleaseArray(m_pusStripLengths);
  ReleaseArray(m_pusStripLists);
}

void NiTriStripsData::ReplaceStrips(uint16_t strips, uint16_t* lengths, uint16_t* list) {
  // An array passed back in is kept, so loading can swap one and leave the other; freeing it would
  // leave the member pointing at released memory.
  if (m_pusStripLengths != lengths) ReleaseArray(m_pusStripLengths);
  if (m_pusStripLists != list) ReleaseArray(m_pusStripLists);
  m_usStrips = strips;
  m_pusStripLengths = lengths;
  m_pusStripLists = list;
}

// Takes each strip's triangles off i until it falls inside one. With lengths 4 and 5, triangle 3
// passes 2 triangles, leaving k = 1 and p = 4, and yields list entries 6, 5 and 7. An index past
// the last strip gives three zeros.
void NiTriStripsData::GetTriangleIndices(uint16_t i, uint16_t& a, uint16_t& b, uint16_t& c) const {
  a = b = c = 0;
  if (!m_pusStripLengths || !m_pusStripLists) return;
  // Callers ask below the triangle count; the strip walk still stays inside
  // the strips it has, so a bad index reads nothing outside them.
  uint16_t k = i, p = 0;
  for (uint16_t s = 0;; ++s) {
    if (s >= m_usStrips) return;
    const uint16_t len = m_pusStripLengths[s];
    // Below length 2 the subtraction would wrap in 16 bits, so such a strip counts as holding no
    // triangles.
    const uint16_t tris = len >= 2 ? uint16_t(len - 2) : 0;
    if (k < tris) break;
    k = uint16_t(k - tris);
    p = uint16_t(p + len);
  }
  const uint16_t* t = m_pusStripLists + p + k;
  // Odd triangles swap their first two indices to keep one winding; k counts from the strip's
  // start, so the parity restarts there.
  if (k & 1) {
    a = t[1];
    b = t[0];
  } else {
    a = t[0];
    b = t[1];
  }
  c = t[2];
}

void NiTriStripsData::CalculateNormals() {
  if (!m_pkVertex) return;
  CreateNormals(true);
  if (!m_pkNormal) return;
  const uint16_t* strip = m_pusStripLists;
  for (uint16_t s = 0; strip && m_pusStripLengths && s < m_usStrips; ++s) {
    const uint16_t length = m_pusStripLengths[s];
    for (uint32_t t = 2; t < length; ++t) {
      const uint16_t i0 = strip[t - 2];
      // The same winding as GetTriangleIndices, only rotated: t = 3 takes entries 1, 3, 2 where
      // that method gives 2, 1, 3.
      const uint16_t i1 = (t & 1) ? strip[t] : strip[t - 1];
      const uint16_t i2 = (t & 1) ? strip[t - 1] : strip[t];
      // Repeated indices join strips: no face there.
      if (i0 == i1 || i1 == i2 || i0 == i2) continue;
      if (i0 >= m_usVertices || i1 >= m_usVertices || i2 >= m_usVertices) continue;
      NiPoint3 face;
      NiPoint3::Cross(m_pkVertex[i1] - m_pkVertex[i0], m_pkVertex[i2] - m_pkVertex[i1], face);
      NiPoint3::UnitizeFast(face);
      m_pkNormal[i0] += face;
      m_pkNormal[i1] += face;
      m_pkNormal[i2] += face;
    }
    strip += length;
  }
  // The sums grow with the number of faces at a vertex, so scaling to unit length has to come
  // last.
  NiPoint3::UnitizeVectorsFast(m_pkNormal, m_usVertices, sizeof(NiPoint3));
  MarkAsChanged(0x0002);
}

uint16_t NiTriStripsData::GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                                        const uint16_t*& list) const {
  strips = m_usStrips;
  lengths = m_pusStripLengths;
  list = m_pusStripLists;
  return GetStripLengthSum();
}

uint32_t NiTriStripsData::GetDataSize() const {
  // Two bytes per length and per index: 2 strips with 5 triangles add 2 x (2 + 9) = 22.
  return 2u * (uint32_t(m_usStrips) + GetStripLengthSum()) + NiTriBasedGeomData::GetDataSize();
}

void NiTriStripsData::LoadFromStream(NiStream& stream) {
  NiTriBasedGeomData::LoadFromStream(stream);
  uint16_t strips = 0;
  stream.LoadValue(strips);
  if (!strips) return;
  if (!stream.CheckCount(strips, 2)) return;
  uint16_t* lengths = AllocArray<uint16_t>(strips);
  if (!lengths) return;
  stream.LoadValues(lengths, strips);
  // Passing the current list back frees only the old lengths; the object owns the new ones from
  // here, even if the load is refused below.
  ReplaceStrips(strips, lengths, m_pusStripLists);
  // Every query walks the strips by their lengths over a list sized by the
  // triangle count: lengths that do not add up to it would read past it.
  uint32_t sum = 0;
  for (uint16_t s = 0; s < strips; ++s) sum += lengths[s];
  const uint32_t want = 2u * strips + m_usTriangles;
  // Totals over 0xFFFF are refused too, because GetStripLengthSum would cut them to 16 bits.
  if (sum != want || want > 0xFFFFu) {
    plat::Log("scene files: triangle strips of %u indices in all for %u triangles; refused", sum,
              uint32_t(m_usTriangles));
    stream.MarkCorrupt("triangle strips do not add up to their triangle count");
    return;
  }
  if (!stream.LoadBool()) return;
  const uint16_t count = GetStripLengthSum();
  if (!stream.CheckCount(count, 2)) return;
  uint16_t* list = AllocArray<uint16_t>(count);
  if (!list) return;
  stream.LoadValues(list, count);
  ReplaceStrips(strips, lengths, list);
}

// The index count is not written, as loading derives it again. With no strips nothing follows the
// count, and loading stops there as well.
void NiTriStripsData::SaveToStream(NiStream& stream) {
  NiTriBasedGeomData::SaveToStream(stream);
  stream.SaveValue(m_usStrips);
  if (!m_usStrips) return;
  stream.SaveValues(m_pusStripLengths, m_usStrips);
  stream.SaveBool(m_pusStripLists != nullptr);
  if (m_pusStripLists) stream.SaveValues(m_pusStripLists, GetStripLengthSum());
}

bool NiTriStripsData::IsEqualTo(const NiObject* other) const {
  if (!NiTriBasedGeomData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTriStripsData*>(other);
  if (m_usStrips != o->m_usStrips) return false;
  for (uint16_t s = 0; s < m_usStrips; ++s) {
    const uint16_t a = m_pusStripLengths ? m_pusStripLengths[s] : 0;
    const uint16_t b = o->m_pusStripLengths ? o->m_pusStripLengths[s] : 0;
    if (a != b) return false;
  }
  // Two missing lists are equal, one missing list is a difference.
  if (!m_pusStripLists || !o->m_pusStripLists) return !m_pusStripLists == !o->m_pusStripLists;
  const uint16_t count = GetStripLengthSum();
  for (uint16_t i = 0; i < count; ++i)
    if (m_pusStripLists[i] != o->m_pusStripLists[i]) return false;
  return true;
}

void NiTriStripsData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriBasedGeomData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriStripsData"));
  strings->Add(NiMakeViewerUShort("m_usStrips", m_usStrips));
  strings->Add(NiMakeViewerPointer("m_pusStripLengths", m_pusStripLengths));
  strings->Add(NiMakeViewerPointer("m_pusStripLists", m_pusStripLists));
}

NiObject* NiTriStrips::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTriStrips;
  CopyMembers(clone, context);
  return clone;
}

void NiTriStrips::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriBasedGeom::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriStrips"));
}

void NiTriStrips::GetTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const {
  FindTrianglePositions(i, a, b, c);
}

void NiTriStrips::RenderImmediate(NiRenderer* renderer) {
  NiGeometry::RenderImmediate(renderer);
  // A null renderer skips only this call; the base step has already run.
  if (renderer) renderer->RenderTristrips(this);
}
