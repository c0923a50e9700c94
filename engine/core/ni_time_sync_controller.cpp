/*
 * Writes the application time into a float extra data on the target, where a shader can find it by
 * name. SetTarget finds or creates that entry, and each Update that is not skipped stores the time
 * in it, so a target has to be set before updates have any effect.
 */
#include "engine/core/ni_time_sync_controller.h"

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_object_net.h"

NiImplementRTTI(NiShaderTimeController, NiTimeController);
NiImplementRTTI(NiTimeSyncController, NiShaderTimeController);

NiTimeSyncController::NiTimeSyncController() {
  SetFlag(COMPUTE_SCALED_TIME_MASK, false);
  m_fLoKeyTime = 0.0f;
  m_fHiKeyTime = 0.0f;
}

NiTimeSyncController::~NiTimeSyncController() { m_spExtraData = nullptr; }

void NiTimeSyncController::Update(float time) {
  if (!m_pkTarget || !m_spExtraData || DontDoUpdate(time)) return;
  m_spExtraData->SetValue(time);
}

void NiTimeSyncController::SetTarget(NiObjectNET* target) {
  NiShaderTimeController::SetTarget(target);
  if (!target) return;
  const NiFixedString name(kUpdateTimeName);
  // An entry already on the target is shared, so setting the same target again adds no second one.
  if (auto* found = NiDynamicCast<NiFloatExtraData>(target->GetExtraData(name))) {
    m_spExtraData = found;
    return;
  }
  m_spExtraData = new NiFloatExtraData(0.0f);
  m_spExtraData->SetName(name);
  target->AddExtraData(name, m_spExtraData);
}

bool NiTimeSyncController::TargetIsRequiredType() const {
  return m_pkTarget && m_pkTarget->IsKindOf(&NiGeometry::ms_RTTI);
}

NiObject* NiTimeSyncController::CreateClone(NiCloningContext& context) {
  auto* clone = new NiTimeSyncController;
  CopyMembers(clone, context);
  return clone;
}

bool NiTimeSyncController::RegisterForSave(NiStream& stream) {
  // Passes the call on without registering itself, so that later controllers in the chain are
  // still reached.
  if (NiTimeController* next = GetNext()) next->RegisterForSave(stream);
  return true;
}

void NiTimeSyncController::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  strings->Add(NiMakeViewerHeader("NiTimeSyncController"));
}
