/*
 * Holds the geometry data for triangle lists and line sets, and the scene objects that hand them
 * to the renderer. A triangle is three consecutive 16-bit vertex numbers in one list; a total
 * count describes the list and an active count the part in use. Each class loads and saves its
 * base's part first and then its own fields in the same fixed order, so a change to one side needs
 * the same change to the other. Triangle data can also carry, for each vertex, a list of other
 * vertices that share its normal, which CalculateNormals uses to smooth across them.
 */
#include "engine/core/ni_tri_shape.h"

#include <cstring>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "platform/log.h"

NiImplementRTTI(NiTriBasedGeomData, NiGeometryData);
NiImplementRTTI(NiTriShapeData, NiTriBasedGeomData);
NiImplementRTTI(NiTriShapeDynamicData, NiTriShapeData);
NiImplementRTTI(NiTriBasedGeom, NiGeometry);
NiImplementRTTI(NiTriShape, NiTriBasedGeom);
NiImplementRTTI(NiLinesData, NiGeometryData);
NiImplementRTTI(NiLines, NiGeometry);

// --- Triangle data ----------------------------------------------------------------

void NiTriBasedGeomData::LoadFromStream(NiStream& stream) {
  NiGeometryData::LoadFromStream(stream);
  stream.LoadValue(m_usTriangles);
  // The active count is not part of this record, so a loaded list starts fully active;
  // NiTriShapeDynamicData replaces the value afterwards.
  m_usActiveTriangles = m_usTriangles;
}

void NiTriBasedGeomData::SaveToStream(NiStream& stream) {
  NiGeometryData::SaveToStream(stream);
  stream.SaveValue(m_usTriangles);
}

bool NiTriBasedGeomData::IsEqualTo(const NiObject* other) const {
  if (!NiGeometryData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTriBasedGeomData*>(other);
  return m_usTriangles == o->m_usTriangles && m_usActiveTriangles == o->m_usActiveTriangles;
}

void NiTriBasedGeomData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiGeometryData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriBasedGeomData"));
  strings->Add(NiMakeViewerUShort("m_usTriangles", m_usTriangles));
  strings->Add(NiMakeViewerUShort("m_usActiveTriangles", m_usActiveTriangles));
}

// The data owns its index list, so a list handed in must come from the NiMemAlloc family. The
// shared-normal entries point into the chunks and are not freed one by one.
NiTriShapeData::~NiTriShapeData() {
  NiMemFree(m_pusTriList);
  for (Chunk& c : m_kChunks) NiMemFree(c.data);
  NiMemFree(m_pkSharedNormals);
}

// Takes over the new list without freeing the old one, which the caller must still hold or free;
// ReplaceTrianglesAndFree does that for it.
void NiTriShapeData::ReplaceTriangles(uint16_t count, uint16_t* list) {
  SetTriangleCount(count);
  m_pusTriList = list;
  m_uiTriListLength = 3u * count;
}

void NiTriShapeData::ReplaceTrianglesAndFree(uint16_t count, uint16_t* list) {
  // Passing the current list again, to change just the count, must not free it.
  if (m_pusTriList != list) NiMemFree(m_pusTriList);
  ReplaceTriangles(count, list);
}

void NiTriShapeData::GetTriangleIndices(uint16_t i, uint16_t& a, uint16_t& b, uint16_t& c) const {
  // Triangle 4 needs entries 12 to 14, so a list of 15 serves it and one of 14 gives three zeros.
  // Zeros are valid vertex numbers, so a caller cannot tell this case from the result.
  if (!m_pusTriList || 3u * i + 2 >= m_uiTriListLength) {
    a = b = c = 0;
    return;
  }
  a = m_pusTriList[3 * i];
  b = m_pusTriList[3 * i + 1];
  c = m_pusTriList[3 * i + 2];
}

