/*
 * Stores many small polygons back to back in shared vertex, colour, texture and index arrays, so
 * that they form a single triangle list. Insert appends a polygon and returns a handle;
 * m_ausPIndexer maps the handle to a record in m_akPolygon, whose offsets locate the polygon's
 * part of the arrays. Setters and getters go through Find for that lookup. The arrays are larger
 * than their used counts, and texture sets are spaced by vertex capacity, so a capacity change
 * must move the texture data too.
 */
#include "engine/core/ni_screen_elements_data.h"

#include <cstring>

#include "engine/core/ni_memory.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiScreenElementsData, NiTriShapeData);

namespace {
// Clamps in both directions. For 30000 triangles the constructor passes 90000 indices, which
// become 65535, while 0 rises to the minimum.
uint16_t AtLeast(uint32_t value, uint16_t least) {
  return uint16_t(value < least ? least : (value > 0xFFFFu ? 0xFFFFu : value));
}

// The capacity that holds `needed`: old + step x (k + 1), k the shortfall in
// steps rounded half up.
uint32_t GrownCapacity(uint32_t old, uint32_t step, uint32_t needed) {
  // With old 4 and step 4, a need of 5 gives k = 0 and capacity 8, and a need of 6 gives k = 1 and
  // capacity 12. Rounding down loses less than half a step, which the extra step covers. `needed`
  // must exceed `old`, since the subtraction is unsigned, and `step` must not be 0.
  const uint32_t k = ((needed - old) * 2 + step) / (2 * step);
  return old + step * (k + 1);
}

// Moves an array into a new block, filling the entries past the old count, and frees the old
// block, so earlier pointers into it become invalid. A null `old` gives an array made up entirely
// of `fill`. Elements are assigned into raw memory without being constructed, so T must be a plain
// value type.
template <typename T>
T* Regrow(T* old, uint32_t oldCount, uint32_t newCount, const T& fill) {
  T* fresh = static_cast<T*>(NiMemAlloc(sizeof(T) * newCount));
  for (uint32_t i = 0; i < newCount; ++i) fresh[i] = i < oldCount && old ? old[i] : fill;
  NiMemFree(old);
  return fresh;
}
}  // namespace

// Minimums of 1, or 3 for indices, keep the first allocations from being empty and the growth
// steps from being 0. Triangle limits are turned into index counts here, so m_usMaxIQuantity and
// m_usIGrowBy count indices.
NiScreenElementsData::NiScreenElementsData(bool wantNormals, bool wantColors, uint16_t textureSets,
                                           uint16_t maxPolygons, uint16_t polygonGrowBy,
                                           uint16_t maxVertices, uint16_t vertexGrowBy,
                                           uint16_t maxTriangles, uint16_t triangleGrowBy)
    : m_usMaxPQuantity(AtLeast(maxPolygons, 1)),
      m_usPGrowBy(AtLeast(polygonGrowBy, 1)),
      m_usMaxVQuantity(AtLeast(maxVertices, 1)),
      m_usVGrowBy(AtLeast(vertexGrowBy, 1)),
      m_usMaxIQuantity(AtLeast(3u * maxTriangles, 3)),
      m_usIGrowBy(AtLeast(3u * triangleGrowBy, 3)) {
  m_akPolygon = Regrow<Polygon>(nullptr, 0, m_usMaxPQuantity, Polygon{});
  m_ausPIndexer = Regrow<uint16_t>(nullptr, 0, m_usMaxPQuantity, 0xFFFF);
  NiPoint3* positions = Regrow<NiPoint3>(nullptr, 0, m_usMaxVQuantity, NiPoint3{});
  NiPoint3* normals =
      wantNormals ? Regrow<NiPoint3>(nullptr, 0, m_usMaxVQuantity, NiPoint3(0, 0, -1)) : nullptr;
  NiColorF* colors = wantColors ? Regrow<NiColorF>(nullptr, 0, m_usMaxVQuantity, {}) : nullptr;
  NiPoint2* textures =
      textureSets ? Regrow<NiPoint2>(nullptr, 0, uint32_t(m_usMaxVQuantity) * textureSets, {})
                  : nullptr;
  // The count is 0 although the arrays have full capacity, because no vertex is in use yet.
  ReplaceAndFree(0, positions, normals, colors, textures, textureSets, 0);
  m_pusIndices = Regrow<uint16_t>(nullptr, 0, m_usMaxIQuantity, 0);
  ReplaceTrianglesAndFree(0, m_pusIndices);
}

