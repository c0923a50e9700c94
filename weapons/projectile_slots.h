#pragma once
// The 32 projectile slots: the slot index (0-31) is the handle scripts and
// the other subsystems keep. Each active slot owns one CProjectile and holds
// what the entity does not: owner, start time and fuse, launch flags, trail
// and the projectile's kind.
#include <cstdint>

#include "app/core/vector.h"
#include "world/entities/world_collision.h"

class CEntity;
class CPed;
class CProjectile;
class ProjectileButes;

struct CProjectileSlot {
  int32_t model = -1;
  CEntity* owner = nullptr;  // safe-referenced
  uint32_t startTime = 0;
  int32_t fuse = 0;  // ms after the start time; 0: none
  int32_t thrustTime = 0;
  bool active = false;
  bool frisbee = false;
  bool impacted = false;
  bool armed = false;
  bool landed = false;
  float damage = 0.0f;
  int32_t trail = 0;  // -1: made without a trail; 0 after removal
  ProjectileButes* butes = nullptr;
  void* effect = nullptr;  // the effect travelling with it, handed over at launch

  // Adds the entity's position to the trail and sets its alpha (0-1).
  void UpdateTrail(CEntity* entity, float alpha);
};

struct KeptTrail {
  int32_t id = 0;  // 0: free
  int32_t expiry = 0;
  CVector position;
};

class CProjectileSlots {
 public:
  static constexpr int32_t kSlotCount = 32;

  static void Initialise();
  // Null when no pool entry or entity could be made; a full table gives up
  // its oldest projectile, without impact. A carried effect (taken off its
  // weapon) travels with the projectile and fades when it goes.
  static CProjectile* AddProjectile(CEntity* owner, int32_t model, const CVector& position,
                                    const CVector& velocity, ProjectileButes* butes, float damage,
                                    float secondDamage, int32_t elapsedMs, int32_t fuseMs,
                                    const CVector& frisbeeAngles, const CVector& turnSpeed,
                                    CEntity* target, bool armed, void* carriedEffect = nullptr);
  static CProjectile* AddPlacedProjectile(int32_t model, const CVector& position,
                                          const CVector& eulerAngles);
  static CProjectileSlot* GetInfo(int32_t index);
  static CEntity* GetProjectile(int32_t index);
  static CPed* GetOwnerPed(int32_t index);
  static int32_t FindSlotOfOwner(const CEntity* ped);
  // The slot an entity holds; -1 for anything else.
  static int32_t FindSlotOfEntity(const CEntity* entity);
  static void RemoveProjectile(int32_t index, bool withImpact);
  static void RemoveAll();
  static void RemoveAllOfModel(int32_t model);
  // Without impact, every projectile within the radius (an area clearing).
  static void RemoveInRange(const CVector& centre, float radius);
  static void RemoveEntity(const CEntity* entity);
  // Without impact, every projectile but those of models kept at an area change.
  static void RemoveForAreaChange();
  // Whether the model's pickup settings spare its projectiles at an area change.
  static bool KeptAtAreaChange(int32_t model);
  static void ExpireNow(int32_t index);
  static int32_t FindProjectileNear(const CVector& point, float radius, float speedLimit,
                                    int32_t model, const CEntity* owner, bool detonatableOnly);
  static void DetonateNear(const CVector& point, float radius, int32_t model, const CEntity* owner);
  static void ProcessCollisions();
  static void Update();
  static void KeepTrail(int32_t id, int32_t durationMs, const CVector& position);
  static void UpdateKeptTrails();
  // Runs the slot's impact once.
  static void Impact(int32_t index, bool useSurface, int32_t surface, const CVector& position,
                     const CVector& normal);

  // One contact of a slot's projectile with another entity (null for the
  // ground): whether it detonates, and the landing.
  // Sound plays only with `withSound` (the projectile moved at least 0.03 a step).
  static void ProcessHit(int32_t index, CEntity* other, const CColContact* contact, bool withSound);

  // Set by the frisbee-throw track before the weapon fires.
  static bool s_pendingFrisbee;
  // The record the world's collision response keeps per slot.
  static ProjectileInfo* CollisionInfo(int32_t index);
  static const KeptTrail* KeptTrails(int32_t* count);

  // Launched, impacts and ped contacts since the reset (the run's summary).
  static uint32_t s_launched;
  static uint32_t s_impacts;
  static uint32_t s_pedHits;  // contacts with peds
  static void ResetState();
  static uint64_t HashState(uint64_t h);

 private:
  static int32_t FindFreeSlot();
  static void RemoveOldest();
};
