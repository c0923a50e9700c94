#include "engine/core/ni_screen_elements_data.h"

#include <cstring>

#include "engine/core/ni_memory.h"

NiImplementRTTI(NiScreenElementsData, NiTriShapeData);

namespace {
uint16_t AtLeast(uint32_t value, uint16_t least) {
  return uint16_t(value < least ? least : (value > 0xFFFFu ? 0xFFFFu : value));
}

// The capacity that holds `needed`: old + step x (k + 1), k the shortfall in
// steps rounded half up.
uint32_t GrownCapacity(uint32_t old, uint32_t step, uint32_t needed) {
  const uint32_t k = ((needed - old) * 2 + step) / (2 * step);
  return old + step * (k + 1);
}

template <typename T>
T* Regrow(T* old, uint32_t oldCount, uint32_t newCount, const T& fill) {
  T* fresh = static_cast<T*>(NiMemAlloc(sizeof(T) * newCount));
  for (uint32_t i = 0; i < newCount; ++i) fresh[i] = i < oldCount && old ? old[i] : fill;
  NiMemFree(old);
  return fresh;
}
}  // namespace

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
  ReplaceAndFree(0, positions, normals, colors, textures, textureSets, 0);
  m_pusIndices = Regrow<uint16_t>(nullptr, 0, m_usMaxIQuantity, 0);
  ReplaceTrianglesAndFree(0, m_pusIndices);
}

NiScreenElementsData::~NiScreenElementsData() {
  NiMemFree(m_akPolygon);
  NiMemFree(m_ausPIndexer);
}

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
  std::memcpy(fresh, m_pusIndices, sizeof(uint16_t) * m_usMaxIQuantity);
  std::memset(fresh + m_usMaxIQuantity, 0, sizeof(uint16_t) * (cap - m_usMaxIQuantity));
  m_pusIndices = fresh;
  ReplaceTrianglesAndFree(m_usTriangles, fresh);
  m_usMaxIQuantity = uint16_t(cap);
}

int32_t NiScreenElementsData::Insert(uint16_t vertices, uint16_t triangles,
                                     const uint16_t* indices) {
  if (vertices < 3 || (triangles && !indices)) return -1;
  if (!triangles) triangles = uint16_t(vertices - 2);
  const uint32_t newVertices = uint32_t(m_usVertices) + vertices;
  const uint32_t newIndices = 3u * (uint32_t(m_usTriangles) + triangles);
  if (newVertices > 0xFFFFu || newIndices > 0xFFFFu || m_usPQuantity == 0xFFFF) return -1;
  GrowVertices(uint16_t(newVertices));
  GrowIndices(newIndices);
  if (newVertices > m_usMaxVQuantity || newIndices > m_usMaxIQuantity) return -1;
  if (m_usPQuantity >= m_usMaxPQuantity) {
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
      const uint16_t fan = k == 0 ? 0 : uint16_t(t + k);
      out[3 * t + k] = uint16_t(first + (indices ? indices[3 * t + k] : fan));
    }
  }
  m_usVertices = m_usActiveVertices = uint16_t(newVertices);
  ReplaceTrianglesAndFree(uint16_t(newIndices / 3), m_pusIndices);
  MarkAsChanged(1);
  return handle;
}

const NiScreenElementsData::Polygon* NiScreenElementsData::Find(int32_t polygon) const {
  if (polygon < 0 || polygon >= m_usMaxPQuantity || m_ausPIndexer[polygon] == 0xFFFF)
    return nullptr;
  return &m_akPolygon[m_ausPIndexer[polygon]];
}

bool NiScreenElementsData::SetRectangle(int32_t polygon, float x, float y, float width,
                                        float height) {
  const Polygon* poly = Find(polygon);
  if (!poly || poly->m_usNumVertices != 4) return false;
  NiPoint3* v = m_pkVertex + poly->m_usVOffset;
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
  NiPoint2* t = m_pkTexture + size_t(textureSet) * m_usMaxVQuantity + poly->m_usVOffset;
  t[0] = {left, top};
  t[1] = {left, bottom};
  t[2] = {right, bottom};
  t[3] = {right, top};
  MarkAsChanged(8);
  return true;
}

const NiPoint3* NiScreenElementsData::GetPolygonVertices(int32_t polygon) const {
  const Polygon* poly = Find(polygon);
  return poly ? m_pkVertex + poly->m_usVOffset : nullptr;
}

const NiPoint2* NiScreenElementsData::GetPolygonTextures(int32_t polygon,
                                                         uint16_t textureSet) const {
  const Polygon* poly = Find(polygon);
  if (!poly || !m_pkTexture || textureSet >= GetTextureSets()) return nullptr;
  return m_pkTexture + size_t(textureSet) * m_usMaxVQuantity + poly->m_usVOffset;
}