NiObject* NiScreenElementsData::CreateObject() { return new NiScreenElementsData; }

// Frees just the two tables of this class; the vertex and index arrays were handed over through
// ReplaceAndFree and ReplaceTrianglesAndFree.
NiScreenElementsData::~NiScreenElementsData() {
  NiMemFree(m_akPolygon);
  NiMemFree(m_ausPIndexer);
}

// Reports nothing when it cannot grow, so Insert compares the capacity again afterwards. The limit
// applies to the rounded capacity: from 65000 with step 1000, a need of 65100 leads to 66000 and
// is refused. m_usMaxVQuantity changes last because each copy still needs the old size.
void NiScreenElementsData::GrowVertices(uint16_t needed) {
  if (needed <= m_usMaxVQuantity) return;
  const uint32_t cap = GrownCapacity(m_usMaxVQuantity, m_usVGrowBy, needed);
  if (cap > 0xFFFFu) return;
  const uint16_t sets = GetTextureSets();
  m_pkVertex = Regrow(m_pkVertex, m_usMaxVQuantity, cap, NiPoint3{});
  if (m_pkNormal) m_pkNormal = Regrow(m_pkNormal, m_usMaxVQuantity, cap, NiPoint3(0, 0, -1));
  if (m_pkColor) m_pkColor = Regrow(m_pkColor, m_usMaxVQuantity, cap, NiColorF{});
  if (m_pkTexture) {
    // Sets lie one after another at the capacity's stride.
    auto* fresh = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * cap * sets));
    // A plain Regrow would leave the later sets at the old spacing. When the capacity goes from 4
    // to 8, vertex 1 of set 1 moves from index 5 to index 9.
    for (uint16_t s = 0; s < sets; ++s)
      for (uint32_t v = 0; v < cap; ++v)
        fresh[s * cap + v] =
            v < m_usMaxVQuantity ? m_pkTexture[s * m_usMaxVQuantity + v] : NiPoint2{};
    NiMemFree(m_pkTexture);
    m_pkTexture = fresh;
  }
  m_usMaxVQuantity = uint16_t(cap);
}

void NiScreenElementsData::GrowIndices(uint32_t needed) {
  if (needed <= m_usMaxIQuantity) return;
  const uint32_t cap = GrownCapacity(m_usMaxIQuantity, m_usIGrowBy, needed);
  if (cap > 0xFFFFu) return;
  // The list belongs to the triangle data, which frees the old one.
  auto* fresh = static_cast<uint16_t*>(NiMemAlloc(sizeof(uint16_t) * cap));
  // The copy has to come before ReplaceTrianglesAndFree, which frees the list being read.
  // m_pusIndices is a second pointer to that list, so it has to change along with it.
  std::memcpy(fresh, m_pusIndices, sizeof(uint16_t) * m_usMaxIQuantity);
  std::memset(fresh + m_usMaxIQuantity, 0, sizeof(uint16_t) * (cap - m_usMaxIQuantity));
  m_pusIndices = fresh;
  ReplaceTrianglesAndFree(m_usTriangles, fresh);
  m_usMaxIQuantity = uint16_t(cap);
}

