/*
 * Passes a ped's sensing questions to the AI service; a null ped senses nothing.
 */
#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "services/ai_service.h"

bool PedProvider::HasSensedEntity(CPed* ped) { return ped && svc::AI().SensedEntity(ped); }

CPed* PedProvider::SensedPed(CPed* ped) {
  CEntity* e = ped ? svc::AI().SensedEntity(ped) : nullptr;
  // A sensed entity that is not a ped gives null here, though HasSensedEntity answers true for it.
  return e && e->IsPed() ? static_cast<CPed*>(e) : nullptr;
}
