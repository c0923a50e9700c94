/*
 * Holds a surface's texture maps in numbered slots, with a separate list for shader maps, and
 * handles their ownership, cloning, comparison and streaming. Loading builds the map records and
 * queues counts of what was present; linking reads those counts back in the same order to attach
 * textures, and moves decals from the places older files gave them. The property owns its map
 * records, while textures are shared by reference. A flag bit recording maps beyond the base one
 * is kept in step as slots change.
 */
#include "engine/core/ni_texturing_property.h"

#include <cstdio>
#include <cstring>

#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiTexturingProperty, NiProperty);

namespace {
// Stays empty until CreateMapNames fills it from the table below, whose order gives each name its
// index.
NiFixedString g_mapNames[NiTexturingProperty::MAP_NAME_COUNT];
const char* const kMapNames[NiTexturingProperty::MAP_NAME_COUNT] = {
    "Base", "Dark", "Detail", "Gloss", "Glow", "Bump", "Normal", "Parallax", "Decal", "Shader"};

bool NewFlags(const NiStream& stream) {
  return stream.GetFileVersion() >= NiStream::GetVersion(20, 1, 0, 2);
}
}  // namespace

// --- Map records ---------------------------------------------------------------------

void NiTexturingProperty::Map::InitWithTexture(NiTexture* texture, uint32_t set, uint32_t clamp,
                                               uint32_t filter, NiTextureTransform* transform) {
  m_spTexture = texture;
  // Packs the coordinate set into bits 0-7, the filter into 8-11 and the clamp into 12-13. Set 1,
  // filter 2 and clamp 3 give 0x3201. Larger values are cut to their field so they cannot spill
  // into the next.
  m_usFlags = uint16_t((set & 0xFF) | ((filter & 0xF) << 8) | ((clamp & 0x3) << 12));
  SetTextureTransform(transform);
}

// Takes ownership of the transform and deletes the one before; null just drops it. Passing the
// transform already held is harmless.
void NiTexturingProperty::Map::SetTextureTransform(NiTextureTransform* transform) {
  if (transform != m_pkTransform) delete m_pkTransform;
  m_pkTransform = transform;
}

// Reads the part shared by all map kinds. The texture is present as a link ID alone, and the
// property attaches the texture itself in LinkFromStream.
void NiTexturingProperty::Map::Load(NiStream& stream) {
  stream.ReadLinkID();
  if (NewFlags(stream)) {
    stream.LoadValue(m_usFlags);
  } else {
    // Older files store clamp, filter and set in that order, each as 32 bits; they are packed here
    // into the same word that InitWithTexture builds.
    uint32_t clamp = 0, filter = 0, set = 0;
    stream.LoadValue(clamp);
    stream.LoadValue(filter);
    stream.LoadValue(set);
    m_usFlags = uint16_t((set & 0xFF) | ((filter & 0xF) << 8) | ((clamp & 0x3) << 12));
  }
  if (stream.GetFileVersion() < NiStream::GetVersion(10, 3, 0, 4)) {
    uint16_t ignored[2];
    stream.LoadValues(ignored, 2);
  }
  // A flag tells whether a transform follows. The map takes ownership of the one built here.
  if (stream.LoadBool()) {
    auto* transform = new NiTextureTransform;
    transform->Load(stream);
    SetTextureTransform(transform);
  }
}

// Writes the newer layout with packed flags. The order must mirror Load, and subclasses append
// their own values after it.
void NiTexturingProperty::Map::Save(NiStream& stream) const {
  stream.SaveLinkID(m_spTexture);
  stream.SaveValue(m_usFlags);
  stream.SaveBool(m_pkTransform != nullptr);
  if (m_pkTransform) m_pkTransform->Save(stream);
}

// Comparing the map type first is what lets the subclasses cast the other map once this returns
// true. Textures are compared by content through IsEqualTo, not by pointer.
bool NiTexturingProperty::Map::IsEqual(const Map& o) const {
  if (GetMapType() != o.GetMapType()) return false;
  if (bool(m_spTexture) != bool(o.m_spTexture)) return false;
  if (m_spTexture && !m_spTexture->IsEqualTo(o.m_spTexture)) return false;
  if (m_usFlags != o.m_usFlags) return false;
  if (bool(m_pkTransform) != bool(o.m_pkTransform)) return false;
  return !m_pkTransform || *m_pkTransform == *o.m_pkTransform;
}

