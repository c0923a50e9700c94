/*
 * Gives a scene object its place in the graph and keeps its derived state current. A downward pass
 * runs controllers, composes the world transform from the parent's, then refreshes the bound;
 * afterwards the parent's upward pass is started. Property and effect state is gathered from the
 * ancestors and handed to virtual hooks that are empty here. Streaming and cloning share one rule:
 * properties go in at the head, so both walk the list backwards to keep its order.
 */
#include "engine/core/ni_av_object.h"

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_transform_compose.h"
#include "platform/log.h"

NiImplementRTTI(NiAVObject, NiObjectNET);

NiAVObject::NiAVObject() = default;

NiAVObject::~NiAVObject() { RemoveAllProperties(); }

// --- Properties -------------------------------------------------------------------

void NiAVObject::AddProperty(NiProperty* property) {
  // The new property is appended, then swapped down to index 0, so the rest keep their order:
  // adding C to [A, B] gives [A, B, C], [A, C, B], then [C, A, B]. Null is stored like any other
  // entry. If the append fails, the list is left unrotated.
  if (!m_kProperties.push_back(property)) return;
  for (uint32_t i = m_kProperties.size() - 1; i > 0; --i) {
    NiPointer<NiProperty> t = std::move(m_kProperties[i]);
    m_kProperties[i] = std::move(m_kProperties[i - 1]);
    m_kProperties[i - 1] = std::move(t);
  }
}

NiProperty* NiAVObject::GetProperty(int32_t type) const {
  for (const auto& p : m_kProperties)
    if (p && p->Type() == type) return p;
  return nullptr;
}

// Takes out the first match from the head; a second property of the same type stays. The local
// pointer holds a reference while the later entries shift down over the slot, so the property
// survives to be returned.
NiPointer<NiProperty> NiAVObject::RemoveProperty(int32_t type) {
  for (uint32_t i = 0; i < m_kProperties.size(); ++i) {
    if (!m_kProperties[i] || m_kProperties[i]->Type() != type) continue;
    NiPointer<NiProperty> found = m_kProperties[i];
    for (uint32_t j = i; j + 1 < m_kProperties.size(); ++j)
      m_kProperties[j] = std::move(m_kProperties[j + 1]);
    m_kProperties.resize(m_kProperties.size() - 1);
    return found;
  }
  return nullptr;
}

void NiAVObject::RemoveAllProperties() { m_kProperties.clear(); }

void NiAVObject::SetCollisionObject(NiObject* object) {
  m_spCollisionObject = RefuseSceneLink(object, "collision object");
}

// Scene objects and geometry data are turned away because a link to them could close a loop in the
// graph. Callers store the result directly, so a refused link also clears what they held before.
NiObject* NiAVObject::RefuseSceneLink(NiObject* linked, const char* what) {
  if (!linked) return nullptr;
  if (NiDynamicCast<NiAVObject>(linked) || NiDynamicCast<NiGeometryData>(linked)) {
    plat::Log("engine: a %s cannot be a %s; left empty", linked->GetClassRecord()->GetName(), what);
    return nullptr;
  }
  return linked;
}

bool NiAVObject::HasPropertyControllers() const {
  for (const auto& p : m_kProperties)
    if (p && p->GetControllers()) return true;
  return false;
}

bool NiAVObject::HasTransformController() const {
  for (NiTimeController* c = GetControllers(); c; c = c->GetNext())
    if (c->IsTransformController()) return true;
  return false;
}

// --- Updates ----------------------------------------------------------------------

void NiAVObject::UpdateObjectControllers(float time, bool withProperties) {
  // Property controllers run before the object's own. Properties without a controller are skipped.
  if (withProperties)
    for (const auto& p : m_kProperties)
      if (p && p->GetControllers()) p->Update(time);
  for (NiTimeController* c = GetControllers(); c; c = c->GetNext()) c->Update(time);
}

void NiAVObject::UpdateControllers(float time) { UpdateObjectControllers(time, true); }

void NiAVObject::Update(float time, bool updateControllers) {
  // The object's own pass must finish first, so that the parent's upward pass works from current
  // values.
  UpdateDownwardPass(time, updateControllers);
  if (m_pkParent) m_pkParent->UpdateUpwardPass();
}

