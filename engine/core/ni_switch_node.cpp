/*
 * Runs updates and culling through a single selected child, and marks culled geometry for sorting.
 * In only-active mode each downward or selective pass raises a counter, and the child it reaches
 * is stamped with the new value. A child whose stamp differs from the counter is stale, and gets
 * its pass later from BringChildUpToDate, using the time and controller flag saved by the last
 * pass. With that mode off, the update methods mostly defer to NiNode. Changes to the child array
 * go through overrides here, because the stamps are kept in a parallel vector indexed by slot.
 */
#include "engine/core/ni_switch_node.h"

#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_geometry.h"
#include "engine/core/ni_stream.h"

NiImplementRTTI(NiSwitchNode, NiNode);
NiImplementRTTI(NiSortAdjustNode, NiNode);

// --- NiSwitchNode -----------------------------------------------------------------

NiSwitchNode::NiSwitchNode() { m_kChildRevID.reserve(1); }

void NiSwitchNode::SetChildStamp(uint32_t i, uint32_t stamp) {
  // Growing fills the gap with 0: stamping slot 4 of a two-entry vector makes it five long, with
  // slots 2 and 3 left at 0.
  if (i >= m_kChildRevID.size()) m_kChildRevID.resize(size_t(i) + 1, 0);
  m_kChildRevID[i] = stamp;
}

void NiSwitchNode::ForgetStamp(uint32_t i) {
  if (i >= m_kChildRevID.size()) return;
  m_kChildRevID[i] = 0;
  // Only the last entry is removed; erasing one in the middle would shift later stamps onto the
  // wrong children.
  if (i + 1 == m_kChildRevID.size()) m_kChildRevID.pop_back();
}

void NiSwitchNode::DropStaleIndex() {
  // This must run after the base class has emptied the slot, since GetAt is what shows that the
  // child is gone.
  if (m_iIndex >= 0 && !GetAt(uint32_t(m_iIndex))) m_iIndex = -1;
}

bool NiSwitchNode::BringChildUpToDate(uint32_t i) {
  NiAVObject* child = GetAt(i);
  // With the counter at 5, a child stamped 3 gets a pass and the stamp 5; a second call then
  // returns false.
  if (!child || GetChildStamp(i) == m_uiRevID) return false;
  SetChildStamp(i, m_uiRevID);
  // The saved time and flag give a late child the same arguments that the active child had in the
  // last downward pass.
  child->UpdateDownwardPass(m_fSavedTime, (m_usSwitchFlags & UPDATE_CONTROLLERS) != 0);
  return true;
}

void NiSwitchNode::UpdateControllers(float time) {
  if (!GetUpdateOnlyActiveChild()) {
    NiNode::UpdateControllers(time);
    return;
  }
  NiAVObject* active = GetActiveChild();
  // In only-active mode this node's own controllers also stay idle when no child is selected.
  if (!active) return;
  UpdateObjectControllers(time, true);
  active->UpdateControllers(time);
}

void NiSwitchNode::UpdateNodeBound() {
  for (uint32_t i = 0; i < GetArrayCount(); ++i)
    if (NiAVObject* child = GetAt(i)) {
      // Every child is brought up to date here, not just the active one, before its own bound is
      // updated.
      BringChildUpToDate(i);
      child->UpdateNodeBound();
    }
  NiTransform inverse;
  m_kWorld.Invert(inverse);
  // The inverse of the world transform carries the world bound back into this node's model space.
  m_kModelBound = NiBound::Transform(m_kWorldBound, inverse);
}

void NiSwitchNode::UpdateDownwardPass(float time, bool updateControllers) {
  // The flag and time are stored before the branch, so BringChildUpToDate finds them whichever
  // mode is on.
  SetSwitchBit(UPDATE_CONTROLLERS, updateControllers);
  m_fSavedTime = time;
  if (!GetUpdateOnlyActiveChild()) {
    NiNode::UpdateDownwardPass(time, updateControllers);
    return;
  }
  // Raising the counter is what makes the skipped children stale: going from 1 to 2 leaves a child
  // stamped 1 due for a pass when it is next shown.
  ++m_uiRevID;
  if (updateControllers) UpdateObjectControllers(time, true);
  // This node's world data is refreshed first so that the child's pass works from the new values.
  UpdateWorldData();
  if (NiAVObject* active = GetActiveChild()) {
    active->UpdateDownwardPass(time, updateControllers);
    // The stamp keeps OnVisible from running the same pass again.
    SetChildStamp(uint32_t(m_iIndex), m_uiRevID);
    m_kWorldBound = active->GetWorldBound();
  }
}

