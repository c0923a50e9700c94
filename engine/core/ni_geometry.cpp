/*
 * Keeps a drawable's materials and their cached shaders, and handles its drawing state, culling,
 * streaming, comparison and cloning. Property and effect updates store the new state and mark the
 * listed materials stale, so GetCurrentShader gives null until GetShaderFromMaterial has asked the
 * active material again. Loading goes in three steps: LoadFromStream reads values and link ids,
 * LinkFromStream turns the ids into objects, and PostLinkFromStream checks the skin against the
 * mesh. Vertex data is shared between a geometry and its clones, so changes to it show in both.
 */
#include "engine/core/ni_geometry.h"

#include <new>

#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "platform/log.h"

NiImplementRTTI(NiGeometry, NiAVObject);

NiGeometry::NiGeometry() = default;
NiGeometry::NiGeometry(NiGeometryData* data) : m_spModelData(data) {}

NiGeometry::~NiGeometry() { FreeMaterials(); }

// Every slot up to the capacity holds a constructed object, not only those in use, so destruction
// runs over the capacity. The members are reset so that the list can be filled again.
void NiGeometry::FreeMaterials() {
  for (uint32_t i = 0; i < m_uiMaterialCapacity; ++i) m_pkMaterials[i].~NiMaterialInstance();
  NiMemFree(m_pkMaterials);
  m_pkMaterials = nullptr;
  m_uiMaterialCapacity = m_uiMaterialCount = 0;
  m_iActiveMaterial = -1;
}

// Null is ignored, so this call cannot take the data away from a geometry.
void NiGeometry::SetModelData(NiGeometryData* data) {
  if (data) m_spModelData = data;
}

// Materials are compared by pointer alone: adding a listed one again returns false and leaves its
// extra data unchanged. False also covers a null material and a failed allocation.
bool NiGeometry::AddMaterial(NiMaterial* material, uint32_t extraData) {
  if (!material) return false;
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i)
    if (m_pkMaterials[i].m_spMaterial == material) return false;
  if (m_uiMaterialCount == m_uiMaterialCapacity) {
    // The capacity goes 1, 2, 4, 8, so a third material arriving at a full array of 2 makes room
    // for 4. If growth is refused or the allocation fails, the old array is still intact.
    const uint32_t capacity = m_uiMaterialCapacity ? m_uiMaterialCapacity * 2 : 1;
    if (capacity >= 0x10000000u) return false;
    auto* fresh =
        static_cast<NiMaterialInstance*>(NiMemAlloc(sizeof(NiMaterialInstance) * capacity));
    if (!fresh) return false;
    // The copies are made before the old entries are destroyed, so the shaders and materials stay
    // referenced throughout. Spare slots are constructed too, because later adds assign to them
    // and FreeMaterials destroys them.
    for (uint32_t i = 0; i < capacity; ++i)
      new (fresh + i)
          NiMaterialInstance(i < m_uiMaterialCount ? m_pkMaterials[i] : NiMaterialInstance());
    for (uint32_t i = 0; i < m_uiMaterialCapacity; ++i) m_pkMaterials[i].~NiMaterialInstance();
    NiMemFree(m_pkMaterials);
    m_pkMaterials = fresh;
    m_uiMaterialCapacity = capacity;
  }
  NiMaterialInstance& r = m_pkMaterials[m_uiMaterialCount++];
  r.m_spCachedShader = nullptr;
  r.m_spMaterial = material;
  r.m_uiMaterialExtraData = extraData;
  r.m_eNeedsUpdate = 1;
  return true;
}

// Null deselects the active material but keeps the list. A material already listed is selected
// with the extra data it was added with; the argument counts only for a new entry.
bool NiGeometry::ApplyAndSetActiveMaterial(NiMaterial* material, uint32_t extraData) {
  if (!material) {
    m_iActiveMaterial = -1;
    return true;
  }
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i)
    if (m_pkMaterials[i].m_spMaterial == material) {
      m_iActiveMaterial = int32_t(i);
      return true;
    }
  // AddMaterial appends, so a new entry is the last one. When nothing could be added, no material
  // is active.
  m_iActiveMaterial = AddMaterial(material, extraData) ? int32_t(m_uiMaterialCount - 1) : -1;
  return true;
}

