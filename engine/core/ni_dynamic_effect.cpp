/*
 * Ties effects to scene nodes and carries them through load, save, clone and comparison. The
 * affected list is two-way: attaching or detaching a node here also tells the node, while the
 * unaffected list lives in the effect alone. Loading and cloning both take two passes, values
 * first and node links second, because links can be resolved only once the nodes or their clones
 * exist. In the stream code each light class calls its base first and then handles its own fields,
 * so reads must keep the order of the writes at each level.
 */
#include "engine/core/ni_dynamic_effect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/core/ni_node.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiDynamicEffect, NiAVObject);
NiImplementRTTI(NiLight, NiDynamicEffect);
NiImplementRTTI(NiAmbientLight, NiLight);
NiImplementRTTI(NiPointLight, NiLight);
NiImplementRTTI(NiSpotLight, NiPointLight);

namespace {
// Source of effect indices: the first effect gets 1, the next 2. Being atomic, it gives effects
// made on different threads different indices. Clones run the constructor too, so a clone gets an
// index of its own.
std::atomic<uint32_t> g_nextEffectIndex{0};

bool Holds(const NiDynamicEffect::NodeList& list, const NiNode* node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

// The node itself, its clone, or nothing, by the cloning context's copy mode.
NiNode* NodeForClone(NiNode* node, NiCloningContext& context) {
  NiObject* found = nullptr;
  if (context.m_cloneMap.GetAt(node, found) && found) return static_cast<NiNode*>(found);
  // Under COPY_EXACT a node that was not cloned is left out of the clone's lists; in the other
  // modes the clone is attached to the original node.
  return context.m_eCopyType == NiCloningContext::COPY_EXACT ? nullptr : node;
}
}  // namespace

// --- NiDynamicEffect -------------------------------------------------------------

NiDynamicEffect::NiDynamicEffect() : m_uiIndex(g_nextEffectIndex.fetch_add(1) + 1) {}

NiDynamicEffect::~NiDynamicEffect() {
  // Must come first, so that no affected node keeps a pointer to an effect that is being
  // destroyed.
  DetachAllAffectedNodes();
  DetachAllUnaffectedNodes();
  // The local pointer keeps the generator alive through both calls below, even if the manager lets
  // go of its own reference.
  if (NiShadowGeneratorPtr generator = std::move(m_spShadowGenerator)) {
    generator->SetAssignedDynamicEffect(nullptr);
    if (NiShadowManager* manager = NiShadowManager::GetShadowManager())
      manager->RemoveShadowGenerator(generator);
  }
}

void NiDynamicEffect::SetSwitch(bool on, bool toGenerator) {
  m_bOn = on;
  if (toGenerator && m_spShadowGenerator) m_spShadowGenerator->SetActive(on);
}

void NiDynamicEffect::SetShadowGenerator(NiShadowGenerator* generator) {
  // A generator this effect lets go of no longer names it.
  NiShadowGenerator* old = m_spShadowGenerator;
  // Done before the assignment below, which may free the old generator. The owner check leaves
  // alone a generator that has already been assigned to another effect.
  if (old && old != generator && old->GetAssignedDynamicEffect() == this)
    old->SetAssignedDynamicEffect(nullptr);
  m_spShadowGenerator = generator;
  // A point light goes from 2 to 5, and back to 2 when the generator is removed. The range tests
  // keep a repeated call from shifting the type twice, and leave a texture effect (8) or an
  // untyped one (255) as it is.
  if (generator && m_ucEffectType < SHADOWPOINT_LIGHT)
    m_ucEffectType = uint8_t(m_ucEffectType + SHADOW_TYPE_OFFSET);
  else if (!generator && m_ucEffectType > SPOT_LIGHT && m_ucEffectType <= MAX_LIGHT_TYPE)
    m_ucEffectType = uint8_t(m_ucEffectType - SHADOW_TYPE_OFFSET);
}

void NiDynamicEffect::AttachAffectedNode(NiNode* node) {
  if (!node || Holds(m_kAffectedNodes, node)) return;
  // Listed before the node is told, so if the node calls back here the duplicate test ends the
  // call. New nodes go to the front, which is why saving and cloning walk the lists from the back.
  m_kAffectedNodes.insert(m_kAffectedNodes.begin(), node);
  node->AttachEffect(this);
}

void NiDynamicEffect::DetachAffectedNode(NiNode* node) {
  auto at = std::find(m_kAffectedNodes.begin(), m_kAffectedNodes.end(), node);
  if (at == m_kAffectedNodes.end()) return;
  // Removed before the node is told, so a call back from the node finds nothing and returns.
  m_kAffectedNodes.erase(at);
  node->DetachEffect(this);
}

void NiDynamicEffect::DetachAllAffectedNodes() {
  // Takes the front entry afresh on each pass instead of holding an iterator, so the loop stays
  // valid if a node's DetachEffect changes this list.
  while (!m_kAffectedNodes.empty()) {
    NiNode* node = m_kAffectedNodes.front();
    m_kAffectedNodes.erase(m_kAffectedNodes.begin());
    node->DetachEffect(this);
  }
}

void NiDynamicEffect::AttachUnaffectedNode(NiNode* node) {
  if (!node || Holds(m_kUnaffectedNodes, node)) return;
  m_kUnaffectedNodes.insert(m_kUnaffectedNodes.begin(), node);
}

bool NiDynamicEffect::IsUnaffectedNode(const NiNode* node) const {
  return Holds(m_kUnaffectedNodes, node);
}

void NiDynamicEffect::LoadFromStream(NiStream& stream) {
  NiAVObject::LoadFromStream(stream);
  // Older files hold no switch value; the effect then keeps its default, on.
  if (stream.GetFileVersion() >= NiStream::GetVersion(10, 1, 0, 102)) m_bOn = stream.LoadBool();
  stream.ReadLinkIDList();
}

void NiDynamicEffect::LinkFromStream(NiStream& stream) {
  NiAVObject::LinkFromStream(stream);
  const uint32_t n = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < n; ++i) {
    // Fetched for every listed link, even one that proves null or of the wrong type, so that the
    // links after it stay in step.
    NiObject* linked = stream.GetObjectFromLinkID();
    auto* node = NiDynamicCast<NiNode>(linked);
    if (linked && !node)
      plat::Log("scene files: a %s is listed as a node a light leaves out; dropped",
                linked->GetClassRecord()->GetName());
    if (!node) continue;
    AttachUnaffectedNode(node);
    // The list holds plain pointers, so the stream is told of each one; ForgetUncountedLink later
    // drops the entry of a node that goes away.
    stream.NoteUncountedLink(this, node);
  }
}

