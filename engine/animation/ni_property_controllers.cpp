/*
 * Drives one value on a target object from the single interpolator that each controller holds.
 * Update runs the same path in each class: PrepareUpdate says whether to go on and supplies the
 * time t, the target is cast to the class that holds the value, the interpolator is asked, and a
 * failed step leaves the target as it was. Loading takes two passes: LoadFromStream reads plain
 * values and link IDs in file order, and LinkFromStream later turns those IDs into objects in that
 * same order. Older files hold bare key data or flip timing instead of an interpolator, and the
 * link pass builds an interpolator from it.
 */
#include "engine/animation/ni_property_controllers.h"

#include <cstdio>

#include "engine/animation/ni_animation_key.h"
#include "engine/animation/ni_key_data.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_transform.h"
#include "engine/core/ni_viewer_strings.h"

// The second name on each line is the base class in the header's declaration, and the two have to
// change together. The IsKindOf tests and NiDynamicCast calls below depend on this type
// information.
NiImplementRTTI(NiVisController, NiBoolInterpController);
NiImplementRTTI(NiAlphaController, NiFloatInterpController);
NiImplementRTTI(NiMaterialColorController, NiPoint3InterpController);
NiImplementRTTI(NiLightColorController, NiPoint3InterpController);
NiImplementRTTI(NiLightDimmerController, NiFloatInterpController);
NiImplementRTTI(NiTextureTransformController, NiFloatInterpController);
NiImplementRTTI(NiFlipController, NiFloatInterpController);

namespace {

// Map indices in files below this version are renumbered by
// NiTextureTransformController::LoadFromStream.
constexpr uint32_t kShaderMapsWidenedVersion = NiStream::GetVersion(20, 2, 0, 5);
// Flip controllers in files below this version store a start time and a step, which LinkFromStream
// turns into keys.
constexpr uint32_t kInterpolatorVersion = NiStream::GetVersion(10, 1, 0, 104);

// For example 1.5 becomes 1, -0.2 becomes 0 and 0.4 is kept.
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
NiColor Clamped(const NiPoint3& v) { return NiColor{Clamp01(v.x), Clamp01(v.y), Clamp01(v.z)}; }

// The old key data of a file before interpolators, wrapped in the
// interpolator of its kind; none for a link of another class.
template <class Data, class Interp>
NiInterpolator* WrapOld(NiObject* data) {
  // Data and Interp are paired by the caller's template arguments, for example NiPosData with
  // NiPoint3Interpolator, so a wrong pairing shows up where LinkOldData is called.
  auto* keys = NiDynamicCast<Data>(data);
  return keys ? new Interp(keys) : nullptr;
}

}  // namespace

// --- Visibility ---

NiObject* NiVisController::CreateObject() { return new NiVisController; }

// A null target is turned down before IsKindOf is called on it. Update still casts the target
// itself and does not count on this test having been made.
bool NiVisController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiAVObject::ms_RTTI);
}

// The flag means hidden and the value means shown, hence the negation. With no NiAVObject as
// target, value keeps what the caller put in it.
void NiVisController::GetTargetBoolValue(bool& value) const {
  if (auto* o = NiDynamicCast<NiAVObject>(m_pkTarget))
    value = !(o->GetFlags() & NiAVObject::APP_CULLED);
}

void NiVisController::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t)) return;
  auto* o = NiDynamicCast<NiAVObject>(m_pkTarget);
  bool shown = true;
  // The target is tested first, so the interpolator is never asked with a null object. If it has
  // no value for t, the flag stays as it is.
  if (!o || !m_spInterpolator->UpdateBool(t, o, shown)) return;
  // Only the APP_CULLED bit changes; the object's other flags are carried over. The casts are
  // there because & and | widen the 16-bit flags to int.
  o->SetFlags(shown ? uint16_t(o->GetFlags() & ~NiAVObject::APP_CULLED)
                    : uint16_t(o->GetFlags() | NiAVObject::APP_CULLED));
}

