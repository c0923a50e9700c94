#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class EffectService {
 public:
  virtual ~EffectService() = default;

  // The attribute sets ask, binding effect names:
  // The effect definition id of a name; 0xFFFF for none.
  virtual uint16_t EffectDefinitionId(const char* /*name*/) { return 0xFFFF; }
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