void NiDynamicEffect::ForgetUncountedLink(const NiObject* gone) {
  NiAVObject::ForgetUncountedLink(gone);
  std::erase(m_kUnaffectedNodes, gone);
}

bool NiDynamicEffect::RegisterForSave(NiStream& stream) {
  if (!NiAVObject::RegisterForSave(stream)) return false;
  // The generator saves the link back to this effect.
  if (m_spShadowGenerator) m_spShadowGenerator->RegisterForSave(stream);
  return true;
}

void NiDynamicEffect::SaveToStream(NiStream& stream) {
  NiAVObject::SaveToStream(stream);
  stream.SaveBool(m_bOn);
  stream.SaveValue(uint32_t(m_kUnaffectedNodes.size()));
  // Written back to front because loading inserts at the front: a list A, B is saved as B, A and
  // loads as A, B again.
  for (auto at = m_kUnaffectedNodes.rbegin(); at != m_kUnaffectedNodes.rend(); ++at)
    stream.SaveLinkID(*at);
}

bool NiDynamicEffect::IsEqualTo(const NiObject* other) const {
  if (!NiAVObject::IsEqualTo(other)) return false;
  // The cast relies on the base comparison having turned away objects of another type.
  const auto* o = static_cast<const NiDynamicEffect*>(other);
  auto sameShape = [](const NodeList& a, const NodeList& b) {
    // Only the length and the pattern of nulls count, not which nodes are listed: two effects with
    // two nodes each match here.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!a[i] != !b[i]) return false;
    return true;
  };
  return sameShape(m_kAffectedNodes, o->m_kAffectedNodes) &&
         sameShape(m_kUnaffectedNodes, o->m_kUnaffectedNodes);
}