void NiVisController::LoadFromStream(NiStream& stream) {
  NiBoolInterpController::LoadFromStream(stream);
  // The ID is read here only to keep the stream in step, since whatever follows would otherwise be
  // read from the wrong place. The linked object is picked up in LinkFromStream.
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiVisController::LinkFromStream(NiStream& stream) {
  NiBoolInterpController::LinkFromStream(stream);
  // Counterpart of the ReadLinkID above: the linked key data goes through WrapOld and comes back
  // as a NiBoolInterpolator, or as null if it is of another class.
  LinkOldData(stream, &WrapOld<NiBoolData, NiBoolInterpolator>);
}

NiObject* NiVisController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiVisController;
  // CopyMembers does the whole job because this class has no fields of its own. A field added
  // later has to be copied here by hand.
  CopyMembers(clone, context);
  return clone;
}

void NiVisController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiBoolInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiVisController"));
}

// --- Material alpha ---

NiObject* NiAlphaController::CreateObject() { return new NiAlphaController; }

bool NiAlphaController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiMaterialProperty::ms_RTTI);
}

// Leaves value untouched if the target is not a material, so callers should set it beforehand.
void NiAlphaController::GetTargetFloatValue(float& value) const {
  if (auto* m = NiDynamicCast<NiMaterialProperty>(m_pkTarget)) value = m->m_fAlpha;
}

void NiAlphaController::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t)) return;
  auto* m = NiDynamicCast<NiMaterialProperty>(m_pkTarget);
  float v = 0.0f;
  if (!m || !m_spInterpolator->UpdateFloat(t, m, v)) return;
  // Alpha goes in exactly as interpolated, with no clamp to 0..1, unlike the material and light
  // colours below.
  m->m_fAlpha = v;
  // The revision moves only when a value has been written; the early returns above leave it alone.
  m->IncrementRevisionID();
}

void NiAlphaController::LoadFromStream(NiStream& stream) {
  NiFloatInterpController::LoadFromStream(stream);
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiAlphaController::LinkFromStream(NiStream& stream) {
  NiFloatInterpController::LinkFromStream(stream);
  // Old float keys become a NiFloatInterpolator, after which Update makes no difference between
  // old and new files.
  LinkOldData(stream, &WrapOld<NiFloatData, NiFloatInterpolator>);
}

NiObject* NiAlphaController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiAlphaController;
  CopyMembers(clone, context);
  return clone;
}

void NiAlphaController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiAlphaController"));
}

// --- Material colours ---

namespace {
// Gives the address of the chosen colour inside the material, so that reading and writing share
// one switch. GetField can yield 0 to 7, and 4 to 7 name no colour and give null, which both
// callers test for.
NiColor* MaterialColor(NiMaterialProperty* m, uint16_t field) {
  switch (field) {
    case NiMaterialColorController::AMB:
      return &m->m_amb;
    case NiMaterialColorController::DIFF:
      return &m->m_diff;
    case NiMaterialColorController::SPEC:
      return &m->m_spec;
    case NiMaterialColorController::SELF_ILLUM:
      return &m->m_emit;
    default:
      return nullptr;
  }
}
}  // namespace

NiObject* NiMaterialColorController::CreateObject() { return new NiMaterialColorController; }

// The table follows the order of the Field enum, since the field is used directly as its index: 2
// gives "SPEC". Fields 4 to 7 give null, so a caller must be ready for that.
const char* NiMaterialColorController::GetControllerID() const {
  static const char* const kIds[] = {"AMB", "DIFF", "SPEC", "SELF_ILLUM"};
  return GetField() < 4 ? kIds[GetField()] : nullptr;
}

bool NiMaterialColorController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiMaterialProperty::ms_RTTI);
}

