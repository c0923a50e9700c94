/*
 * Two time controllers that write straight into the translation or rotation of their target scene
 * object. The path controller turns scaled time into a percentage, the percentage into a segment
 * of its curve, and the segment into a position and, when asked, a rotation. The look-at
 * controller works out a new rotation from where the two objects stand. Loading reads fields first
 * and resolves links afterwards; cloning copies first and redirects pointers afterwards.
 */
#include "engine/animation/ni_path_controllers.h"

#include "engine/animation/ni_look_at_interpolator.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"

NiImplementRTTI(NiPathController, NiTimeController);
NiImplementRTTI(NiLookAtController, NiTimeController);

namespace {

// A key data object of its own with copies of every key.
template <class Data>
Data* CopyOfKeys(const Data* source, NiKeyContent content) {
  auto* copy = new Data;
  const uint32_t count = source->GetNumKeys();
  const NiKeyOperations& row = NiKeyOperationTable::Row(content, source->GetType());
  // An empty source, or a key type whose row cannot allocate or copy, gives an empty data object
  // rather than null.
  if (!count || !row.NewArray || !row.CopyKey) return copy;
  NiKey* keys = row.NewArray(count);
  // The real keys are larger than NiKey, so both arrays are stepped by their key size in bytes,
  // not by plain indexing.
  for (uint32_t i = 0; i < count; ++i)
    row.CopyKey(NiKeyAt<NiKey>(keys, i, row.KeySize),
                NiKeyAt<NiKey>(source->GetKeys(), i, source->GetKeySize()));
  copy->ReplaceKeys(keys, count, source->GetType());
  return copy;
}

}  // namespace

// --- Path ---

NiPathController::~NiPathController() = default;

NiObject* NiPathController::CreateObject() { return new NiPathController; }

void NiPathController::SetPathData(NiPosData* data) {
  m_kCurve.m_spPathData = data;
  // The hint is an index into the previous keys, so the next search starts from the first key.
  m_kCurve.m_uiPathHint = 0;
}

void NiPathController::SetPctData(NiFloatData* data) {
  m_kCurve.m_spPctData = data;
  m_kCurve.m_uiPctHint = 0;
}

bool NiPathController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiAVObject::ms_RTTI);
}

void NiPathController::Update(float time) {
  auto* target = NiDynamicCast<NiAVObject>(m_pkTarget);
  // HasKeys comes first because Percentage and SegmentPosition use the key data without checking
  // it, and m_fScaledTime is read only after DontDoUpdate has run.
  if (!m_kCurve.HasKeys() || !target || DontDoUpdate(time)) return;
  const NiPathCurve::Segment s = m_kCurve.FindSegmentFor(m_kCurve.Percentage(m_fScaledTime));
  if (m_kCurve.m_usFlags & NiPathCurve::PATH_FOLLOW)
    target->SetRotate(m_kCurve.ComputeFollowMatrix(s));
  target->SetTranslate(m_kCurve.SegmentPosition(s));
}

void NiPathController::LoadFromStream(NiStream& stream) {
  NiTimeController::LoadFromStream(stream);
  m_kCurve.Load(stream);
}

void NiPathController::LinkFromStream(NiStream& stream) {
  // Link IDs carry no index and are taken in the order they were read, so the base must take its
  // own before the curve does.
  NiTimeController::LinkFromStream(stream);
  m_kCurve.Link(stream);
}

bool NiPathController::RegisterForSave(NiStream& stream) {
  if (!NiTimeController::RegisterForSave(stream)) return false;
  if (m_kCurve.m_spPathData) m_kCurve.m_spPathData->RegisterForSave(stream);
  if (m_kCurve.m_spPctData) m_kCurve.m_spPctData->RegisterForSave(stream);
  return true;
}

void NiPathController::SaveToStream(NiStream& stream) {
  NiTimeController::SaveToStream(stream);
  m_kCurve.Save(stream);
}

bool NiPathController::IsEqualTo(const NiObject* other) const {
  // The cast is reached only after the base comparison has accepted the other object.
  return NiTimeController::IsEqualTo(other) &&
         m_kCurve.IsEqual(static_cast<const NiPathController*>(other)->m_kCurve);
}

NiObject* NiPathController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiPathController;
  CopyMembers(clone, context);
  m_kCurve.CopySettingsTo(clone->m_kCurve);
  // Keys of its own, so editing the clone's path leaves this one alone.
  if (m_kCurve.m_spPathData)
    clone->m_kCurve.m_spPathData = CopyOfKeys(m_kCurve.m_spPathData.Get(), NiKeyContent::POS);
  if (m_kCurve.m_spPctData)
    clone->m_kCurve.m_spPctData = CopyOfKeys(m_kCurve.m_spPctData.Get(), NiKeyContent::FLOAT);
  // This comes after the path keys are in place, since it may have to measure them to build the
  // arc length table.
  clone->m_kCurve.FinishClone();
  return clone;
}

