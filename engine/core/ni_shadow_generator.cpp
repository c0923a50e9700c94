/*
 * Ties one light to the shadow maps drawn for it, and works out which geometry casts or receives
 * its shadows. Maps are reached through a table of callbacks, so the counting, dirtying and
 * releasing code never assumes how many there are; until a table is installed there are none.
 * Assigning or releasing a map also marks the receivers' materials for update, which needs the
 * light pointer still set. Activation goes through the shadow manager, and the light's effect type
 * is then kept in step with the active bit. Loading has two stages: values and link ids are read
 * first, then the ids are turned into node and light pointers.
 */
#include "engine/core/ni_shadow_generator.h"

#include <algorithm>

#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiShadowGenerator, NiObject);

namespace {
// A bit in the scene object's own flags. It has the same value as AUTO_DIR_POSITION but is
// unrelated to the generator's flags.
constexpr uint16_t kHiddenFromShadows = 0x0200;

bool Holds(const NiShadowGenerator::NodeList& list, const NiNode* node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

// Every geometry below the object, children in order; culled objects and
// those hidden from shadows are skipped with their subtrees.
void CollectGeometry(NiAVObject* object, NiShadowGenerator::GeometryList& out) {
  if (!object || object->GetAppCulled() || (object->GetFlags() & kHiddenFromShadows)) return;
  if (auto* geometry = NiDynamicCast<NiGeometry>(object)) {
    out.push_back(geometry);
    return;
  }
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) CollectGeometry(node->GetAt(i), out);
}

// Every geometry below the object, whatever its flags.
void CollectAllGeometry(NiAVObject* object, NiShadowGenerator::GeometryList& out) {
  // Unlike CollectGeometry this ignores culling, because the result is used for removal. If a
  // culled node is excluded and an affected node sits below it, that affected node's geometry is
  // still collected from its own start, and skipping the culled parent here would leave it in the
  // list.
  if (!object) return;
  if (auto* geometry = NiDynamicCast<NiGeometry>(object)) out.push_back(geometry);
  if (auto* node = NiDynamicCast<NiNode>(object))
    for (uint32_t i = 0; i < node->GetArrayCount(); ++i) CollectAllGeometry(node->GetAt(i), out);
}

// Drops from the list whatever lies below the given nodes and keeps the order of the rest. Each
// list entry is searched for linearly in the collected geometry, so the cost grows with the
// product of the two sizes.
void RemoveBelow(const std::vector<NiNode*>& nodes, NiShadowGenerator::GeometryList& list) {
  NiShadowGenerator::GeometryList below;
  for (NiNode* node : nodes) CollectAllGeometry(node, below);
  if (below.empty()) return;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&below](NiGeometry* g) {
                              return std::find(below.begin(), below.end(), g) != below.end();
                            }),
             list.end());
}

// The walk starts at the object itself, so a node counts as below itself. A null object gives
// false.
bool IsBelow(const NiAVObject* object, const NiNode* node) {
  for (const NiAVObject* at = object; at; at = at->GetParent())
    if (at == node) return true;
  return false;
}

