/*
 * Attaches effects to peds and detaches them, either at a named model socket or near a point.
 * Socket keys are first turned into indices, and the effects are then kept in a slot object that
 * belongs to the ped and is made on first need.
 */
#include "anim/am_model.h"
#include "peds/ped.h"
#include "peds/ped_effects.h"
#include "peds/ped_provider.h"
#include "services/weapon_service.h"

namespace {
int32_t SocketOf(CPed* ped, HashID key) {
  const AM_RenObj* r = ped ? ped->animModel : nullptr;
  int32_t index = -1;
  // -1 covers a null ped, a ped without a model and an unknown socket alike.
  if (!r || !r->model || !FindModelSocket(r->model, key, &index)) return -1;
  return index;
}

PedEffectAttachments* SlotsOf(CPed* ped) {
  // The ped must not be null here; callers check that first.
  if (!ped->effectAttachments) ped->effectAttachments = new PedEffectAttachments(ped);
  return ped->effectAttachments;
}
}  // namespace

int32_t PedProvider::AttachPedEffect(CPed* ped, int32_t effect, HashID socket) {
  const int32_t index = SocketOf(ped, socket);
  return index < 0 || effect < 0 ? -1 : SlotsOf(ped)->AttachEffect(effect, index);
}

int32_t PedProvider::AttachPedEffectNearPoint(CPed* ped, int32_t effect, const CVector& point) {
  return ped && effect >= 0 ? SlotsOf(ped)->AttachEffectNearPoint(effect, point) : -1;
}

bool PedProvider::DetachPedEffect(CPed* ped, int32_t effect, HashID socket, float fadeSeconds,
                                  bool stopEmitting) {
  const int32_t index = SocketOf(ped, socket);
  // A valid index already proves that ped is not null. A ped without slots has nothing to detach,
  // so none are made.
  if (index < 0 || !ped->effectAttachments) return false;
  PedEffectAttachments::Slot* slot = ped->effectAttachments->FindEffect(effect, index);
  if (!slot) return false;
  ped->effectAttachments->Detach(*slot, fadeSeconds, stopEmitting);
  return true;
}

bool PedProvider::SurfaceType(CPed* ped, int32_t* surface) {
  if (!ped || !surface) return false;
  *surface = ped->surfaceType;
  return true;
}

// The carried props are the weapons' to keep.
bool PedProvider::AttachedPropModels(CPed* ped, int32_t* out, int32_t max, int32_t* count) {
  return ped && svc::Weapons().CarriedPropModels(ped, out, max, count);
}
