/*
 * Hangs effects on the sockets of a ped's animated model and keeps their handles in a fixed set of
 * slots. Attaching takes the first slot with nothing running in it, and finding returns a slot
 * only while its effect runs. Both go through Live, which empties the slot of an ended effect when
 * it is looked at, so no update call does this. Destruction kills whatever the slots still hold.
 */
#include "peds/ped_effects.h"

#include "anim/am_manager.h"
#include "peds/ped.h"
#include "services/effect_service.h"

namespace {
// Models keep a few dozen sockets; the walk stops well past any of them.
constexpr int32_t kMaxSockets = 256;

AM_RenObj* ModelOf(CPed* ped) {
  AM_RenObj* r = ped ? ped->animModel : nullptr;
  return r && r->model ? r : nullptr;
}
}  // namespace

PedEffectAttachments::~PedEffectAttachments() { KillAll(); }

bool PedEffectAttachments::Live(Slot& slot) {
  if (!slot.effect) return false;
  if (svc::Effects().EffectRunning(slot.effect)) return true;
  // Ended by itself: the handle goes back so the slot is free.
  svc::Effects().KillEffect(slot.effect);
  slot = Slot{};
  return false;
}

int32_t PedEffectAttachments::AttachEffect(int32_t definition, int32_t socket) {
  AM_RenObj* model = ModelOf(m_owner);
  if (definition < 0 || socket < 0 || !model || !GetModelSocket(model->model, socket)) return -1;
  // Live empties an ended slot as it tests it, so the scan stops there: with 0 and 1 running and 2
  // ended, index is 2.
  int32_t index = 0;
  while (index < kSlots && Live(m_slots[index])) ++index;
  if (index == kSlots) return -1;
  EffectService& fx = svc::Effects();
  void* effect = fx.CreateSocketEffect(definition);
  if (!effect) return -1;
  if (!fx.AttachEffectToSocket(effect, model, socket)) {
    // No slot holds this handle yet, so it must be killed here or it would be lost.
    fx.DetachEffect(effect);
    fx.KillEffect(effect);
    return -1;
  }
  m_slots[index] = Slot{effect, definition, socket};
  return index;
}

int32_t PedEffectAttachments::NearestSocket(const CVector& point) const {
  AM_RenObj* model = ModelOf(m_owner);
  if (!model) return -1;
  int32_t best = -1;
  float bestDistance = 0.0f;
  // The first missing index ends the walk. Squared distances are enough to compare, and a tie
  // keeps the lower index.
  for (int32_t i = 0; i < kMaxSockets && GetModelSocket(model->model, i); ++i) {
    CVector at;
    if (AM_Manager::GetSocketPosition(model, i, &at, nullptr) != 0) continue;
    const float d = (at - point).MagnitudeSqr();
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int32_t PedEffectAttachments::AttachEffectNearPoint(int32_t definition, const CVector& point) {
  const int32_t socket = NearestSocket(point);
  return socket < 0 ? socket : AttachEffect(definition, socket);
}

// Live is asked last, so only a matching slot is checked; an ended match is emptied and passed
// over.
PedEffectAttachments::Slot* PedEffectAttachments::FindEffect(int32_t definition, int32_t socket) {
  for (Slot& slot : m_slots)
    if (slot.definition == definition && slot.socket == socket && Live(slot)) return &slot;
  return nullptr;
}

void PedEffectAttachments::Detach(Slot& slot, float fadeSeconds, bool stopEmitting) {
  if (!slot.effect) return;
  EffectService& fx = svc::Effects();
  fx.DetachEffect(slot.effect);
  if (fadeSeconds == 0.0f) {
    fx.KillEffect(slot.effect);
  } else {
    fx.SlowKillEffect(slot.effect, fadeSeconds);
    if (stopEmitting) fx.SetEffectParticleParam2(slot.effect, 0.0f);
  }
  // A faded effect plays out on its own: the slot is free at once.
  slot = Slot{};
}

// The slots keep their handles, so a dropped effect still takes up its slot until it has ended or
// is killed.
void PedEffectAttachments::DropAttachments() {
  for (Slot& slot : m_slots)
    if (slot.effect) svc::Effects().DetachEffect(slot.effect);
}

void PedEffectAttachments::KillAll() {
  for (Slot& slot : m_slots) {
    if (!slot.effect) continue;
    svc::Effects().DetachEffect(slot.effect);
    svc::Effects().KillEffect(slot.effect);
    slot = Slot{};
  }
}
