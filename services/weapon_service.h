#pragma once
// What the rest of the game asks of weapons, projectiles, targeting and reticles (`weapons/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class WeaponService {
 public:
  virtual ~WeaponService() = default;

  // The action trees' melee collision track asks:
  // Wears the weapon a hit ped holds.
  virtual void DamageHeldWeapon(CPed* /*ped*/, float /*amount*/) {}
  // The world's placement files ask:
  // A projectile object placed from a record; null when none was made.
  virtual CEntity* CreatePlacedProjectile(const IplFileFormat::Projectile& /*record*/) {
    return nullptr;
  }
  // Releases a placed projectile's slot as its file goes; false leaves the world to delete it.
  virtual bool RemovePlacedProjectile(CEntity* /*projectile*/) { return false; }
};

namespace svc {
inline WeaponService& Weapons() { return ServiceSlot<WeaponService>::Get(); }
}  // namespace svc
