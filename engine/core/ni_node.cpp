#include "engine/core/ni_node.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_dynamic_effect.h"
#include "engine/core/ni_dynamic_effect_state.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shadow_generator.h"
#include "engine/core/ni_stream.h"
#include "platform/jobs.h"
#include "platform/log.h"

NiImplementRTTI(NiNode, NiAVObject);

namespace {
// Moves whenever any node's children change (or a node goes), so a count
// taken of a tree holds for as long as this stays where it was.
std::atomic<uint32_t> g_treeShape{0};
void TreeShapeChanged() { g_treeShape.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

NiNode::NiNode(uint16_t capacity) {
  SetBit(IS_NODE, true);
  if (capacity) GrowTo(capacity);
}

NiNode::~NiNode() {
  TreeShapeChanged();
  DetachAllEffects();
  for (uint32_t i = m_usSize; i-- > 0;) DetachChildAt(i);
  for (uint32_t i = 0; i < m_usCapacity; ++i) m_pspChildren[i].~NiAVObjectPtr();
  NiMemFree(m_pspChildren);
}

bool NiNode::GrowTo(uint32_t capacity) {
  if (capacity <= m_usCapacity) return true;
  if (capacity > 0xFFFF) {
    plat::Log("engine: a node cannot hold %u children", capacity);
    return false;
  }
  auto* fresh = static_cast<NiAVObjectPtr*>(NiMemAlloc(sizeof(NiAVObjectPtr) * capacity));
  if (!fresh) return false;
  for (uint32_t i = 0; i < capacity; ++i)
    new (fresh + i) NiAVObjectPtr(i < m_usCapacity ? std::move(m_pspChildren[i]) : nullptr);
  for (uint32_t i = 0; i < m_usCapacity; ++i) m_pspChildren[i].~NiAVObjectPtr();
  NiMemFree(m_pspChildren);
  m_pspChildren = fresh;
  m_usCapacity = uint16_t(capacity);
  return true;
}

bool NiNode::WouldCycle(const NiAVObject* child) const {
  for (const NiAVObject* n = this; n; n = n->GetParent())
    if (n == child) return true;
  return false;
}

void NiNode::AttachChild(NiAVObject* child, bool firstFreeSlot) {
  if (!child || child->GetParent() == this) return;
  if (WouldCycle(child)) {
    plat::Log("engine: refused to attach a node below itself");
    return;
  }
  uint32_t slot = m_usSize;
  if (firstFreeSlot)
    for (uint32_t i = 0; i < m_usSize; ++i)
      if (!m_pspChildren[i]) {
        slot = i;
        break;
      }
  if (slot >= m_usCapacity && !GrowTo(uint32_t(m_usSize) + m_usGrowBy)) return;
  if (slot >= m_usCapacity) {
    plat::Log("engine: a node of %u fixed slots refused another child", m_usCapacity);
    return;
  }
  NiAVObjectPtr keep(child);  // survives the detach from its old parent
  child->AttachParent(this);
  m_pspChildren[slot] = child;
  ++m_usEffective;
  if (slot == m_usSize) ++m_usSize;
  TreeShapeChanged();
}

void NiNode::RemoveSlot(uint32_t index) {
  TreeShapeChanged();
  if (m_pspChildren[index]) --m_usEffective;
  m_pspChildren[index] = nullptr;
  if (index + 1 == m_usSize) --m_usSize;
}

NiAVObjectPtr NiNode::DetachChild(NiAVObject* child) {
  if (!child) return nullptr;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i] == child) {
      NiAVObjectPtr out = m_pspChildren[i];
      child->m_pkParent = nullptr;
      RemoveSlot(i);
      return out;
    }
  return nullptr;
}

NiAVObjectPtr NiNode::DetachChildAt(uint32_t index) {
  if (index >= m_usSize) return nullptr;
  NiAVObjectPtr out = m_pspChildren[index];
  if (out) out->m_pkParent = nullptr;
  RemoveSlot(index);
  return out;
}