void NiDynamicEffect::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiAVObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiDynamicEffect"));
  if (m_kAffectedNodes.empty()) return;
  int n = 0;
  // Room for the longest label: 16 characters, up to 10 digits, the closing bracket and the
  // terminating null make 28.
  char label[32];
  for (NiNode* node : m_kAffectedNodes) {
    std::snprintf(label, sizeof label, "affected node[%d]", n++);
    strings->Add(NiMakeViewerPointer(label, node));
  }
  for (NiNode* node : m_kUnaffectedNodes) {
    // The number runs on from the first list: after two affected nodes the first unaffected one is
    // labelled 2.
    std::snprintf(label, sizeof label, "unaffected node[%d]", n++);
    strings->Add(NiMakeViewerPointer(label, node));
  }
}

void NiDynamicEffect::CopyMembers(NiDynamicEffect* clone, NiCloningContext& context) {
  // The index and effect type stay as the clone's constructor set them, and the node lists wait
  // for ProcessClone.
  NiAVObject::CopyMembers(clone, context);
  clone->m_uiPushCount = m_uiPushCount;
  clone->m_uiRevID = m_uiRevID;
  clone->m_bOn = m_bOn;
  if (!m_spShadowGenerator) return;
  // A generator names one assigned effect, so the clone gets a copy of its own, made inactive when
  // the clone is switched off.
  auto* generator = static_cast<NiShadowGenerator*>(m_spShadowGenerator->CreateClone(context));
  generator->SetAssignedDynamicEffect(clone);
  if (!clone->m_bOn) generator->SetBit(NiShadowGenerator::ACTIVE, false);
  // Without a manager the clone takes the generator directly, which also moves its type to the
  // shadow-casting form.
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager())
    manager->AddShadowGenerator(generator);
  else
    clone->SetShadowGenerator(generator);
}

void NiDynamicEffect::ProcessClone(NiCloningContext& context) {
  NiAVObject::ProcessClone(context);
  // Comes ahead of the checks below, so the generator gets its pass in every copy mode.
  if (m_spShadowGenerator) m_spShadowGenerator->ProcessClone(context);
  if (context.m_eCopyType == NiCloningContext::COPY_NONE) return;
  NiObject* found = nullptr;
  // Stops when there is no clone, or when the effect is mapped to itself and attaching would
  // change the very lists being walked.
  if (!context.m_cloneMap.GetAt(this, found) || !found || found == this) return;
  auto* clone = static_cast<NiDynamicEffect*>(found);
  // Walked from the back so the clone's lists keep this one's order.
  for (auto at = m_kAffectedNodes.rbegin(); at != m_kAffectedNodes.rend(); ++at)
    if (NiNode* node = NodeForClone(*at, context)) clone->AttachAffectedNode(node);
  for (auto at = m_kUnaffectedNodes.rbegin(); at != m_kUnaffectedNodes.rend(); ++at)
    if (NiNode* node = NodeForClone(*at, context)) clone->AttachUnaffectedNode(node);
}

// --- NiLight ----------------------------------------------------------------------

NiLight::~NiLight() { NiRenderer::PurgeEffect(this); }

void NiLight::LoadFromStream(NiStream& stream) {
  NiDynamicEffect::LoadFromStream(stream);
  stream.LoadValue(m_fDimmer);
  // Reads r, g and b in one go, which works because the three floats lie next to each other in
  // NiLightColor.
  stream.LoadValues(&m_kAmb.r, 3);
  stream.LoadValues(&m_kDiff.r, 3);
  stream.LoadValues(&m_kSpec.r, 3);
}

