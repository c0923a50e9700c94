/*
 * Writes animated values into the local transforms of NiAVObject targets. The single-target
 * controller samples one interpolator and passes the result to NiApplyTransformValue; the
 * multi-target one does so for a row of embedded blends, each paired by index with an uncounted
 * target pointer. The float-key side keeps key data and an index hint, from which the roll
 * controller turns its target. Loading goes in passes: values and link IDs are read, links are
 * resolved, then multi-target slots are checked against the subtree. For the multi-target
 * controller CreateClone copies the blends and ProcessClone connects the cloned targets.
 */
#include "engine/animation/ni_transform_controller.h"

#include <cmath>
#include <cstring>

#include "engine/animation/ni_blend_accum_transform_interpolator.h"
#include "engine/animation/ni_transform_interpolator.h"
#include "engine/core/ni_av_object.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiTransformController, NiSingleInterpController);
NiImplementRTTI(NiMultiTargetTransformController, NiInterpController);
NiImplementRTTI(NiFloatController, NiTimeController);
NiImplementRTTI(NiRollController, NiFloatController);

// Each part is tested by itself, so a value holding just a rotation leaves the object's
// translation and scale as they were. A scale of -2 reaches the target as 2.
void NiApplyTransformValue(NiAVObject* target, const NiQuatTransform& value) {
  if (value.IsTranslateValid()) target->SetTranslate(value.m_kTranslate);
  if (value.IsRotateValid()) target->SetRotate(NiRotationMatrixOf(value.m_kRotate));
  if (value.IsScaleValid()) target->SetScale(std::fabs(value.m_fScale));
}

NiQuatTransform NiTransformValueOf(const NiAVObject* target) {
  NiQuaternion rotation;
  rotation.FromRotation(target->GetRotate());
  return NiQuatTransform(target->GetTranslate(), rotation, target->GetScale());
}

// --- NiTransformController ---

NiObject* NiTransformController::CreateObject() { return new NiTransformController; }

bool NiTransformController::AcceptsTarget(const NiObjectNET* target) const {
  return target && target->IsKindOf(&NiAVObject::ms_RTTI);
}

NiInterpolator* NiTransformController::MakePoseInterpolator(uint16_t) {
  auto* target = NiDynamicCast<NiAVObject>(m_pkTarget);
  return target ? new NiTransformInterpolator(NiTransformValueOf(target))
                : new NiTransformInterpolator();
}

void NiTransformController::CopyTargetValueToPose(NiInterpolator* interpolator, uint16_t) {
  auto* pose = NiDynamicCast<NiTransformInterpolator>(interpolator);
  auto* target = NiDynamicCast<NiAVObject>(m_pkTarget);
  if (!pose || !target) return;
  // The key data is let go before the pose is set. SetConstantParts strips keys from data that is
  // still attached, and interpolator clones share that data, so the other order would empty their
  // channels too.
  pose->ReplaceData(nullptr);
  pose->SetConstantParts(NiTransformValueOf(target));
}

NiBlendInterpolator* NiTransformController::MakeBlendInterpolator(uint16_t, bool managerControlled,
                                                                  bool accumulate,
                                                                  float weightThreshold,
                                                                  uint8_t arraySize) {
  if (accumulate)
    return new NiBlendAccumTransformInterpolator(managerControlled, weightThreshold, arraySize);
  return new NiBlendTransformInterpolator(managerControlled, weightThreshold, arraySize);
}

void NiTransformController::Update(float time) {
  float t = 0.0f;
  // PrepareUpdate can end the update here; otherwise t is the time to sample at, and the raw
  // argument is not used again.
  if (!PrepareUpdate(time, t)) return;
  auto* target = NiDynamicCast<NiAVObject>(m_pkTarget);
  NiQuatTransform value;
  if (!target || !m_spInterpolator->UpdateTransform(t, target, value)) return;
  NiApplyTransformValue(target, value);
}

void NiTransformController::LoadFromStream(NiStream& stream) {
  NiSingleInterpController::LoadFromStream(stream);
  // Where the stream carries this extra link ID it must be consumed, or the reads that follow
  // would be out of step.
  if (HasOldDataLink(stream)) stream.ReadLinkID();
}