// The single-map callbacks.
NiShadowMap* DefaultRenderMap(NiShadowGenerator* g, uint32_t index) {
  // Both index 0 and DEFAULT_MAP_INDEX (255) reach the single map here, while DefaultMapByIndex
  // accepts only 0. Code looping up to the map count therefore sees the map once.
  return index == 0 || index == NiShadowGenerator::DEFAULT_MAP_INDEX ? g->GetOwnedShadowMap()
                                                                     : nullptr;
}
NiShadowMap* DefaultMapByIndex(NiShadowGenerator* g, uint32_t index) {
  return index == 0 ? g->GetOwnedShadowMap() : nullptr;
}
uint32_t DefaultMapCount(NiShadowGenerator* g) { return g->GetOwnedShadowMap() ? 1 : 0; }
// Fills the four floats and returns true for the two mappings it knows. For others it returns
// false and leaves the output untouched.
bool DefaultShaderConstant(NiShadowGenerator* g, uint32_t mapping, const NiPropertyState* props,
                           float out[4]) {
  if (mapping == NiShadowGenerator::SHADOW_BIAS_MAPPING) {
    float bias = g->GetDepthBias();
    const auto* stencil =
        props ? static_cast<const NiStencilProperty*>((*props)[NiProperty::STENCIL]) : nullptr;
    constexpr uint32_t kDrawBoth = 3;
    // With BIAS_TRIPLE_A set, the default bias is the technique's entry 0; geometry drawn on both
    // sides takes entry 1 instead. A bias that was set by hand is kept. GetUseDefaultDepthBias
    // must be tested before the technique is used, since it returns true only when there is a
    // technique and the light kind is 0 to 2.
    if (stencil && stencil->GetDrawMode() == kDrawBoth &&
        (g->GetFlags() & NiShadowGenerator::BIAS_TRIPLE_A) && g->GetUseDefaultDepthBias())
      bias = g->GetShadowTechnique()->GetDefaultDepthBias(1, g->GetLightKind());
    out[0] = bias, out[1] = out[2] = out[3] = 0.0f;
    return true;
  }
  if (mapping == NiShadowGenerator::VSM_POWER_EPSILON_MAPPING) {
    out[0] = 10.0f, out[1] = 0.001f, out[2] = out[3] = 0.0f;
    return true;
  }
  return false;
}
}  // namespace

NiShadowGenerator::NiShadowGenerator() = default;

NiShadowGenerator::NiShadowGenerator(NiDynamicEffect* effect) : m_pkEffect(effect) {
  // The starting flags include ACTIVE, so a light that is switched off has to clear it here:
  // 0x03DB becomes 0x03D3.
  if (effect && !effect->GetSwitch()) m_usFlags &= uint16_t(~(ACTIVE | STATIC | STRICT_SIZE));
}

NiShadowGenerator::~NiShadowGenerator() {
  // Must come before the light pointer is cleared, because releasing updates the receivers and
  // they are found through the light.
  ReleaseShadowMaps();
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager())
    manager->RemoveShadowGenerator(this);
  // The light may have been given another generator meanwhile, so it is detached only if it still
  // points to this one.
  if (m_pkEffect && m_pkEffect->GetShadowGenerator() == this)
    m_pkEffect->SetShadowGenerator(nullptr);
  m_pkEffect = nullptr;
  m_kUnaffectedCasters.clear();
  m_kUnaffectedReceivers.clear();
}

// Plain and shadow-casting variants of a light give the same kind, so the answer does not change
// when SetActive shifts the effect type. With no light, or another effect type, the result is 3,
// which callers must not use as a technique's kind.
uint32_t NiShadowGenerator::GetLightKind() const {
  switch (m_pkEffect ? m_pkEffect->GetEffectType() : uint8_t(NiDynamicEffect::NO_TYPE)) {
    case NiDynamicEffect::DIR_LIGHT:
    case NiDynamicEffect::SHADOWDIR_LIGHT:
      return NiShadowTechnique::DIRECTIONAL;
    case NiDynamicEffect::POINT_LIGHT:
    case NiDynamicEffect::SHADOWPOINT_LIGHT:
      return NiShadowTechnique::POINT;
    case NiDynamicEffect::SPOT_LIGHT:
    case NiDynamicEffect::SHADOWSPOT_LIGHT:
      return NiShadowTechnique::SPOT;
    default:
      return 3;
  }
}

bool NiShadowGenerator::GetUseDefaultDepthBias() const {
  if (!m_pkTechnique || !m_pkEffect || m_pkEffect->GetEffectType() == 0) return false;
  const uint32_t kind = GetLightKind();
  if (kind >= NiShadowTechnique::KIND_COUNT) return false;
  // An exact float comparison: the bias counts as the default only while it equals the technique's
  // value for this light kind. BIAS_TRIPLE_A selects entry 0, otherwise entry 1. Changing the flag
  // or the technique can therefore change the answer without the bias being touched.
  return m_fDepthBias ==
         m_pkTechnique->GetDefaultDepthBias((m_usFlags & BIAS_TRIPLE_A) ? 0 : 1, kind);
}

