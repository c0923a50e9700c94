#include "engine/core/ni_time_controller.h"

#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiTimeController, NiObject);

NiTimeController::~NiTimeController() {
  NiPointer<NiTimeController> next = std::move(m_spNext);
  while (next && next->GetRefCount() == 1) {
    NiPointer<NiTimeController> after = std::move(next->m_spNext);
    next = std::move(after);
  }
}

bool NiTimeController::SetNext(NiTimeController* next) {
  for (NiTimeController* c = next; c; c = c->m_spNext)
    if (c == this) {
      plat::Log("controllers: a link that closes the chain on itself is refused");
      return false;
    }
  m_spNext = next;
  return true;
}

void NiTimeController::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  stream.ReadLinkID();
}

void NiTimeController::LinkFromStream(NiStream& stream) {
  NiObject::LinkFromStream(stream);
  NiObject* next = stream.GetObjectFromLinkID();
  auto* controller = NiDynamicCast<NiTimeController>(next);
  if (next && !controller)
    plat::Log("controllers: a next link that is not a controller is dropped");
  SetNext(controller);
}

bool NiTimeController::RegisterForSave(NiStream& stream) {
  if (!NiObject::RegisterForSave(stream)) return false;
  if (m_spNext) m_spNext->RegisterForSave(stream);
  return true;
}

void NiTimeController::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveLinkID(m_spNext);
}
