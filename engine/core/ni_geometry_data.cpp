/*
 * Keeps per-vertex arrays whose memory comes either from a NiObjectGroup's shared block or from
 * the engine heap. AllocArray and ReleaseArray hide that choice, so the group has to be set before
 * arrays are allocated and held until they are released. The vertex count and the packed data
 * flags decide how long the normal and texture arrays are, which is why loading, saving, comparing
 * and sizing all derive their lengths from those two. Streaming reads and writes the fields in one
 * fixed order, and attached extra data is resolved in a later link pass.
 */
#include "engine/core/ni_geometry_data.h"

#include <cstring>
#include <mutex>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiGeometryData, NiObject);

namespace {
std::mutex g_idLock;
// Wraps from 65535 back to 0, so IDs are distinct only within a run of 65536 constructed objects.
uint16_t g_nextID;

// The lock makes the read and the increment one step, so objects constructed on two threads at
// once can't draw the same number.
uint16_t NextDataID() {
  std::lock_guard<std::mutex> lock(g_idLock);
  return g_nextID++;
}
}  // namespace

// Returns raw storage: no element constructor runs, so the caller must fill it. A zero count gives
// null, which the rest of the class reads as "no such array".
template <typename T>
T* NiGeometryData::AllocArray(uint32_t count) {
  if (!count) return nullptr;
  const size_t bytes = sizeof(T) * size_t(count);
  // Carve takes a 32-bit size, so the range is checked before narrowing. If the group can't supply
  // the space, control falls through to the heap.
  if (m_pkGroup && bytes <= 0xFFFFFFFFu)
    if (void* carved = m_pkGroup->Carve(uint32_t(bytes))) return static_cast<T*>(carved);
  return static_cast<T*>(NiMemAlloc(bytes));
}

// The template's body lives in this source file, so a uint16_t version has to be instantiated here
// for code elsewhere to link against it.
template uint16_t* NiGeometryData::AllocArray<uint16_t>(uint32_t count);

// A carved array lies inside the group's block and can't be freed alone; giving it back drops one
// use of the group instead. The address decides which case applies, so m_pkGroup must still be set
// when this runs.
void NiGeometryData::ReleaseArray(void* array) {
  if (!array) return;
  if (m_pkGroup && m_pkGroup->Owns(array))
    NiObjectGroup::ReleaseUser(m_pkGroup);
  else
    NiMemFree(array);
}

void NiGeometryData::SetGroup(NiObjectGroup* group) {
  if (group == m_pkGroup) return;
  // Arrays already carved keep the old group alive through their own use.
  if (group) group->AddUser();
  // The new group gains its user and is stored before the old one is released, so m_pkGroup never
  // points at a group this call has already let go.
  NiObjectGroup* old = m_pkGroup;
  m_pkGroup = group;
  NiObjectGroup::ReleaseUser(old);
}

NiGeometryData::NiGeometryData() : m_usDataID(NextDataID()) {}

// Adopts the pointers without copying. Set count and NBT method share one word: 2 sets with method
// 0x1000 give 0x1002, and bits outside the two masks are dropped. Without vertices or positions
// the bound keeps its default.
NiGeometryData::NiGeometryData(uint16_t count, NiPoint3* positions, NiPoint3* normals,
                               NiColorF* colors, NiPoint2* textures, uint16_t textureSets,
                               uint16_t nbtMethod)
    : m_usVertices(count),
      m_usDataID(NextDataID()),
      m_pkVertex(positions),
      m_pkNormal(normals),
      m_pkColor(colors),
      m_pkTexture(textures),
      m_usActiveVertices(count),
      m_usDataFlags(uint16_t((textureSets & TEXTURE_SET_MASK) | (nbtMethod & NBT_MASK))) {
  if (count && positions) m_kBound.ComputeFromData(count, positions);
}

// The order matters: the renderer drops its data while the arrays still exist, the arrays go while
// the group can still be asked whether it owns them, and the object's own use of the group ends
// last.
NiGeometryData::~NiGeometryData() {
  NiRenderer::PurgeGeometryData(this);
  ReleaseArray(m_pkVertex);
  ReleaseArray(m_pkNormal);
  ReleaseArray(m_pkColor);
  ReleaseArray(m_pkTexture);
  NiObjectGroup::ReleaseUser(m_pkGroup);
}