void NiMaterialColorController::GetTargetPoint3Value(NiPoint3& value) const {
  auto* m = NiDynamicCast<NiMaterialProperty>(m_pkTarget);
  const NiColor* c = m ? MaterialColor(m, GetField()) : nullptr;
  // Value is always written here: black stands in when the target is no material or the field
  // names no colour. The alpha and light getters leave value alone instead.
  value = c ? NiPoint3(c->r, c->g, c->b) : NiPoint3(0, 0, 0);
}

void NiMaterialColorController::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t)) return;
  auto* m = NiDynamicCast<NiMaterialProperty>(m_pkTarget);
  NiPoint3 v;
  // The material is tested before the interpolator is asked, and v is used only when UpdatePoint3
  // reports success.
  if (!m || !m_spInterpolator->UpdatePoint3(t, m, v)) return;
  // A field from 4 to 7 ends here with neither the colour nor the revision changed.
  if (NiColor* c = MaterialColor(m, GetField())) {
    *c = Clamped(v);
    m->IncrementRevisionID();
  }
}

void NiMaterialColorController::LoadFromStream(NiStream& stream) {
  NiPoint3InterpController::LoadFromStream(stream);
  // The whole word is read, not just the three field bits, so the remaining bits survive a load
  // and save. It lies between the base class's data and the old link, and reading it anywhere else
  // would shift all that follows.
  stream.LoadValue(m_usFlags);
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiMaterialColorController::LinkFromStream(NiStream& stream) {
  NiPoint3InterpController::LinkFromStream(stream);
  LinkOldData(stream, &WrapOld<NiPosData, NiPoint3Interpolator>);
}

void NiMaterialColorController::SaveToStream(NiStream& stream) {
  NiPoint3InterpController::SaveToStream(stream);
  // Has to stay the first value after the base class's data, as LoadFromStream expects it. No old
  // data link is written, since LinkFromStream has already turned such data into an interpolator.
  stream.SaveValue(m_usFlags);
}

bool NiMaterialColorController::IsEqualTo(const NiObject* other) const {
  // Only the three field bits count, so controllers that differ in the upper flag bits still
  // compare equal. The cast is reached only after the base comparison has held.
  return NiPoint3InterpController::IsEqualTo(other) &&
         GetField() == static_cast<const NiMaterialColorController*>(other)->GetField();
}

NiObject* NiMaterialColorController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiMaterialColorController;
  CopyMembers(clone, context);
  // Copies the whole word, upper bits included, where SetField would carry over only the field.
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiMaterialColorController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiPoint3InterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiMaterialColorController"));
}

// --- Light colours ---

NiObject* NiLightColorController::CreateObject() { return new NiLightColorController; }

// The ID depends on the ambient bit alone, so a light can be told to have one controller of each
// kind.
const char* NiLightColorController::GetControllerID() const {
  return GetAmbient() ? "Ambient" : "Diffuse";
}

bool NiLightColorController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiLight::ms_RTTI);
}

void NiLightColorController::GetTargetPoint3Value(NiPoint3& value) const {
  auto* light = NiDynamicCast<NiLight>(m_pkTarget);
  // Without a light, value stays as the caller set it.
  if (!light) return;
  // Specular is never reported, because Update makes it a copy of diffuse.
  const NiLightColor& c = GetAmbient() ? light->GetAmbientColor() : light->GetDiffuseColor();
  value = NiPoint3(c.r, c.g, c.b);
}

void NiLightColorController::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t)) return;
  auto* light = NiDynamicCast<NiLight>(m_pkTarget);
  NiPoint3 v;
  if (!light || !m_spInterpolator->UpdatePoint3(t, light, v)) return;
  // The interpolated point may leave the 0..1 range, so each component is clamped. With the
  // ambient bit set, (1.2, 0.5, -0.1) makes ambient (1, 0.5, 0) and turns diffuse and specular
  // black; with it clear, diffuse and specular get that colour and ambient turns black.
  const NiLightColor c{Clamp01(v.x), Clamp01(v.y), Clamp01(v.z)};
  const NiLightColor black{0.0f, 0.0f, 0.0f};
  // Ambient and diffuse exclude each other; specular follows diffuse.
  light->SetAmbientColor(GetAmbient() ? c : black);
  light->SetDiffuseColor(GetAmbient() ? black : c);
  light->SetSpecularColor(GetAmbient() ? black : c);
  light->IncRevisionID(3);
}