bool NiGeometry::ApplyAndSetActiveMaterialByName(const NiFixedString& name, uint32_t extraData) {
  NiMaterial* m = NiMaterial::FindByName(name);
  // If this lookup gives null as well, the call below clears the active material.
  if (!m) m = NiMaterial::FindOrCreate(name);
  return ApplyAndSetActiveMaterial(m, extraData);
}

NiShader* NiMaterialInstance::GetCachedShader(const NiGeometry* geometry,
                                              const NiSkinInstance* skin,
                                              const NiPropertyState* props,
                                              const NiDynamicEffectState* effects) const {
  if (!m_spCachedShader || m_eNeedsUpdate == 1) return nullptr;
  // State 2 is set by UpdateShaderFromMaterial, so the geometry's flag forces a fresh choice only
  // for shaders chosen there. State 0, set by SetMaterialNeedsUpdate(false), passes this test
  // whatever the flag says.
  if (m_eNeedsUpdate == 2 && geometry && geometry->GetDefaultMaterialNeedsUpdateFlag())
    return nullptr;
  // With no material to ask, the cached shader is served as it is.
  if (!m_spMaterial) return m_spCachedShader;
  return m_spMaterial->IsShaderCurrent(m_spCachedShader, geometry, skin, props, effects,
                                       m_uiMaterialExtraData)
             ? m_spCachedShader.Get()
             : nullptr;
}

NiShader* NiMaterialInstance::UpdateShaderFromMaterial(NiGeometry* geometry,
                                                       const NiSkinInstance* skin,
                                                       const NiPropertyState* props,
                                                       const NiDynamicEffectState* effects) {
  if (!m_spMaterial) return m_spCachedShader;
  NiShader* shader =
      m_spMaterial->GetCurrentShader(geometry, skin, props, effects, m_uiMaterialExtraData);
  if (!shader) return nullptr;
  // SetupGeometry runs only when the shader changes; the same answer just returns the instance to
  // state 2. Caching first keeps the shader referenced during the setup.
  if (shader != m_spCachedShader) {
    m_spCachedShader = shader;
    shader->SetupGeometry(geometry);
  }
  m_eNeedsUpdate = 2;
  return m_spCachedShader;
}

NiShader* NiGeometry::GetCurrentShader() const {
  if (m_iActiveMaterial < 0 || uint32_t(m_iActiveMaterial) >= m_uiMaterialCount) return nullptr;
  return m_pkMaterials[m_iActiveMaterial].GetCachedShader(this, m_spSkinInstance, m_spPropertyState,
                                                          m_spEffectState);
}

// Unlike GetCurrentShader, this asks the material on each call and may replace the cached shader.
NiShader* NiGeometry::GetShaderFromMaterial() {
  if (m_iActiveMaterial < 0 || uint32_t(m_iActiveMaterial) >= m_uiMaterialCount) return nullptr;
  return m_pkMaterials[m_iActiveMaterial].UpdateShaderFromMaterial(
      this, m_spSkinInstance, m_spPropertyState, m_spEffectState);
}

void NiGeometry::RenderImmediate(NiRenderer* renderer) {
  // Work deferred to the draw (vertex morphs) is done only for what is drawn.
  for (NiTimeController* c = GetControllers(); c; c = c->GetNext()) c->BeforeDraw();
  // The base version issues no draw of its own; it only hands over the states stored by the
  // property and effect passes.
  if (renderer) renderer->SetStates(m_spPropertyState, m_spEffectState);
}

void NiGeometry::CalculateNormals() {
  if (m_spModelData) m_spModelData->CalculateNormals();
}

void NiGeometry::SetMaterialNeedsUpdate(bool flag) {
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i) m_pkMaterials[i].m_eNeedsUpdate = flag ? 1 : 0;
}