// Replaces the whole table but leaves the owned map as it is. The assign and release callbacks are
// lambdas inside this member function because they write the private map pointer; the others only
// need the public getter.
void NiShadowGenerator::InstallDefaultCallbacks() {
  Callbacks c;
  c.m_pfnRenderMap = &DefaultRenderMap;
  c.m_pfnAssignMap = [](NiShadowGenerator* g, NiShadowMap* map, bool flag) {
    // With the flag set the map is not stored, and AssignShadowMap passes the false on to its
    // caller.
    if (flag) return false;
    g->m_pkOwnedMap = map;
    return true;
  };
  c.m_pfnMapByIndex = &DefaultMapByIndex;
  c.m_pfnMapCount = &DefaultMapCount;
  c.m_pfnShaderConstant = &DefaultShaderConstant;
  c.m_pfnReleaseMaps = [](NiShadowGenerator* g) { g->m_pkOwnedMap = nullptr; };
  m_kCallbacks = c;
}

uint32_t NiShadowGenerator::GetShadowMapCount() {
  return m_kCallbacks.m_pfnMapCount ? m_kCallbacks.m_pfnMapCount(this) : 0;
}

NiShadowMap* NiShadowGenerator::GetShadowMap(uint32_t index) {
  return m_kCallbacks.m_pfnMapByIndex ? m_kCallbacks.m_pfnMapByIndex(this, index) : nullptr;
}

NiShadowMap* NiShadowGenerator::GetRenderMap(uint32_t index) {
  return m_kCallbacks.m_pfnRenderMap ? m_kCallbacks.m_pfnRenderMap(this, index) : nullptr;
}

bool NiShadowGenerator::GetShaderConstant(uint32_t mapping, const NiPropertyState* props,
                                          float out[4]) {
  return m_kCallbacks.m_pfnShaderConstant &&
         m_kCallbacks.m_pfnShaderConstant(this, mapping, props, out);
}

// Returns true when the generator ends in the requested state, including when it was already
// there. It returns false without a light, without a manager, when the manager refuses, or when
// activating a light that is switched off; the active bit then stays as it was.
bool NiShadowGenerator::SetActive(bool active, bool updateReceivers, bool keepMaps) {
  if (!m_pkEffect) return false;
  bool result = true;
  if (GetActive() != active) {
    result = false;
    NiShadowManager* manager = NiShadowManager::GetShadowManager();
    if ((m_pkEffect->GetSwitch() || !active) && manager &&
        manager->ActivateShadowGenerator(this, active)) {
      SetBit(ACTIVE, active);
      // With keepMaps the generator holds on to its maps while inactive. Otherwise they go back to
      // the manager, which already updates the receivers once.
      if (!active && !keepMaps) ReleaseShadowMaps();
      if (updateReceivers) UpdateReceivers();
      result = true;
    }
  }
  // The effect's type follows the active bit.
  const uint8_t type = m_pkEffect->GetEffectType();
  // This runs even when the bit did not change. A new generator starts active, so its first
  // SetActive(true) skips the manager but still moves the light to its shadow type. The range
  // tests leave types outside the expected group alone.
  if (GetActive() && type < NiDynamicEffect::SHADOWPOINT_LIGHT)
    m_pkEffect->m_ucEffectType = uint8_t(type + NiDynamicEffect::SHADOW_TYPE_OFFSET);
  else if (!GetActive() && type > NiDynamicEffect::SPOT_LIGHT &&
           type <= NiDynamicEffect::MAX_LIGHT_TYPE)
    m_pkEffect->m_ucEffectType = uint8_t(type - NiDynamicEffect::SHADOW_TYPE_OFFSET);
  return result;
}

void NiShadowGenerator::MarkShadowMapsDirty() {
  // The generator's bit is a quick summary and each map has its own mark. Both are set, since
  // IsRenderNeeded looks at the maps only while the bit is set.
  m_usFlags |= DIRTY_SHADOWMAP;
  const uint32_t n = GetShadowMapCount();
  for (uint32_t i = 0; i < n; ++i)
    if (NiShadowMap* map = GetShadowMap(i)) map->MarkNeedsRendering();
}

