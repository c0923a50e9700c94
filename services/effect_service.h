#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class EffectService {
 public:
  virtual ~EffectService() = default;

  // The ped-state conditions ask: the effect textures are loaded (no dictionary still loading).
  virtual bool EffectTexturesReady() { return false; }
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