// Appends a polygon and returns its handle, or -1 with the used counts unchanged. `indices` count
// from the polygon's own first vertex and are not checked against `vertices`. Positions, colours
// and texture coordinates are not written here, so the caller sets them afterwards. Any call may
// move the arrays, so pointers from the GetPolygon methods must be fetched again.
int32_t NiScreenElementsData::Insert(uint16_t vertices, uint16_t triangles,
                                     const uint16_t* indices) {
  if (vertices < 3 || (triangles && !indices)) return -1;
  // An object made by the stream loader and never loaded has no arrays.
  if (!m_usMaxPQuantity || !m_usPGrowBy || !m_usVGrowBy || !m_usIGrowBy || !m_pusIndices) return -1;
  // A fan over n vertices has n - 2 triangles, so a rectangle gets 2. If indices are passed with a
  // triangle count of 0, 3 * (n - 2) of them are read.
  if (!triangles) triangles = uint16_t(vertices - 2);
  const uint32_t newVertices = uint32_t(m_usVertices) + vertices;
  const uint32_t newIndices = 3u * (uint32_t(m_usTriangles) + triangles);
  // The sums are 32-bit, so overflow shows up here before the casts to 16 bits. Stopping at 65535
  // polygons keeps the highest slot at 65534, so no slot equals the 0xFFFF that marks an empty
  // handle.
  if (newVertices > 0xFFFFu || newIndices > 0xFFFFu || m_usPQuantity == 0xFFFF) return -1;
  GrowVertices(uint16_t(newVertices));
  GrowIndices(newIndices);
  if (newVertices > m_usMaxVQuantity || newIndices > m_usMaxIQuantity) return -1;
  if (m_usPQuantity >= m_usMaxPQuantity) {
    // One step is always enough, because a single polygon is added and the step was checked to be
    // nonzero.
    const uint32_t cap = uint32_t(m_usMaxPQuantity) + m_usPGrowBy;
    if (cap > 0xFFFFu) return -1;
    m_akPolygon = Regrow(m_akPolygon, m_usMaxPQuantity, cap, Polygon{});
    m_ausPIndexer = Regrow(m_ausPIndexer, m_usMaxPQuantity, cap, uint16_t(0xFFFF));
    m_usMaxPQuantity = uint16_t(cap);
  }
  const uint16_t slot = m_usPQuantity++;
  Polygon& poly = m_akPolygon[slot];
  poly.m_usNumVertices = vertices;
  poly.m_usVOffset = m_usVertices;
  poly.m_usNumTriangles = triangles;
  poly.m_usIOffset = uint16_t(3u * m_usTriangles);
  // Takes the first empty entry among the handles up to the new count. If there is none, as after
  // RemoveAll, which leaves the table filled, the slot number itself serves as the handle.
  uint16_t handle = slot;
  for (uint16_t h = 0; h < m_usPQuantity; ++h) {
    if (m_ausPIndexer[h] == 0xFFFF) {
      handle = h;
      break;
    }
  }
  m_ausPIndexer[handle] = slot;

  const uint16_t first = poly.m_usVOffset;
  uint16_t* out = m_pusIndices + poly.m_usIOffset;
  for (uint16_t t = 0; t < triangles; ++t) {
    for (uint16_t k = 0; k < 3; ++k) {
      // Without indices the triangles fan out from the first vertex: four vertices starting at 8
      // give 8, 9, 10 and 8, 10, 11. The fan is used just when the count is n - 2, so t + k never
      // passes the last vertex.
      const uint16_t fan = k == 0 ? 0 : uint16_t(t + k);
      out[3 * t + k] = uint16_t(first + (indices ? indices[3 * t + k] : fan));
    }
  }
  m_usVertices = m_usActiveVertices = uint16_t(newVertices);
  ReplaceTrianglesAndFree(uint16_t(newIndices / 3), m_pusIndices);
  MarkAsChanged(1);
  return handle;
}

// Gives null for a negative handle, one beyond the table or an empty entry. An old handle can
// still reach a record that RemoveAll has reset, which is why the setters check the vertex count
// as well.
const NiScreenElementsData::Polygon* NiScreenElementsData::Find(int32_t polygon) const {
  if (polygon < 0 || polygon >= m_usMaxPQuantity || m_ausPIndexer[polygon] == 0xFFFF)
    return nullptr;
  return &m_akPolygon[m_ausPIndexer[polygon]];
}

bool NiScreenElementsData::SetRectangle(int32_t polygon, float x, float y, float width,
                                        float height) {
  const Polygon* poly = Find(polygon);
  // Four corners need exactly four vertices; any other polygon is refused unchanged.
  if (!poly || poly->m_usNumVertices != 4) return false;
  NiPoint3* v = m_pkVertex + poly->m_usVOffset;
  // For x 10, y 20, width 100 and height 50 the corners are (10, 20), (10, 70), (110, 70) and
  // (110, 20). SetTextures relies on this same order.
  v[0] = NiPoint3(x, y, 0.0f);
  v[1] = NiPoint3(x, y + height, 0.0f);
  v[2] = NiPoint3(x + width, y + height, 0.0f);
  v[3] = NiPoint3(x + width, y, 0.0f);
  MarkAsChanged(1);
  m_bBoundNeedsUpdate = true;
  return true;
}