NiAVObjectPtr NiNode::SetAt(uint32_t index, NiAVObject* child) {
  if (child && WouldCycle(child)) {
    plat::Log("engine: refused to attach a node below itself");
    return nullptr;
  }
  TreeShapeChanged();
  NiAVObjectPtr keep(child);
  if (index < m_usSize) {
    NiAVObjectPtr previous = m_pspChildren[index];
    if (previous == child) return previous;
    if (previous) {
      previous->m_pkParent = nullptr;
      m_pspChildren[index] = nullptr;
      --m_usEffective;
    }
    if (child) {
      child->AttachParent(this);
      // Detaching from this very node may have trimmed the size.
      if (index >= m_usSize) m_usSize = uint16_t(index + 1);
      m_pspChildren[index] = child;
      ++m_usEffective;
    }
    return previous;
  }
  if (index >= 0xFFFF || (index >= m_usCapacity && !GrowTo(index + m_usGrowBy))) return nullptr;
  if (index >= m_usCapacity) return nullptr;  // a node that does not grow
  if (child) {
    child->AttachParent(this);
    ++m_usEffective;
  }
  m_pspChildren[index] = child;
  if (child || index + 1 > m_usSize) m_usSize = uint16_t(index + 1);
  return nullptr;
}

void NiNode::UpdateUpwardPass() {
  UpdateWorldBound();
  if (m_pkParent) m_pkParent->UpdateUpwardPass();
}

void NiNode::PassToCulling(NiCullingProcess& process) {
  if (GetAppCulled()) return;
  process.TestObject(this);
}

// --- Passes -----------------------------------------------------------------------

void NiNode::MergeChildBound(const NiAVObject* child) {
  const NiBound& b = child->GetWorldBound();
  if (b.m_fRadius == 0.0f) return;
  if (m_kWorldBound.m_fRadius == 0.0f)
    m_kWorldBound = b;
  else
    m_kWorldBound.Merge(b);
}

void NiNode::UpdateControllers(float time) {
  UpdateObjectControllers(time, true);
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->UpdateControllers(time);
}

void NiNode::UpdateDownwardPass(float time, bool updateControllers) {
  if (updateControllers) UpdateObjectControllers(time, true);
  UpdateWorldData();
  m_kWorldBound.m_fRadius = 0.0f;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (NiAVObject* c = m_pspChildren[i]) {
      c->UpdateDownwardPass(time, updateControllers);
      MergeChildBound(c);
    }
}

uint32_t NiNode::CountObjectsUpTo(uint32_t limit) const {
  thread_local std::vector<const NiAVObject*> stack;
  stack.clear();
  stack.push_back(this);
  uint32_t count = 0;
  while (!stack.empty() && count < limit) {
    const NiAVObject* object = stack.back();
    stack.pop_back();
    ++count;
    const auto* node = NiDynamicCast<NiNode>(const_cast<NiAVObject*>(object));
    if (!node) continue;
    for (uint32_t i = 0; i < node->m_usSize; ++i)
      if (const NiAVObject* c = node->m_pspChildren[i]) stack.push_back(c);
  }
  return count;
}

void NiNode::UpdateParallel(float time, bool updateControllers) {
  // A steady tree is counted once, not on every update: the last few trees
  // counted on this thread keep their count while no tree has changed.
  struct Kept {
    const NiNode* node = nullptr;
    uint32_t shape = 0;
    uint32_t count = 0;
  };
  thread_local std::array<Kept, 4> kept;
  thread_local uint32_t next = 0;
  const uint32_t shape = g_treeShape.load(std::memory_order_relaxed);
  uint32_t count = 0;
  bool known = false;
  for (const Kept& k : kept)
    if (k.node == this && k.shape == shape) {
      count = k.count;
      known = true;
      break;
    }
  if (!known) {
    count = CountObjectsUpTo(kParallelUpdateMinimum);
    kept[next++ % kept.size()] = {this, shape, count};
  }
  if (count < kParallelUpdateMinimum)
    Update(time, updateControllers);
  else
    UpdateOnJobThreads(time, updateControllers);
}

namespace {
struct SubtreeJob {
  NiAVObject* const* items;
  float time;
  bool updateControllers;
};
}  // namespace