bool NiShadowGenerator::IsRenderNeeded() {
  if (!(m_usFlags & DIRTY_SHADOWMAP)) return false;
  const uint32_t n = GetShadowMapCount();
  // A dirty generator with no maps yet still reports that it needs rendering, so that maps can be
  // obtained for it.
  if (!m_kCallbacks.m_pfnMapByIndex || n == 0) return true;
  for (uint32_t i = 0; i < n; ++i) {
    NiShadowMap* map = GetShadowMap(i);
    if (map && map->NeedsRendering()) return true;
  }
  // No map is waiting any more, so the summary bit is dropped and later calls return at the first
  // test until something marks the maps dirty again.
  m_usFlags &= uint16_t(~DIRTY_SHADOWMAP);
  return false;
}

bool NiShadowGenerator::AssignShadowMap(NiShadowMap* map, bool flag) {
  // An inactive generator takes no maps, so activation has to come first.
  if (!map || !GetActive()) return false;
  m_usFlags |= DIRTY_SHADOWMAP;
  map->SetGenerator(this);
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager()) manager->TakeShadowMap(map);
  map->MarkNeedsRendering();
  const bool assigned = m_kCallbacks.m_pfnAssignMap && m_kCallbacks.m_pfnAssignMap(this, map, flag);
  // Comes after the callback, once the generator has had its chance to store the map.
  UpdateReceivers();
  return assigned;
}

void NiShadowGenerator::ReleaseShadowMaps() {
  // The maps are about to go, so an update is requested to have them set up again. Only a
  // non-static generator is also marked dirty here.
  m_usFlags |= UPDATE_REQUESTED;
  if (!GetStatic()) MarkShadowMapsDirty();
  NiShadowManager* manager = NiShadowManager::GetShadowManager();
  const uint32_t n = GetShadowMapCount();
  for (uint32_t i = 0; i < n; ++i) {
    NiShadowMap* map = GetShadowMap(i);
    if (!map) continue;
    map->SetGenerator(nullptr);
    if (manager) manager->ReleaseShadowMap(map);
  }
  // Has to follow the loop: the default callback clears the owned map, after which the count is 0
  // and the map could no longer be handed back.
  if (m_kCallbacks.m_pfnReleaseMaps) m_kCallbacks.m_pfnReleaseMaps(this);
  UpdateReceivers();
}

void NiShadowGenerator::UpdateReceivers() {
  GeometryList receivers;
  GetReceiverGeometryList(receivers);
  for (NiGeometry* geometry : receivers) geometry->SetMaterialNeedsUpdate(true);
}

void NiShadowGenerator::AttachUnaffectedCasterNode(NiNode* node) {
  // Null and repeated nodes are ignored. New nodes go to the front, so attaching A and then B
  // gives B, A; ProcessClone relies on this.
  if (node && !Holds(m_kUnaffectedCasters, node))
    m_kUnaffectedCasters.insert(m_kUnaffectedCasters.begin(), node);
}

void NiShadowGenerator::AttachUnaffectedReceiverNode(NiNode* node) {
  if (node && !Holds(m_kUnaffectedReceivers, node))
    m_kUnaffectedReceivers.insert(m_kUnaffectedReceivers.begin(), node);
}

// Starts from the light's affected nodes, then takes away the light's own exclusions and the
// caller's, so exclusion wins over inclusion. Without a light the result is empty. Nothing removes
// duplicates: geometry below two nested affected nodes is listed twice.
void NiShadowGenerator::GatherGeometry(const NodeList& excluded, GeometryList& out) const {
  out.clear();
  if (!m_pkEffect) return;
  for (NiNode* node : m_pkEffect->GetAffectedNodeList()) CollectGeometry(node, out);
  RemoveBelow(m_pkEffect->GetUnaffectedNodeList(), out);
  RemoveBelow(excluded, out);
}