void NiTransformController::LinkFromStream(NiStream& stream) {
  NiSingleInterpController::LinkFromStream(stream);
  // Turns old key data into an interpolator. Data of another class is logged and then treated like
  // missing data: keys is null and the interpolator has no keys.
  LinkOldData(stream, [](NiObject* data) -> NiInterpolator* {
    auto* keys = NiDynamicCast<NiTransformData>(data);
    if (data && !keys)
      plat::Log("scene files: a transform controller's old data is a %s; none used",
                data->GetClassRecord()->GetName());
    return new NiTransformInterpolator(keys);
  });
}

NiObject* NiTransformController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTransformController;
  CopyMembers(clone, context);
  return clone;
}

void NiTransformController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiSingleInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiTransformController"));
}

// --- NiMultiTargetTransformController ---

NiObject* NiMultiTargetTransformController::CreateObject() {
  return new NiMultiTargetTransformController;
}

NiMultiTargetTransformController::~NiMultiTargetTransformController() { FreeArrays(); }

// Reference counts on the blends are ignored: the array goes as a whole, so a pointer handed out
// by GetInterpolator or MakeBlendInterpolator is dead afterwards. The count is cleared with the
// pointers because the other methods rely on it alone to decide whether a slot exists.
void NiMultiTargetTransformController::FreeArrays() {
  delete[] m_pkBlendInterps;
  delete[] m_ppkTargets;
  m_pkBlendInterps = nullptr;
  m_ppkTargets = nullptr;
  m_usNumInterps = 0;
}

void NiMultiTargetTransformController::SetTargetCount(uint16_t count) {
  FreeArrays();
  m_usNumInterps = count;
  if (!count) return;
  m_pkBlendInterps = new NiBlendTransformInterpolator[count];
  // With this extra reference, a smart pointer that takes and drops a blend brings the count back
  // to one, not zero. A single element must not be deleted, since it is part of a new[] block.
  for (uint16_t i = 0; i < count; ++i) m_pkBlendInterps[i].IncRefCount();
  m_ppkTargets = new NiAVObject*[count]();
}

uint16_t NiMultiTargetTransformController::AddTarget(NiAVObject* target) {
  // The first free slot is taken, so after SetTargetCount(3) targets added in turn get 0, 1 and 2,
  // and a fourth gets INVALID_INDEX. An object already present is not looked for and takes a
  // second slot.
  for (uint16_t i = 0; i < m_usNumInterps; ++i)
    if (!m_ppkTargets[i]) {
      m_ppkTargets[i] = target;
      if (target) target->SetFlags(uint16_t(target->GetFlags() | NiAVObject::DRIVEN_BY_SEQUENCE));
      return i;
    }
  return INVALID_INDEX;
}

bool NiMultiTargetTransformController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiAVObject::ms_RTTI);
}

const char* NiMultiTargetTransformController::GetInterpolatorID(uint16_t index) const {
  // An empty slot has no name.
  NiAVObject* target = GetTargetAt(index);
  return target ? target->GetName().c_str() : nullptr;
}

// Slots are matched by the present name of their target, with case counting. If two targets have
// the same name, the lower slot is found.
uint16_t NiMultiTargetTransformController::GetInterpolatorIndex(const char* id) const {
  if (!id) return INVALID_INDEX;
  for (uint16_t i = 0; i < m_usNumInterps; ++i) {
    const char* name = m_ppkTargets[i] ? m_ppkTargets[i]->GetName().c_str() : nullptr;
    if (name && std::strcmp(name, id) == 0) return i;
  }
  return INVALID_INDEX;
}

NiInterpolator* NiMultiTargetTransformController::GetInterpolator(uint16_t index) const {
  return index < m_usNumInterps ? &m_pkBlendInterps[index] : nullptr;
}

void NiMultiTargetTransformController::RecomputeKeyTimeRange() {
  if (GetManagerControlled()) return;
  // Starting from an inverted range lets the first real one replace both ends: blends covering 0
  // to 2 and 1 to 5 give 0 to 5. If neither end moves, the result is 0 to 0.
  m_fLoKeyTime = FLT_MAX;
  m_fHiKeyTime = -FLT_MAX;
  for (uint16_t i = 0; i < m_usNumInterps; ++i) {
    float begin = FLT_MAX, end = -FLT_MAX;
    m_pkBlendInterps[i].GetKeyTimeRange(begin, end);
    if (begin < m_fLoKeyTime) m_fLoKeyTime = begin;
    if (end > m_fHiKeyTime) m_fHiKeyTime = end;
  }
  if (m_fLoKeyTime == FLT_MAX && m_fHiKeyTime == -FLT_MAX) m_fLoKeyTime = m_fHiKeyTime = 0.0f;
}