void NiAVObject::UpdateSelected(float time) {
  UpdateSelectedDownwardPass(time);
  if (m_pkParent) m_pkParent->UpdateUpwardPass();
}

// Reads the parent's world transform as it stands, so parents have to be updated before their
// children. A root's world transform is its local one.
void NiAVObject::UpdateWorldData() {
  if (m_pkParent)
    NiComposeTransformInto(m_pkParent->m_kWorld, m_kLocal, m_kWorld);
  else
    m_kWorld = m_kLocal;
}

void NiAVObject::UpdateDownwardPass(float time, bool updateControllers) {
  // Controllers may change the local transform, the world transform is built from it, and the
  // bound hook comes last so that an override can use the new world transform.
  if (updateControllers) UpdateObjectControllers(time, true);
  UpdateWorldData();
  UpdateWorldBound();
}

void NiAVObject::UpdateSelectedDownwardPass(float time) {
  UpdateObjectControllers(time, (m_uFlags & SELECTIVE_UPDATE_PROPERTY_CONTROLLERS) != 0);
  if (m_uFlags & SELECTIVE_UPDATE_TRANSFORMS) {
    UpdateWorldData();
    UpdateWorldBound();
  }
}

void NiAVObject::UpdateRigidDownwardPass(float time) {
  // The qualified call skips virtual dispatch, so an override of the selected pass is not entered;
  // the transform and bound hooks it calls still dispatch normally.
  NiAVObject::UpdateSelectedDownwardPass(time);
}

void NiAVObject::SetSelectiveUpdateFlags(bool& selectiveUpdate, bool selectiveUpdateTransforms,
                                         bool& rigid) {
  // A transform controller or a driving sequence makes the object non-rigid, and that alone turns
  // on transform updates. A rigid object still gets them when the caller passes
  // selectiveUpdateTransforms: with no controllers at all, true sets both 0x0002 and 0x0004, while
  // false clears both.
  rigid = !(HasTransformController() || (m_uFlags & DRIVEN_BY_SEQUENCE));
  const bool transforms = selectiveUpdateTransforms || !rigid;
  const bool propControllers = HasPropertyControllers();
  if (transforms || propControllers || GetControllers()) {
    selectiveUpdate = true;
    SetBit(SELECTIVE_UPDATE, true);
    SetBit(SELECTIVE_UPDATE_TRANSFORMS, transforms);
  } else {
    selectiveUpdate = false;
    SetBit(SELECTIVE_UPDATE | SELECTIVE_UPDATE_TRANSFORMS, false);
  }
  SetBit(SELECTIVE_UPDATE_PROPERTY_CONTROLLERS, propControllers);
  SetBit(SELECTIVE_UPDATE_RIGID, true);
}

NiPropertyState* NiAVObject::PushLocalProperties(NiPropertyState* state, bool copy) const {
  // With nothing to add, the incoming state is shared rather than copied. Pass copy as true when
  // others still use that state; in-place writes suit only a state the caller owns.
  if (m_kProperties.empty()) return state;
  NiPropertyState* out = copy ? new NiPropertyState(*state) : state;
  // In list order: of two properties of one kind the later one wins.
  for (const auto& p : m_kProperties)
    if (p) out->SetProperty(p);
  return out;
}

NiPropertyStatePtr NiAVObject::GatherPropertiesUpward() const {
  // The recursion reaches the root first, which makes a fresh state, and each level writes into it
  // on the way back. Properties nearer to this object therefore override those of its ancestors.
  NiPropertyStatePtr state =
      m_pkParent ? m_pkParent->GatherPropertiesUpward() : NiPropertyStatePtr(new NiPropertyState);
  PushLocalProperties(state, false);
  return state;
}

void NiAVObject::UpdateProperties() {
  // Gathering stops at the parent, so this object's own properties are not yet in the state; an
  // override of UpdatePropertiesDown has to push them.
  NiPropertyStatePtr state =
      m_pkParent ? m_pkParent->GatherPropertiesUpward() : NiPropertyStatePtr(new NiPropertyState);
  UpdatePropertiesDown(state);
}

NiDynamicEffectStatePtr NiAVObject::GatherEffectsUpward() const {
  return m_pkParent ? m_pkParent->GatherEffectsUpward() : nullptr;
}