bool NiScreenElementsData::SetTextures(int32_t polygon, uint16_t textureSet, float left, float top,
                                       float right, float bottom) {
  const Polygon* poly = Find(polygon);
  if (!poly || poly->m_usNumVertices != 4 || !m_pkTexture || textureSet >= GetTextureSets())
    return false;
  // The set's start uses the capacity and not the used count: with capacity 8, a polygon at vertex
  // 4 has its set 1 coordinates from index 12.
  NiPoint2* t = m_pkTexture + size_t(textureSet) * m_usMaxVQuantity + poly->m_usVOffset;
  t[0] = {left, top};
  t[1] = {left, bottom};
  t[2] = {right, bottom};
  t[3] = {right, top};
  MarkAsChanged(8);
  return true;
}

// Keeps the arrays and their capacities, so refilling up to the same size needs no allocation. The
// vertex and triangle counts must return to 0 because Insert takes the next offsets from them.
void NiScreenElementsData::RemoveAll() {
  if (!m_usPQuantity) return;
  for (uint16_t i = 0; i < m_usPQuantity; ++i) m_akPolygon[i] = Polygon{};
  m_usPQuantity = 0;
  m_usVertices = m_usActiveVertices = 0;
  ReplaceTrianglesAndFree(0, m_pusIndices);
  MarkAsChanged(0x0FFF);
  m_bBoundNeedsUpdate = true;
}

bool NiScreenElementsData::SetColors(int32_t polygon, const NiColorF& color) {
  const Polygon* poly = Find(polygon);
  // False also when the data was built without colours, since the array is not created on demand.
  if (!poly || !m_pkColor || !poly->m_usNumVertices) return false;
  for (uint16_t k = 0; k < poly->m_usNumVertices; ++k) m_pkColor[poly->m_usVOffset + k] = color;
  MarkAsChanged(4);
  return true;
}

bool NiScreenElementsData::SetTexture(int32_t polygon, uint16_t vertex, uint16_t textureSet,
                                      const NiPoint2& coordinate) {
  const Polygon* poly = Find(polygon);
  // `vertex` counts within the polygon, not within the shared array.
  if (!poly || !m_pkTexture || textureSet >= GetTextureSets() || vertex >= poly->m_usNumVertices)
    return false;
  m_pkTexture[size_t(textureSet) * m_usMaxVQuantity + poly->m_usVOffset + vertex] = coordinate;
  MarkAsChanged(8);
  return true;
}

// Unlike the overload with four edges, this works for any vertex count; `coordinates` must hold
// one entry per vertex of the polygon.
bool NiScreenElementsData::SetTextures(int32_t polygon, uint16_t textureSet,
                                       const NiPoint2* coordinates) {
  const Polygon* poly = Find(polygon);
  if (!poly || !m_pkTexture || !coordinates || !poly->m_usNumVertices ||
      textureSet >= GetTextureSets())
    return false;
  NiPoint2* t = m_pkTexture + size_t(textureSet) * m_usMaxVQuantity + poly->m_usVOffset;
  for (uint16_t k = 0; k < poly->m_usNumVertices; ++k) t[k] = coordinates[k];
  MarkAsChanged(8);
  return true;
}

void NiScreenElementsData::UpdateBound() {
  m_bBoundNeedsUpdate = false;
  // Only vertices in use are passed on, so spare capacity cannot stretch the bound. With none in
  // use, the previous bound stays.
  if (m_usVertices && m_pkVertex) m_kBound.ComputeFromData(m_usVertices, m_pkVertex);
}

const NiColorF* NiScreenElementsData::GetPolygonColors(int32_t polygon) const {
  const Polygon* poly = Find(polygon);
  return poly && m_pkColor ? m_pkColor + poly->m_usVOffset : nullptr;
}

// Checks loaded counts and offsets before anything relies on them. The polygon count is tested
// first because the loop indexes m_akPolygon with it. Sums are made in 32 bits: an offset of 65000
// plus 1000 vertices would wrap to 464 in 16 bits and pass. A handle must be empty or name a
// polygon in use, and zero growth steps are rejected because the growth formula divides by them.
bool NiScreenElementsData::LoadedRecordIsSound() const {
  if (m_usPQuantity > m_usMaxPQuantity || !m_usMaxPQuantity || !m_usPGrowBy || !m_usVGrowBy ||
      m_usIGrowBy < 3 || m_usMaxIQuantity < 3 || !m_usMaxVQuantity)
    return false;
  for (uint16_t i = 0; i < m_usPQuantity; ++i) {
    const Polygon& p = m_akPolygon[i];
    if (uint32_t(p.m_usVOffset) + p.m_usNumVertices > m_usVertices ||
        uint32_t(p.m_usIOffset) + 3u * p.m_usNumTriangles > GetTriListLength())
      return false;
  }
  for (uint16_t i = 0; i < m_usMaxPQuantity; ++i)
    if (m_ausPIndexer[i] != 0xFFFF && m_ausPIndexer[i] >= m_usPQuantity) return false;
  return true;
}