void NiNode::UpdateOnJobThreads(float time, bool updateControllers) {
  // The top of the tree is opened breadth first until there are enough
  // subtrees to share out; those interior nodes are updated here, each
  // subtree below them as one job item, and their bounds merged afterwards.
  thread_local std::vector<NiNode*> opened;
  thread_local std::vector<NiAVObject*> work;
  opened.clear();
  work.clear();
  work.push_back(this);
  const size_t wanted = size_t(plat::JobThreadCount()) * 8;
  for (size_t next = 0; next < work.size() && work.size() - next < wanted;) {
    auto* node = NiDynamicCast<NiNode>(work[next]);
    if (!node) {
      ++next;
      continue;
    }
    work.erase(work.begin() + std::ptrdiff_t(next));
    if (updateControllers) node->UpdateObjectControllers(time, true);
    node->UpdateWorldData();
    node->m_kWorldBound.m_fRadius = 0.0f;
    opened.push_back(node);
    for (uint32_t i = 0; i < node->m_usSize; ++i)
      if (NiAVObject* c = node->m_pspChildren[i]) work.push_back(c);
  }
  SubtreeJob job{work.data(), time, updateControllers};
  plat::RunJob(
      uint32_t(work.size()),
      [](void* context, uint32_t i) {
        const auto* j = static_cast<const SubtreeJob*>(context);
        j->items[i]->UpdateDownwardPass(j->time, j->updateControllers);
      },
      &job);
  // Children were opened after their parents, so the reverse order merges
  // every opened node after all of its own children.
  for (size_t i = opened.size(); i-- > 0;) {
    NiNode* node = opened[i];
    for (uint32_t k = 0; k < node->m_usSize; ++k)
      if (NiAVObject* c = node->m_pspChildren[k]) node->MergeChildBound(c);
  }
  if (m_pkParent) m_pkParent->UpdateUpwardPass();
}

void NiNode::UpdateSelectedDownwardPass(float time) {
  UpdateObjectControllers(time, (m_uFlags & SELECTIVE_UPDATE_PROPERTY_CONTROLLERS) != 0);
  if (m_uFlags & SELECTIVE_UPDATE_TRANSFORMS) UpdateWorldData();
  m_kWorldBound.m_fRadius = 0.0f;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (NiAVObject* c = m_pspChildren[i]) {
      const uint16_t f = c->GetFlags();
      if (f & SELECTIVE_UPDATE) {
        if (f & SELECTIVE_UPDATE_RIGID)
          c->UpdateRigidDownwardPass(time);
        else
          c->UpdateSelectedDownwardPass(time);
      }
      MergeChildBound(c);
    }
}

void NiNode::UpdateRigidDownwardPass(float time) {
  UpdateObjectControllers(time, (m_uFlags & SELECTIVE_UPDATE_PROPERTY_CONTROLLERS) != 0);
  if (m_uFlags & SELECTIVE_UPDATE_TRANSFORMS) {
    UpdateWorldData();
    m_kWorldBound = NiBound::Transform(m_kModelBound, m_kWorld);
  }
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (NiAVObject* c = m_pspChildren[i])
      if (c->GetFlags() & SELECTIVE_UPDATE) c->UpdateRigidDownwardPass(time);
}

void NiNode::UpdateWorldBound() {
  m_kWorldBound.m_fRadius = 0.0f;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) MergeChildBound(m_pspChildren[i]);
}

void NiNode::UpdateNodeBound() {
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->UpdateNodeBound();
  NiTransform inverse;
  m_kWorld.Invert(inverse);
  m_kModelBound = NiBound::Transform(m_kWorldBound, inverse);
}

void NiNode::SetSelectiveUpdateFlags(bool& selectiveUpdate, bool selectiveUpdateTransforms,
                                     bool& rigid) {
  const bool ownTransform = HasTransformController();
  bool transforms = selectiveUpdateTransforms;
  if (!transforms) transforms = ownTransform || (m_uFlags & DRIVEN_BY_SEQUENCE);
  selectiveUpdate = transforms;
  rigid = true;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (NiAVObject* c = m_pspChildren[i]) {
      bool childSel = false, childRigid = true;
      c->SetSelectiveUpdateFlags(childSel, transforms, childRigid);
      if (childSel) selectiveUpdate = true;
      if (!childRigid) rigid = false;
    }
  const bool propControllers = HasPropertyControllers();
  if (propControllers || GetControllers()) {
    selectiveUpdate = true;
    SetBit(SELECTIVE_UPDATE, true);
  } else {
    SetBit(SELECTIVE_UPDATE, selectiveUpdate);
  }
  SetBit(SELECTIVE_UPDATE_TRANSFORMS, transforms);
  SetBit(SELECTIVE_UPDATE_PROPERTY_CONTROLLERS, propControllers);
  SetBit(SELECTIVE_UPDATE_RIGID, rigid);
  if (ownTransform) rigid = false;
}

