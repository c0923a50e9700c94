#include "fx/impact_ring.h"

#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "world/region/triggers.h"

CImpactRing g_impactRing;

void CImpactRing::Reset() {
  next_ = 0;
  for (Slot& s : slots_) s.effectId = kEmpty;
}

void CImpactRing::AddImpact(int16_t effectId, const CVector& position, const CVector& normal) {
  CVector d = normal;
  d.Normalise();
  // Lifted off the surface by the normal as given, not its unit form.
  const CVector p = position + 0.01f * normal;
  slots_[next_].position = p;
  slots_[next_].effectId = effectId;
  next_ = (next_ + 1) % kSlots;
  // The proxy goes at the end of this call: the effect plays out on its own.
  EffectProxySetLocation proxy;
  const EffectId id = effectId;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(p);
  proxy.SetDirection(d);
}

int32_t CImpactRing::CountImpactsInside(int16_t effectId, const Trigger& trigger) const {
  int32_t count = 0;
  for (const Slot& s : slots_)
    if (static_cast<uint16_t>(s.effectId) == static_cast<uint16_t>(effectId) &&
        trigger.IsPointInside(s.position))
      ++count;
  return count;
}