void NiScreenElementsData::LoadFromStream(NiStream& stream) {
  NiTriShapeData::LoadFromStream(stream);
  // The old tables are freed and their pointers cleared before reading, so an early return leaves
  // no dangling pointer.
  NiMemFree(m_akPolygon);
  NiMemFree(m_ausPIndexer);
  m_akPolygon = nullptr;
  m_ausPIndexer = nullptr;
  m_usPQuantity = 0;
  stream.LoadValue(m_usMaxPQuantity);
  // 10 is the bytes read per polygon: four 16-bit values for the record and one for the handle
  // entry.
  if (stream.IsCorrupt() || !stream.CheckCount(m_usMaxPQuantity, 10)) {
    m_usMaxPQuantity = 0;
    return;
  }
  m_akPolygon = Regrow<Polygon>(nullptr, 0, m_usMaxPQuantity, Polygon{});
  m_ausPIndexer = Regrow<uint16_t>(nullptr, 0, m_usMaxPQuantity, 0xFFFF);
  // Reads the records as one run of 16-bit values, so Polygon must remain exactly four uint16_t
  // with m_usNumVertices first; SaveToStream depends on the same layout.
  stream.LoadValues(&m_akPolygon[0].m_usNumVertices, 4u * m_usMaxPQuantity);
  stream.LoadValues(m_ausPIndexer, m_usMaxPQuantity);
  stream.LoadValue(m_usPGrowBy);
  stream.LoadValue(m_usPQuantity);
  stream.LoadValue(m_usMaxVQuantity);
  stream.LoadValue(m_usVGrowBy);
  stream.LoadValue(m_usMaxIQuantity);
  stream.LoadValue(m_usIGrowBy);
  if (stream.IsCorrupt()) return;
  if (!LoadedRecordIsSound()) {
    stream.MarkCorrupt("screen element polygons lie outside their arrays");
    m_usPQuantity = 0;
    return;
  }
  // Later inserts fill the arrays up to their capacities: the loaded
  // arrays, sized to what is in use, are grown to them.
  if (m_usMaxVQuantity < m_usVertices) m_usMaxVQuantity = m_usVertices;
  if (m_usMaxIQuantity < GetTriListLength()) m_usMaxIQuantity = uint16_t(GetTriListLength());
  const uint16_t sets = GetTextureSets();
  NiPoint3* positions = Regrow<NiPoint3>(nullptr, 0, m_usMaxVQuantity, NiPoint3{});
  NiPoint3* normals =
      m_pkNormal ? Regrow<NiPoint3>(nullptr, 0, m_usMaxVQuantity, NiPoint3(0, 0, -1)) : nullptr;
  NiColorF* colors = m_pkColor ? Regrow<NiColorF>(nullptr, 0, m_usMaxVQuantity, {}) : nullptr;
  NiPoint2* textures = m_pkTexture && sets
                           ? Regrow<NiPoint2>(nullptr, 0, uint32_t(m_usMaxVQuantity) * sets, {})
                           : nullptr;
  // Loaded texture sets are spaced by the used vertex count and must be spread to the capacity.
  // With 4 vertices and capacity 8, vertex 2 of set 1 moves from index 6 to index 10.
  for (uint16_t v = 0; v < m_usVertices; ++v) {
    if (m_pkVertex) positions[v] = m_pkVertex[v];
    if (normals) normals[v] = m_pkNormal[v];
    if (colors) colors[v] = m_pkColor[v];
    for (uint16_t s = 0; textures && s < sets; ++s)
      textures[size_t(s) * m_usMaxVQuantity + v] = m_pkTexture[size_t(s) * m_usVertices + v];
  }
  const uint16_t count = m_usVertices;
  const uint16_t nbt = GetNormalBinormalTangentMethod();
  // The bound is copied first and put back after ReplaceAndFree, so the loaded one is kept.
  const NiBound bound = m_kBound;
  ReplaceAndFree(count, positions, normals, colors, textures, sets, nbt);
  m_kBound = bound;
  const uint32_t listLength = GetTriListLength();
  m_pusIndices = Regrow<uint16_t>(nullptr, 0, m_usMaxIQuantity, 0);
  // The loaded list must be copied before it is replaced below.
  if (listLength) std::memcpy(m_pusIndices, GetTriList(), sizeof(uint16_t) * listLength);
  ReplaceTrianglesAndFree(uint16_t(listLength / 3), m_pusIndices);
}