// Sets are stored back to back, each m_usVertices long: with 100 vertices, set 2 starts at element
// 200. A set number at or past the stored count gives null.
NiPoint2* NiGeometryData::GetTextureSet(uint16_t set) const {
  if (!m_pkTexture || set >= GetTextureSets()) return nullptr;
  return m_pkTexture + size_t(set) * m_usVertices;
}

// An existing array is kept, and zeroing then wipes its contents. With an NBT method set the
// length is three times the vertex count, so 100 vertices take 300 elements. Without zeroing, a
// new array holds undefined values.
void NiGeometryData::CreateNormals(bool zero) {
  if (!m_pkNormal) m_pkNormal = AllocArray<NiPoint3>(NormalCount());
  if (zero && m_pkNormal)
    std::memset(static_cast<void*>(m_pkNormal), 0, sizeof(NiPoint3) * NormalCount());
}

// Overwrites the old pointers without releasing them, so the caller must already hold or have
// freed those arrays; ReplaceAndFree does the freeing first.
void NiGeometryData::Replace(uint16_t count, NiPoint3* positions, NiPoint3* normals,
                             NiColorF* colors, NiPoint2* textures, uint16_t textureSets,
                             uint16_t nbtMethod) {
  SetVertexCount(count);
  m_pkVertex = positions;
  m_pkNormal = normals;
  m_pkColor = colors;
  m_pkTexture = textures;
  // With no vertices or no positions the previous bound stays in place.
  if (count && positions) m_kBound.ComputeFromData(count, positions);
  // Only the KEEP_MASK bits survive from the old word: 0x1042 replaced with one set and no NBT
  // method becomes 0x0041.
  m_usDataFlags = uint16_t((m_usDataFlags & KEEP_MASK) | (textureSets & TEXTURE_SET_MASK) |
                           (nbtMethod & NBT_MASK));
}

void NiGeometryData::ReplaceAndFree(uint16_t count, NiPoint3* positions, NiPoint3* normals,
                                    NiColorF* colors, NiPoint2* textures, uint16_t textureSets,
                                    uint16_t nbtMethod) {
  // An array passed back in its own slot is kept, since freeing it would leave the new pointer
  // dangling. Releases must come before Replace, which overwrites the old pointers.
  if (m_pkVertex != positions) ReleaseArray(m_pkVertex);
  if (m_pkNormal != normals) ReleaseArray(m_pkNormal);
  if (m_pkColor != colors) ReleaseArray(m_pkColor);
  if (m_pkTexture != textures) ReleaseArray(m_pkTexture);
  Replace(count, positions, normals, colors, textures, textureSets, nbtMethod);
}

// Kinds 13 and 14 need both a normal array and a nonzero NBT method. Kinds without a case, such as
// 1 and 2, report false.
bool NiGeometryData::ContainsVertexData(uint32_t kind) const {
  switch (kind) {
    case 0:
      return m_pkVertex != nullptr;
    case 3:
      return m_pkNormal != nullptr;
    case 4:
      return m_pkColor != nullptr;
    case 13:
    case 14:
      return m_pkNormal && GetNormalBinormalTangentMethod();
    default:
      // Kinds 5 to 12 map to texture sets 1 to 8: kind 7 needs at least three sets.
      if (kind >= 5 && kind <= 12)
        return m_pkTexture && GetTextureSets() >= (kind == 5 ? 1u : kind - 4);
      return false;
  }
}

// Gives a sort order over the arrays chosen by mask: 1 positions, 2 normals, 4 colours, 8 all
// texture sets. The first difference decides, and absent arrays are skipped. Both indices must be
// below the vertex count; they aren't checked.
int NiGeometryData::CompareVertices(uint16_t a, uint16_t b, uint32_t mask) const {
  // Compares float by float from the first member: (1,2,3) against (1,5,0) gives -1 at the second.
  // A NaN is neither less nor greater, so it passes as equal.
  auto cmp = [](const float* x, const float* y, int n) {
    for (int i = 0; i < n; ++i) {
      if (x[i] < y[i]) return -1;
      if (x[i] > y[i]) return 1;
    }
    return 0;
  };
  int r = 0;
  if ((mask & 1) && m_pkVertex && (r = cmp(&m_pkVertex[a].x, &m_pkVertex[b].x, 3))) return r;
  if ((mask & 2) && m_pkNormal && (r = cmp(&m_pkNormal[a].x, &m_pkNormal[b].x, 3))) return r;
  if ((mask & 4) && m_pkColor && (r = cmp(&m_pkColor[a].r, &m_pkColor[b].r, 4))) return r;
  if ((mask & 8) && m_pkTexture)
    for (uint16_t s = 0; s < GetTextureSets(); ++s) {
      const NiPoint2* set = GetTextureSet(s);
      if ((r = cmp(&set[a].x, &set[b].x, 2))) return r;
    }
  return 0;
}

