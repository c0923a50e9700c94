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
  // Objects ask:
  // Whether the player's current weapon may break weapon-only objects.
  virtual bool PlayerWeaponCanBreak() { return false; }
  // The shell asks, from start-up to shut-down and each frame:
  virtual void LoadAccessoryPedPairs(const char* /*path*/) {}
  virtual void MatchLookupToIndex() {}
  virtual void InitialiseWeapons() {}
  virtual void RegisterWeaponCallbacks() {}
  virtual void LoadCrosshairTextures() {}
  virtual void ReleaseCrosshairTextures() {}
  virtual void ShutdownWeapons() {}
  virtual void UpdateWeaponsAndProjectiles() {}
  virtual void DrawReticleQuads() {}
  virtual void DrawReticle() {}
  virtual void RenderFirstPersonWeapon() {}

  // The world's process asks:
  // The projectiles' step of the world's frame.
  virtual void ProcessProjectiles() {}
  // Clearing an area takes the projectiles in it, or every one.
  virtual void RemoveProjectilesInRange(const CVector& /*centre*/, float /*radius*/) {}
  virtual void RemoveAllProjectiles() {}

  // Prop-anims ask of the weapon a prop names:
  // Requests its models; true once they are loaded.
  virtual bool RequestPropWeaponModels(HashID /*weapon*/) { return false; }
  virtual void RegisterPropWeapon(CPropAnim* /*prop*/, HashID /*weapon*/) {}
  virtual void ReleasePropWeaponModels(HashID /*weapon*/) {}

  // The world's blasts and physical collision ask:
  // A projectile's record by entity; null when it has none.
  virtual ProjectileInfo* ProjectileInfoOf(const CEntity* /*projectile*/) { return nullptr; }
  virtual void ProjectileHit(CEntity* /*projectile*/, const CColContact& /*contact*/) {}
  // A projectile's impact on a building: its attribute sounds and the impact ring.
  virtual void ProjectileHitBuilding(CEntity* /*projectile*/, CEntity* /*building*/,
                                     const CColContact& /*contact*/) {}
  // Damage with the weapon model and body part; false while no one answers (the entity takes
  // the damage itself).
  virtual bool ApplyWeaponDamage(CEntity* /*target*/, float /*amount*/, CEntity* /*source*/,
                                 int32_t /*weaponModel*/, int32_t /*bodyPart*/) {
    return false;
  }

  // The action-tree weapon-count condition asks:
  // The model indices of the first and last weapon model, both included.
  virtual bool WeaponModelRange(int32_t* /*first*/, int32_t* /*last*/) { return false; }
  // The two weapon models that never count as carried weapons.
  virtual bool IsUncountedWeapon(int32_t /*modelIndex*/) { return false; }

  // The player and ped commands ask, of the weapon inventory:
  virtual bool HoldsWeapon(const CPed* /*ped*/, int32_t /*weapon*/) { return false; }
  virtual void SetAmmo(CPed* /*ped*/, int32_t /*weapon*/, int32_t /*amount*/, bool /*select*/) {}
  virtual void AddAmmo(CPed* /*ped*/, int32_t /*weapon*/, int32_t /*amount*/, bool /*select*/) {}
  virtual int32_t AmmoCount(const CPed* /*ped*/, int32_t /*weapon*/) { return 0; }
  // Requests a weapon model and what it needs; true when all are loaded.
  virtual bool RequestWeaponModels(int32_t /*model*/, uint8_t /*flags*/) { return false; }

  // The HUD asks:
  // The scope mode: 1 scope, 2 the photography viewfinder, 0 none.
  virtual int32_t ScopeMode() { return 0; }
  // The scope's input step, run in the viewfinder in the button history's place.
  virtual void ScopeInputStep() {}
};

namespace svc {
inline WeaponService& Weapons() { return ServiceSlot<WeaponService>::Get(); }
}  // namespace svc
