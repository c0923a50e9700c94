#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class EffectService {
 public:
  virtual ~EffectService() = default;

  // The falling leaves ask of their effect proxies:
  // Creates a proxy's effect; false when the effect system refuses.
  virtual bool CreateLeafProxy(int32_t /*proxy*/) { return true; }
  virtual void SetLeafProxyLocation(int32_t /*proxy*/, const CVector& /*position*/) {}
  virtual void KillLeafProxy(int32_t /*proxy*/) {}
  // A proxy whose effect asks to stay where it is.
  virtual bool LeafProxyHeld(int32_t /*proxy*/) { return false; }
  // The effects' leaf setting; false leaves the one kept.
  virtual bool LeafSetting(int16_t& /*setting*/) { return false; }
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