// The texture is shared, but the transform is duplicated: each map deletes its own, so sharing one
// would free it twice.
void NiTexturingProperty::Map::CopyInto(Map& out) const {
  out.m_spTexture = m_spTexture;
  out.m_usFlags = m_usFlags;
  out.SetTextureTransform(m_pkTransform ? new NiTextureTransform(*m_pkTransform) : nullptr);
}

// The caller owns the result. Subclasses have their own Copy, so that their extra values and their
// type carry over.
NiTexturingProperty::Map* NiTexturingProperty::Map::Copy() const {
  auto* out = new Map;
  CopyInto(*out);
  return out;
}

void NiTexturingProperty::BumpMap::Load(NiStream& stream) {
  // The shared part comes first in the file, then the bump values, in the order Save writes them.
  Map::Load(stream);
  stream.LoadValue(m_fLumaScale);
  stream.LoadValue(m_fLumaOffset);
  stream.LoadValue(m_fBumpMat[0][0]);
  stream.LoadValue(m_fBumpMat[0][1]);
  stream.LoadValue(m_fBumpMat[1][0]);
  stream.LoadValue(m_fBumpMat[1][1]);
}

void NiTexturingProperty::BumpMap::Save(NiStream& stream) const {
  Map::Save(stream);
  stream.SaveValue(m_fLumaScale);
  stream.SaveValue(m_fLumaOffset);
  stream.SaveValue(m_fBumpMat[0][0]);
  stream.SaveValue(m_fBumpMat[0][1]);
  stream.SaveValue(m_fBumpMat[1][0]);
  stream.SaveValue(m_fBumpMat[1][1]);
}

// The base comparison has already matched the map types, so the cast holds. The matrix is compared
// byte by byte, so 0.0 and -0.0 differ there, whereas the luma values use ordinary float equality.
bool NiTexturingProperty::BumpMap::IsEqual(const Map& other) const {
  if (!Map::IsEqual(other)) return false;
  const auto& o = static_cast<const BumpMap&>(other);
  return m_fLumaScale == o.m_fLumaScale && m_fLumaOffset == o.m_fLumaOffset &&
         std::memcmp(m_fBumpMat, o.m_fBumpMat, sizeof(m_fBumpMat)) == 0;
}

NiTexturingProperty::Map* NiTexturingProperty::BumpMap::Copy() const {
  auto* out = new BumpMap;
  CopyInto(*out);
  out->m_fLumaScale = m_fLumaScale;
  out->m_fLumaOffset = m_fLumaOffset;
  std::memcpy(out->m_fBumpMat, m_fBumpMat, sizeof(m_fBumpMat));
  return out;
}

void NiTexturingProperty::ParallaxMap::Load(NiStream& stream) {
  Map::Load(stream);
  stream.LoadValue(m_fOffset);
}

void NiTexturingProperty::ParallaxMap::Save(NiStream& stream) const {
  Map::Save(stream);
  stream.SaveValue(m_fOffset);
}

bool NiTexturingProperty::ParallaxMap::IsEqual(const Map& other) const {
  // The order matters: the cast is valid only after Map::IsEqual has confirmed the same map type.
  return Map::IsEqual(other) && static_cast<const ParallaxMap&>(other).m_fOffset == m_fOffset;
}

NiTexturingProperty::Map* NiTexturingProperty::ParallaxMap::Copy() const {
  auto* out = new ParallaxMap;
  CopyInto(*out);
  out->m_fOffset = m_fOffset;
  return out;
}

void NiTexturingProperty::ShaderMap::Load(NiStream& stream) {
  Map::Load(stream);
  stream.LoadValue(m_uiID);
}

void NiTexturingProperty::ShaderMap::Save(NiStream& stream) const {
  Map::Save(stream);
  stream.SaveValue(m_uiID);
}

bool NiTexturingProperty::ShaderMap::IsEqual(const Map& other) const {
  return Map::IsEqual(other) && static_cast<const ShaderMap&>(other).m_uiID == m_uiID;
}

// CreateClone casts the result back to ShaderMap, so this must go on returning one.
NiTexturingProperty::Map* NiTexturingProperty::ShaderMap::Copy() const {
  auto* out = new ShaderMap;
  CopyInto(*out);
  out->m_uiID = m_uiID;
  return out;
}

// --- The property --------------------------------------------------------------------

NiTexturingProperty::NiTexturingProperty() : m_kMaps(9, nullptr) {}