void NiShadowGenerator::GetCasterGeometryList(GeometryList& out) const {
  GatherGeometry(m_kUnaffectedCasters, out);
}

void NiShadowGenerator::GetReceiverGeometryList(GeometryList& out) const {
  GatherGeometry(m_kUnaffectedReceivers, out);
}

// Checks only this generator's receiver list, not the light's unaffected nodes, by walking up the
// geometry's parents instead of gathering whole subtrees.
bool NiShadowGenerator::IsUnaffectedReceiver(const NiGeometry* geometry) const {
  for (const NiNode* node : m_kUnaffectedReceivers)
    if (IsBelow(geometry, node)) return true;
  return false;
}

// --- Cloning ----------------------------------------------------------------------

NiObject* NiShadowGenerator::CreateClone(NiCloningContext& context) {
  // The technique is shared, not copied. The clone starts without a light, maps or callbacks, and
  // its node lists wait for ProcessClone, when the clone map can be consulted.
  auto* clone = new NiShadowGenerator;
  NiObject::CopyMembers(clone, context);
  clone->m_pkTechnique = m_pkTechnique;
  clone->m_usFlags = m_usFlags;
  clone->m_fDepthBias = m_fDepthBias;
  clone->m_fNear = m_fNear;
  clone->m_fFar = m_fFar;
  clone->m_fDirSize = m_fDirSize;
  clone->m_usSizeHint = m_usSizeHint;
  return clone;
}

void NiShadowGenerator::ProcessClone(NiCloningContext& context) {
  NiObject::ProcessClone(context);
  if (context.m_eCopyType == NiCloningContext::COPY_NONE) return;
  NiObject* found = nullptr;
  if (!context.m_cloneMap.GetAt(this, found) || !found || found == this) return;
  auto* clone = static_cast<NiShadowGenerator*>(found);
  auto forClone = [&context](NiNode* node) -> NiNode* {
    NiObject* c = nullptr;
    if (context.m_cloneMap.GetAt(node, c) && c) return static_cast<NiNode*>(c);
    // The node itself was not cloned. An exact copy leaves it out, as the attach methods ignore
    // null; other copy types refer to the original node.
    return context.m_eCopyType == NiCloningContext::COPY_EXACT ? nullptr : node;
  };
  // From the back, so the clone's lists keep this one's order.
  for (auto at = m_kUnaffectedCasters.rbegin(); at != m_kUnaffectedCasters.rend(); ++at)
    clone->AttachUnaffectedCasterNode(forClone(*at));
  for (auto at = m_kUnaffectedReceivers.rbegin(); at != m_kUnaffectedReceivers.rend(); ++at)
    clone->AttachUnaffectedReceiverNode(forClone(*at));
}

// --- Streaming --------------------------------------------------------------------

void NiShadowGenerator::LoadFromStream(NiStream& stream) {
  // The reads must follow the order in SaveToStream. The three link reads stand for the caster
  // list, the receiver list and the light, and LinkFromStream takes them in that same order.
  NiObject::LoadFromStream(stream);
  NiFixedString name;
  if (stream.GetFileVersion() > NiStream::GetVersion(20, 1, 0, 0)) {
    stream.LoadFixedString(name);
  } else {
    uint32_t index = 0;  // no string table to look it up in
    // The value is read only to move past it; the name stays empty and the technique comes from
    // the fallback below.
    stream.LoadValue(index);
  }
  stream.LoadValue(m_usFlags);
  stream.ReadLinkIDList();
  stream.ReadLinkIDList();
  stream.ReadLinkID();
  stream.LoadValue(m_fDepthBias);
  stream.LoadValue(m_usSizeHint);
  // Older files lack these three values, so the members keep what they had, which is 0 for a new
  // generator.
  if (stream.GetFileVersion() >= NiStream::GetVersion(20, 3, 0, 7)) {
    stream.LoadValue(m_fNear);
    stream.LoadValue(m_fFar);
    stream.LoadValue(m_fDirSize);
  }
  m_pkTechnique = nullptr;
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager()) {
    m_pkTechnique = manager->GetActiveShadowTechnique(name);
    // When no active technique has that name, the first occupied slot is used. The technique stays
    // null if all slots are empty or there is no manager.
    for (uint32_t i = 0; !m_pkTechnique && i < NiShadowManager::MAX_ACTIVE_TECHNIQUES; ++i)
      m_pkTechnique = manager->GetActiveShadowTechniqueSlot(i);
  }
}

