/*
 * Holds a screen polygon's vertex arrays and property slots and moves them between memory and
 * scene files. Loading takes two steps: LoadFromStream reads the arrays and the link ids, then
 * LinkFromStream turns those ids into properties. Saving mirrors this, with RegisterForSave
 * announcing the properties before SaveToStream writes links to them. The three arrays share one
 * count and belong to the polygon.
 */
#include "engine/core/ni_screen_polygon.h"

#include <memory>

#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiScreenPolygon, NiObject);

// The property state is never null after this: the link, save, compare and description code
// dereferences it without a test.
NiScreenPolygon::NiScreenPolygon() : m_spPropertyState(new NiPropertyState) {
  m_spPropertyState->Clear();
}

NiScreenPolygon::~NiScreenPolygon() { FreeArrays(); }

void NiScreenPolygon::FreeArrays() {
  delete[] m_pkVertex;
  delete[] m_pkTexture;
  delete[] m_pkColor;
  m_pkVertex = nullptr;
  m_pkTexture = nullptr;
  m_pkColor = nullptr;
  m_usVertices = 0;
}

void NiScreenPolygon::SetArrays(uint16_t vertices, NiPoint3* positions, NiPoint2* textures,
                                NiColorF* colors) {
  // The old arrays go before the new pointers are stored, so no argument may be an array the
  // polygon already holds. Each non-null array needs room for `vertices` elements, since copying,
  // saving and comparing run to that count.
  FreeArrays();
  m_usVertices = vertices;
  m_pkVertex = positions;
  m_pkTexture = textures;
  m_pkColor = colors;
}

// The clone carries the polygon whole: a new copy of the property state and
// copies of the three arrays.
NiObject* NiScreenPolygon::CreateClone(NiCloningContext& context) {
  auto* clone = new NiScreenPolygon;
  CopyMembers(clone, context);
  clone->m_spPropertyState = new NiPropertyState(*m_spPropertyState);
  const uint16_t v = m_usVertices;
  auto copy = [v](const auto* from) {
    using T = std::remove_const_t<std::remove_pointer_t<decltype(from)>>;
    // A null array stays null in the clone, so an absent texture or colour array is still saved
    // and compared as absent.
    if (!from) return static_cast<T*>(nullptr);
    T* to = new T[v];
    std::copy(from, from + v, to);
    return to;
  };
  clone->SetArrays(v, copy(m_pkVertex), copy(m_pkTexture), copy(m_pkColor));
  return clone;
}

void NiScreenPolygon::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  // Emptying first means that an early return below leaves a polygon with no vertices instead of
  // stale arrays.
  FreeArrays();
  uint16_t v = 0;
  stream.LoadValue(v);
  // The second argument is the bytes per element: 12 for three floats, later 8 for two and 16 for
  // four. The count comes from the file, so it is checked before it sizes an allocation.
  if (stream.IsCorrupt() || !stream.CheckCount(v, 12)) return;
  // Local owners hold the arrays until the whole record has been read, so a return halfway frees
  // them.
  std::unique_ptr<NiPoint3[]> vertices(v ? new NiPoint3[v] : nullptr);
  if (v) stream.LoadValues(&vertices[0].x, uint32_t(v) * 3);
  std::unique_ptr<NiPoint2[]> textures;
  if (stream.LoadBool()) {
    if (!stream.CheckCount(v, 8)) return;
    textures.reset(new NiPoint2[v]);
    if (v) stream.LoadValues(&textures[0].x, uint32_t(v) * 2);
  }
  std::unique_ptr<NiColorF[]> colors;
  if (stream.LoadBool()) {
    if (!stream.CheckCount(v, 16)) return;
    colors.reset(new NiColorF[v]());
    if (v) stream.LoadValues(&colors[0].r, uint32_t(v) * 4);
  }
  stream.ReadLinkIDList();
  if (stream.IsCorrupt()) return;
  SetArrays(v, vertices.release(), textures.release(), colors.release());
}