void NiLightColorController::LoadFromStream(NiStream& stream) {
  NiPoint3InterpController::LoadFromStream(stream);
  // Same layout as the material colours: base data, the flag word, then the link of an older file.
  stream.LoadValue(m_usFlags);
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiLightColorController::LinkFromStream(NiStream& stream) {
  NiPoint3InterpController::LinkFromStream(stream);
  // NiPosData holds three-component keys, which serve for colours as well as positions.
  LinkOldData(stream, &WrapOld<NiPosData, NiPoint3Interpolator>);
}

void NiLightColorController::SaveToStream(NiStream& stream) {
  NiPoint3InterpController::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
}

bool NiLightColorController::IsEqualTo(const NiObject* other) const {
  // Compares the ambient bit only; the other flag bits may differ.
  return NiPoint3InterpController::IsEqualTo(other) &&
         GetAmbient() == static_cast<const NiLightColorController*>(other)->GetAmbient();
}

NiObject* NiLightColorController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiLightColorController;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  return clone;
}

void NiLightColorController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiPoint3InterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLightColorController"));
}

// --- Light dimmer ---

NiObject* NiLightDimmerController::CreateObject() { return new NiLightDimmerController; }

bool NiLightDimmerController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiLight::ms_RTTI);
}

// Value is left alone if the target is not a light.
void NiLightDimmerController::GetTargetFloatValue(float& value) const {
  if (auto* light = NiDynamicCast<NiLight>(m_pkTarget)) value = light->GetDimmer();
}

void NiLightDimmerController::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t)) return;
  auto* light = NiDynamicCast<NiLight>(m_pkTarget);
  float v = 0.0f;
  if (!light || !m_spInterpolator->UpdateFloat(t, light, v)) return;
  // The dimmer is stored as interpolated, with no clamp, so keys above 1 or below 0 reach the
  // light.
  light->SetDimmer(v);
  light->IncRevisionID();
}

NiObject* NiLightDimmerController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiLightDimmerController;
  CopyMembers(clone, context);
  return clone;
}

void NiLightDimmerController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLightDimmerController"));
}

// --- Texture transforms ---

NiTextureTransformController::NiTextureTransformController(NiTexturingProperty* target,
                                                           NiTexturingProperty::Map* map,
                                                           uint32_t operation)
    : m_uiOperation(operation) {
  // The qualified name calls the base version directly. This class's own SetTarget would only add
  // the clearing of m_pkMap, which is still null from its initializer.
  NiTimeController::SetTarget(target);
  // Without a target or map there is nothing to search, and the controller keeps its defaults:
  // standard map 0.
  if (!target || !map) return;
  // Maps are compared by address, not content. A match at position 4 stores (false, 4), so the
  // controller remembers a place in the list, not the map itself.
  for (uint32_t i = 0; i < target->GetMapCount(); ++i)
    if (target->GetMap(i) == map) {
      SetMap(false, i);
      return;
    }
  // Reached only if no standard map matched. If no shader map matches either, the default of
  // standard map 0 stays.
  for (uint32_t i = 0; i < target->GetShaderMapCount(); ++i)
    if (target->GetShaderMap(i) == map) {
      SetMap(true, i);
      return;
    }
}

NiObject* NiTextureTransformController::CreateObject() { return new NiTextureTransformController; }

// Leaves its result in m_pkMap for the caller and returns whether there is one. It is const so
// that GetTargetFloatValue can use it, which is why m_pkMap is mutable. Any failure leaves m_pkMap
// null.
bool NiTextureTransformController::FindMap() const {
  // Looked up each time: a kept record would outlive the property replacing
  // that map.
  m_pkMap = nullptr;
  auto* p = NiDynamicCast<NiTexturingProperty>(m_pkTarget);
  if (!p) return false;
  m_pkMap = m_bShaderMap ? p->GetShaderMap(m_uiMapIndex) : p->GetMap(m_uiMapIndex);
  return m_pkMap != nullptr;
}