void NiGeometry::UpdatePropertiesDown(NiPropertyState* state) {
  // The cached shaders were chosen for the previous state, so they are marked stale along with the
  // change.
  m_spPropertyState = PushLocalProperties(state, true);
  SetMaterialNeedsUpdate(true);
}

void NiGeometry::UpdateEffectsDown(NiDynamicEffectState* state) {
  m_spEffectState = state;
  SetMaterialNeedsUpdate(true);
}

void NiGeometry::UpdateWorldBound() {
  // Without model data the previous world bound stays in place.
  if (m_spModelData) m_kWorldBound = NiBound::Transform(m_spModelData->GetBound(), m_kWorld);
}

void NiGeometry::OnVisible(NiCullingProcess& process) {
  if (process.GetUseVirtualAppend())
    process.AppendObject(*this);
  else if (NiVisibleArray* set = process.GetVisibleSet())
    set->Add(*this);
}

void NiGeometry::PurgeRendererData(NiRenderer* renderer) {
  NiAVObject::PurgeRendererData(renderer);
  if (renderer && m_spModelData) renderer->PurgeGeometryDataImpl(m_spModelData);
  // The materials and the active index remain, so the next lookup finds no cached shader and the
  // material has to be asked again.
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i) m_pkMaterials[i].m_spCachedShader = nullptr;
}

// Bakes the transform into the vertex data itself, so every geometry sharing that data changes
// with it. The local transform is left as it was.
void NiGeometry::ApplyTransform(const NiMatrix3& m, const NiPoint3& t, bool inParentFrame) {
  if (!m_spModelData) return;
  NiMatrix3 mm = m;
  NiPoint3 tt = t;
  if (inParentFrame) {
    const NiMatrix3& r = m_kLocal.m_Rotate;
    const NiPoint3& T = m_kLocal.m_Translate;
    // A vertex v lies at s * R * v + T in the parent's frame, and solving for the vertex that
    // lands on the transformed position gives these two terms. With no rotation, s = 2, T =
    // (1,0,0) and t = (4,0,0), tt is (2,0,0): a vertex at the origin moves from x = 1 to 2 * 2 + 1
    // = 5. The local scale must not be zero.
    mm = r.TransposeTimes(m * r);
    tt = r.TransposeTimesPoint(m * T + t - T) * (1.0f / m_kLocal.m_fScale);
  }
  NiGeometryData& d = *m_spModelData;
  if (NiPoint3* v = d.GetVertices())
    for (uint32_t i = 0; i < d.GetVertexCount(); ++i) v[i] = mm * v[i] + tt;
  if (NiPoint3* n = d.GetNormals()) {
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling.
    // Lengths are not restored: a uniform scale of 2 halves them.
    NiMatrix3 inv;
    mm.Inverse(inv);
    const NiMatrix3 normalMatrix = inv.Transpose();
    for (uint32_t i = 0; i < d.GetVertexCount(); ++i) n[i] = normalMatrix * n[i];
  }
  // The model bound has to follow the moved vertices; the world bound picks it up at the next
  // UpdateWorldBound.
  NiBound b;
  b.ComputeFromData(d.GetVertexCount(), d.GetVertices());
  d.SetBound(b);
}

// --- Streaming --------------------------------------------------------------------