void NiShadowGenerator::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  for (NodeList* list : {&m_kUnaffectedCasters, &m_kUnaffectedReceivers}) {
    const uint32_t n = stream.GetLinkIDCount();
    for (uint32_t i = 0; i < n; ++i) {
      // The id is fetched even if the object is then dropped, so that the following ids still
      // match their lists and the light.
      NiObject* linked = stream.GetObjectFromLinkID();
      auto* node = NiDynamicCast<NiNode>(linked);
      if (linked && !node)
        plat::Log("scene files: a %s is listed as a node a shadow leaves out; dropped",
                  linked->GetClassRecord()->GetName());
      if (node && !Holds(*list, node)) {
        // Appends rather than using the attach method, which would reverse the saved order. The
        // list holds plain pointers, so the link is noted with the stream; ForgetUncountedLink is
        // the counterpart that removes a node that has gone.
        list->push_back(node);
        stream.NoteUncountedLink(this, node);
      }
    }
  }
  NiObject* linked = stream.GetObjectFromLinkID();
  auto* effect = NiDynamicCast<NiDynamicEffect>(linked);
  if (linked && !effect)
    plat::Log("scene files: a shadow generator names a %s as its light; dropped",
              linked->GetClassRecord()->GetName());
  // Set before the manager is told about this generator. Without a manager the light is pointed at
  // the generator directly.
  m_pkEffect = effect;
  if (!effect) return;
  if (NiShadowManager* manager = NiShadowManager::GetShadowManager())
    manager->AddShadowGenerator(this);
  else
    effect->SetShadowGenerator(this);
}

void NiShadowGenerator::ForgetUncountedLink(const NiObject* gone) {
  NiObject::ForgetUncountedLink(gone);
  // Only addresses are compared, so the object is not accessed here.
  std::erase(m_kUnaffectedCasters, gone);
  std::erase(m_kUnaffectedReceivers, gone);
}

bool NiShadowGenerator::RegisterForSave(NiStream& stream) {
  // The technique's name is registered only when the base class accepts the object for saving.
  if (!NiObject::RegisterForSave(stream)) return false;
  if (m_pkTechnique) stream.RegisterFixedString(m_pkTechnique->GetName());
  return true;
}

void NiShadowGenerator::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveFixedString(m_pkTechnique ? m_pkTechnique->GetName() : NiFixedString());
  stream.SaveValue(m_usFlags);
  for (const NodeList* list : {&m_kUnaffectedCasters, &m_kUnaffectedReceivers}) {
    // Each list is written as a count followed by its links, head first, so the order survives a
    // save and load.
    stream.SaveValue(uint32_t(list->size()));
    for (NiNode* node : *list) stream.SaveLinkID(node);
  }
  stream.SaveLinkID(m_pkEffect);
  stream.SaveValue(m_fDepthBias);
  stream.SaveValue(m_usSizeHint);
  stream.SaveValue(m_fNear);
  stream.SaveValue(m_fFar);
  stream.SaveValue(m_fDirSize);
}

bool NiShadowGenerator::IsEqualTo(const NiObject* other) const {
  // The base comparison runs first, and the cast below relies on it. Node lists are compared by
  // length only; flags, bias and distances take no part.
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiShadowGenerator*>(other);
  // Both sides come from the same scene in a comparison, so the effect is
  // compared by presence; the technique is shared and compared by pointer.
  return !m_pkEffect == !o->m_pkEffect && m_pkTechnique == o->m_pkTechnique &&
         m_kUnaffectedCasters.size() == o->m_kUnaffectedCasters.size() &&
         m_kUnaffectedReceivers.size() == o->m_kUnaffectedReceivers.size();
}