void NiNode::UpdatePropertiesDown(NiPropertyState* state) {
  NiPropertyStatePtr local = PushLocalProperties(state, true);
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->UpdatePropertiesDown(local);
}

// --- Dynamic effects -------------------------------------------------------------

namespace {
// Every entry let go, the lists keeping their room, so refilling the same
// count of lights allocates nothing. False when an entry would not leave
// (an effect whose kind changed since it joined): the state is then not
// reused.
bool EmptyEffectState(NiDynamicEffectState& state) {
  for (const NiDynamicEffectState::EffectList* list :
       {&state.GetLights(), &state.GetProjLights(), &state.GetProjShadows()})
    for (size_t left = list->size(); left > 0 && list->size() == left; --left)
      state.RemoveEffect(list->back());
  state.RemoveEffect(state.GetEnvironmentMap());
  state.RemoveEffect(state.GetFogMap());
  return state.GetLights().empty() && state.GetProjLights().empty() &&
         state.GetProjShadows().empty() && !state.GetEnvironmentMap() && !state.GetFogMap();
}

// After a node's effect list changed: the kept state no longer matches it,
// and the list it was made from is forgotten first (once the state lets its
// effects go, their addresses may be reused). Held by the node alone, the
// state lets its effects go at once; held below too, they draw with it until
// the next effect update, which refills it in place.
void MarkOwnEffectsStale(NiPointer<NiDynamicEffectState>& own, NiNode::EffectList& madeFrom) {
  madeFrom.clear();
  if (own && own->GetRefCount() == 1 && !EmptyEffectState(*own)) own = nullptr;
}
}  // namespace

void NiNode::AttachEffect(NiDynamicEffect* effect) {
  if (!effect) return;
  if (std::find(m_kEffectList.begin(), m_kEffectList.end(), effect) != m_kEffectList.end()) return;
  m_kEffectList.insert(m_kEffectList.begin(), effect);
  effect->AttachAffectedNode(this);
}

void NiNode::DetachEffect(NiDynamicEffect* effect) {
  auto at = std::find(m_kEffectList.begin(), m_kEffectList.end(), effect);
  if (at == m_kEffectList.end()) return;
  m_kEffectList.erase(at);
  MarkOwnEffectsStale(m_spOwnEffects, m_kOwnEffectsMadeFrom);
  effect->DetachAffectedNode(this);
}

void NiNode::DetachAllEffects() {
  MarkOwnEffectsStale(m_spOwnEffects, m_kOwnEffectsMadeFrom);
  while (!m_kEffectList.empty()) {
    NiDynamicEffect* effect = m_kEffectList.front();
    m_kEffectList.erase(m_kEffectList.begin());
    effect->DetachAffectedNode(this);
  }
}

namespace {
// Most effects list no node out of their reach.
bool LeavesOut(const NiDynamicEffect* effect, const NiNode* node) {
  return effect && !effect->GetUnaffectedNodeList().empty() && effect->IsUnaffectedNode(node);
}

bool LeavesOutAny(const NiDynamicEffectState::EffectList& list, const NiNode* node) {
  for (const NiPointer<NiDynamicEffect>& effect : list)
    if (LeavesOut(effect, node)) return true;
  return false;
}

bool LeavesOutAny(const NiDynamicEffectState& state, const NiNode* node) {
  return LeavesOutAny(state.GetLights(), node) || LeavesOutAny(state.GetProjLights(), node) ||
         LeavesOutAny(state.GetProjShadows(), node) || LeavesOut(state.GetEnvironmentMap(), node) ||
         LeavesOut(state.GetFogMap(), node);
}

// A change of what the lights reach asks their shadows to be made again.
void RequestShadows(const NiDynamicEffectState& state) {
  for (NiDynamicEffect* light : state.GetLights())
    if (NiShadowGenerator* generator = light->GetShadowGenerator()) {
      generator->SetBit(NiShadowGenerator::UPDATE_REQUESTED, true);
      if (!generator->GetStatic()) generator->MarkShadowMapsDirty();
    }
}
// A node that adds no effect and is left out of none hands the state on as
// it came (with its shadow requests made).
bool HandsStateOn(const NiNode& node, const NiDynamicEffectState* state) {
  if (!state || !node.GetEffectList().empty() || LeavesOutAny(*state, &node)) return false;
  RequestShadows(*state);
  return true;
}
}  // namespace