void NiTriShapeData::CalculateNormals() {
  if (!m_pkVertex) return;
  CreateNormals(true);
  if (!m_pkNormal) return;
  // The lists are looked up by vertex number below, so they are used only when there is one for
  // each vertex.
  const bool shared = m_pkSharedNormals && m_usSharedNormalsArraySize == m_usVertices;
  for (uint16_t t = 0; t < GetActiveTriangleCount(); ++t) {
    uint16_t idx[3];
    GetTriangleIndices(t, idx[0], idx[1], idx[2]);
    if (idx[0] >= m_usVertices || idx[1] >= m_usVertices || idx[2] >= m_usVertices) continue;
    // The edges run in winding order, which decides the side the normal points to: (0,0,0),
    // (1,0,0), (0,1,0) give edges (1,0,0) and (-1,1,0), whose cross product is (0,0,1).
    const NiPoint3 e1 = m_pkVertex[idx[1]] - m_pkVertex[idx[0]];
    const NiPoint3 e2 = m_pkVertex[idx[2]] - m_pkVertex[idx[1]];
    NiPoint3 face;
    NiPoint3::Cross(e1, e2, face);
    // Brought to unit length before it is added, so a large face weighs no more than a small one.
    NiPoint3::UnitizeFast(face);
    for (uint16_t corner : idx) m_pkNormal[corner] += face;
    if (!shared) continue;
    // Sharing works one way: a face at this corner also counts for the vertices in the corner's
    // list. For two vertices to end with the same normal, each must list the other.
    for (uint16_t corner : idx)
      for (uint16_t k = 0; k < m_pkSharedNormals[corner].m_usCount; ++k) {
        const uint16_t other = m_pkSharedNormals[corner].m_pusArray[k];
        if (other < m_usVertices) m_pkNormal[other] += face;
      }
  }
  NiPoint3::UnitizeVectorsFast(m_pkNormal, GetActiveVertexCount(), sizeof(NiPoint3));
  MarkAsChanged(0x0002);
}

// Hands out room for n indices from the newest chunk that has it, or from a new chunk. Chunks are
// not resized or moved, so places handed out earlier stay valid. With one chunk of 100, requests
// for 60 and 50 put the first there and the second in a new chunk of 200.
uint16_t* NiTriShapeData::TakeStorage(uint32_t n) {
  for (uint32_t i = m_kChunks.size(); i-- > 0;) {
    Chunk& c = m_kChunks[i];
    if (c.capacity - c.used >= n) {
      uint16_t* out = c.data + c.used;
      c.used += n;
      return out;
    }
  }
  uint32_t capacity = m_kChunks.empty() ? n : m_kChunks[m_kChunks.size() - 1].capacity * 2;
  // Covers a request larger than the doubled size, and also a last chunk of capacity 0, where
  // doubling gives nothing.
  if (capacity < n) capacity = n;
  Chunk c;
  c.data = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * size_t(capacity)));
  if (!c.data) return nullptr;
  c.capacity = capacity;
  c.used = n;
  m_kChunks.push_back(c);
  return c.data;
}

void NiTriShapeData::LoadFromStream(NiStream& stream) {
  NiTriBasedGeomData::LoadFromStream(stream);
  stream.LoadValue(m_uiTriListLength);
  // The flag is tested first because it is in the stream whatever the length says; skipping its
  // read would shift everything after it.
  if (stream.LoadBool() && m_uiTriListLength && stream.CheckCount(m_uiTriListLength, 2)) {
    m_pusTriList = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * size_t(m_uiTriListLength)));
    if (m_pusTriList) stream.LoadValues(m_pusTriList, m_uiTriListLength);
  }
  // A list shorter than its triangles would be read past by every query.
  if (m_pusTriList && m_uiTriListLength < 3u * m_usTriangles) {
    plat::Log("scene files: a triangle list holds %u indices for %u triangles; triangles cut",
              m_uiTriListLength, uint32_t(m_usTriangles));
    // Ten indices for five triangles leave three triangles; the tenth index stays in the list
    // unused.
    m_usTriangles = m_usActiveTriangles = uint16_t(m_uiTriListLength / 3);
  }
  uint16_t lists = 0;
  stream.LoadValue(lists);
  if (!lists || !stream.CheckCount(lists, 2)) return;
  m_pkSharedNormals =
      static_cast<SharedNormalArray*>(NiMemAlloc(sizeof(SharedNormalArray) * lists));
  if (!m_pkSharedNormals) return;
  // Every entry is made empty before any is read, because the loop below can return early and
  // saving walks the whole array.
  for (uint16_t i = 0; i < lists; ++i) m_pkSharedNormals[i] = SharedNormalArray();
  m_usSharedNormalsArraySize = lists;
  Chunk first;
  // Starts with room for one index per list; if this fails, the capacity of 0 makes TakeStorage
  // allocate a chunk of its own.
  first.data = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * lists));
  first.capacity = first.data ? lists : 0;
  m_kChunks.push_back(first);
  for (uint16_t i = 0; i < lists; ++i) {
    uint16_t n = 0;
    stream.LoadValue(n);
    if (!n) continue;
    if (!stream.CheckCount(n, 2)) return;
    uint16_t* place = TakeStorage(n);
    if (!place) return;
    stream.LoadValues(place, n);
    // Set after storage was found, so an entry with a count also has a place for its indices.
    m_pkSharedNormals[i].m_usCount = n;
    m_pkSharedNormals[i].m_pusArray = place;
  }
}