// Writes whole tables, unused entries included, in exactly the order LoadFromStream reads them; a
// change to one needs the same change in the other.
void NiScreenElementsData::SaveToStream(NiStream& stream) {
  NiTriShapeData::SaveToStream(stream);
  stream.SaveValue(m_usMaxPQuantity);
  if (m_usMaxPQuantity) stream.SaveValues(&m_akPolygon[0].m_usNumVertices, 4u * m_usMaxPQuantity);
  stream.SaveValues(m_ausPIndexer, m_usMaxPQuantity);
  stream.SaveValue(m_usPGrowBy);
  stream.SaveValue(m_usPQuantity);
  stream.SaveValue(m_usMaxVQuantity);
  stream.SaveValue(m_usVGrowBy);
  stream.SaveValue(m_usMaxIQuantity);
  stream.SaveValue(m_usIGrowBy);
}

bool NiScreenElementsData::IsEqualTo(const NiObject* other) const {
  // The cast below relies on the base comparison having turned away objects of other types.
  if (!NiTriShapeData::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiScreenElementsData*>(other);
  // Capacities and growth steps count too, so two objects with the same polygons but different
  // spare room are unequal.
  if (m_usMaxPQuantity != o->m_usMaxPQuantity || m_usPGrowBy != o->m_usPGrowBy ||
      m_usPQuantity != o->m_usPQuantity || m_usMaxVQuantity != o->m_usMaxVQuantity ||
      m_usVGrowBy != o->m_usVGrowBy || m_usMaxIQuantity != o->m_usMaxIQuantity ||
      m_usIGrowBy != o->m_usIGrowBy)
    return false;
  for (uint16_t i = 0; i < m_usPQuantity; ++i) {
    const Polygon& a = m_akPolygon[i];
    const Polygon& b = o->m_akPolygon[i];
    if (a.m_usNumVertices != b.m_usNumVertices || a.m_usVOffset != b.m_usVOffset ||
        a.m_usNumTriangles != b.m_usNumTriangles || a.m_usIOffset != b.m_usIOffset ||
        m_ausPIndexer[i] != o->m_ausPIndexer[i])
      return false;
  }
  return true;
}

void NiScreenElementsData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTriShapeData::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiScreenElementsData"));
  strings->Add(NiMakeViewerPointer("m_akPolygon", m_akPolygon));
  strings->Add(NiMakeViewerPointer("m_ausPIndexer", m_ausPIndexer));
  strings->Add(NiMakeViewerUShort("m_usMaxPQuantity", m_usMaxPQuantity));
  strings->Add(NiMakeViewerUShort("m_usPGrowBy", m_usPGrowBy));
  strings->Add(NiMakeViewerUShort("m_usPQuantity", m_usPQuantity));
  strings->Add(NiMakeViewerUShort("m_usMaxVQuantity", m_usMaxVQuantity));
  strings->Add(NiMakeViewerUShort("m_usVGrowBy", m_usVGrowBy));
  strings->Add(NiMakeViewerUShort("m_usMaxIQuantity", m_usMaxIQuantity));
  strings->Add(NiMakeViewerUShort("m_usIGrowBy", m_usIGrowBy));
}

// Points into the shared array at the polygon's first vertex; its other vertices follow directly.
const NiPoint3* NiScreenElementsData::GetPolygonVertices(int32_t polygon) const {
  const Polygon* poly = Find(polygon);
  return poly ? m_pkVertex + poly->m_usVOffset : nullptr;
}

const NiPoint2* NiScreenElementsData::GetPolygonTextures(int32_t polygon,
                                                         uint16_t textureSet) const {
  const Polygon* poly = Find(polygon);
  if (!poly || !m_pkTexture || textureSet >= GetTextureSets()) return nullptr;
  // The polygon's coordinates for one set are consecutive from here, while the next set starts a
  // full vertex capacity further on.
  return m_pkTexture + size_t(textureSet) * m_usMaxVQuantity + poly->m_usVOffset;
}