// Builds the text on the first call and then keeps it, so the map and operation have to be set
// beforehand. Standard map 2 with TT_ROTATE gives "0-2-TT_ROTATE". The controller owns the buffer,
// and callers must not free it.
const char* NiTextureTransformController::GetControllerID() const {
  if (!m_pcID) {
    static const char* const kFormats[] = {"%d-%d-TT_TRANSLATE_U", "%d-%d-TT_TRANSLATE_V",
                                           "%d-%d-TT_ROTATE", "%d-%d-TT_SCALE_U",
                                           "%d-%d-TT_SCALE_V"};
    // The trailing () fills the buffer with zeros, so an operation of 5 or more returns an empty
    // string. The longest text, with an 11-character number, takes 28 characters and its end mark.
    m_pcID.reset(new char[50]());
    if (m_uiOperation < 5)
      std::snprintf(m_pcID.get(), 50, kFormats[m_uiOperation], m_bShaderMap ? 1 : 0,
                    int(m_uiMapIndex));
  }
  return m_pcID.get();
}

bool NiTextureTransformController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiTexturingProperty::ms_RTTI);
}

void NiTextureTransformController::SetTarget(NiObjectNET* target) {
  // Must come before the base call, which is given the new target; afterwards the old and new
  // targets could no longer be told apart.
  if (target != m_pkTarget) m_pkMap = nullptr;
  NiFloatInterpController::SetTarget(target);
}

void NiTextureTransformController::GetTargetFloatValue(float& value) const {
  // With no map to read, value is left as it was.
  if (!FindMap()) return;
  const NiTextureTransform* tt = m_pkMap->GetTextureTransform();
  if (!tt) {
    value = 0.0f;
    return;
  }
  switch (m_uiOperation) {
    case TT_TRANSLATE_U:
      value = tt->GetTranslate().x;
      break;
    case TT_TRANSLATE_V:
      value = tt->GetTranslate().y;
      break;
    case TT_ROTATE:
      value = tt->GetRotate();
      break;
    case TT_SCALE_U:
      value = tt->GetScale().x;
      break;
    case TT_SCALE_V:
      value = tt->GetScale().y;
      break;
    // An operation outside the enum, as a file may hold, leaves value alone.
    default:
      break;
  }
}

void NiTextureTransformController::Update(float time) {
  float t = 0.0f;
  // The map is looked up only when an update is due, and the interpolator is not asked if there is
  // no map to receive the value.
  if (!PrepareUpdate(time, t) || !FindMap()) return;
  float v = 0.0f;
  if (!m_spInterpolator->UpdateFloat(t, m_pkTarget, v)) return;
  NiTextureTransform* tt = m_pkMap->GetTextureTransform();
  // A map without a transform gets one on the first update: no translation, no rotation, scale 1
  // and centre (0.5, 0.5). Only the component animated below then departs from a neutral
  // transform.
  if (!tt) {
    tt = new NiTextureTransform(NiPoint2{0, 0}, 0.0f, NiPoint2{1, 1}, NiPoint2{0.5f, 0.5f},
                                NiTextureTransform::MAYA_TRANSFORM);
    m_pkMap->SetTextureTransform(tt);
  }
  // The setters take both components at once, so the old pairs are read first to preserve the one
  // that is not animated. For TT_SCALE_U with v = 2, a scale of (1, 1) becomes (2, 1).
  const NiPoint2 tr = tt->GetTranslate(), sc = tt->GetScale();
  // Each case calls its setter only when the value differs, so holding a constant value does not
  // touch the transform on every update.
  switch (m_uiOperation) {
    case TT_TRANSLATE_U:
      if (tr.x != v) tt->SetTranslate(NiPoint2{v, tr.y});
      break;
    case TT_TRANSLATE_V:
      if (tr.y != v) tt->SetTranslate(NiPoint2{tr.x, v});
      break;
    case TT_ROTATE:
      if (tt->GetRotate() != v) tt->SetRotate(v);
      break;
    case TT_SCALE_U:
      if (sc.x != v) tt->SetScale(NiPoint2{v, sc.y});
      break;
    case TT_SCALE_V:
      if (sc.y != v) tt->SetScale(NiPoint2{sc.x, v});
      break;
    default:
      break;
  }
}