void NiLight::SaveToStream(NiStream& stream) {
  NiDynamicEffect::SaveToStream(stream);
  stream.SaveValue(m_fDimmer);
  stream.SaveValues(&m_kAmb.r, 3);
  stream.SaveValues(&m_kDiff.r, 3);
  stream.SaveValues(&m_kSpec.r, 3);
}

bool NiLight::IsEqualTo(const NiObject* other) const {
  if (!NiDynamicEffect::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiLight*>(other);
  // Exact float comparison with no tolerance; a NaN in any field makes a light unequal even to
  // itself.
  return m_fDimmer == o->m_fDimmer && m_kAmb == o->m_kAmb && m_kDiff == o->m_kDiff &&
         m_kSpec == o->m_kSpec;
}

void NiLight::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiDynamicEffect::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLight"));
  strings->Add(NiMakeViewerFloat("m_fDimmer", m_fDimmer));
  const char* labels[3] = {"m_kAmb", "m_kDiff", "m_kSpec"};
  const NiLightColor* colors[3] = {&m_kAmb, &m_kDiff, &m_kSpec};
  for (int i = 0; i < 3; ++i)
    strings->Add(NiMakeViewerFormatted("%s = (%5.3f,%5.3f,%5.3f)", labels[i], double(colors[i]->r),
                                       double(colors[i]->g), double(colors[i]->b)));
}

void NiLight::CopyMembers(NiLight* clone, NiCloningContext& context) {
  NiDynamicEffect::CopyMembers(clone, context);
  clone->m_fDimmer = m_fDimmer;
  clone->m_kAmb = m_kAmb;
  clone->m_kDiff = m_kDiff;
  clone->m_kSpec = m_kSpec;
}

// --- Ambient and directional lights --------------------------------------------------

NiObject* NiAmbientLight::CreateClone(NiCloningContext& context) {
  auto* clone = new NiAmbientLight;
  CopyMembers(clone, context);
  return clone;
}

void NiAmbientLight::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiLight::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiAmbientLight"));
}

// --- NiPointLight -----------------------------------------------------------------

NiObject* NiPointLight::CreateClone(NiCloningContext& context) {
  auto* clone = new NiPointLight;
  CopyMembers(clone, context);
  return clone;
}

void NiPointLight::CopyMembers(NiPointLight* clone, NiCloningContext& context) {
  NiLight::CopyMembers(clone, context);
  clone->m_fAtten0 = m_fAtten0;
  clone->m_fAtten1 = m_fAtten1;
  clone->m_fAtten2 = m_fAtten2;
}

void NiPointLight::LoadFromStream(NiStream& stream) {
  NiLight::LoadFromStream(stream);
  stream.LoadValue(m_fAtten0);
  stream.LoadValue(m_fAtten1);
  stream.LoadValue(m_fAtten2);
}

void NiPointLight::SaveToStream(NiStream& stream) {
  NiLight::SaveToStream(stream);
  stream.SaveValue(m_fAtten0);
  stream.SaveValue(m_fAtten1);
  stream.SaveValue(m_fAtten2);
}

bool NiPointLight::IsEqualTo(const NiObject* other) const {
  if (!NiLight::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiPointLight*>(other);
  return m_fAtten0 == o->m_fAtten0 && m_fAtten1 == o->m_fAtten1 && m_fAtten2 == o->m_fAtten2;
}

void NiPointLight::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiLight::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiPointLight"));
  strings->Add(NiMakeViewerFloat("m_fAtten0", m_fAtten0));
  strings->Add(NiMakeViewerFloat("m_fAtten1", m_fAtten1));
  strings->Add(NiMakeViewerFloat("m_fAtten2", m_fAtten2));
}

void NiPointLight::UpdateWorldData() {
  NiLight::UpdateWorldData();
  IncRevisionID();
}

// --- NiSpotLight ------------------------------------------------------------------