void NiGeometry::LoadFromStream(NiStream& stream) {
  NiAVObject::LoadFromStream(stream);
  // The two ids are the model data and then the skin instance, the order in which LinkFromStream
  // collects them and SaveToStream writes them.
  stream.ReadLinkID();
  stream.ReadLinkID();
  const uint32_t version = stream.GetFileVersion();
  if (version >= NiStream::GetVersion(20, 2, 0, 5)) {
    uint32_t count = 0;
    stream.LoadValue(count);
    // A rejected count becomes zero, so no entries are read and the stored active index is
    // discarded below.
    if (!stream.CheckCount(count, 8)) count = 0;
    for (uint32_t i = 0; i < count; ++i) {
      NiFixedString name;
      uint32_t extra = 0;
      stream.LoadFixedString(name);
      stream.LoadValue(extra);
      NiMaterial* m = NiMaterial::FindByName(name);
      if (!m) m = NiMaterial::FindOrCreate(name);
      AddMaterial(m, extra);
    }
    int32_t active = -1;
    stream.LoadValue(active);
    m_iActiveMaterial = count ? active : -1;
    // AddMaterial skips null and repeated materials, so the list can be shorter than the count.
    // With three names of which one gives no material, a stored index of 2 is out of range and
    // becomes -1.
    if (m_iActiveMaterial >= int32_t(m_uiMaterialCount)) m_iActiveMaterial = -1;
  } else if (stream.LoadBool()) {
    // Older files name a shader: the material of that name, or a single-shader
    // material made for it, becomes active.
    NiFixedString name;
    if (version >= NiStream::GetVersion(20, 1, 0, 1)) {
      stream.LoadFixedString(name);
    } else {
      char* text = stream.LoadCString();
      name.AssignText(text);
      // The loaded text is owned here and is released once the name has been assigned from it.
      NiMemFree(text);
    }
    uint32_t extra = 0;
    stream.LoadValue(extra);
    if (NiMaterial* m = NiSingleShaderMaterial::Create(name, true))
      ApplyAndSetActiveMaterial(m, extra);
  }
  // Files before this version do not store the flag, so it keeps its initial value of true.
  if (version >= NiStream::GetVersion(20, 2, 0, 7)) m_bDefaultMaterialDirty = stream.LoadBool();
  // A geometry left without materials takes the renderer's default if a renderer exists. The flag
  // is set afterwards and so overrides the value read from the file.
  if (m_uiMaterialCount == 0 && NiRenderer::GetRenderer()) {
    NiRenderer::GetRenderer()->ApplyDefaultMaterial(this);
    m_bDefaultMaterialDirty = true;
  }
}

void NiGeometry::LinkFromStream(NiStream& stream) {
  NiAVObject::LinkFromStream(stream);
  NiObject* data = stream.GetObjectFromLinkID();
  // A link to an object of another type casts to null, so the load goes on without it.
  m_spModelData = NiDynamicCast<NiGeometryData>(data);
  if (data && !m_spModelData)
    plat::Log("scene files: a geometry's data is a %s; left empty",
              data->GetClassRecord()->GetName());
  NiObject* skin = stream.GetObjectFromLinkID();
  m_spSkinInstance = NiDynamicCast<NiSkinInstance>(skin);
  if (skin && !m_spSkinInstance)
    plat::Log("scene files: a geometry's skin instance is a %s; none kept",
              skin->GetClassRecord()->GetName());
}

void NiGeometry::PostLinkFromStream(NiStream& stream) {
  NiAVObject::PostLinkFromStream(stream);
  // This check waits until after linking because it needs both the skin's data and the mesh
  // resolved.
  const NiSkinData* skin = m_spSkinInstance ? m_spSkinInstance->GetSkinData() : nullptr;
  if (!skin || !m_spModelData) return;
  // Software skinning writes straight into the vertex array: a weight for a
  // vertex the mesh does not have would write past it.
  const uint16_t vertices = m_spModelData->GetVertexCount();
  // One bad weight drops the whole skin, while the geometry stays: a 100-vertex mesh accepts
  // indices 0 to 99, and a weight for 100 fails.
  for (uint32_t b = 0; b < skin->GetBoneCount(); ++b)
    for (const NiSkinData::BoneVertData& w : skin->GetBone(b).m_kWeights)
      if (w.m_usVert >= vertices) {
        plat::Log("scene files: a skin weights vertex %u of a %u-vertex mesh; skin dropped",
                  uint32_t(w.m_usVert), uint32_t(vertices));
        m_spSkinInstance = nullptr;
        return;
      }
}

void NiGeometry::SetSkinInstance(NiSkinInstance* skin) { m_spSkinInstance = skin; }