NiInterpolator* NiMultiTargetTransformController::MakePoseInterpolator(uint16_t index) {
  NiAVObject* target = GetTargetAt(index);
  return target ? new NiTransformInterpolator(NiTransformValueOf(target))
                : new NiTransformInterpolator();
}

void NiMultiTargetTransformController::EnsureKeysAtRangeEnds(float start, float end) {
  for (uint16_t i = 0; i < m_usNumInterps; ++i)
    m_pkBlendInterps[i].EnsureKeysAtRangeEnds(start, end);
}

void NiMultiTargetTransformController::Update(float time) {
  // Every call runs: the sequences decide the times.
  for (uint16_t i = 0; i < m_usNumInterps; ++i) {
    NiAVObject* target = m_ppkTargets[i];
    // A target without SELECTIVE_UPDATE is passed over before its blend is sampled, so neither of
    // the two changes here.
    if (!target || !(target->GetFlags() & NiAVObject::SELECTIVE_UPDATE)) continue;
    NiQuatTransform value;
    if (m_pkBlendInterps[i].UpdateTransform(time, target, value))
      NiApplyTransformValue(target, value);
  }
}

void NiMultiTargetTransformController::LoadFromStream(NiStream& stream) {
  NiInterpController::LoadFromStream(stream);
  uint16_t count = 0;
  stream.LoadValue(count);
  // The count comes from the file, so the stream checks it before arrays are allocated from it. A
  // count that fails becomes 0 and the controller ends up without slots.
  if (!stream.CheckCount(count, 4)) count = 0;
  SetTargetCount(count);
  for (uint16_t i = 0; i < count; ++i) {
    NiObject* linked = stream.ReadLinkedObject();
    m_ppkTargets[i] = NiDynamicCast<NiAVObject>(linked);
    if (linked && !m_ppkTargets[i])
      plat::Log("scene files: a multi-target controller's target is a %s; the slot stays empty",
                linked->GetClassRecord()->GetName());
  }
}

void NiMultiTargetTransformController::PostLinkFromStream(NiStream& stream) {
  NiInterpController::PostLinkFromStream(stream);
  // Targets are not counted: only objects under the controller's own target
  // live as long as it does.
  for (uint16_t i = 0; i < m_usNumInterps; ++i) {
    NiAVObject* target = m_ppkTargets[i];
    if (!target) continue;
    bool under = false;
    uint32_t steps = 0;
    // Climbs the parent chain from the target itself, so the controller's own target counts as
    // inside. The limit of 1 << 20, or 1048576 steps, ends the walk if the chain loops. With no
    // controller target nothing matches and the slot is emptied.
    for (const NiAVObject* p = target; p && !under && steps < 1u << 20; p = p->GetParent(), ++steps)
      under = p == m_pkTarget;
    if (!under) {
      plat::Log(
          "scene files: a multi-target controller's target lies outside its subtree; "
          "the slot stays empty");
      m_ppkTargets[i] = nullptr;
    }
    stream.NoteUncountedLink(this, m_ppkTargets[i]);
  }
}

// Goes on past the first match, since AddTarget lets one object sit in several slots. The loop
// compares addresses and does not dereference gone.
void NiMultiTargetTransformController::ForgetUncountedLink(const NiObject* gone) {
  NiInterpController::ForgetUncountedLink(gone);
  for (uint16_t i = 0; i < m_usNumInterps; ++i)
    if (m_ppkTargets[i] == gone) m_ppkTargets[i] = nullptr;
}

void NiMultiTargetTransformController::SaveToStream(NiStream& stream) {
  NiInterpController::SaveToStream(stream);
  stream.SaveValue(m_usNumInterps);
  // Targets only live under the controller's own target: without it in the
  // file they would be dropped on reading, so they are not written.
  const bool withTargets = stream.IsRegisteredForSave(m_pkTarget);
  // The number of links written equals the saved count in both cases, as LoadFromStream reads one
  // link per slot. Leaving targets out means null links, not fewer links.
  for (uint16_t i = 0; i < m_usNumInterps; ++i)
    stream.SaveLinkID(withTargets ? m_ppkTargets[i] : nullptr);
}