void NiSwitchNode::UpdateSelectedActive(float time, bool rigid) {
  m_fSavedTime = time;
  if (!GetUpdateOnlyActiveChild()) {
    if (rigid)
      NiNode::UpdateRigidDownwardPass(time);
    else
      NiNode::UpdateSelectedDownwardPass(time);
    return;
  }
  ++m_uiRevID;
  UpdateObjectControllers(time, (m_uFlags & SELECTIVE_UPDATE_PROPERTY_CONTROLLERS) != 0);
  UpdateWorldData();
  NiAVObject* active = GetActiveChild();
  if (!active) return;
  const uint16_t f = active->GetFlags();
  if (f & SELECTIVE_UPDATE) {
    // A rigid pass from above stays rigid; otherwise the child's own flag decides which pass it
    // gets.
    if (rigid || (f & SELECTIVE_UPDATE_RIGID))
      active->UpdateRigidDownwardPass(time);
    else
      active->UpdateSelectedDownwardPass(time);
  }
  SetChildStamp(uint32_t(m_iIndex), m_uiRevID);
  m_kWorldBound = active->GetWorldBound();
}

void NiSwitchNode::UpdateSelectedDownwardPass(float time) { UpdateSelectedActive(time, false); }

void NiSwitchNode::UpdateRigidDownwardPass(float time) { UpdateSelectedActive(time, true); }

void NiSwitchNode::UpdateWorldBound() {
  if (!GetUpdateOnlyActiveChild()) {
    NiNode::UpdateWorldBound();
    return;
  }
  if (NiAVObject* active = GetActiveChild())
    m_kWorldBound = active->GetWorldBound();
  else
    m_kWorldBound.m_fRadius = 0.0f;
}

void NiSwitchNode::OnVisible(NiCullingProcess& process) {
  NiAVObject* active = GetActiveChild();
  if (!active) return;
  // The child must be current before it is tested, as it may have been skipped while another child
  // was selected.
  BringChildUpToDate(uint32_t(m_iIndex));
  if (!active->GetAppCulled()) process.TestObject(active);
}

void NiSwitchNode::AttachChild(NiAVObject* child, bool firstFreeSlot) {
  NiNode::AttachChild(child, firstFreeSlot);
  m_uiRevID = 1;
  m_kChildRevID.push_back(0);
}

NiAVObjectPtr NiSwitchNode::DetachChild(NiAVObject* child) {
  m_uiRevID = 1;
  for (uint32_t i = 0; child && i < GetArrayCount(); ++i)
    if (GetAt(i) == child) {
      // The slot has to be found before the base class detaches the child, because afterwards
      // GetAt no longer returns it.
      ForgetStamp(i);
      break;
    }
  NiAVObjectPtr out = NiNode::DetachChild(child);
  DropStaleIndex();
  return out;
}

NiAVObjectPtr NiSwitchNode::DetachChildAt(uint32_t index) {
  m_uiRevID = 1;
  ForgetStamp(index);
  NiAVObjectPtr out = NiNode::DetachChildAt(index);
  DropStaleIndex();
  return out;
}

NiAVObjectPtr NiSwitchNode::SetAt(uint32_t index, NiAVObject* child) {
  m_uiRevID = 1;
  // The limit keeps a huge index from growing the stamp vector; such a call still reaches
  // NiNode::SetAt.
  if (index < 0xFFFF) SetChildStamp(index, 0);
  return NiNode::SetAt(index, child);
}

void NiSwitchNode::CopyMembers(NiSwitchNode* clone, NiCloningContext& context) {
  NiNode::CopyMembers(clone, context);
  clone->m_usSwitchFlags = m_usSwitchFlags;
  clone->m_iIndex = m_iIndex;
  // Stamps, counter and time start fresh.
  clone->m_uiRevID = 1;
  clone->m_fSavedTime = 0.0f;
  // The vector keeps the length it got while the children were copied, and each entry returns to
  // 0.
  clone->m_kChildRevID.assign(clone->m_kChildRevID.size(), 0);
}