// In files below kShaderMapsWidenedVersion, map index 5 stays 5, while 6 becomes 8 and 7 becomes
// 9. The top two values, 0xFFFFFFFE and 0xFFFFFFFF, are left out because adding 2 would wrap them
// round to 0 and 1.
void NiTextureTransformController::LoadFromStream(NiStream& stream) {
  NiFloatInterpController::LoadFromStream(stream);
  m_bShaderMap = stream.LoadBool();
  stream.LoadValue(m_uiMapIndex);
  stream.LoadValue(m_uiOperation);
  // The standard map list gained two entries at 6 and 7.
  if (stream.GetFileVersion() < kShaderMapsWidenedVersion && m_uiMapIndex > 5 &&
      m_uiMapIndex < 0xFFFFFFFE)
    m_uiMapIndex += 2;
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiTextureTransformController::LinkFromStream(NiStream& stream) {
  NiFloatInterpController::LinkFromStream(stream);
  LinkOldData(stream, &WrapOld<NiFloatData, NiFloatInterpolator>);
}

void NiTextureTransformController::SaveToStream(NiStream& stream) {
  NiFloatInterpController::SaveToStream(stream);
  // Written in the order LoadFromStream reads. The index is already in the current numbering, so
  // it must not be shifted back.
  stream.SaveBool(m_bShaderMap);
  stream.SaveValue(m_uiMapIndex);
  stream.SaveValue(m_uiOperation);
}

bool NiTextureTransformController::IsEqualTo(const NiObject* other) const {
  if (!NiFloatInterpController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiTextureTransformController*>(other);
  return m_bShaderMap == o->m_bShaderMap && m_uiMapIndex == o->m_uiMapIndex &&
         m_uiOperation == o->m_uiOperation;
}

NiObject* NiTextureTransformController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTextureTransformController;
  CopyMembers(clone, context);
  // The cached m_pkMap and m_pcID are left out on purpose: the clone finds its map through its own
  // target and builds its ID when asked.
  clone->m_bShaderMap = m_bShaderMap;
  clone->m_uiMapIndex = m_uiMapIndex;
  clone->m_uiOperation = m_uiOperation;
  return clone;
}

void NiTextureTransformController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTextureTransformController"));
}

// --- Texture flips ---

NiFlipController::~NiFlipController() = default;

NiObject* NiFlipController::CreateObject() { return new NiFlipController; }

// Null can mean two things: an index past the end, or a slot that holds no texture.
NiTexture* NiFlipController::GetTextureAt(uint32_t i) const {
  return i < m_kTextures.size() ? m_kTextures[i].Get() : nullptr;
}

// Setting index 5 in a list of two grows it to six, leaving slots 2 to 4 for later calls. The list
// never shrinks here.
void NiFlipController::SetTextureAt(uint32_t i, NiTexture* texture) {
  if (i >= m_kTextures.size()) m_kTextures.resize(i + 1);
  m_kTextures[i] = texture;
}

const char* NiFlipController::GetControllerID() const {
  if (!m_pcID) {
    // Room for the 11 characters of the longest int and its end mark. The text is kept after the
    // first call, so the affected map has to be set before that.
    m_pcID.reset(new char[15]());
    std::snprintf(m_pcID.get(), 15, "%d", int(m_uiAffectedMap));
  }
  return m_pcID.get();
}

bool NiFlipController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiTexturingProperty::ms_RTTI);
}

