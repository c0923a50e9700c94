#pragma once
// What the rest of the game asks of the effect system and its particles (`fx/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class EffectService {
 public:
  virtual ~EffectService() = default;

  // The world's entities' effect keepers ask:
  // Makes the named effect: its id (0: none) and its definition.
  virtual int32_t CreateEffect(const char* /*name*/, uint32_t& /*definition*/) { return 0; }
  // The definition a name stands for (0: none).
  virtual uint32_t EffectDefinition(const char* /*name*/) { return 0; }
  virtual void StopEffect(int32_t /*effect*/) {}

  // The world's weather effect asks:
  // The rain or snow effect of a weather type (1-4) with its rate and size; null: none.
  virtual void* CreateWeatherEffect(int32_t /*type*/, float /*rate*/, float /*size*/) {
    return nullptr;
  }
  // Lets an effect die out over `seconds`, or kills it at once.
  virtual void SlowKillEffect(void* /*effect*/, float /*seconds*/) {}
  virtual void KillEffect(void* /*effect*/) {}
  // Places the weather effect; `whiteMode` turns it white and half transparent.
  virtual void PlaceWeatherEffect(void* /*effect*/, const CVector& /*at*/, float /*strength*/,
                                  bool /*whiteMode*/) {}

  // The world's object data asks while it reads:
  // An effect name's id (0: unknown).
  virtual uint16_t EffectId(const char* /*name*/) { return 0; }
};

namespace svc {
inline EffectService& Effects() { return ServiceSlot<EffectService>::Get(); }
}  // namespace svc
