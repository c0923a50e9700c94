#pragma once
// What the rest of the game asks of weapons, projectiles, targeting and reticles (`weapons/`).
// Not built yet: the neutral answers below are the whole of it.
#include "services/service_slot.h"
#include "services/service_types.h"

class WeaponService {
 public:
  virtual ~WeaponService() = default;

  // The combat and threat conditions ask, of the ped's weapon and the thrown objects:
  virtual bool IsArmed(CPed*) { return false; }
  virtual float WeaponRange(CPed*) { return 0.0f; }
  virtual bool DetectGrenade(CPed*, ConditionProjectileFacts* /*found*/) { return false; }
  virtual bool DetectProjectile(CPed*) { return false; }
  // The nearest live projectile within the radius of a point, slower than the limit.
  virtual bool NearestProjectile(const CVector& /*at*/, float /*radius*/, float /*speedLimit*/,
                                 ConditionProjectileFacts* /*found*/) {
    return false;
  }

  // The weapon conditions ask, of the held weapon and the inventory:
  // The held weapon object's own flag.
  virtual bool HeldWeaponFlag(CPed*, int32_t /*index*/) { return false; }
  // The inventory slot's flag; false when the inventory has no slot.
  virtual bool InventoryFlag(CPed*, int32_t /*model*/, int32_t /*index*/, bool* /*flag*/) {
    return false;
  }
  virtual int32_t AmmoCount(CPed*, int32_t /*model*/) { return 0; }
  // Asks for the weapon's models; true when all are loaded.
  virtual bool RequestWeaponModels(int32_t /*model*/, int32_t /*streamingFlags*/) { return false; }
  virtual bool HasRangedWeapon(CPed*) { return false; }
};

namespace svc {
inline WeaponService& Weapons() { return ServiceSlot<WeaponService>::Get(); }
}  // namespace svc