void NiPathController::ProcessClone(NiCloningContext& context) {
  NiTimeController::ProcessClone(context);
  if (m_kCurve.m_spPathData) m_kCurve.m_spPathData->ProcessClone(context);
  if (m_kCurve.m_spPctData) m_kCurve.m_spPctData->ProcessClone(context);
}

void NiPathController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTimeController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiPathController"));
}

// --- Look-at ---

NiLookAtController::NiLookAtController() { SetFlag(COMPUTE_SCALED_TIME_MASK, false); }

NiObject* NiLookAtController::CreateObject() { return new NiLookAtController; }

bool NiLookAtController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiAVObject::ms_RTTI);
}

void NiLookAtController::Update(float) {
  auto* target = NiDynamicCast<NiAVObject>(m_pkTarget);
  // The time is ignored, so only the active flag, and not DontDoUpdate, decides whether the
  // controller runs.
  if (!m_pkLookAt || !target || !GetActive()) return;
  NiMatrix3 rotation;
  // Look axis 3 names no axis: the rotation stays as it is.
  if (NiComputeLookAtRotation(target, target->GetTranslate(), m_pkLookAt, m_usFlags, false,
                              rotation) != NiLookAtResult::NO_AXIS)
    target->SetRotate(rotation);
}

void NiLookAtController::LoadFromStream(NiStream& stream) {
  NiTimeController::LoadFromStream(stream);
  // The base turns scaled time on for every loaded controller; this one
  // never uses it, and keeps its record as it was saved.
  SetFlag(COMPUTE_SCALED_TIME_MASK, false);
  // The flags and then the link ID follow the base record, in the order SaveToStream writes them.
  stream.LoadValue(m_usFlags);
  stream.ReadLinkID();
}

void NiLookAtController::LinkFromStream(NiStream& stream) {
  NiTimeController::LinkFromStream(stream);
  // A linked object that is not an NiAVObject becomes null, and Update then does nothing.
  m_pkLookAt = NiDynamicCast<NiAVObject>(stream.GetObjectFromLinkID());
  // The pointer holds no reference, so the link is noted with the stream; ForgetUncountedLink is
  // the matching half that clears it.
  stream.NoteUncountedLink(this, m_pkLookAt);
}

void NiLookAtController::ForgetUncountedLink(const NiObject* gone) {
  NiTimeController::ForgetUncountedLink(gone);
  if (m_pkLookAt == gone) m_pkLookAt = nullptr;
}

bool NiLookAtController::RegisterForSave(NiStream& stream) {
  if (!NiTimeController::RegisterForSave(stream)) return false;
  if (m_pkLookAt) m_pkLookAt->RegisterForSave(stream);
  return true;
}

void NiLookAtController::SaveToStream(NiStream& stream) {
  NiTimeController::SaveToStream(stream);
  stream.SaveValue(m_usFlags);
  stream.SaveLinkID(m_pkLookAt);
}

bool NiLookAtController::IsEqualTo(const NiObject* other) const {
  // Re-entry answers true only provisionally: the outer call that set the flag still decides the
  // result from the rest of the comparison.
  if (m_bComparing) return true;
  if (!NiTimeController::IsEqualTo(other)) return false;
  const NiAVObject* a = m_pkLookAt;
  const NiAVObject* b = static_cast<const NiLookAtController*>(other)->m_pkLookAt;
  // Two missing look-at objects are equal; one missing and one present are not.
  if (!a || !b) return !a && !b;
  m_bComparing = true;
  const bool same = a->IsEqualTo(b);
  m_bComparing = false;
  return same;
}

NiObject* NiLookAtController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiLookAtController;
  CopyMembers(clone, context);
  clone->m_usFlags = m_usFlags;
  // The clone looks at the original object for now; ProcessClone redirects it if that object was
  // cloned too.
  clone->m_pkLookAt = m_pkLookAt;
  return clone;
}

void NiLookAtController::ProcessClone(NiCloningContext& context) {
  NiTimeController::ProcessClone(context);
  NiObject* found = nullptr;
  if (!context.m_cloneMap.GetAt(this, found) || !found || found == this) return;
  NiObject* lookAt = nullptr;
  // A look-at object outside the cloned set has no entry in the map, so the clone keeps facing the
  // original one. One inside it is swapped for its copy.
  if (m_pkLookAt && context.m_cloneMap.GetAt(m_pkLookAt, lookAt) && lookAt)
    static_cast<NiLookAtController*>(found)->m_pkLookAt = static_cast<NiAVObject*>(lookAt);
}

void NiLookAtController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTimeController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiLookAtController"));
}

void NiRegisterPathControllerLoaders() {
  NiStream::RegisterLoader("NiPathController", &NiPathController::CreateObject);
  NiStream::RegisterLoader("NiLookAtController", &NiLookAtController::CreateObject);
}