// Starts from the default constructor's nine empty slots and puts the image, wrapped in a source
// texture, into the base one.
NiTexturingProperty::NiTexturingProperty(NiPixelData* pixels) : NiTexturingProperty() {
  NiSourceTexture* texture = NiSourceTexture::Create(pixels);
  auto* base = new Map;
  base->SetTexture(texture);
  SetBaseMap(base);
}

// Deletes the map records in both lists and then the shader list itself. Empty slots are null,
// which delete accepts.
NiTexturingProperty::~NiTexturingProperty() {
  for (Map* m : m_kMaps) delete m;
  if (m_pkShaderMaps)
    for (ShaderMap* m : *m_pkShaderMaps) delete m;
  delete m_pkShaderMaps;
}

NiObject* NiTexturingProperty::CreateObject() { return new NiTexturingProperty; }

// Keeps bit 0 of the flags set while a slot other than the base holds a map. A filled slot settles
// it at once; a cleared one needs a scan, as another map may still be there. Passing BASE_INDEX
// forces the scan, which loading and linking use.
void NiTexturingProperty::UpdateMultiTextureFlag(uint32_t changedIndex) {
  if (changedIndex != BASE_INDEX && GetMap(changedIndex)) {
    m_usFlags |= 1;
    return;
  }
  bool any = false;
  for (size_t i = 1; i < m_kMaps.size(); ++i) any = any || m_kMaps[i];
  m_usFlags = uint16_t(any ? (m_usFlags | 1) : (m_usFlags & ~1u));
}

// Takes ownership of the map and deletes the one it replaces, unless it is the same. The list
// grows to fit a new map, but clearing a slot past the end does nothing.
void NiTexturingProperty::SetMap(uint32_t index, Map* map) {
  if (index >= m_kMaps.size()) {
    if (!map) return;
    m_kMaps.resize(index + 1, nullptr);
  }
  if (m_kMaps[index] != map) delete m_kMaps[index];
  m_kMaps[index] = map;
  if (index != BASE_INDEX) UpdateMultiTextureFlag(index);
}

void NiTexturingProperty::SetDecalMap(uint32_t i, Map* map) {
  SetMap(DECAL_BASE + i, map);
  // Recounts the filled slots instead of adjusting the old number, so replacing or clearing a
  // decal also comes out right. Gaps are not counted.
  uint32_t decals = 0;
  for (size_t s = DECAL_BASE; s < m_kMaps.size(); ++s) decals += m_kMaps[s] ? 1 : 0;
  SetDecalCount(decals);
}

// The list is created on first use. Ownership and growth follow SetMap, but shader maps have no
// influence on the multi-texture flag.
void NiTexturingProperty::SetShaderMap(uint32_t i, ShaderMap* map) {
  if (!m_pkShaderMaps) m_pkShaderMaps = new std::vector<ShaderMap*>;
  if (i >= m_pkShaderMaps->size()) {
    if (!map) return;
    m_pkShaderMaps->resize(i + 1, nullptr);
  }
  if ((*m_pkShaderMaps)[i] != map) delete (*m_pkShaderMaps)[i];
  (*m_pkShaderMaps)[i] = map;
}

const NiFixedString& NiTexturingProperty::GetMapNameFromIndex(uint32_t index) {
  static const NiFixedString none;
  return index < MAP_NAME_COUNT ? g_mapNames[index] : none;
}

// Leaves index untouched when it returns false. Equal pointers match without reading the text, and
// the null checks keep strcmp from being given null.
bool NiTexturingProperty::GetMapIndexFromName(const NiFixedString& name, uint32_t& index) {
  for (uint32_t i = 0; i < MAP_NAME_COUNT; ++i) {
    const char* entry = g_mapNames[i];
    const char* asked = name;
    if (entry == asked || (entry && asked && std::strcmp(entry, asked) == 0)) {
      index = i;
      return true;
    }
  }
  return false;
}

void NiTexturingProperty::CreateMapNames() {
  for (uint32_t i = 0; i < MAP_NAME_COUNT; ++i) g_mapNames[i] = kMapNames[i];
}

void NiTexturingProperty::ReleaseMapNames() {
  for (NiFixedString& n : g_mapNames) n = nullptr;
}