NiDynamicEffectStatePtr NiNode::PushLocalEffects(NiDynamicEffectState* state, bool inPlace) const {
  if (HandsStateOn(*this, state)) return state;
  NiDynamicEffectStatePtr result = state;
  bool copied = inPlace;
  auto leaveOut = [&](NiDynamicEffect* effect) {
    if (!LeavesOut(effect, this)) return;
    if (!copied) {
      result = result->Copy();
      copied = true;
    }
    result->RemoveEffect(effect);
  };
  if (state) {
    // Walked over a snapshot: removing edits the lists being walked.
    for (const NiDynamicEffectState::EffectList* list :
         {&state->GetLights(), &state->GetProjLights(), &state->GetProjShadows()}) {
      // Most nodes leave nothing out: no snapshot (and no allocation) then.
      bool leaves = false;
      for (NiDynamicEffect* effect : *list) leaves = leaves || LeavesOut(effect, this);
      if (!leaves) continue;
      const NiDynamicEffectState::EffectList snapshot = *list;
      for (NiDynamicEffect* effect : snapshot) leaveOut(effect);
    }
    RequestShadows(*state);
    leaveOut(state->GetEnvironmentMap());
    leaveOut(state->GetFogMap());
  }
  if (m_kEffectList.empty()) return result;
  const bool ownAlone = !state && !inPlace;
  // The kept state holds its effects, so their addresses cannot be reused
  // while it is compared against them.
  if (ownAlone && m_spOwnEffects && m_kOwnEffectsMadeFrom == m_kEffectList) return m_spOwnEffects;
  // Only this subtree holds the kept state, and every object in it is handed
  // the refilled one in this same update.
  if (!result && ownAlone && m_spOwnEffects && EmptyEffectState(*m_spOwnEffects)) {
    result = m_spOwnEffects;
  } else if (!result) {
    result = new NiDynamicEffectState;
  } else if (!copied) {
    result = result->Copy();
  }
  for (NiDynamicEffect* effect : m_kEffectList) result->AddEffect(effect);
  if (ownAlone) {
    // Lights only: a texture effect's kind decides its list and can change.
    bool lightsOnly = true;
    for (NiDynamicEffect* effect : m_kEffectList)
      lightsOnly =
          lightsOnly && effect && effect->GetEffectType() <= NiDynamicEffect::MAX_LIGHT_TYPE;
    m_spOwnEffects = lightsOnly ? result : nullptr;
    if (lightsOnly) m_kOwnEffectsMadeFrom = m_kEffectList;
  }
  return result;
}

NiDynamicEffectStatePtr NiNode::GatherEffectsUpward() const {
  NiDynamicEffectStatePtr above = m_pkParent ? m_pkParent->GatherEffectsUpward() : nullptr;
  return PushLocalEffects(above, true);
}

void NiNode::UpdateEffectsDown(NiDynamicEffectState* state) {
  // The common case of PushLocalEffects without its call.
  NiDynamicEffectStatePtr local =
      HandsStateOn(*this, state) ? NiDynamicEffectStatePtr(state) : PushLocalEffects(state, false);
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->UpdateEffectsDown(local);
}

void NiNode::OnVisible(NiCullingProcess& process) {
  if (m_kWorldBound.m_fRadius == 0.0f) return;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (NiAVObject* c = m_pspChildren[i])
      if (!c->GetAppCulled()) process.TestObject(c);
}