void NiAVObject::UpdateEffects() {
  NiDynamicEffectStatePtr state = m_pkParent ? m_pkParent->GatherEffectsUpward() : nullptr;
  UpdateEffectsDown(state);
}

void NiAVObject::AttachParent(NiNode* parent) {
  // The old parent must let go before the pointer is overwritten. The link upward is a plain
  // pointer and holds no reference, and null leaves the object a root.
  if (m_pkParent) m_pkParent->DetachChild(this);
  m_pkParent = parent;
}

NiAVObject* NiAVObject::GetObjectByName(const NiFixedString& name) {
  // Without this check, a search for no name could match an unnamed object.
  if (!name.Exists()) return nullptr;
  return GetName() == name ? this : nullptr;
}

void NiAVObject::PurgeRendererData(NiRenderer* renderer) {
  if (!renderer) return;
  if (NiProperty* material = GetProperty(NiProperty::MATERIAL)) renderer->PurgeMaterial(material);
}

// --- Streaming --------------------------------------------------------------------

void NiAVObject::LoadFromStream(NiStream& stream) {
  NiObjectNET::LoadFromStream(stream);
  stream.LoadValue(m_uFlags);
  // In older files this bit is dropped on load, since 0x0040 is also NO_SORT and would make
  // geometry draw unsorted.
  if (stream.GetFileVersion() < NiStream::GetVersion(20, 0, 0, 4))
    m_uFlags &= uint16_t(~FILE_BIT_6);
  stream.LoadValues(&m_kLocal.m_Translate.x, 3);
  stream.LoadValues(&m_kLocal.m_Rotate.m[0][0], 9);
  stream.LoadValue(m_kLocal.m_fScale);
  // Links are only noted here, the property list first and the collision object second;
  // LinkFromStream must take them in that same order.
  stream.ReadLinkIDList();
  stream.ReadLinkID();
}

void NiAVObject::LinkFromStream(NiStream& stream) {
  NiObjectNET::LinkFromStream(stream);
  const uint32_t n = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < n; ++i) {
    NiObject* linked = stream.GetObjectFromLinkID();
    auto* property = NiDynamicCast<NiProperty>(linked);
    if (linked && !property)
      plat::Log("scene files: a %s is listed as a property; left empty",
                linked->GetClassRecord()->GetName());
    // A link of the wrong kind is entered as null, so the list keeps the length the file gave it.
    AddProperty(property);
  }
  m_spCollisionObject = RefuseSceneLink(stream.GetObjectFromLinkID(), "collision object");
}

bool NiAVObject::RegisterForSave(NiStream& stream) {
  // A false result from the base ends the walk here, before the linked objects are registered.
  if (!NiObjectNET::RegisterForSave(stream)) return false;
  for (const auto& p : m_kProperties)
    if (p) p->RegisterForSave(stream);
  if (m_spCollisionObject) m_spCollisionObject->RegisterForSave(stream);
  return true;
}

void NiAVObject::SaveToStream(NiStream& stream) {
  NiObjectNET::SaveToStream(stream);
  stream.SaveValue(m_uFlags);
  stream.SaveValues(&m_kLocal.m_Translate.x, 3);
  // Works on the live rotation, not on a copy, so it has to come before the matrix is written.
  m_kLocal.m_Rotate.SnapToZero();
  stream.SaveValues(&m_kLocal.m_Rotate.m[0][0], 9);
  stream.SaveValue(m_kLocal.m_fScale);
  stream.SaveValue(m_kProperties.size());
  // Written tail first because loading adds each at the head: [A, B, C] is saved as C, B, A and
  // reads back as [A, B, C].
  for (uint32_t i = m_kProperties.size(); i-- > 0;) stream.SaveLinkID(m_kProperties[i]);
  stream.SaveLinkID(m_spCollisionObject);
}

