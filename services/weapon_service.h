#pragma once
// What the rest of the game asks of weapons, projectiles, targeting and reticles (`weapons/`).
// The bodies below are the neutral answers the game gets where the weapons give none.
#include "services/first_person_render_callback.h"
#include "services/service_slot.h"
#include "services/service_types.h"

class WeaponService {
 public:
  virtual ~WeaponService() = default;

  // The action trees' melee collision track asks:
  // Shakes loose the props a hit ped carries, the hit's damage the chance of each.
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
  // The nearest projectile of another thrower coming at the ped, its position and velocity.
  virtual bool FindIncomingProjectile(CPed*, ConditionProjectileFacts* /*found*/) { return false; }
  // The first weapon of the inventory with a range and ammunition; -1 none.
  virtual int32_t FirstRangedWeapon(CPed*) { return -1; }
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
  // The weapon selector asks: the clip a weapon's attributes give it; 0 for none.
  virtual int32_t ClipSize(int32_t /*model*/) { return 0; }
  // Asks for the weapon's models; true when all are loaded.
  virtual bool RequestWeaponModels(int32_t /*model*/, int32_t /*streamingFlags*/) { return false; }
  virtual bool HasRangedWeapon(CPed*) { return false; }
  // Objects ask:
  // Whether the player's current weapon may break weapon-only objects.
  virtual bool PlayerWeaponCanBreak() { return false; }
  // A ped at the end of its construction asks for the props its model carries.
  virtual void AttachAccessoriesToPed(CEntity* /*ped*/) {}
  // A new ped's targeting system, which holds its target.
  virtual void CreateTargetingSystem(CEntity* /*ped*/) {}
  // A ped at its destruction lets go of the props it carries, its inventory and its
  // targeting system.
  virtual void ReleasePedWeapons(CEntity* /*ped*/) {}
  // A ped's draw asks for the props it carries (its held weapon left out) drawn with it.
  virtual void RenderWeaponAccessories(CEntity* /*ped*/) {}
  // A ped's pre-render asks the same of its weapon entity and the props it carries.
  virtual void PreRenderPedWeapons(CEntity* /*ped*/) {}
  // A ped's alpha for its held weapon (when it has a model) and the props it carries.
  virtual void SetPedAttachmentsAlpha(CEntity* /*ped*/, uint8_t /*alpha*/) {}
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

  // The first-person tracks ask, while the player aims through the first-person camera:
  // The pass's list of render callbacks: the callback's place, -1 when the list is full.
  virtual int32_t AddFirstPersonRenderCallback(FirstPersonRenderCallback* /*callback*/) {
    return -1;
  }
  virtual void RemoveFirstPersonRenderCallback(FirstPersonRenderCallback* /*callback*/) {}
  // The index of the socket of that name on the held weapon's model; -1 when the ped holds no
  // weapon with a model, or the model has no such socket.
  virtual int32_t HeldWeaponSocket(CPed* /*ped*/, HashID /*socket*/) { return -1; }
  // The held weapon off its hand socket with its attached effects on (true), or back on the
  // hand socket with them off.
  virtual void HoldWeaponInView(CPed* /*ped*/, bool /*inView*/) {}
  // Where the player's update places the held weapon in the view: a socket, an offset and a
  // distance (socket -2: none, the rest left as it was); nothing when the weapon has no scene
  // frame.
  virtual void SetFirstPersonWeaponView(CPed* /*ped*/, int32_t /*socket*/,
                                        const CVector& /*offset*/, float /*distance*/) {}
  // The ped's lighting set up and its held weapon drawn.
  virtual void RenderHeldWeaponFirstPerson(CPed* /*ped*/) {}
  // The held weapon drawn with the ped, in its light, when it has a model.
  virtual void RenderHeldWeapon(CPed* /*ped*/) {}
  // The main crosshair in a style slot, centred, at a size and colour; and hidden.
  virtual void ShowReticle(int32_t /*style*/, float /*size*/, uint8_t /*r*/, uint8_t /*g*/,
                           uint8_t /*b*/, uint8_t /*a*/) {}
  virtual void HideReticle() {}