// The unnamed parameters, the index and the accumulate switch, have no effect on a flip.
NiBlendInterpolator* NiFlipController::MakeBlendInterpolator(uint16_t, bool managerControlled, bool,
                                                             float weightThreshold,
                                                             uint8_t arraySize) {
  auto* blend = new NiBlendFloatInterpolator(managerControlled, weightThreshold, arraySize);
  // Blended flips pick one index rather than averaging indices.
  blend->SetOnlyUseHighestWeight(true);
  return blend;
}

void NiFlipController::ShowValue(float value) {
  const uint32_t count = m_kTextures.size();
  // An empty list has no index to show.
  if (count == 0) return;
  // Truncation would turn 1.9999 into texture 1, so a small offset lifts values that rounding left
  // just under a whole number: 2.995 becomes 3.005 and shows texture 3.
  const float shifted = value + 0.01f;
  // Negative and out-of-range values count as too large, as unsigned.
  uint32_t index = count - 1;
  // The range test comes before the conversion, because converting a float that does not fit into
  // uint32_t is undefined. With four textures, 2.0 gives 2, -0.5 gives 0, and both 7.0 and -3.0
  // fall to the last, 3. A NaN fails the test and also gives the last.
  if (shifted > -1.0f && shifted < float(count)) index = shifted < 0.0f ? 0 : uint32_t(shifted);
  // Set before the target is looked at, so GetTargetFloatValue reports the index even with no
  // property attached.
  m_uiIndex = index;
  auto* p = NiDynamicCast<NiTexturingProperty>(m_pkTarget);
  if (!p) return;
  if (NiTexturingProperty::Map* map = p->GetMap(m_uiAffectedMap)) {
    map->SetTexture(m_kTextures[index]);
    return;
  }
  // Numbers from 1024 up name shader maps: 1026 is shader map 2. The test also keeps the
  // subtraction from wrapping below zero.
  if (m_uiAffectedMap >= SHADER_MAP_BASE)
    if (NiTexturingProperty::ShaderMap* map = p->GetShaderMap(m_uiAffectedMap - SHADER_MAP_BASE))
      map->SetTexture(m_kTextures[index]);
}

void NiFlipController::Update(float time) {
  float t = 0.0f;
  if (!PrepareUpdate(time, t)) return;
  float v = 0.0f;
  // The target is passed on unchecked by this class; ShowValue does the cast and copes with a
  // missing property.
  if (!m_spInterpolator->UpdateFloat(t, m_pkTarget, v)) return;
  ShowValue(v);
}

void NiFlipController::LoadFromStream(NiStream& stream) {
  NiFloatInterpController::LoadFromStream(stream);
  stream.LoadValue(m_uiAffectedMap);
  // Remembered for LinkFromStream, which can build the replacement keys only once the number of
  // textures is known.
  m_bOldTiming = stream.GetFileVersion() < kInterpolatorVersion;
  if (m_bOldTiming) {
    stream.LoadValue(m_fOldStart);
    stream.LoadValue(m_fOldStep);
  }
  // The textures come last in the file, as a count and that many link IDs, which LinkFromStream
  // takes back in the same order.
  stream.ReadLinkIDList();
}