void NiScreenPolygon::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  const uint32_t n = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < n; ++i) {
    // One id is consumed per turn even when it yields null. Its position in the list does not
    // choose the slot; only the property itself is passed on.
    NiObject* linked = stream.GetObjectFromLinkID();
    if (!linked) continue;
    auto* property = NiDynamicCast<NiProperty>(linked);
    if (!property) {
      plat::Log("scene files: a %s is listed as a screen polygon's property; left out",
                linked->GetClassRecord()->GetName());
      continue;
    }
    m_spPropertyState->SetProperty(property);
  }
}

bool NiScreenPolygon::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  for (int32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
    if (NiProperty* p = (*m_spPropertyState)[i]) p->RegisterForSave(stream);
  return true;
}

void NiScreenPolygon::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(m_usVertices);
  if (m_usVertices) {
    if (m_pkVertex) {
      stream.SaveValues(&m_pkVertex[0].x, uint32_t(m_usVertices) * 3);
    } else {
      // Positions have no presence flag in the file, unlike the other two arrays, so a missing
      // array still writes one filler point per vertex. Four vertices take 12 floats either way,
      // and the flags that follow stay where the loader expects them.
      const NiPoint3 zero;
      for (uint16_t i = 0; i < m_usVertices; ++i) stream.SaveValues(&zero.x, 3);
    }
  }
  stream.SaveBool(m_pkTexture != nullptr);
  if (m_pkTexture && m_usVertices) stream.SaveValues(&m_pkTexture[0].x, uint32_t(m_usVertices) * 2);
  stream.SaveBool(m_pkColor != nullptr);
  if (m_pkColor && m_usVertices) stream.SaveValues(&m_pkColor[0].r, uint32_t(m_usVertices) * 4);
  stream.SaveValue(uint32_t(NiProperty::MAX_TYPES));
  for (int32_t i = 0; i < NiProperty::MAX_TYPES; ++i) stream.SaveLinkID((*m_spPropertyState)[i]);
}

namespace {
template <typename T, typename Same>
bool SameArrays(const T* a, const T* b, uint16_t count, Same same) {
  // With either pointer null, the arrays match only if both are.
  if (!a || !b) return a == b;
  for (uint16_t i = 0; i < count; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
}  // namespace

bool NiScreenPolygon::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiScreenPolygon*>(other);
  if (m_usVertices != o->m_usVertices) return false;
  const uint16_t v = m_usVertices;
  if (!SameArrays(m_pkVertex, o->m_pkVertex, v,
                  [](const NiPoint3& a, const NiPoint3& b) { return a == b; }) ||
      !SameArrays(m_pkTexture, o->m_pkTexture, v,
                  [](const NiPoint2& a, const NiPoint2& b) { return a.x == b.x && a.y == b.y; }) ||
      !SameArrays(m_pkColor, o->m_pkColor, v, [](const NiColorF& a, const NiColorF& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
      }))
    return false;
  // Slots are compared by pointer, so polygons with separate but identical property objects are
  // unequal.
  for (int32_t i = 0; i < NiProperty::MAX_TYPES; ++i)
    if ((*m_spPropertyState)[i] != (*o->m_spPropertyState)[i]) return false;
  return true;
}

void NiScreenPolygon::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiScreenPolygon"));
  strings->Add(NiMakeViewerUShort("m_usVertices", m_usVertices));
  strings->Add(NiMakeViewerPointer("m_pkVertex", m_pkVertex));
  strings->Add(NiMakeViewerPointer("m_pkTexture", m_pkTexture));
  strings->Add(NiMakeViewerPointer("m_pkColor", m_pkColor));
  for (int32_t i = 0; i < NiProperty::MAX_TYPES; ++i) {
    NiProperty* p = (*m_spPropertyState)[i];
    strings->Add(
        NiMakeViewerPointer(p ? p->GetClassRecord()->GetName() : "(empty property slot)", p));
  }
}
