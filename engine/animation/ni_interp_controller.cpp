/*
 * Carries the parts that controllers fed by interpolators share: key time range, update gate,
 * streaming, comparison and cloning. The stream methods call their base class first and then
 * handle their own members, so fields are read in the order they are written. Loading splits on
 * the file version: newer files link an interpolator directly, older ones link key data that the
 * link step wraps. The extra-data layer saves only a name and finds the object behind it again
 * once the target is known.
 */
#include "engine/animation/ni_interp_controller.h"

#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_viewer_strings.h"
#include "platform/log.h"

NiImplementRTTI(NiInterpController, NiTimeController);
NiImplementRTTI(NiSingleInterpController, NiInterpController);
NiImplementRTTI(NiBoolInterpController, NiSingleInterpController);
NiImplementRTTI(NiFloatInterpController, NiSingleInterpController);
NiImplementRTTI(NiPoint3InterpController, NiSingleInterpController);
NiImplementRTTI(NiExtraDataController, NiSingleInterpController);

namespace {
// One byte per version part, highest first, so versions compare as plain integers: 0x0A, 0x01,
// 0x00, 0x68 gives 10, 1, 0, 104.
constexpr uint32_t kInterpolatorVersion = 0x0A010068;     // 10.1.0.104
constexpr uint32_t kLastManagedByteVersion = 0x0A01006C;  // 10.1.0.108
}  // namespace

// --- NiInterpController ---

void NiInterpController::RecomputeKeyTimeRange() {
  if (GetManagerControlled()) return;
  m_fLoKeyTime = m_fHiKeyTime = 0.0f;
}

void NiInterpController::LoadFromStream(NiStream& stream) {
  NiTimeController::LoadFromStream(stream);
  const uint32_t v = stream.GetFileVersion();
  // Only this span of versions, both ends included, stores the byte. Reading it from another
  // version would shift every field after it. Outside the span the flag stays as the base load
  // left it.
  if (v >= kInterpolatorVersion && v <= kLastManagedByteVersion) {
    uint8_t managed = 0;
    stream.LoadValue(managed);
    SetManagerControlled(managed != 0);
  }
}

void NiInterpController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiTimeController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiInterpController"));
  strings->Add(NiMakeViewerBool("IsManagerControlled", GetManagerControlled()));
}

// --- NiSingleInterpController ---

void NiSingleInterpController::RecomputeKeyTimeRange() {
  if (GetManagerControlled()) return;
  // Zeroed first, so a controller without an interpolator reports 0 to 0 and not the range of one
  // it held before.
  m_fLoKeyTime = m_fHiKeyTime = 0.0f;
  if (m_spInterpolator) m_spInterpolator->GetKeyTimeRange(m_fLoKeyTime, m_fHiKeyTime);
}

bool NiSingleInterpController::PrepareUpdate(float time, float& interpolatorTime) {
  // A managed controller never reaches DontDoUpdate, so that check cannot hold back a blended
  // value.
  if (GetManagerControlled()) {
    // The blend answers with what its sequences gave it.
    m_fScaledTime = -FLT_MAX;
  } else if (DontDoUpdate(time) && !(m_spInterpolator && m_spInterpolator->NeedsEveryUpdate())) {
    return false;
  }
  // On false the caller's interpolatorTime is left unwritten and must not be read.
  if (!m_spInterpolator) return false;
  interpolatorTime = m_fScaledTime;
  return true;
}

bool NiSingleInterpController::HasOldDataLink(const NiStream& stream) {
  return stream.GetFileVersion() < kInterpolatorVersion;
}

void NiSingleInterpController::LinkOldData(NiStream& stream, OldDataWrapper wrap) {
  if (!HasOldDataLink(stream)) return;
  // wrap gets whatever the link resolves to, null included, so it has to check the class itself
  // and may return null. A null result clears slot 0.
  NiPointer<NiInterpolator> made = wrap(stream.GetObjectFromLinkID());
  SetInterpolator(made, 0);
  if (made) made->FoldConstantKeys();
}

void NiSingleInterpController::LoadFromStream(NiStream& stream) {
  NiInterpController::LoadFromStream(stream);
  // Leaves the slot empty for these files; LinkOldData tests the same version bound and fills it
  // in the link step.
  if (stream.GetFileVersion() < kInterpolatorVersion) return;
  NiObject* linked = stream.ReadLinkedObject();
  // The static_cast below checks nothing, so an object of the wrong class has to become null here.
  // Loading then goes on without an interpolator.
  if (linked && !linked->IsKindOf(&NiInterpolator::ms_RTTI)) {
    plat::Log("scene files: a controller's interpolator is a %s; none used",
              linked->GetClassRecord()->GetName());
    linked = nullptr;
  }
  m_spInterpolator = static_cast<NiInterpolator*>(linked);
}

bool NiSingleInterpController::RegisterForSave(NiStream& stream) {
  if (!NiInterpController::RegisterForSave(stream)) return false;
  if (m_spInterpolator) m_spInterpolator->RegisterForSave(stream);
  return true;
}

