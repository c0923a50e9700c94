#pragma once
// What the rest of the game asks of weapons, projectiles, targeting and reticles (`weapons/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class WeaponService {
 public:
  virtual ~WeaponService() = default;

  // Objects ask:
  // Whether the player's current weapon may break weapon-only objects.
  virtual bool PlayerWeaponCanBreak() { return false; }
};

namespace svc {
inline WeaponService& Weapons() { return ServiceSlot<WeaponService>::Get(); }
}  // namespace svc
