#pragma once
// What the world's queries, blasts and physical collision ask of the ped,
// vehicle, projectile, prop, effect, sound, minigame and stats layers above
// them.
#include <cstdint>

#include "app/core/vector.h"
#include "world/collision/col_model.h"

class CEntity;
class CMatrix;

struct ProjectileInfo {
  int32_t weaponModel = -1;
  CEntity* launcher = nullptr;
  uint32_t launchTime = 0;  // game ms
  float damage = 0.0f;
  float tableDamage = 0.0f;  // the projectile table's damage for its slot
  uint8_t mode = 0;
  uint8_t bounceCount = 0;
  bool firstHitDone = false;
  bool launchedByPlayer = false;
};

// One table per owner, each filled wholly by its owner; an empty table means
// the owner is not built, and each empty member answers "no" (or nothing).

// Peds (`peds`; not built).
struct WorldCollisionPedHooks {
  bool (*pedIsDead)(const CEntity* ped) = nullptr;
  bool (*pedIsDog)(const CEntity* ped) = nullptr;
  // The class of the vehicle the ped rides: 0 car, 1 bike; -1 on foot.
  int32_t (*pedVehicleClass)(const CEntity* ped) = nullptr;
  // The ped asks to be tested against its own collision model.
  bool (*pedUsesOwnColModel)(const CEntity* ped) = nullptr;
  bool (*pedIsBlastExempt)(const CEntity* ped) = nullptr;
  // Body part 0-5 as a world sphere; false when the ped has none.
  bool (*pedGetBodyPartSphere)(const CEntity* ped, int32_t part, CSphere& out) = nullptr;
  void (*pedSetKnockBack)(CEntity* ped, float x, float y) = nullptr;
  // The entity's collision sphere against the ped's body parts.
  void (*pedTestSphere)(CEntity* ped, CEntity* entity, const CMatrix& query) = nullptr;
  // The pose model rebuilt for the ped; empty: the ped's own model.
  CColModel* (*pedPoseColModel)(const CEntity* ped) = nullptr;
  bool (*pedIgnores)(const CEntity* ped, const CEntity* other) = nullptr;
  bool (*pedIsInOrOn)(const CEntity* ped, const CEntity* vehicle) = nullptr;
  bool (*pedVehicleRuleSkips)(const CEntity* ped, const CEntity* vehicle) = nullptr;
  bool (*pedPedCollisionOff)() = nullptr;
  int32_t (*pedState)(const CEntity* ped) = nullptr;
  bool (*pedIsRelatedTo)(const CEntity* ped, const CEntity* other) = nullptr;
  // The ped's current target, and its touched-target mark.
  CEntity* (*pedTarget)(const CEntity* ped) = nullptr;
  void (*pedSetTouchedTarget)(CEntity* ped) = nullptr;
};
void SetWorldCollisionPedHooks(const WorldCollisionPedHooks& hooks);
const WorldCollisionPedHooks& GetWorldCollisionPedHooks();

// Vehicles (`vehicles`; not built).
struct WorldCollisionVehicleHooks {
  int32_t (*vehicleClass)(const CEntity* vehicle) = nullptr;  // 0 car, 1 bike, ...
  int32_t (*vehicleType)(const CEntity* vehicle) = nullptr;
  float (*vehicleSmashStrength)(const CEntity* vehicle) = nullptr;
  CEntity* (*vehicleDriver)(const CEntity* vehicle) = nullptr;
  bool (*vehicleFiresOwnProjectiles)(const CEntity* vehicle) = nullptr;  // flag word 56
  void (*inflictVehicleDamage)(CEntity* vehicle, CEntity* source, int32_t weapon, float amount,
                               const CVector& at) = nullptr;
};
void SetWorldCollisionVehicleHooks(const WorldCollisionVehicleHooks& hooks);
const WorldCollisionVehicleHooks& GetWorldCollisionVehicleHooks();

// Projectiles and weapon damage (`weapons`; not built).
struct WorldCollisionProjectileHooks {
  // A projectile's record by entity; null when it has none.
  ProjectileInfo* (*projectileInfo)(const CEntity* projectile) = nullptr;
  void (*projectileHit)(CEntity* projectile, const CColContact& contact) = nullptr;
  // A projectile's impact on a building: its attribute sounds and the impact
  // ring.
  void (*projectileHitBuilding)(CEntity* projectile, CEntity* building,
                                const CColContact& contact) = nullptr;
  // Damage with the weapon model and body part; empty: CEntity::ApplyDamage.
  bool (*applyDamage)(CEntity* target, float amount, CEntity* source, int32_t weaponModel,
                      int32_t bodyPart) = nullptr;
  // The game time launch times are taken on, in ms; empty: 0.
  uint32_t (*gameTimeMs)() = nullptr;
};
void SetWorldCollisionProjectileHooks(const WorldCollisionProjectileHooks& hooks);
const WorldCollisionProjectileHooks& GetWorldCollisionProjectileHooks();

// Prop-anims' attributes (the prop Butes; not built).
struct WorldCollisionPropHooks {
  // True when the prop has prop attributes whose sweep-blocking flag is clear.
  bool (*propLetsSweepsThrough)(const CEntity* prop) = nullptr;
  bool (*propIsDoor)(const CEntity* prop) = nullptr;
};
void SetWorldCollisionPropHooks(const WorldCollisionPropHooks& hooks);
const WorldCollisionPropHooks& GetWorldCollisionPropHooks();

// Lights (`fx`; not built): whether the model has light effects, and their
// breaking (the effects, the light manager and the break sound).
struct WorldCollisionEffectHooks {
  bool (*hasLightEffect)(const CEntity* entity) = nullptr;
  void (*breakLights)(CEntity* entity) = nullptr;
};
void SetWorldCollisionEffectHooks(const WorldCollisionEffectHooks& hooks);
const WorldCollisionEffectHooks& GetWorldCollisionEffectHooks();

// Sounds (`audio`; not built). Empty: silent.
struct WorldCollisionSoundHooks {
  void (*playSound)(const char* name, const CVector& at) = nullptr;
};
void SetWorldCollisionSoundHooks(const WorldCollisionSoundHooks& hooks);
const WorldCollisionSoundHooks& GetWorldCollisionSoundHooks();

// The minigames (`minigames`; not built): the darts game in its throwing
// state takes the dart's landing.
struct WorldCollisionMinigameHooks {
  void (*dartLanded)(CEntity* dart, const CColContact& contact) = nullptr;
};
void SetWorldCollisionMinigameHooks(const WorldCollisionMinigameHooks& hooks);
const WorldCollisionMinigameHooks& GetWorldCollisionMinigameHooks();

// The stats (`gameplay`; not built). Empty: nothing counted.
struct WorldCollisionGameplayHooks {
  void (*incrementStat)(int32_t stat, float amount) = nullptr;
};
void SetWorldCollisionGameplayHooks(const WorldCollisionGameplayHooks& hooks);
const WorldCollisionGameplayHooks& GetWorldCollisionGameplayHooks();

// Back to the start: the shared sphere models and the surface data go (the
// hooks stay with their owners).
void ResetWorldCollisionState();