void NiSingleInterpController::SaveToStream(NiStream& stream) {
  NiInterpController::SaveToStream(stream);
  stream.SaveLinkID(m_spInterpolator);
}

bool NiSingleInterpController::IsEqualTo(const NiObject* other) const {
  if (!NiInterpController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiSingleInterpController*>(other);
  // Two empty slots are equal; one empty and one filled are not.
  if (!m_spInterpolator || !o->m_spInterpolator) return !m_spInterpolator && !o->m_spInterpolator;
  return m_spInterpolator->IsEqualTo(o->m_spInterpolator);
}

void NiSingleInterpController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiSingleInterpController"));
  if (m_spInterpolator) m_spInterpolator->AddDescriptionStrings(strings);
}

void NiSingleInterpController::CopyMembers(NiSingleInterpController* clone,
                                           NiCloningContext& context) {
  NiInterpController::CopyMembers(clone, context);
  if (m_spInterpolator)
    clone->m_spInterpolator =
        static_cast<NiInterpolator*>(m_spInterpolator->GetOrCreateClone(context));
}

void NiSingleInterpController::ProcessClone(NiCloningContext& context) {
  NiInterpController::ProcessClone(context);
  if (m_spInterpolator) m_spInterpolator->ProcessClone(context);
}

// --- NiExtraDataController ---

NiExtraDataController::~NiExtraDataController() = default;

// Matches on the name alone, whatever the class of the extra data. With no name set, every target
// is refused.
bool NiExtraDataController::AcceptsTarget(const NiObjectNET* target) const {
  if (!target || !m_kExtraDataName.Exists()) return false;
  for (uint32_t i = 0; i < target->GetExtraDataSize(); ++i) {
    const NiExtraData* extra = target->GetExtraDataAt(i);
    if (!extra) break;
    if (extra->GetName() == m_kExtraDataName) return true;
  }
  return false;
}

// m_spExtraData caches this lookup. SetExtraDataName does not refresh it, so a rename on a live
// target needs this call afterwards.
void NiExtraDataController::FindExtraData() {
  m_spExtraData = m_pkTarget ? m_pkTarget->GetExtraData(m_kExtraDataName) : nullptr;
}

void NiExtraDataController::SetTarget(NiObjectNET* target) {
  // Let go before the base switches targets, so the old target's extra data is not kept when the
  // new target is null.
  m_spExtraData = nullptr;
  NiSingleInterpController::SetTarget(target);
  if (m_pkTarget) FindExtraData();
}

void NiExtraDataController::LoadFromStream(NiStream& stream) {
  NiSingleInterpController::LoadFromStream(stream);
  stream.LoadFixedString(m_kExtraDataName);
}

void NiExtraDataController::PostLinkFromStream(NiStream& stream) {
  NiSingleInterpController::PostLinkFromStream(stream);
  // Looked up only after linking, because the search goes through the target's own extra data,
  // which is itself linked from the stream.
  if (m_pkTarget) FindExtraData();
}

bool NiExtraDataController::RegisterForSave(NiStream& stream) {
  if (!NiSingleInterpController::RegisterForSave(stream)) return false;
  stream.RegisterFixedString(m_kExtraDataName);
  return true;
}

void NiExtraDataController::SaveToStream(NiStream& stream) {
  NiSingleInterpController::SaveToStream(stream);
  stream.SaveFixedString(m_kExtraDataName);
}

bool NiExtraDataController::IsEqualTo(const NiObject* other) const {
  if (!NiSingleInterpController::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiExtraDataController*>(other);
  // The negations turn both pointers into bools, so this is true when exactly one side has extra
  // data.
  if (!m_spExtraData != !o->m_spExtraData) return false;
  if (m_spExtraData && !m_spExtraData->IsEqualTo(o->m_spExtraData)) return false;
  return m_kExtraDataName == o->m_kExtraDataName;
}

void NiExtraDataController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiSingleInterpController::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiExtraDataController"));
  strings->Add(NiMakeViewerText("Extra Data Name", m_kExtraDataName.c_str()));
}

void NiExtraDataController::CopyMembers(NiExtraDataController* clone, NiCloningContext& context) {
  NiSingleInterpController::CopyMembers(clone, context);
  // Only the name is copied here. The pointer waits for ProcessClone, when the clone map can tell
  // which copy belongs to it.
  clone->m_kExtraDataName = m_kExtraDataName;
}

void NiExtraDataController::ProcessClone(NiCloningContext& context) {
  NiSingleInterpController::ProcessClone(context);
  NiObject* object = nullptr;
  if (!context.m_cloneMap.GetAt(this, object) || object == this) return;
  auto* clone = static_cast<NiExtraDataController*>(object);
  if (!m_pkTarget || !clone->m_pkTarget) return;
  NiObject* extra = nullptr;
  // Takes the copy from the clone map, so the clone never writes to the original's extra data. If
  // that object was not cloned, the pointer becomes null.
  clone->m_spExtraData = m_spExtraData && context.m_cloneMap.GetAt(m_spExtraData.Get(), extra)
                             ? static_cast<NiExtraData*>(extra)
                             : nullptr;
}