NiObject* NiSwitchNode::CreateClone(NiCloningContext& context) {
  auto* clone = new NiSwitchNode;
  CopyMembers(clone, context);
  return clone;
}

void NiSwitchNode::LoadFromStream(NiStream& stream) {
  NiNode::LoadFromStream(stream);
  stream.LoadValue(m_usSwitchFlags);
  stream.LoadValue(m_iIndex);
  // The controller bit records run-time state, so a loaded node starts with it set whatever the
  // file held.
  m_usSwitchFlags |= UPDATE_CONTROLLERS;
}

void NiSwitchNode::SaveToStream(NiStream& stream) {
  NiNode::SaveToStream(stream);
  stream.SaveValue(m_usSwitchFlags);
  stream.SaveValue(m_iIndex);
}

bool NiSwitchNode::IsEqualTo(const NiObject* other) const {
  if (!NiNode::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSwitchNode*>(other);
  // Only the mode bit of the flags is compared; the controller bit, stamps, counter and saved time
  // do not count.
  return m_iIndex == o->m_iIndex && GetUpdateOnlyActiveChild() == o->GetUpdateOnlyActiveChild();
}

void NiSwitchNode::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiNode::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSwitchNode"));
  strings->Add(NiMakeViewerInt("m_iIndex", m_iIndex));
  strings->Add(NiMakeViewerBool("m_bUpdateOnlyActive", GetUpdateOnlyActiveChild()));
}

// --- NiSortAdjustNode -------------------------------------------------------------

namespace {
// Files before this one carry an accumulator link, read and let go.
constexpr uint32_t kAccumulatorLinkBefore = NiStream::GetVersion(20, 0, 0, 4);
}  // namespace

void NiSortAdjustNode::OnVisible(NiCullingProcess& process) {
  NiVisibleArray* set = process.GetVisibleSet();
  // Entries already in the set belong to geometry outside this subtree. If it holds 10 before
  // culling and 14 after, only entries 10 to 13 are changed.
  const uint32_t first = set ? set->GetCount() : 0;
  NiNode::OnVisible(process);
  if (!set) return;
  const bool off = m_eSortingMode == SORTING_OFF;
  for (uint32_t i = first; i < set->GetCount(); ++i) {
    NiGeometry& g = set->GetAt(i);
    // Any mode other than SORTING_OFF clears the bit, so a mark left from an earlier cull does not
    // linger.
    g.SetFlags(off ? uint16_t(g.GetFlags() | NO_SORT) : uint16_t(g.GetFlags() & ~NO_SORT));
  }
}

NiObject* NiSortAdjustNode::CreateClone(NiCloningContext& context) {
  auto* clone = new NiSortAdjustNode;
  NiNode::CopyMembers(clone, context);
  clone->m_eSortingMode = m_eSortingMode;
  return clone;
}

void NiSortAdjustNode::LoadFromStream(NiStream& stream) {
  NiNode::LoadFromStream(stream);
  stream.LoadValue(m_eSortingMode);
  if (m_eSortingMode > SORTING_OFF) m_eSortingMode = SORTING_INHERIT;
  // The link must be consumed even though it is unused, or whatever is read next would start at
  // the wrong place. LinkFromStream takes it back under the same version test, which keeps the two
  // passes in step.
  if (stream.GetFileVersion() < kAccumulatorLinkBefore) stream.ReadLinkID();
}

void NiSortAdjustNode::LinkFromStream(NiStream& stream) {
  NiNode::LinkFromStream(stream);
  if (stream.GetFileVersion() < kAccumulatorLinkBefore) stream.GetObjectFromLinkID();
}

void NiSortAdjustNode::SaveToStream(NiStream& stream) {
  NiNode::SaveToStream(stream);
  stream.SaveValue(m_eSortingMode);
}

bool NiSortAdjustNode::IsEqualTo(const NiObject* other) const {
  return NiNode::IsEqualTo(other) &&
         m_eSortingMode == static_cast<const NiSortAdjustNode*>(other)->m_eSortingMode;
}