void NiTriShapeData::SaveToStream(NiStream& stream) {
  NiTriBasedGeomData::SaveToStream(stream);
  stream.SaveValue(m_uiTriListLength);
  stream.SaveBool(m_pusTriList != nullptr);
  if (m_pusTriList) stream.SaveValues(m_pusTriList, m_uiTriListLength);
  stream.SaveValue(m_usSharedNormalsArraySize);
  for (uint16_t i = 0; i < m_usSharedNormalsArraySize; ++i) {
    stream.SaveValue(m_pkSharedNormals[i].m_usCount);
    // An empty list adds no indices after its count, which matches the loader skipping on a zero
    // count.
    stream.SaveValues(m_pkSharedNormals[i].m_pusArray, m_pkSharedNormals[i].m_usCount);
  }
}

uint16_t NiTriShapeData::GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                                       const uint16_t*& list) const {
  // A plain list has no strip lengths, so lengths is null and strips carries the number of
  // triangles instead.
  strips = m_usTriangles;
  lengths = nullptr;
  list = m_pusTriList;
  return uint16_t(3u * m_usTriangles);
}

bool NiTriShapeData::IsEqualTo(const NiObject* other) const {
  if (!NiTriBasedGeomData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTriShapeData*>(other);
  if (m_uiTriListLength != o->m_uiTriListLength) return false;
  // With a list missing on either side, the two are equal only if both lack one.
  if (!m_pusTriList || !o->m_pusTriList) return !m_pusTriList == !o->m_pusTriList;
  return std::memcmp(m_pusTriList, o->m_pusTriList, 2u * size_t(m_uiTriListLength)) == 0;
}

void NiTriShapeData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriBasedGeomData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriShapeData"));
  strings->Add(NiMakeViewerUInt("m_uiTriListLength", m_uiTriListLength));
  strings->Add(NiMakeViewerPointer("m_pusTriList", m_pusTriList));
}

// --- Dynamic triangle lists -------------------------------------------------------

NiTriShapeDynamicData::NiTriShapeDynamicData() { m_usActiveVertices = m_usActiveTriangles = 0; }

uint16_t NiTriShapeDynamicData::GetIndexLists(uint16_t& strips, const uint16_t*& lengths,
                                              const uint16_t*& list) const {
  // A stored count above the total is kept but never drawn past the list.
  strips = GetActiveTriangleCount();
  lengths = nullptr;
  list = GetTriList();
  return uint16_t(3u * strips);
}

void NiTriShapeDynamicData::LoadFromStream(NiStream& stream) {
  NiTriShapeData::LoadFromStream(stream);
  // These two follow the base's part and replace the active triangle count it set from the total.
  stream.LoadValue(m_usActiveVertices);
  stream.LoadValue(m_usActiveTriangles);
}

void NiTriShapeDynamicData::SaveToStream(NiStream& stream) {
  NiTriShapeData::SaveToStream(stream);
  stream.SaveValue(m_usActiveVertices);
  stream.SaveValue(m_usActiveTriangles);
}

bool NiTriShapeDynamicData::IsEqualTo(const NiObject* other) const {
  if (!NiTriShapeData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTriShapeDynamicData*>(other);
  return m_usActiveVertices == o->m_usActiveVertices &&
         m_usActiveTriangles == o->m_usActiveTriangles;
}

void NiTriShapeDynamicData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriShapeData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriShapeDynamicData"));
}

// --- Triangle shapes --------------------------------------------------------------