void NiFlipController::LinkFromStream(NiStream& stream) {
  NiFloatInterpController::LinkFromStream(stream);
  // The count has to be taken before any ID, matching the order in which the list was read.
  const uint32_t count = stream.GetLinkIDCount();
  m_kTextures.clear();
  m_kTextures.resize(count);
  // One ID is used up for each slot, whatever it leads to. A link to something other than a
  // texture leaves a null slot, so the later textures keep their index.
  for (uint32_t i = 0; i < count; ++i)
    m_kTextures[i] = NiDynamicCast<NiTexture>(stream.GetObjectFromLinkID());
  if (!m_bOldTiming) return;
  // Cleared before the work, so that the conversion happens once for each load.
  m_bOldTiming = false;
  // The older form flips at even steps from a start time: step keys holding
  // each index, and one more holding the last at the end.
  auto* data = new NiFloatData;
  // Without textures the data stays empty; count - 1 below would wrap round for a count of 0.
  if (count) {
    const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, NiKeyType::STEP);
    NiKey* keys = row.NewArray(count + 1);
    // With start 0, step 0.5 and three textures, the keys are (0, 0), (0.5, 1), (1, 2) and (1.5,
    // 2). The last repeats index 2, giving the final texture its full step.
    float t = m_fOldStart;
    for (uint32_t i = 0; i <= count; ++i) {
      // The array is typed as the base NiKey, so plain indexing would step by the wrong size;
      // row.KeySize supplies the real distance between keys.
      auto* k = NiKeyAt<NiFloatKey>(keys, i, row.KeySize);
      k->m_fTime = t;
      k->m_fValue = float(i < count ? i : count - 1);
      t += m_fOldStep;
    }
    data->ReplaceKeys(keys, count + 1, NiKeyType::STEP);
    m_fLoKeyTime = m_fOldStart;
    // Read back from the last key rather than worked out as start plus count times step, so the
    // range ends exactly on that key despite rounding in the repeated additions.
    m_fHiKeyTime = NiKeyAt<NiFloatKey>(keys, count, row.KeySize)->m_fTime;
  }
  // This pointer holds a reference of its own, so the interpolator can still be used after it is
  // handed to SetInterpolator.
  NiPointer<NiInterpolator> made = new NiFloatInterpolator(data);
  SetInterpolator(made, 0);
  made->FoldConstantKeys();
}

bool NiFlipController::RegisterForSave(NiStream& stream) {
  // When the base class declines, the textures are not visited either.
  if (!NiFloatInterpController::RegisterForSave(stream)) return false;
  // The textures have to be registered before saving so that SaveLinkID can refer to them. Empty
  // slots have nothing to register.
  for (NiPointer<NiTexture>& t : m_kTextures)
    if (t) t->RegisterForSave(stream);
  return true;
}

void NiFlipController::SaveToStream(NiStream& stream) {
  NiFloatInterpController::SaveToStream(stream);
  stream.SaveValue(m_uiAffectedMap);
  stream.SaveValue(m_kTextures.size());
  // Empty slots are written too, because the keys name textures by position and a skipped slot
  // would move all later ones.
  for (NiPointer<NiTexture>& t : m_kTextures) stream.SaveLinkID(t);
}

bool NiFlipController::IsEqualTo(const NiObject* other) const {
  return NiFloatInterpController::IsEqualTo(other) &&
         m_uiAffectedMap == static_cast<const NiFlipController*>(other)->m_uiAffectedMap;
}

NiObject* NiFlipController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiFlipController;
  CopyMembers(clone, context);
  clone->m_uiAffectedMap = m_uiAffectedMap;
  // The clone shares the textures rather than copying them. Its current index starts at 0 until
  // its first ShowValue.
  for (uint32_t i = 0; i < m_kTextures.size(); ++i) clone->SetTextureAt(i, m_kTextures[i]);
  return clone;
}

void NiFlipController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFlipController"));
}

// Each string is the class name under which a stream looks up the function that makes the object,
// so it must stay as it appears in files. Call this before loading files that contain these
// classes.
void NiRegisterPropertyControllerLoaders() {
  NiStream::RegisterLoader("NiVisController", &NiVisController::CreateObject);
  NiStream::RegisterLoader("NiAlphaController", &NiAlphaController::CreateObject);
  NiStream::RegisterLoader("NiMaterialColorController", &NiMaterialColorController::CreateObject);
  NiStream::RegisterLoader("NiLightColorController", &NiLightColorController::CreateObject);
  NiStream::RegisterLoader("NiLightDimmerController", &NiLightDimmerController::CreateObject);
  NiStream::RegisterLoader("NiTextureTransformController",
                           &NiTextureTransformController::CreateObject);
  NiStream::RegisterLoader("NiFlipController", &NiFlipController::CreateObject);
}