NiAVObject* NiNode::GetObjectByName(const NiFixedString& name) {
  if (NiAVObject* found = NiAVObject::GetObjectByName(name)) return found;
  if (!name.Exists()) return nullptr;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i])
      if (NiAVObject* found = m_pspChildren[i]->GetObjectByName(name)) return found;
  return nullptr;
}

void NiNode::PurgeRendererData(NiRenderer* renderer) {
  NiAVObject::PurgeRendererData(renderer);
  for (NiDynamicEffect* effect : m_kEffectList) NiRenderer::PurgeEffect(effect);
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->PurgeRendererData(renderer);
}

void NiNode::SetMaterialNeedsUpdate(bool flag) {
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->SetMaterialNeedsUpdate(flag);
}

void NiNode::SetDefaultMaterialNeedsUpdateFlag(bool flag) {
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->SetDefaultMaterialNeedsUpdateFlag(flag);
}

void NiNode::ApplyTransform(const NiMatrix3& m, const NiPoint3& t, bool inParentFrame) {
  NiMatrix3 mm = m;
  NiPoint3 tt = t;
  if (inParentFrame) {
    const NiMatrix3& r = m_kLocal.m_Rotate;
    const NiPoint3& T = m_kLocal.m_Translate;
    mm = r.TransposeTimes(m * r);
    tt = r.TransposeTimesPoint(m * T + t - T) * (1.0f / m_kLocal.m_fScale);
  }
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->ApplyTransform(mm, tt, true);
}

// --- Streaming --------------------------------------------------------------------

void NiNode::LoadFromStream(NiStream& stream) {
  NiAVObject::LoadFromStream(stream);
  SetBit(IS_NODE, true);
  stream.ReadLinkIDList();
  stream.ReadLinkIDList();
}

void NiNode::LinkFromStream(NiStream& stream) {
  NiAVObject::LinkFromStream(stream);
  const uint32_t n = stream.GetLinkIDCount();
  if (n > 0xFFFE) {
    plat::Log("scene files: a node lists %u children; more than a node holds", n);
    for (uint32_t i = 0; i < n; ++i) stream.GetObjectFromLinkID();
  } else if (n > 0 && GrowTo(n)) {
    for (uint32_t i = 0; i < n; ++i) {
      NiObject* linked = stream.GetObjectFromLinkID();
      auto* child = NiDynamicCast<NiAVObject>(linked);
      if (linked && !child)
        plat::Log("scene files: a %s is listed as a child; slot left empty",
                  linked->GetClassRecord()->GetName());
      // A child already attached elsewhere (a second listing in the file)
      // moves here; one that would close a loop is refused by SetAt.
      SetAt(i, child);
      // An empty or refused slot keeps its position.
      if (i + 1 > m_usSize) m_usSize = uint16_t(i + 1);
    }
  }
  const uint32_t m = stream.GetLinkIDCount();
  for (uint32_t i = 0; i < m; ++i) {
    NiObject* linked = stream.GetObjectFromLinkID();
    auto* effect = NiDynamicCast<NiDynamicEffect>(linked);
    if (linked && !effect)
      plat::Log("scene files: a %s is listed as a node's effect; dropped",
                linked->GetClassRecord()->GetName());
    if (!effect) continue;
    // A file may list an effect twice; the lists stay mirrors of each other.
    if (std::find(m_kEffectList.begin(), m_kEffectList.end(), effect) != m_kEffectList.end())
      continue;
    m_kEffectList.insert(m_kEffectList.begin(), effect);
    effect->AttachAffectedNode(this);
  }
}

void NiNode::PostLinkFromStream(NiStream& stream) {
  NiAVObject::PostLinkFromStream(stream);
  if (m_pkParent) return;
  // The passes recurse once per level, so a file may not nest deeper than
  // they can go; the root walks its tree without recursing.
  struct Entry {
    NiNode* node;
    uint32_t depth;
  };
  std::vector<Entry> stack{{this, 1}};
  while (!stack.empty()) {
    const Entry e = stack.back();
    stack.pop_back();
    for (uint32_t i = 0; i < e.node->m_usSize; ++i) {
      auto* child = NiDynamicCast<NiNode>(e.node->m_pspChildren[i].Get());
      if (!child) continue;
      if (e.depth + 1 >= kMaxDepth) {
        plat::Log("scene files: a node tree nests deeper than %u levels; the deeper part is cut",
                  kMaxDepth);
        e.node->DetachChildAt(i);
        continue;
      }
      stack.push_back({child, e.depth + 1});
    }
  }
}