void NiTriBasedGeom::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiGeometry::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriBasedGeom"));
}

void NiTriShape::GetTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b, NiPoint3*& c) const {
  FindTrianglePositions(i, a, b, c);
}

// Gives pointers into the vertex array, not copies, so they last no longer than that array. They
// are cleared first, so any failure leaves all three null. The vertex numbers are checked here
// because GetTriangleIndices checks only the place in the list, and i is held against the total
// count, not the active one.
void NiTriBasedGeom::FindTrianglePositions(uint16_t i, NiPoint3*& a, NiPoint3*& b,
                                           NiPoint3*& c) const {
  a = b = c = nullptr;
  auto* data = NiDynamicCast<NiTriBasedGeomData>(m_spModelData.Get());
  if (!data || !data->GetVertices() || i >= data->GetTriangleCount()) return;
  uint16_t ia, ib, ic;
  data->GetTriangleIndices(i, ia, ib, ic);
  const uint16_t n = data->GetVertexCount();
  if (ia >= n || ib >= n || ic >= n) return;
  a = data->GetVertices() + ia;
  b = data->GetVertices() + ib;
  c = data->GetVertices() + ic;
}

void NiTriShape::RenderImmediate(NiRenderer* renderer) {
  NiGeometry::RenderImmediate(renderer);
  // Without a renderer the base's step still runs and just the draw is left out.
  if (renderer) renderer->RenderShape(this);
}

NiObject* NiTriShape::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTriShape;
  CopyMembers(clone, context);
  return clone;
}

void NiTriShape::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriBasedGeom::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTriShape"));
}

// --- Lines ------------------------------------------------------------------------

NiLinesData::NiLinesData(uint16_t count, NiPoint3* positions, NiColorF* colors, NiPoint2* textures,
                         uint16_t sets, uint16_t nbtMethod, uint8_t* flags)
    : NiGeometryData(count, positions, nullptr, colors, textures, sets, nbtMethod),
      m_pkFlags(flags) {
  // Flags passed in are taken over and freed by the destructor. Without them, even vertices get 1
  // and odd ones 0, so four vertices get 1, 0, 1, 0, marking the first of each pair.
  if (!m_pkFlags && count) {
    m_pkFlags = static_cast<uint8_t*>(NiMemAlloc(count));
    if (m_pkFlags)
      for (uint16_t i = 0; i < count; ++i) m_pkFlags[i] = (i % 2 == 0) ? 1 : 0;
  }
}

NiLinesData::~NiLinesData() { NiMemFree(m_pkFlags); }

void NiLinesData::LoadFromStream(NiStream& stream) {
  NiGeometryData::LoadFromStream(stream);
  // One byte per vertex with no count of its own, so the base must have read the vertex count
  // first.
  if (m_usVertices && stream.CheckCount(m_usVertices, 1)) {
    m_pkFlags = static_cast<uint8_t*>(NiMemAlloc(m_usVertices));
    if (m_pkFlags) stream.LoadValues(m_pkFlags, m_usVertices);
  }
}

void NiLinesData::SaveToStream(NiStream& stream) {
  NiGeometryData::SaveToStream(stream);
  // Missing flags are written as zeros, since the loader expects a byte for each vertex and has no
  // marker for their absence.
  for (uint16_t i = 0; i < m_usVertices; ++i)
    stream.SaveValue(uint8_t(m_pkFlags ? m_pkFlags[i] : 0));
}

bool NiLinesData::IsEqualTo(const NiObject* other) const {
  if (!NiGeometryData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiLinesData*>(other);
  if (!m_pkFlags || !o->m_pkFlags) return !m_pkFlags == !o->m_pkFlags;
  return std::memcmp(m_pkFlags, o->m_pkFlags, m_usVertices) == 0;
}

void NiLinesData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiGeometryData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLinesData"));
  strings->Add(NiMakeViewerPointer("m_pkFlags", m_pkFlags));
}

void NiLines::RenderImmediate(NiRenderer* renderer) {
  NiGeometry::RenderImmediate(renderer);
  if (renderer) renderer->RenderLines(this);
}

NiObject* NiLines::CreateClone(NiCloningContext& context) {
  auto* clone = new NiLines;
  CopyMembers(clone, context);
  return clone;
}

void NiLines::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiGeometry::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLines"));
}