bool NiGeometry::RegisterForSave(NiStream& stream) {
  if (!NiAVObject::RegisterForSave(stream)) return false;
  if (m_spModelData) m_spModelData->RegisterForSave(stream);
  if (m_spSkinInstance) m_spSkinInstance->RegisterForSave(stream);
  // SaveToStream writes the material names as fixed strings, so they are registered with the
  // stream beforehand.
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i)
    if (m_pkMaterials[i].m_spMaterial)
      stream.RegisterFixedString(m_pkMaterials[i].m_spMaterial->GetName());
  return true;
}

void NiGeometry::SaveToStream(NiStream& stream) {
  NiAVObject::SaveToStream(stream);
  stream.SaveLinkID(m_spModelData);
  stream.SaveLinkID(m_spSkinInstance);
  stream.SaveValue(m_uiMaterialCount);
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i) {
    stream.SaveFixedString(m_pkMaterials[i].m_spMaterial->GetName());
    stream.SaveValue(m_pkMaterials[i].m_uiMaterialExtraData);
  }
  stream.SaveValue(m_iActiveMaterial);
  stream.SaveBool(m_bDefaultMaterialDirty);
}

bool NiGeometry::IsEqualTo(const NiObject* other) const {
  if (!NiAVObject::IsEqualTo(other)) return false;
  // The cast relies on the base comparison having turned away null and objects of other types.
  // Materials and cached shaders are not compared in this method.
  const auto* o = static_cast<const NiGeometry*>(other);
  if (!m_spSkinInstance != !o->m_spSkinInstance) return false;
  if (m_spSkinInstance && !m_spSkinInstance->IsEqualTo(o->m_spSkinInstance)) return false;
  if (m_bDefaultMaterialDirty != o->m_bDefaultMaterialDirty) return false;
  // Two geometries without data are equal here; one with and one without are not.
  if (!m_spModelData || !o->m_spModelData) return !m_spModelData == !o->m_spModelData;
  return m_spModelData->IsEqualTo(o->m_spModelData);
}

void NiGeometry::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiAVObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiGeometry"));
}

void NiGeometry::CopyMembers(NiGeometry* clone, NiCloningContext& context) {
  // The clone refers to the same vertex data rather than a copy. Its skin and materials are filled
  // in later by ProcessClone.
  clone->SetModelData(m_spModelData);
  // The shared data was packed in this layout; a clone building its own
  // would repack data whose arrays may already have gone to the device.
  clone->m_spShaderDecl = m_spShaderDecl;
  clone->m_bDefaultMaterialDirty = m_bDefaultMaterialDirty;
  NiAVObject::CopyMembers(clone, context);
}

void NiGeometry::ProcessClone(NiCloningContext& context) {
  NiAVObject::ProcessClone(context);
  NiObject* found = nullptr;
  // The clone is looked up in the context's map; without an entry there is nothing to complete.
  if (!context.m_cloneMap.GetAt(this, found) || !found) return;
  auto* clone = static_cast<NiGeometry*>(found);
  if (m_spSkinInstance)
    clone->m_spSkinInstance =
        static_cast<NiSkinInstance*>(m_spSkinInstance->GetOrCreateClone(context));
  for (uint32_t i = 0; i < m_uiMaterialCount; ++i)
    clone->AddMaterial(m_pkMaterials[i].m_spMaterial, m_pkMaterials[i].m_uiMaterialExtraData);
  const NiMaterial* active = GetActiveMaterial();
  // The active material is found again by pointer, since its position in the clone's list may
  // differ. With none active nothing matches, because AddMaterial never lists null, and the index
  // stays -1.
  clone->m_iActiveMaterial = -1;
  for (uint32_t i = 0; i < clone->m_uiMaterialCount; ++i)
    if (clone->m_pkMaterials[i].m_spMaterial == active) clone->m_iActiveMaterial = int32_t(i);
}

void NiGeometry::SetDataConsistency(uint16_t consistency) {
  // The setting belongs to the shared data, so it applies to each geometry using it.
  if (m_spModelData) m_spModelData->SetConsistency(consistency);
}
