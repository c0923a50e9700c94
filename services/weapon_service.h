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
  // A ped handed the weapons its statistics name asks:
  // Puts `count` of the weapon in the ped's inventory.
  virtual void AddWeapon(CPed* /*ped*/, int32_t /*weapon*/, int32_t /*count*/) {}
  // The weapon may be held in hand once given.
  virtual bool CanHoldWeapon(int32_t /*weapon*/) { return true; }
  // The ped takes the weapon in hand.
  virtual void SetHeldWeapon(CPed* /*ped*/, int32_t /*weapon*/) {}
  // The ammunition model a weapon names; -1 for none.
  virtual int32_t AmmoModel(int32_t /*weapon*/) { return -1; }
  // The weapon is barred indoors.
  virtual bool ForbiddenIndoors(int32_t /*weapon*/) { return false; }

  // A hit on a ped asks:
  // The player's targeting holds the ped locked.
  virtual bool IsPlayersLockedTarget(const CPed* /*ped*/) { return false; }
};

namespace svc {
inline WeaponService& Weapons() { return ServiceSlot<WeaponService>::Get(); }
}  // namespace svc