  // The world's process asks:
  // The projectiles' step of the world's frame.
  virtual void ProcessProjectiles() {}
  // Clearing an area takes the projectiles in it, or every one.
  virtual void RemoveProjectilesInRange(const CVector& /*centre*/, float /*radius*/) {}
  virtual void RemoveAllProjectiles() {}
  // The area scripts' clearing asks: every explosion goes.
  virtual void RemoveAllExplosions() {}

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

  // The player ped asks, when it pays and refills:
  // The weapon model a payment kind names; -1 for none.
  virtual int32_t PaymentWeaponModel(int32_t /*kind*/) { return -1; }
  // The player holds the refill item, and the refill's delay.
  virtual bool HoldsRefillItem(const CPed* /*player*/) { return false; }
  virtual uint32_t RefillDelayMs() { return 0; }

  // Targeting asks, of the weapons' targeting system:
  // The system's target; false leaves the ped's own held target.
  virtual bool SystemTarget(const CPed* /*ped*/, CEntity** /*target*/) { return false; }
  virtual void LockOn(CPed* /*ped*/, CEntity* /*target*/) {}
  virtual void Unlock(CPed* /*ped*/) {}
  // The target override of the ped's targeting system goes.
  virtual void ClearTargetOverride(CPed* /*ped*/) {}
  // The target track's free aim, its range override (-1 leaves the weapon's
  // range) and the override it may set at its end.
  virtual void SetTargetAimDirection(CPed* /*ped*/, const CVector& /*direction*/, bool /*flag*/) {}
  virtual void SetTargetRangeOverride(CPed* /*ped*/, float /*range*/) {}
  virtual void SetTargetOverride(CPed* /*ped*/, bool /*on*/) {}
  // A weapon model with its linked and parent models: the mission hold goes,
  // or each is made deletable.
  virtual void ReleaseWeaponModelsForScript(int32_t /*model*/) {}
  virtual void SetWeaponModelsDeletable(int32_t /*model*/) {}
  virtual CEntity* BestTarget(const CPed* /*ped*/) { return nullptr; }
  virtual CEntity* TargetCandidate(const CPed* /*ped*/) { return nullptr; }
  // The player in a vehicle may target with the held weapon.
  virtual bool UsableFromVehicle(const CPed* /*player*/) { return false; }

  // The hit and prop conditions ask, of the projectiles and the held weapon:
  // One of the 32 projectile slots; false when nobody keeps them.
  virtual bool ProjectileSlot(int32_t /*index*/, ConditionProjectileSlot* /*out*/) { return false; }
  // The slot of a projectile entity; false for other entities.
  virtual bool ProjectileSlotOf(CEntity* /*entity*/, int32_t* /*index*/) { return false; }
  // The nearest projectile to a point (model -1 any, owner null any); null when none.
  virtual CEntity* NearestProjectileEntity(const CVector& /*at*/, float /*radius*/,
                                           float /*speedLimit*/, int32_t /*model*/,
                                           CEntity* /*owner*/, bool /*pickableOnly*/) {
    return nullptr;
  }
  // The nozzle of the ped's weapon object; false when it has none.
  virtual bool WeaponNozzle(CPed* /*ped*/, CVector* /*at*/) { return false; }

  // The cameras ask of the crosshair, the reticle and the targeting system:
  // The sight's settings: enabled, type (-1 none) and the prop socket (null none).
  virtual void SetReticle(bool /*enabled*/, int32_t /*type*/, const char* /*socket*/) {}
  virtual void HideCrosshair() {}
  virtual void ShowCrosshair(const CameraCrosshair& /*crosshair*/) {}
  // A ped's target, and the one it would pick; null for none.
  virtual CEntity* CameraTarget(const CEntity* /*ped*/) { return nullptr; }
  virtual CEntity* BestCameraTarget(const CEntity* /*ped*/) { return nullptr; }
  // The target's aim point and the lock's progress (0..1); false without a target.
  virtual bool TargetAimPoint(const CEntity* /*ped*/, CVector& /*at*/, float& /*lockFraction*/) {
    return false;
  }
  // The muzzle of the weapon a ped holds; false without one.
  virtual bool Muzzle(const CEntity* /*ped*/, CVector& /*at*/) { return false; }