bool NiMultiTargetTransformController::IsEqualTo(const NiObject* other) const {
  if (!NiInterpController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiMultiTargetTransformController*>(other);
  if (m_usNumInterps != o->m_usNumInterps) return false;
  // A nested call on this object answers true and leaves the verdict to the comparison already
  // under way, which goes on through the remaining slots.
  if (m_bComparing) return true;
  m_bComparing = true;
  bool equal = true;
  for (uint16_t i = 0; i < m_usNumInterps && equal; ++i) {
    const NiAVObject* a = m_ppkTargets[i];
    const NiAVObject* b = o->m_ppkTargets[i];
    // Two empty slots match; an empty and a filled one do not. Targets are compared by content,
    // not address, and the blends take no part in the result.
    equal = (!a && !b) || (a && b && a->IsEqualTo(b));
  }
  m_bComparing = false;
  return equal;
}

void NiMultiTargetTransformController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiMultiTargetTransformController"));
  strings->Add(NiMakeViewerUShort("m_usNumInterps", m_usNumInterps));
  for (uint16_t i = 0; i < m_usNumInterps; ++i)
    if (m_ppkTargets[i])
      strings->Add(NiMakeViewerFormatted("Target%d = %p", int(i),
                                         static_cast<const void*>(m_ppkTargets[i])));
}

NiObject* NiMultiTargetTransformController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiMultiTargetTransformController;
  NiInterpController::CopyMembers(clone, context);
  // The clone gets slots of its own with empty targets. The copies of the targets may not exist
  // yet, so ProcessClone fills them in later.
  clone->SetTargetCount(m_usNumInterps);
  for (uint16_t i = 0; i < m_usNumInterps; ++i)
    m_pkBlendInterps[i].CopyInto(&clone->m_pkBlendInterps[i], context);
  return clone;
}

void NiMultiTargetTransformController::ProcessClone(NiCloningContext& context) {
  NiInterpController::ProcessClone(context);
  for (uint16_t i = 0; i < m_usNumInterps; ++i) m_pkBlendInterps[i].ProcessClone(context);
  NiObject* object = nullptr;
  if (!context.m_cloneMap.GetAt(this, object) || object == this) return;
  auto* clone = static_cast<NiMultiTargetTransformController*>(object);
  for (uint16_t i = 0; i < m_usNumInterps && i < clone->m_usNumInterps; ++i) {
    NiObject* target = nullptr;
    // A target that was not cloned leaves the clone's slot empty. Falling back to the original
    // would let two controllers drive the same object.
    if (m_ppkTargets[i] && context.m_cloneMap.GetAt(m_ppkTargets[i], target))
      clone->m_ppkTargets[i] = NiDynamicCast<NiAVObject>(target);
  }
}

// --- NiFloatController ---

NiFloatController::~NiFloatController() = default;

bool NiFloatController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiAVObject::ms_RTTI);
}

NiKey* NiFloatController::GetKeys(uint32_t& count, NiKeyType& type, uint8_t& size) const {
  // The outputs are set on this path too, because NiRollController::Update passes them straight on
  // to the evaluation without testing for null.
  if (!m_spFloatData) {
    count = 0;
    type = NiKeyType::NONE;
    size = 0;
    return nullptr;
  }
  count = m_spFloatData->GetNumKeys();
  type = m_spFloatData->GetType();
  size = m_spFloatData->GetKeySize();
  return m_spFloatData->GetKeys();
}

void NiFloatController::LoadFromStream(NiStream& stream) {
  NiTimeController::LoadFromStream(stream);
  stream.ReadLinkID();
}

void NiFloatController::LinkFromStream(NiStream& stream) {
  NiTimeController::LinkFromStream(stream);
  NiObject* data = stream.GetObjectFromLinkID();
  m_spFloatData = NiDynamicCast<NiFloatData>(data);
  if (data && !m_spFloatData)
    plat::Log("scene files: a float controller's data is a %s; none used",
              data->GetClassRecord()->GetName());
  // The index hint may stem from earlier keys, so the search starts over with the new ones.
  m_uiLastIdx = 0;
}

