#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class EffectService {
 public:
  virtual ~EffectService() = default;

  // Objects ask:
  // An object-data effect played at a spot.
  virtual void PlayObjectEffect(uint16_t /*effect*/, const CVector& /*at*/) {}
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