namespace {
// std::cos takes radians, hence the conversion: 60 degrees gives about 0.5.
float CosDegrees(float degrees) { return std::cos(degrees * 3.14159265f / 180.0f); }
}  // namespace

void NiSpotLight::SetSpotAngle(float degrees) {
  m_fOuterSpotAngle = degrees;
  m_fCosOuterSpotAngle = CosDegrees(degrees);
}

void NiSpotLight::SetInnerSpotAngle(float degrees) {
  m_fInnerSpotAngle = degrees;
  m_fCosInnerSpotAngle = CosDegrees(degrees);
}

NiObject* NiSpotLight::CreateClone(NiCloningContext& context) {
  auto* clone = new NiSpotLight;
  // This is NiPointLight's CopyMembers; the spot fields are copied one by one below, cosines
  // included, so none has to be worked out again.
  CopyMembers(clone, context);
  clone->m_kWorldDir = m_kWorldDir;
  clone->m_fOuterSpotAngle = m_fOuterSpotAngle;
  clone->m_fInnerSpotAngle = m_fInnerSpotAngle;
  clone->m_fSpotExponent = m_fSpotExponent;
  clone->m_fCosOuterSpotAngle = m_fCosOuterSpotAngle;
  clone->m_fCosInnerSpotAngle = m_fCosInnerSpotAngle;
  return clone;
}

void NiSpotLight::LoadFromStream(NiStream& stream) {
  NiPointLight::LoadFromStream(stream);
  stream.LoadValue(m_fOuterSpotAngle);
  // For older files the inner angle keeps the value it had, 0 in a newly made light, and its
  // cosine is then 1.
  if (stream.GetFileVersion() >= NiStream::GetVersion(20, 2, 0, 5))
    stream.LoadValue(m_fInnerSpotAngle);
  stream.LoadValue(m_fSpotExponent);
  // The cosines are not in the file, so they must be worked out again once both angles are known.
  m_fCosOuterSpotAngle = CosDegrees(m_fOuterSpotAngle);
  m_fCosInnerSpotAngle = CosDegrees(m_fInnerSpotAngle);
  // A newly made light starts at revision 1, so it stands at 3 after loading.
  IncRevisionID(2);
}

void NiSpotLight::SaveToStream(NiStream& stream) {
  NiPointLight::SaveToStream(stream);
  stream.SaveValue(m_fOuterSpotAngle);
  stream.SaveValue(m_fInnerSpotAngle);
  stream.SaveValue(m_fSpotExponent);
}

bool NiSpotLight::IsEqualTo(const NiObject* other) const {
  if (!NiPointLight::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSpotLight*>(other);
  // World direction and cosines are left out, since they follow from the transform and the angles.
  return m_fOuterSpotAngle == o->m_fOuterSpotAngle && m_fSpotExponent == o->m_fSpotExponent &&
         m_fInnerSpotAngle == o->m_fInnerSpotAngle;
}

void NiSpotLight::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiPointLight::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSpotLight"));
  strings->Add(NiMakeViewerFormatted("%s = (%g,%g,%g)", "m_kWorldDir", double(m_kWorldDir.x),
                                     double(m_kWorldDir.y), double(m_kWorldDir.z)));
  strings->Add(NiMakeViewerFloat("m_fOuterSpotAngle", m_fOuterSpotAngle));
  strings->Add(NiMakeViewerFloat("m_fInnerSpotAngle", m_fInnerSpotAngle));
  strings->Add(NiMakeViewerFloat("m_fSpotExponent", m_fSpotExponent));
}

void NiSpotLight::UpdateWorldData() {
  // The base call has already raised the revision once, so each update of a spot light adds 2 in
  // all.
  NiPointLight::UpdateWorldData();
  // Column 0 is where the rotation sends the model x axis (1, 0, 0). It has to be read after the
  // base call, which brings the world transform up to date.
  m_kWorldDir = m_kWorld.m_Rotate.GetColumn(0);
  IncRevisionID();
}