bool NiAVObject::IsEqualTo(const NiObject* other) const {
  if (!NiObjectNET::IsEqualTo(other)) return false;
  // The cast relies on the base comparison having rejected objects of another class.
  const auto* o = static_cast<const NiAVObject*>(other);
  // Of the flags, only the culled bit counts; differing update bits do not make objects unequal.
  // World transform and bound are left out too, and properties are compared position by position,
  // so their order matters.
  if ((m_uFlags & APP_CULLED) != (o->m_uFlags & APP_CULLED)) return false;
  if (m_kLocal.Differs(o->m_kLocal)) return false;
  if (m_kProperties.size() != o->m_kProperties.size()) return false;
  for (uint32_t i = 0; i < m_kProperties.size(); ++i) {
    const NiProperty* a = m_kProperties[i];
    const NiProperty* b = o->m_kProperties[i];
    if (!a || !b) {
      if (a != b) return false;
    } else if (!a->IsEqualTo(b)) {
      return false;
    }
  }
  // Two missing collision objects are equal; one missing is a difference.
  if (!m_spCollisionObject || !o->m_spCollisionObject)
    return !m_spCollisionObject == !o->m_spCollisionObject;
  return m_spCollisionObject->IsEqualTo(o->m_spCollisionObject);
}

void NiAVObject::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObjectNET::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiAVObject"));
  strings->Add(NiMakeViewerBool("m_bAppCulled", GetAppCulled()));
  // The text goes through a "%s" format so that a percent sign in it is not read as a format. The
  // temporary string lives until the call ends.
  strings->Add(
      NiMakeViewerFormatted("%s", m_kLocal.m_Translate.Describe("m_localTranslate").c_str()));
  strings->Add(NiMakeViewerFormatted("%s", m_kLocal.m_Rotate.Describe("m_localRotate").c_str()));
  strings->Add(NiMakeViewerFloat("m_fLocalScale", m_kLocal.m_fScale));
  strings->Add(
      NiMakeViewerFormatted("%s", m_kWorld.m_Translate.Describe("m_worldTranslate").c_str()));
  strings->Add(NiMakeViewerFormatted("%s", m_kWorld.m_Rotate.Describe("m_worldRotate").c_str()));
  strings->Add(NiMakeViewerFloat("m_worldScale", m_kWorld.m_fScale));
  strings->Add(NiMakeViewerFormatted("%s", m_kWorldBound.Describe("m_kWorldBound").c_str()));
  strings->Add(NiMakeViewerBool("SelUpdate", m_uFlags & SELECTIVE_UPDATE));
  strings->Add(NiMakeViewerBool("SelUpdateTransforms", m_uFlags & SELECTIVE_UPDATE_TRANSFORMS));
  strings->Add(NiMakeViewerBool("SelUpdateRigid", m_uFlags & SELECTIVE_UPDATE_RIGID));
  strings->Add(NiMakeViewerBool("SelUpdatePropControllers",
                                m_uFlags & SELECTIVE_UPDATE_PROPERTY_CONTROLLERS));
  for (const auto& p : m_kProperties)
    if (p) strings->Add(NiMakeViewerPointer(p->GetClassRecord()->GetName(), p.Get()));
  if (m_spCollisionObject)
    strings->Add(NiMakeViewerPointer("m_spCollisionObject", m_spCollisionObject.Get()));
}

// --- Cloning ----------------------------------------------------------------------

void NiAVObject::CopyMembers(NiAVObject* clone, NiCloningContext& context) {
  NiObjectNET::CopyMembers(clone, context);
  // Parent, world transform and bound are not copied here, so the clone needs attaching and an
  // update before its world values can be used.
  clone->m_uFlags = m_uFlags;
  clone->m_kLocal = m_kLocal;
  for (uint32_t i = m_kProperties.size(); i-- > 0;) {
    NiProperty* p = m_kProperties[i];
    // Null entries are carried over as null, which keeps positions equal for IsEqualTo.
    // GetOrCreateClone lets objects that share a property share its clone.
    clone->AddProperty(p ? static_cast<NiProperty*>(p->GetOrCreateClone(context)) : nullptr);
  }
  if (m_spCollisionObject)
    clone->m_spCollisionObject = m_spCollisionObject->GetOrCreateClone(context);
}

void NiAVObject::ProcessClone(NiCloningContext& context) {
  NiObjectNET::ProcessClone(context);
  for (const auto& p : m_kProperties) {
    bool done = false;
    // Being in the map is what counts, not the value found, so a shared property already entered
    // there is not processed again.
    if (p && !context.m_processMap.GetAt(p.Get(), done)) p->ProcessClone(context);
  }
  if (m_spCollisionObject) m_spCollisionObject->ProcessClone(context);
}
