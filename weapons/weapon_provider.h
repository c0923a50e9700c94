#pragma once
// The answers the weapons give the rest of the game: the crosshair and the
// reticle, the projectiles and their slots.
#include "app/core/vector.h"
#include "services/weapon_service.h"

class WeaponProvider : public WeaponService {
 public:
  // The shell's steps:
  void LoadCrosshairTextures() override;
  void ReleaseCrosshairTextures() override;
  void DrawReticleQuads() override;
  void DrawReticle() override;
  void InitialiseWeapons() override;
  void ShutdownWeapons() override;
  void UpdateWeaponsAndProjectiles() override;
  void RenderFirstPersonWeapon() override;
  int32_t AddFirstPersonRenderCallback(FirstPersonRenderCallback* callback) override;
  void RemoveFirstPersonRenderCallback(FirstPersonRenderCallback* callback) override;
  void ShowReticle(int32_t style, float size, uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
  void HideReticle() override;
  // The weapon accessory table, read and resolved at start-up.
  void LoadAccessoryPedPairs(const char* path) override;
  void MatchLookupToIndex() override;
  void AttachAccessoriesToPed(CEntity* ped) override;
  void CreateTargetingSystem(CEntity* ped) override;
  void ReleasePedWeapons(CEntity* ped) override;
  void RenderWeaponAccessories(CEntity* ped) override;
  void PreRenderPedWeapons(CEntity* ped) override;
  // The held weapon (with a model) and the props the ped carries take the alpha.
  void SetPedAttachmentsAlpha(CEntity* ped, uint8_t alpha) override;
  // The ped's pose step poses the weapon it holds.
  void UpdateHeldWeaponPose(CPed* ped) override;
  // A hit of the generic collision track shakes the props a ped carries loose, its damage
  // the chance of each.
  void DamageHeldWeapon(CPed* ped, float amount) override;

  // The peds, pickups, commands and conditions ask of a ped's held weapon and
  // its inventory (made when the ped is first given something):
  bool IsArmed(CPed* ped) override;
  bool HasRangedWeapon(CPed* ped) override;
  void AddWeapon(CPed* ped, int32_t weapon, int32_t count) override;
  int32_t AmmoModel(int32_t weapon) override;
  bool HoldsWeapon(const CPed* ped, int32_t weapon) override;
  void SetAmmo(CPed* ped, int32_t weapon, int32_t amount, bool notify) override;
  void AddAmmo(CPed* ped, int32_t weapon, int32_t amount, bool notify) override;
  int32_t AmmoCount(const CPed* ped, int32_t weapon) override;
  int32_t AmmoCount(CPed* ped, int32_t model) override;
  // The slot's state byte at the index; false when the inventory has no slot.
  bool InventoryFlag(CPed* ped, int32_t model, int32_t index, bool* flag) override;
  // A moving projectile of another that the ped sees coming within 3.0 of it.
  bool DetectProjectile(CPed* ped) override;
  bool FindIncomingProjectile(CPed* ped, ConditionProjectileFacts* found) override;
  int32_t FirstRangedWeapon(CPed* ped) override;
  bool WeaponModelRange(int32_t* first, int32_t* last) override;
  // The two cameras, which are tools rather than weapons.
  bool IsUncountedWeapon(int32_t modelIndex) override;
  // Streaming of a weapon model with its parents and linked model.
  bool RequestWeaponModels(int32_t model, int32_t streamingFlags) override;
  bool RequestWeaponModels(int32_t model, uint8_t flags) override;

  // The world asks, of its process, its clearing and its collision response:
  void ProcessProjectiles() override;
  void RemoveAllProjectiles() override;
  // Every blast ends, its effect killed.
  void RemoveAllExplosions() override;
  void RemoveProjectilesInRange(const CVector& centre, float radius) override;
  ProjectileInfo* ProjectileInfoOf(const CEntity* projectile) override;
  void ProjectileHit(CEntity* projectile, const CColContact& contact) override;
  // The placement files ask:
  CEntity* CreatePlacedProjectile(const IplFileFormat::Projectile& record) override;
  bool RemovePlacedProjectile(CEntity* projectile) override;

  // The conditions ask, of the slots:
  bool NearestProjectile(const CVector& at, float radius, float speedLimit,
                         ConditionProjectileFacts* found) override;
  // The nearest live projectile that blasts (a positive blast radius) within
  // 10.0 of the ped.
  bool DetectGrenade(CPed* ped, ConditionProjectileFacts* found) override;
  bool ProjectileSlot(int32_t index, ConditionProjectileSlot* out) override;
  // The fire tracks ask: the weapon in hand and its ammunition (its entity's
  // charge, sockets and aim range wait for the held weapon entity), the
  // inventory, the slots and the targeting system.
  bool HeldWeapon(CPed* ped, HeldWeaponFacts* out) override;
  // The held weapon entity (`held_props.h`) and the props the prop tracks move:
  void ResetHeldWeapon(CPed* ped) override;
  void SetHeldWeaponCharge(CPed* ped, float charge) override;
  void SetHeldWeaponLifeStart(CPed* ped, uint32_t timeMs) override;
  bool HeldWeaponScale(CPed* ped, CVector* scale) override;
  void SetHeldWeaponScale(CPed* ped, const CVector& scale) override;
  void SpawnHeldWeaponDamageEffect(CPed* ped) override;
  // An effect on a socket of the held weapon's model (its definition by name); the slot used.
  bool AddHeldWeaponEffect(CPed* ped, const WeaponEffectRequest& request, int32_t* slot) override;
  void EndHeldWeaponEffect(CPed* ped, int32_t slot, bool kill) override;
  // The weapon-info track's aim distances land in the held weapon's weapon-info values.
  void SetHeldWeaponAim(CPed* ped, float maxAim, float minAim, int32_t ammoModel) override;
  static constexpr int32_t kHeldWeaponFlags = 8;
  void SetHeldWeaponFlag(CPed* ped, int32_t index, uint8_t value) override;
  bool HeldWeaponFlag(CPed* ped, int32_t index) override;
  // The first running effect of the held weapon goes at once.
  void KillFireEffect(CPed* ped) override;
  // Thrown: the holder's socket the weapon hangs from, once the holder is posed; else the
  // weapon's "Muzzle".
  bool LaunchSocket(CPed* ped, bool thrown, CVector* at) override;
  bool Muzzle(const CEntity* ped, CVector& at) override;
  bool WeaponNozzle(CPed* ped, CVector* at) override;
  bool HeldWeaponNozzle(CPed* ped, CVector* at, CVector* direction) override;
  void CountHeldWeaponHit(CPed* ped) override;
  void ShowAmmoAttachments(CPed* ped, const AmmoAttachmentRequest& request) override;
  // The held weapon takes its parent model (hits back to 0); without one only its hits clear.
  bool AdvanceHeldWeaponDamage(CPed* ped, int32_t* model, int32_t* hits) override;
  int32_t HeldWeaponHits(CPed* ped) override;
  AM_RenObj* HeldWeaponAnimModel(CPed* ped) override;
  int32_t HeldWeaponSocket(CPed* ped, HashID socket) override;
  // The first-person tracks take the held weapon off its hand socket with its effects shown in
  // the view, and draw it a second time.
  void HoldWeaponInView(CPed* ped, bool inView) override;
  void SetFirstPersonWeaponView(CPed* ped, int32_t socket, const CVector& offset,
                                float distance) override;
  void RenderHeldWeaponFirstPerson(CPed* ped) override;
  void RenderHeldWeapon(CPed* ped) override;
  bool HoldProp(CPed* ped, int32_t model, int32_t hits, const PropSockets& at) override;
  // A weapon the ped's statistics put in its hand.
  void SetHeldWeapon(CPed* ped, int32_t weapon) override;
  bool HangExtraProp(CPed* ped, int32_t model, bool byModel, const PropSockets& at) override;
  void MoveHeldProp(CPed* ped, const PropSockets& at) override;
  bool CarriedPropModels(CPed* ped, int32_t* out, int32_t max, int32_t* count) override;
  void DropExtraProps(CPed* ped, HashID pedSocket) override;
  void RemoveHeldSubProp(CPed* ped, HashID socket) override;
  bool AttachHeldSubProp(CPed* ped, int32_t model, const PropSockets& at,
                         ProjectileButes* butes) override;
  bool ScatterCandidate(CPed* ped, bool held, HashID socket, ScatterPropFacts* out) override;
  void ScatterProp(CPed* ped, bool held, HashID socket, bool reset,
                   const ProjectileLaunch& launch) override;
  void RemoveAmmo(CPed* ped, int32_t model, int32_t count) override;
  bool FireProjectile(CPed* ped, const ProjectileLaunch& launch) override;
  float LockProgress(const CPed* ped) override;
  // The weapon-info track's block becomes the ped's targeting weapon parameters.
  void SetTargetingParameters(CPed* ped, const TargetingParameters& parameters) override;
  // The lock state: 0 none, 1 locked, 2 forced, 3 lost.
  int32_t TargetingMode(const CPed* ped) override;
  bool LockButtonHeld(const CPed* ped) override;
  bool TargetAimPointOf(CPed* ped, CEntity* target, bool body, CVector* at) override;
  // The weapon-state tracks ask, of the inventory and the slots:
  void SetInventorySlotFlag(CPed* ped, int32_t model, int32_t index, uint8_t value) override;
  void TakeProjectileOwnership(CEntity* projectile, CPed* ped) override;
  void RemoveProjectileEntity(CEntity* projectile) override;
  CEntity* ProjectileOwnerOf(CEntity* projectile) override;
  bool ProjectileSlotOf(CEntity* entity, int32_t* index) override;
  CEntity* NearestProjectileEntity(const CVector& at, float radius, float speedLimit, int32_t model,
                                   CEntity* owner, bool detonatableOnly) override;

  // The peds and the cameras ask, of the targeting systems:
  bool SystemTarget(const CPed* ped, CEntity** target) override;
  bool IsTargetable(CPed* ped, CEntity* target) override;
  void SelectTossTarget(CPed* ped, bool clear) override;
  bool RequestPropWeaponModels(HashID weapon) override;
  void RegisterPropWeapon(CPropAnim* prop, HashID weapon) override;
  void ReleasePropWeaponModels(HashID weapon) override;
  bool PlayerWeaponCanBreak() override;
  void LockOn(CPed* ped, CEntity* target) override;
  void Unlock(CPed* ped) override;
  // The target override (every frame a fresh direction) goes.
  void ClearTargetOverride(CPed* ped) override;
  void SetTargetAimDirection(CPed* ped, const CVector& direction, bool flag) override;
  void SetTargetRangeOverride(CPed* ped, float range) override;
  void SetTargetOverride(CPed* ped, bool on) override;
  void ReleaseWeaponModelsForScript(int32_t model) override;
  void SetWeaponModelsDeletable(int32_t model) override;
  CEntity* BestTarget(const CPed* ped) override;
  CEntity* TargetCandidate(const CPed* ped) override;
  // The range of the weapon model the ped holds; 0 for melee or none.
  float WeaponRange(CPed* ped) override;
  // The held weapon's attributes mark it usable on a bike; bare hands are not.
  bool UsableFromVehicle(const CPed* player) override;
  bool IsPlayersLockedTarget(const CPed* ped) override;
  CEntity* CameraTarget(const CEntity* ped) override;
  CEntity* BestCameraTarget(const CEntity* ped) override;
  bool TargetAimPoint(const CEntity* ped, CVector& at, float& lockFraction) override;

  // The cameras ask:
  void SetReticle(bool enabled, int32_t type, const char* socket) override;
  void HideCrosshair() override;
  void ShowCrosshair(const CameraCrosshair& crosshair) override;
};

// The alpha of the player's held weapon for the player's own: a - (255 - a) / 4, never below 0.
uint8_t PlayerWeaponAlpha(uint8_t pedAlpha);

// The nearest moving projectile of another that the ped sees coming at it,
// passing within 3.0 of it horizontally (none while the ped ignores attacks).
struct ProjectileApproach {
  CEntity* projectile = nullptr;
  CVector position;
  CVector direction;  // horizontal, unit
  CVector closest;    // the point of closest approach
};
bool DetectApproachingProjectile(CPed* ped, ProjectileApproach* out);

// The weapon's running effect marked for hand-over, taken off it; null for none.
class CWeapon;
void* HandOverEffect(CWeapon* weapon);

// The weapons' state back to the start, and its hash (the state list).
void ResetWeaponState();
uint64_t HashWeaponState(uint64_t h);
