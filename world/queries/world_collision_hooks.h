#pragma once
// What the world's queries, blasts and physical collision ask of the ped,
// vehicle, projectile and effect layers above them. The owners fill these
// when they land; an unset hook answers "no" (or records its call).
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

struct WorldCollisionHooks {
  // Peds.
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
  // The pose model rebuilt for the ped; unset: the ped's own model.
  CColModel* (*pedPoseColModel)(const CEntity* ped) = nullptr;
  bool (*pedIgnores)(const CEntity* ped, const CEntity* other) = nullptr;
  bool (*pedIsInOrOn)(const CEntity* ped, const CEntity* vehicle) = nullptr;
  bool (*pedVehicleRuleSkips)(const CEntity* ped, const CEntity* vehicle) = nullptr;
  bool (*pedPedCollisionOff)() = nullptr;
  int32_t (*pedState)(const CEntity* ped) = nullptr;
  bool (*pedIsRelatedTo)(const CEntity* ped, const CEntity* other) = nullptr;
  // Prop-anims: true when the prop has prop attributes whose sweep-blocking
  // flag is clear.
  bool (*propLetsSweepsThrough)(const CEntity* prop) = nullptr;
  // Vehicles.
  int32_t (*vehicleClass)(const CEntity* vehicle) = nullptr;  // 0 car, 1 bike, ...
  int32_t (*vehicleType)(const CEntity* vehicle) = nullptr;
  float (*vehicleSmashStrength)(const CEntity* vehicle) = nullptr;
  bool (*propIsDoor)(const CEntity* prop) = nullptr;
  // Lights: whether the model has light effects, and their breaking (the
  // effects, the light manager and the break sound).
  bool (*hasLightEffect)(const CEntity* entity) = nullptr;
  void (*breakLights)(CEntity* entity) = nullptr;
  // A projectile's impact on a building: its attribute sounds and the impact
  // ring.
  void (*projectileHitBuilding)(CEntity* projectile, CEntity* building,
                                const CColContact& contact) = nullptr;
  void (*playSound)(const char* name, const CVector& at) = nullptr;
  CEntity* (*vehicleDriver)(const CEntity* vehicle) = nullptr;
  bool (*vehicleFiresOwnProjectiles)(const CEntity* vehicle) = nullptr;  // flag word 56
  void (*inflictVehicleDamage)(CEntity* vehicle, CEntity* source, int32_t weapon, float amount,
                               const CVector& at) = nullptr;
  // Projectiles: their record by entity; false when it has none.
  ProjectileInfo* (*projectileInfo)(const CEntity* projectile) = nullptr;
  void (*projectileHit)(CEntity* projectile, const CColContact& contact) = nullptr;
  // Damage with the weapon model and body part; unset: CEntity::ApplyDamage.
  bool (*applyDamage)(CEntity* target, float amount, CEntity* source, int32_t weaponModel,
                      int32_t bodyPart) = nullptr;
  // The darts game in its throwing state takes the dart's landing.
  void (*dartLanded)(CEntity* dart, const CColContact& contact) = nullptr;
  void (*incrementStat)(int32_t stat, float amount) = nullptr;
  uint32_t (*gameTimeMs)() = nullptr;
};
void SetWorldCollisionHooks(const WorldCollisionHooks& hooks);
const WorldCollisionHooks& GetWorldCollisionHooks();

// Bounds, collide flag and owner of real collision models, as the entity
// layer asks them (EntityColModelHooks); set at start-up.
void InstallEntityColModelHooks();

// Back to the start: the shared sphere models and the surface data go (the
// hooks stay with their owners).
void ResetWorldCollisionState();