  // The fire tracks ask, of the held weapon, the projectiles and the targeting:
  // The held weapon's charge, ammunition, sockets and aim range; false when the ped holds none.
  virtual bool HeldWeapon(CPed* /*ped*/, HeldWeaponFacts* /*out*/) { return false; }
  // The ped's targeting system classes, scores and holds `target` as a
  // candidate.
  virtual bool IsTargetable(CPed* /*ped*/, CEntity* /*target*/) { return false; }
  virtual void SetHeldWeaponCharge(CPed* /*ped*/, float /*charge*/) {}
  virtual void SetHeldWeaponLifeStart(CPed* /*ped*/, uint32_t /*timeMs*/) {}
  // A weapon swing that hit something: the held weapon's hit count rises by one.
  virtual void CountHeldWeaponHit(CPed* /*ped*/) {}
  // The animated model of the weapon object the ped holds; null when it holds none.
  virtual AM_RenObj* HeldWeaponAnimModel(CPed* /*ped*/) { return nullptr; }
  // The ped's pose was refreshed: the weapon object it holds refreshes its own.
  virtual void UpdateHeldWeaponPose(CPed* /*ped*/) {}
  // The held weapon leaves the hand.
  virtual void ResetHeldWeapon(CPed* /*ped*/) {}
  virtual void RemoveAmmo(CPed* /*ped*/, int32_t /*model*/, int32_t /*count*/) {}
  // Where a shot leaves: the holder's socket the weapon hangs from when the
  // weapon itself is thrown (and the holder is posed), else the weapon's "Muzzle".
  virtual bool LaunchSocket(CPed* /*ped*/, bool /*thrown*/, CVector* /*at*/) { return false; }
  // Makes the projectile; false when none was made.
  virtual bool FireProjectile(CPed* /*ped*/, const ProjectileLaunch& /*launch*/) { return false; }
  // The held weapon's first live effect goes out (a spray that makes no projectile).
  virtual void KillFireEffect(CPed* /*ped*/) {}
  // The targeting system's lock progress (0..1) and mode word.
  virtual float LockProgress(const CPed* /*ped*/) { return 0.0f; }
  virtual int32_t TargetingMode(const CPed* /*ped*/) { return 0; }
  // The lock button as the ped's targeting system last read it.
  virtual bool LockButtonHeld(const CPed* /*ped*/) { return false; }
  // The point to aim at on a target (its body with `body`); false leaves its position.
  virtual bool TargetAimPointOf(CPed* /*ped*/, CEntity* /*target*/, bool /*body*/,
                                CVector* /*at*/) {
    return false;
  }

  // The weapon-state tracks ask:
  // The held weapon's effect at a socket of its model; false when none was attached.
  virtual bool AddHeldWeaponEffect(CPed* /*ped*/, const WeaponEffectRequest& /*request*/,
                                   int32_t* /*slot*/) {
    return false;
  }
  // The effect in the slot goes at once (`kill`) or fades.
  virtual void EndHeldWeaponEffect(CPed* /*ped*/, int32_t /*slot*/, bool /*kill*/) {}
  virtual bool HeldWeaponScale(CPed* /*ped*/, CVector* /*scale*/) { return false; }
  virtual void SetHeldWeaponScale(CPed* /*ped*/, const CVector& /*scale*/) {}
  virtual void SetTargetingParameters(CPed* /*ped*/, const TargetingParameters& /*parameters*/) {}
  // The held weapon's aim distances and ammunition model.
  virtual void SetHeldWeaponAim(CPed* /*ped*/, float /*maxAim*/, float /*minAim*/,
                                int32_t /*ammoModel*/) {}
  // The inventory slot's flag (index -1: its one byte flag); nothing without a slot.
  virtual void SetInventorySlotFlag(CPed* /*ped*/, int32_t /*model*/, int32_t /*index*/,
                                    uint8_t /*value*/) {}
  virtual void SetHeldWeaponFlag(CPed* /*ped*/, int32_t /*index*/, uint8_t /*value*/) {}
  // Switches the held weapon to its next damage-level model (its new model and hit
  // count out); false, with the hit count cleared, when it has none.
  virtual bool AdvanceHeldWeaponDamage(CPed* /*ped*/, int32_t* /*model*/, int32_t* /*hits*/) {
    return false;
  }
  virtual void SpawnHeldWeaponDamageEffect(CPed* /*ped*/) {}
  // The batted projectile's bounces start again and it becomes the ped's.
  virtual void TakeProjectileOwnership(CEntity* /*projectile*/, CPed* /*ped*/) {}
  // The projectile goes without its end effect.
  virtual void RemoveProjectileEntity(CEntity* /*projectile*/) {}
  virtual CEntity* ProjectileOwnerOf(CEntity* /*projectile*/) { return nullptr; }
  // The best toss target ahead of the ped, never its grapple partner; or none (`clear`).
  virtual void SelectTossTarget(CPed* /*ped*/, bool /*clear*/) {}
  // The held weapon's "Nozzle": its world position and forward axis.
  virtual bool HeldWeaponNozzle(CPed* /*ped*/, CVector* /*at*/, CVector* /*direction*/) {
    return false;
  }