// Gives the clone its own map records, since each property deletes its own; the textures inside
// are shared with the original.
NiObject* NiTexturingProperty::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTexturingProperty;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  // Clears whatever the clone already holds, then sizes its list like the original's, so each map
  // keeps its slot and gaps stay gaps.
  for (Map* m : clone->m_kMaps) delete m;
  clone->m_kMaps.assign(m_kMaps.size(), nullptr);
  for (size_t i = 0; i < m_kMaps.size(); ++i)
    if (m_kMaps[i]) clone->m_kMaps[i] = m_kMaps[i]->Copy();
  if (m_pkShaderMaps) {
    clone->m_pkShaderMaps = new std::vector<ShaderMap*>(m_pkShaderMaps->size(), nullptr);
    for (size_t i = 0; i < m_pkShaderMaps->size(); ++i)
      if (ShaderMap* m = (*m_pkShaderMaps)[i])
        (*clone->m_pkShaderMaps)[i] = static_cast<ShaderMap*>(m->Copy());
  }
  return clone;
}

// Reads flags, maps and shader maps, and queues a count for each decision taken. LinkFromStream
// depends on finding these counts in exactly this order.
void NiTexturingProperty::LoadFromStream(NiStream& stream) {
  NiProperty::LoadFromStream(stream);
  const uint32_t version = stream.GetFileVersion();
  if (NewFlags(stream)) {
    stream.LoadValue(m_usFlags);
    // The stored decal count is not relied on; LinkFromStream counts the decals and sets it.
    SetDecalCount(0);
  } else {
    // Older files store just the apply mode, as 32 bits. The two deprecated modes are turned into
    // modulate.
    uint32_t apply = 0;
    stream.LoadValue(apply);
    if (apply == APPLY_DEPRECATED_3 || apply == APPLY_DEPRECATED_4) apply = APPLY_MODULATE;
    SetApplyMode(apply);
  }
  const bool modern = version >= NiStream::GetVersion(20, 2, 0, 5);
  uint32_t n = 0;
  stream.LoadValue(n);
  // Checks the count before the list is sized by it, so a bad number in the file does not lead to
  // a huge allocation.
  if (!stream.CheckCount(n, 1)) return;
  for (Map* m : m_kMaps) delete m;
  // Leaves two spare slots when an older file may have decals to move: 9 stored slots give a list
  // of 11.
  m_kMaps.assign(!modern && n > 6 ? n + 2 : n, nullptr);
  stream.PushLinkIDCount(n);
  for (uint32_t i = 0; i < n; ++i) {
    const bool present = stream.LoadBool();
    // Queues 1 for a filled slot and 0 for an empty one, so the link pass knows which slots have a
    // texture link to take.
    stream.PushLinkIDCount(present ? 1 : 0);
    if (!present) continue;
    // The class must fit the file, as each kind reads a different amount. In older files the
    // parallax slot holds a decal, which has no offset value to read.
    Map* map = i == BUMP_INDEX                   ? new BumpMap
               : (i == PARALLAX_INDEX && modern) ? static_cast<Map*>(new ParallaxMap)
                                                 : new Map;
    map->Load(stream);
    if (i >= m_kMaps.size()) m_kMaps.resize(i + 1, nullptr);
    m_kMaps[i] = map;
  }
  uint32_t m = 0;
  stream.LoadValue(m);
  if (!stream.CheckCount(m, 1)) return;
  stream.PushLinkIDCount(m);
  if (m) {
    if (!m_pkShaderMaps) m_pkShaderMaps = new std::vector<ShaderMap*>;
    m_pkShaderMaps->assign(m, nullptr);
  }
  for (uint32_t i = 0; i < m; ++i) {
    const bool present = stream.LoadBool();
    stream.PushLinkIDCount(present ? 1 : 0);
    if (!present) continue;
    auto* map = new ShaderMap;
    map->Load(stream);
    (*m_pkShaderMaps)[i] = map;
  }
  // Recomputed from the maps actually loaded, whatever the file's flags said.
  UpdateMultiTextureFlag(BASE_INDEX);
}