bool NiNode::RegisterForSave(NiStream& stream) {
  if (!NiAVObject::RegisterForSave(stream)) return false;
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->RegisterForSave(stream);
  for (NiDynamicEffect* effect : m_kEffectList) effect->RegisterForSave(stream);
  return true;
}

void NiNode::SaveToStream(NiStream& stream) {
  NiAVObject::SaveToStream(stream);
  stream.SaveValue(uint32_t(m_usSize));
  for (uint32_t i = 0; i < m_usSize; ++i) stream.SaveLinkID(m_pspChildren[i]);
  stream.SaveValue(uint32_t(m_kEffectList.size()));
  for (auto at = m_kEffectList.rbegin(); at != m_kEffectList.rend(); ++at) stream.SaveLinkID(*at);
}

bool NiNode::IsEqualTo(const NiObject* other) const {
  if (!NiAVObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiNode*>(other);
  if (m_usSize != o->m_usSize) return false;
  for (uint32_t i = 0; i < m_usSize; ++i) {
    const NiAVObject* a = m_pspChildren[i];
    const NiAVObject* b = o->m_pspChildren[i];
    if (!a || !b) {
      if (a != b) return false;
    } else if (!a->IsEqualTo(b)) {
      return false;
    }
  }
  if (m_kEffectList.size() != o->m_kEffectList.size()) return false;
  for (size_t i = 0; i < m_kEffectList.size(); ++i)
    if (!m_kEffectList[i]->IsEqualTo(o->m_kEffectList[i])) return false;
  return true;
}

void NiNode::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiAVObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiNode"));
  strings->Add(NiMakeViewerBool("m_bVisual", m_kWorldBound.m_fRadius != 0.0f));
  char label[32];
  for (size_t i = 0; i < m_kEffectList.size(); ++i) {
    std::snprintf(label, sizeof label, "effect[%d]", int(i));
    strings->Add(NiMakeViewerPointer(label, m_kEffectList[i]));
  }
}

NiObject* NiNode::CreateClone(NiCloningContext& context) {
  auto* clone = new NiNode(0);
  CopyMembers(clone, context);
  return clone;
}

void NiNode::CopyMembers(NiNode* clone, NiCloningContext& context) {
  NiAVObject::CopyMembers(clone, context);
  // The capacity the children's slots would grow the clone to one by one,
  // taken at once: a clone of many children makes one array, not one each.
  uint32_t capacity = clone->m_usCapacity;
  if (clone->m_usGrowBy)
    for (uint32_t i = 0; i < m_usSize; ++i)
      if (m_pspChildren[i] && i >= capacity) capacity = i + clone->m_usGrowBy;
  if (capacity <= 0xFFFF) clone->GrowTo(capacity);
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i])
      clone->SetAt(i, static_cast<NiAVObject*>(m_pspChildren[i]->CreateClone(context)));
}

void NiNode::ProcessClone(NiCloningContext& context) {
  NiAVObject::ProcessClone(context);
  NiObject* found = nullptr;
  if (!m_kEffectList.empty() && context.m_eCopyType != NiCloningContext::COPY_NONE &&
      context.m_cloneMap.GetAt(this, found) && found && found != this) {
    auto* clone = static_cast<NiNode*>(found);
    // From the back, so the clone's list keeps this one's order.
    const EffectList effects(m_kEffectList.rbegin(), m_kEffectList.rend());
    for (NiDynamicEffect* effect : effects) {
      NiObject* effectClone = nullptr;
      if (context.m_cloneMap.GetAt(effect, effectClone) && effectClone)
        clone->AttachEffect(static_cast<NiDynamicEffect*>(effectClone));
      else if (context.m_eCopyType != NiCloningContext::COPY_EXACT)
        clone->AttachEffect(effect);
    }
  }
  for (uint32_t i = 0; i < m_usSize; ++i)
    if (m_pspChildren[i]) m_pspChildren[i]->ProcessClone(context);
}