  // The prop tracks ask, of the held prop (the ped's weapon entity), the props hung on it and
  // the ped's extra prop slots:
  // The held prop, reset, takes the model with its hits and hangs at the sockets; false when
  // it holds nothing after.
  virtual bool HoldProp(CPed* /*ped*/, int32_t /*model*/, int32_t /*hits*/,
                        const PropSockets& /*at*/) {
    return false;
  }
  // An extra prop slot (the one holding the model, else the one at the ped socket, else a new
  // one) takes the model; false when none did.
  virtual bool HangExtraProp(CPed* /*ped*/, int32_t /*model*/, bool /*byModel*/,
                             const PropSockets& /*at*/) {
    return false;
  }
  // The held prop moves to the sockets.
  virtual void MoveHeldProp(CPed* /*ped*/, const PropSockets& /*at*/) {}
  // The model indices of the props in the ped's five carried slots (the default prop
  // included, -1 for an empty model); false while no one knows.
  virtual bool CarriedPropModels(CPed* /*ped*/, int32_t* /*out*/, int32_t /*max*/,
                                 int32_t* /*count*/) {
    return false;
  }
  // The extra prop at the ped socket goes; every one for 0.
  virtual void DropExtraProps(CPed* /*ped*/, HashID /*pedSocket*/) {}
  // The first prop hung on the held prop at its socket comes off and is reset.
  virtual void RemoveHeldSubProp(CPed* /*ped*/, HashID /*socket*/) {}
  // A new prop of the model hangs on the held prop (the attributes, when given, become its
  // model's projectile attributes); false when none was hung.
  virtual bool AttachHeldSubProp(CPed* /*ped*/, int32_t /*model*/, const PropSockets& /*at*/,
                                 ProjectileButes* /*butes*/) {
    return false;
  }
  // What a throw-off would send flying: the held prop, or the first prop hung on it at the
  // socket; false when there is none.
  virtual bool ScatterCandidate(CPed* /*ped*/, bool /*held*/, HashID /*socket*/,
                                ScatterPropFacts* /*out*/) {
    return false;
  }
  // That prop leaves (a hung one comes off; the held one is reset when `reset`) and flies as
  // the launch says, taking its first live effect; a spray can's effect goes instead.
  virtual void ScatterProp(CPed* /*ped*/, bool /*held*/, HashID /*socket*/, bool /*reset*/,
                           const ProjectileLaunch& /*launch*/) {}
  // The held weapon's hit count.
  virtual int32_t HeldWeaponHits(CPed* /*ped*/) { return 0; }

  // The ammunition-display track asks: one ammunition model on each shown slot of the held
  // weapon, the rest emptied.
  virtual void ShowAmmoAttachments(CPed* /*ped*/, const AmmoAttachmentRequest& /*request*/) {}
};

namespace svc {
inline WeaponService& Weapons() { return ServiceSlot<WeaponService>::Get(); }
}  // namespace svc