void NiTexturingProperty::LinkFromStream(NiStream& stream) {
  NiProperty::LinkFromStream(stream);
  // Takes the next link ID even when there is no map to receive it, so that later maps still get
  // their own links. A linked object that is not a texture is logged, and the map is left without
  // one.
  auto textureOf = [&](Map* map) {
    NiObject* linked = stream.GetObjectFromLinkID();
    auto* texture = NiDynamicCast<NiTexture>(linked);
    if (linked && !texture)
      plat::Log("texturing: a texture link to a %s is dropped",
                linked->GetClassRecord()->GetName());
    if (map) map->SetTexture(texture);
  };
  const uint32_t n = stream.GetLinkIDCount();
  uint32_t decals = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Consumes the slot's queued count; an empty slot has no link ID to take.
    if (!stream.GetLinkIDCount()) continue;
    textureOf(GetMap(i));
    // Slots after the parallax one are decals. Those that older files kept in the two earlier
    // slots are added further down.
    if (i > PARALLAX_INDEX) ++decals;
  }
  if (stream.GetFileVersion() < NiStream::GetVersion(20, 2, 0, 5) && m_kMaps.size() > 7) {
    // Those files kept their first two decals where the normal and parallax
    // maps are now: they move in front of the later decals.
    Map* moved[2] = {m_kMaps[NORMAL_INDEX], m_kMaps[PARALLAX_INDEX]};
    const uint32_t k = (moved[0] ? 1u : 0u) + (moved[1] ? 1u : 0u);
    if (k) {
      // Cleared because the pointers are about to reappear in decal slots, and a map listed twice
      // would be deleted twice.
      m_kMaps[NORMAL_INDEX] = m_kMaps[PARALLAX_INDEX] = nullptr;
      // Sets the later decals aside without their empty tail, which includes the spare slots from
      // loading. With A and B in the two old places and C as the first later decal, the decal
      // slots end up as A, B, C.
      std::vector<Map*> later(m_kMaps.begin() + DECAL_BASE, m_kMaps.end());
      while (!later.empty() && !later.back()) later.pop_back();
      m_kMaps.resize(DECAL_BASE);
      for (Map* mv : moved)
        if (mv) m_kMaps.push_back(mv);
      m_kMaps.insert(m_kMaps.end(), later.begin(), later.end());
      // Keeps at least two decal slots, as when a single decal was moved and none followed it.
      if (m_kMaps.size() < DECAL_BASE + 2) m_kMaps.resize(DECAL_BASE + 2, nullptr);
      // The moved maps were not counted above: in the case of A, B and C, the count goes from 1 to
      // 3.
      decals += k;
    }
  }
  SetDecalCount(decals);
  // The shader maps' counts were queued after those of the ordinary maps, so they are read last.
  const uint32_t m = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < m; ++i)
    if (stream.GetLinkIDCount()) textureOf(GetShaderMap(i));
  // Moving maps may have changed which slots are filled, so the flag is derived again.
  UpdateMultiTextureFlag(BASE_INDEX);
}

// Registers the textures of both lists, so that the links Map::Save writes have registered objects
// behind them. Map records are not registered; they are written inside the property.
bool NiTexturingProperty::RegisterForSave(NiStream& stream) {
  if (!NiProperty::RegisterForSave(stream)) return false;
  for (Map* m : m_kMaps)
    if (m && m->GetTexture()) m->GetTexture()->RegisterForSave(stream);
  for (uint32_t i = 0; i < GetShaderMapCount(); ++i)
    if (ShaderMap* m = GetShaderMap(i); m && m->GetTexture())
      m->GetTexture()->RegisterForSave(stream);
  return true;
}

void NiTexturingProperty::SaveToStream(NiStream& stream) {
  NiProperty::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
  stream.SaveValue(uint32_t(m_kMaps.size()));
  for (const Map* m : m_kMaps) {
    stream.SaveBool(m != nullptr);
    if (m) m->Save(stream);
  }
  stream.SaveValue(GetShaderMapCount());
  for (uint32_t i = 0; i < GetShaderMapCount(); ++i) {
    const ShaderMap* m = GetShaderMap(i);
    stream.SaveBool(m != nullptr);
    if (m) m->Save(stream);
  }
}