// Counts full arrays, whatever the active count: 100 vertices with positions, plain normals and
// two texture sets add 1200 + 1200 + 1600 = 4000 bytes to the base size.
uint32_t NiGeometryData::GetDataSize() const {
  uint32_t size = 0;
  if (m_pkVertex) size += 12u * m_usVertices;
  if (m_pkNormal) size += 12u * NormalCount();
  if (m_pkColor) size += 16u * m_usVertices;
  if (m_pkTexture) size += 8u * m_usVertices * GetTextureSets();
  return size + NiObject::GetDataSize();
}

// --- Streaming --------------------------------------------------------------------

void NiGeometryData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  // The group comes first so that the arrays below can be carved from it. Older files carry no
  // group index.
  if (stream.GetFileVersion() >= NiStream::GetVersion(10, 1, 0, 114)) {
    uint32_t group = 0;
    stream.LoadValue(group);
    SetGroup(stream.GetGroup(group));
  }
  uint16_t count = 0;
  stream.LoadValue(count);
  // The active count isn't stored in the file, so it restarts at the full count.
  m_usVertices = m_usActiveVertices = count;
  stream.LoadValue(m_ucKeepFlags);
  stream.LoadValue(m_ucCompressFlags);
  if (stream.LoadBool() && stream.CheckCount(count, 12)) {
    m_pkVertex = AllocArray<NiPoint3>(count);
    if (m_pkVertex) stream.LoadValues(&m_pkVertex->x, count * 3u);
  }
  // Must be read before the normals and textures, because NormalCount and GetTextureSets take
  // their lengths from these bits.
  stream.LoadValue(m_usDataFlags);
  if (stream.LoadBool() && stream.CheckCount(NormalCount(), 12)) {
    m_pkNormal = AllocArray<NiPoint3>(NormalCount());
    if (m_pkNormal) stream.LoadValues(&m_pkNormal->x, NormalCount() * 3u);
  }
  stream.LoadValues(&m_kBound.m_kCenter.x, 3);
  stream.LoadValue(m_kBound.m_fRadius);
  if (stream.LoadBool() && stream.CheckCount(count, 16)) {
    m_pkColor = AllocArray<NiColorF>(count);
    if (m_pkColor) stream.LoadValues(&m_pkColor->r, count * 4u);
  }
  // No presence flag precedes the textures; a nonzero set count is the only sign of them. 100
  // vertices with 2 sets read 200 points, or 400 floats.
  const uint32_t texCount = uint32_t(count) * GetTextureSets();
  if (texCount && stream.CheckCount(texCount, 8)) {
    m_pkTexture = AllocArray<NiPoint2>(texCount);
    if (m_pkTexture) stream.LoadValues(&m_pkTexture->x, texCount * 2u);
  }
  stream.LoadValue(m_usDirtyFlags);
  if (stream.GetFileVersion() >= NiStream::GetVersion(10, 3, 0, 7)) stream.ReadLinkID();
}

// The version test must match the one in LoadFromStream, so that a link is fetched only where an
// ID was read.
void NiGeometryData::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  if (stream.GetFileVersion() >= NiStream::GetVersion(10, 3, 0, 7))
    m_spAdditionalGeomData =
        NiAVObject::RefuseSceneLink(stream.GetObjectFromLinkID(), "vertex stream");
}

bool NiGeometryData::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  if (m_spAdditionalGeomData) m_spAdditionalGeomData->RegisterForSave(stream);
  return true;
}