bool NiFloatController::RegisterForSave(NiStream& stream) {
  if (!NiTimeController::RegisterForSave(stream)) return false;
  if (m_spFloatData) m_spFloatData->RegisterForSave(stream);
  return true;
}

void NiFloatController::SaveToStream(NiStream& stream) {
  NiTimeController::SaveToStream(stream);
  stream.SaveLinkID(m_spFloatData);
}

bool NiFloatController::IsEqualTo(const NiObject* other) const {
  if (!NiTimeController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiFloatController*>(other);
  // Two controllers without data match; with data on one side they differ. The test also keeps a
  // null pointer out of the call below.
  if (!m_spFloatData || !o->m_spFloatData) return !m_spFloatData && !o->m_spFloatData;
  return m_spFloatData->IsEqualTo(o->m_spFloatData);
}

void NiFloatController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTimeController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiFloatController"));
}

void NiFloatController::CopyMembers(NiFloatController* clone, NiCloningContext& context) {
  NiTimeController::CopyMembers(clone, context);
  if (!m_spFloatData) return;
  // Keys of their own: two clones never share them (key data objects
  // themselves clone as shared).
  auto* copy = new NiFloatData;
  const uint32_t count = m_spFloatData->GetNumKeys();
  const NiKeyType type = m_spFloatData->GetType();
  // The table row supplies the functions that allocate and copy this key type, since NiKey* alone
  // does not tell the real key class or its size. Where either function is missing, the clone gets
  // a NiFloatData without keys.
  const NiKeyOperations& row = NiKeyOperationTable::Row(NiKeyContent::FLOAT, type);
  if (count && m_spFloatData->GetKeys() && row.NewArray && row.CopyKey) {
    NiKey* keys = row.NewArray(count);
    for (uint32_t i = 0; i < count; ++i)
      row.CopyKey(NiKeyAt<NiKey>(keys, i, row.KeySize),
                  NiKeyAt<NiKey>(m_spFloatData->GetKeys(), i, m_spFloatData->GetKeySize()));
    copy->ReplaceKeys(keys, count, type);
  }
  clone->m_spFloatData = copy;
}

void NiFloatController::ProcessClone(NiCloningContext& context) {
  NiTimeController::ProcessClone(context);
  if (m_spFloatData) m_spFloatData->ProcessClone(context);
}

// --- NiRollController ---

NiObject* NiRollController::CreateObject() { return new NiRollController; }

void NiRollController::Update(float time) {
  auto* target = NiDynamicCast<NiAVObject>(m_pkTarget);
  // The evaluation below reads m_fScaledTime, not the argument, so it has to come after
  // DontDoUpdate has dealt with the raw time.
  if (!target || DontDoUpdate(time)) return;
  uint32_t count = 0;
  NiKeyType type = NiKeyType::NONE;
  uint8_t size = 0;
  NiKey* keys = GetKeys(count, type, size);
  const float angle = NiFloatKey::Evaluate(m_fScaledTime, keys, type, count, m_uiLastIdx, size);
  const float c = std::cos(angle), s = std::sin(angle);
  // Four entries are written here. The third row and column must come from the default constructor
  // as those of an identity for this to be a pure turn about Z.
  NiMatrix3 roll;
  roll.m[0][0] = c;
  roll.m[0][1] = -s;
  roll.m[1][0] = s;
  roll.m[1][1] = c;
  // Multiplying on the right applies the roll in the object's own axes. As the product is stored
  // back, a constant key of 0.1 radians has turned the object by 0.3 after three updates.
  target->SetRotate(target->GetRotate() * roll);
}

NiObject* NiRollController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiRollController;
  CopyMembers(clone, context);
  return clone;
}

void NiRollController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiFloatController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiRollController"));
}

// NiFloatController is left out because it is a base with a protected constructor and has no
// CreateObject for a loader to call.
void NiRegisterTransformControllerLoaders() {
  NiStream::RegisterLoader("NiTransformController", &NiTransformController::CreateObject);
  NiStream::RegisterLoader("NiMultiTargetTransformController",
                           &NiMultiTargetTransformController::CreateObject);
  NiStream::RegisterLoader("NiRollController", &NiRollController::CreateObject);
}