// Compares slot by slot: the lists must have equal length and the same gaps, with equal maps in
// the filled slots. The cast relies on the base comparison having refused other classes.
bool NiTexturingProperty::IsEqualTo(const NiObject* other) const {
  if (!NiProperty::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTexturingProperty*>(other);
  if (m_usFlags != o->m_usFlags || m_kMaps.size() != o->m_kMaps.size()) return false;
  for (size_t i = 0; i < m_kMaps.size(); ++i) {
    const Map *a = m_kMaps[i], *b = o->m_kMaps[i];
    if (bool(a) != bool(b)) return false;
    if (a && !a->IsEqual(*b)) return false;
  }
  // A missing shader list and an empty one count as different; two missing ones are equal.
  if (bool(m_pkShaderMaps) != bool(o->m_pkShaderMaps)) return false;
  if (!m_pkShaderMaps) return true;
  if (m_pkShaderMaps->size() != o->m_pkShaderMaps->size()) return false;
  for (size_t i = 0; i < m_pkShaderMaps->size(); ++i) {
    const ShaderMap *a = (*m_pkShaderMaps)[i], *b = (*o->m_pkShaderMaps)[i];
    if (bool(a) != bool(b)) return false;
    if (a && !a->IsEqual(*b)) return false;
  }
  return true;
}

namespace {
// The names follow the numeric clamp values, so the order of the table matters. The range check
// covers a value without a name.
const char* ClampName(uint32_t v) {
  static const char* const names[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T",
                                      "WRAP_S_WRAP_T"};
  return v < 4 ? names[v] : "UNKNOWN!!!";
}
// The filter field has four bits but there are six names, so values 6 to 15 reach the fallback.
const char* FilterName(uint32_t v) {
  static const char* const names[] = {"FILTER_NEAREST",         "FILTER_BILERP",
                                      "FILTER_TRILERP",         "FILTER_NEAREST_MIPNEAREST",
                                      "FILTER_NEAREST_MIPLERP", "FILTER_BILERP_MIPNEAREST"};
  return v < 6 ? names[v] : "UNKNOWN!!!";
}
// Adds the lines shared by ordinary and shader maps; the caller adds the slot's heading first.
void AddMapLines(NiViewerStringsArray* strings, const NiTexturingProperty::Map& m) {
  strings->Add(NiMakeViewerPointer("m_spTexture ", m.GetTexture()));
  strings->Add(NiMakeViewerText("Clamp Mode ", ClampName(m.GetClampMode())));
  strings->Add(NiMakeViewerText("Filter Mode", FilterName(m.GetFilterMode())));
  strings->Add(NiMakeViewerUInt("Texture Coord Index ", m.GetTextureIndex()));
}
}  // namespace

void NiTexturingProperty::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiProperty::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTexturingProperty"));
  // One label for each slot below DECAL_BASE. Decals have no fixed number, so their labels are
  // formatted with a number counted from the first decal slot.
  static const char* const labels[] = {"MultiTexture Base Map",   "MultiTexture Dark Map",
                                       "MultiTexture Detail Map", "MultiTexture Gloss Map",
                                       "MultiTexture Glow Map",   "MultiTexture Bump Map",
                                       "MultiTexture Normal Map", "MultiTexture Parallax Map"};
  for (uint32_t i = 0; i < m_kMaps.size(); ++i) {
    const Map* m = m_kMaps[i];
    if (!m) continue;
    if (i < DECAL_BASE) {
      strings->Add(NiMakeViewerUInt(labels[i], i));
    } else {
      char label[40];
      std::snprintf(label, sizeof(label), "MultiTexture Decal Map %d", int(i - DECAL_BASE));
      strings->Add(NiMakeViewerUInt(label, i));
    }
    // SetMap accepts any kind of map in any slot, so the type is checked as well as the index
    // before casting: 1 goes with BumpMap and, below, 2 with ParallaxMap.
    if (i == BUMP_INDEX && m->GetMapType() == 1) {
      const auto* b = static_cast<const BumpMap*>(m);
      strings->Add(NiMakeViewerFloat("m_fLumaScale", b->m_fLumaScale));
      strings->Add(NiMakeViewerFloat("m_fLumaOffset", b->m_fLumaOffset));
      strings->Add(NiMakeViewerFloat("m_fBumpMat00", b->m_fBumpMat[0][0]));
      strings->Add(NiMakeViewerFloat("m_fBumpMat01", b->m_fBumpMat[0][1]));
      strings->Add(NiMakeViewerFloat("m_fBumpMat10", b->m_fBumpMat[1][0]));
      strings->Add(NiMakeViewerFloat("m_fBumpMat11", b->m_fBumpMat[1][1]));
    } else if (i == PARALLAX_INDEX && m->GetMapType() == 2) {
      strings->Add(
          NiMakeViewerFloat("m_fParallaxOffset", static_cast<const ParallaxMap*>(m)->m_fOffset));
    }
    AddMapLines(strings, *m);
  }
  // Shader maps are listed after the others, with their own slot number and ID; empty slots are
  // passed over.
  for (uint32_t i = 0; i < GetShaderMapCount(); ++i) {
    const ShaderMap* m = GetShaderMap(i);
    if (!m) continue;
    strings->Add(NiMakeViewerUInt("Shader Map", i));
    strings->Add(NiMakeViewerUInt("m_uiID", m->m_uiID));
    AddMapLines(strings, *m);
  }
}