void NiGeometryData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(stream.GetGroupIndex(m_pkGroup));
  stream.SaveValue(m_usVertices);
  stream.SaveValue(m_ucKeepFlags);
  stream.SaveValue(m_ucCompressFlags);
  stream.SaveBool(m_pkVertex != nullptr);
  if (m_pkVertex) stream.SaveValues(&m_pkVertex->x, m_usVertices * 3u);
  // Clears the set count in the object itself, since a loader would otherwise expect texture data
  // that isn't written.
  if (!m_pkTexture) m_usDataFlags &= uint16_t(~TEXTURE_SET_MASK);
  stream.SaveValue(m_usDataFlags);
  stream.SaveBool(m_pkNormal != nullptr);
  if (m_pkNormal) stream.SaveValues(&m_pkNormal->x, NormalCount() * 3u);
  stream.SaveValues(&m_kBound.m_kCenter.x, 3);
  stream.SaveValue(m_kBound.m_fRadius);
  stream.SaveBool(m_pkColor != nullptr);
  if (m_pkColor) stream.SaveValues(&m_pkColor->r, m_usVertices * 4u);
  const uint32_t texCount = uint32_t(m_usVertices) * GetTextureSets();
  if (texCount && m_pkTexture) stream.SaveValues(&m_pkTexture->x, texCount * 2u);
  // Change bits aren't saved: 0x4003 is written as 0x4000.
  stream.SaveValue(uint16_t(m_usDirtyFlags & CONSISTENCY_MASK));
  stream.SaveLinkID(m_spAdditionalGeomData);
}

// Data ID, dirty flags and group don't take part, so separately built copies can be equal. Arrays
// are compared as bytes, which makes 0.0 and -0.0 differ.
bool NiGeometryData::IsEqualTo(const NiObject* other) const {
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiGeometryData*>(other);
  if (m_usVertices != o->m_usVertices || m_usActiveVertices != o->m_usActiveVertices) return false;
  // Two nulls match, and a null never matches an array, so memcmp sees only real pointers.
  auto same = [](const void* a, const void* b, size_t bytes) {
    if (!a || !b) return a == b;
    return std::memcmp(a, b, bytes) == 0;
  };
  if (!m_pkVertex != !o->m_pkVertex || m_ucKeepFlags != o->m_ucKeepFlags ||
      m_ucCompressFlags != o->m_ucCompressFlags ||
      !same(m_pkVertex, o->m_pkVertex, 12u * m_usVertices))
    return false;
  if (!m_pkNormal != !o->m_pkNormal) return false;
  if (m_pkNormal && (GetNormalBinormalTangentMethod() != o->GetNormalBinormalTangentMethod() ||
                     !same(m_pkNormal, o->m_pkNormal, 12u * NormalCount())))
    return false;
  if (m_kBound != o->m_kBound) return false;
  if (!same(m_pkColor, o->m_pkColor, 16u * m_usVertices)) return false;
  if (!m_pkTexture != !o->m_pkTexture) return false;
  if (m_pkTexture && (GetTextureSets() != o->GetTextureSets() ||
                      !same(m_pkTexture, o->m_pkTexture, 8u * m_usVertices * GetTextureSets())))
    return false;
  // If either side lacks extra data, they are equal only when both lack it; otherwise the attached
  // objects are compared by content.
  if (!m_spAdditionalGeomData || !o->m_spAdditionalGeomData)
    return !m_spAdditionalGeomData == !o->m_spAdditionalGeomData;
  return m_spAdditionalGeomData->IsEqualTo(o->m_spAdditionalGeomData);
}

void NiGeometryData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiGeometryData"));
  strings->Add(NiMakeViewerUShort("m_usVertices", m_usVertices));
  strings->Add(NiMakeViewerUShort("m_usActiveVertices", m_usActiveVertices));
  strings->Add(NiMakeViewerPointer("m_pkVertex", m_pkVertex));
  strings->Add(NiMakeViewerPointer("m_pkNormal", m_pkNormal));
  strings->Add(NiMakeViewerInt("NormalBinormalTangent", GetNormalBinormalTangentMethod()));
  strings->Add(NiMakeViewerFormatted("%s", m_kBound.Describe("m_kBound").c_str()));
  strings->Add(NiMakeViewerPointer("m_pkColor", m_pkColor));
  strings->Add(NiMakeViewerUShort("Num Texture Sets", GetTextureSets()));
  strings->Add(NiMakeViewerPointer("m_pkTexture", m_pkTexture));
  strings->Add(NiMakeViewerUShort("m_usDirtyFlags", m_usDirtyFlags));
  strings->Add(NiMakeViewerUInt("m_ucKeepFlags", m_ucKeepFlags));
  strings->Add(NiMakeViewerUInt("m_ucCompressFlags", m_ucCompressFlags));
  if (m_spAdditionalGeomData)
    m_spAdditionalGeomData->AddDescriptionStrings(strings);
  else
    strings->Add(NiMakeViewerInt("m_spAdditionalGeomData", 0));
}
