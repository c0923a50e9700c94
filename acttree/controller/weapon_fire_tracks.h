#pragma once
// How a ped fires or throws: the fire track aims, solves a ballistic launch
// and hands the projectile to the weapons; the modifier tracks set one item
// each of the shared block the next fire consumes; a prop fires from one of
// its sockets.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/weapon_track_images.h"
#include "app/core/vector.h"

class CEntity;
class CPed;
class ProjectileButes;

// What the weapons tell a fire of the weapon a ped holds.
struct HeldWeaponFacts {
  int32_t model = -1;  // -1: unarmed
  float charge = 0.0f;
  int32_t ammoModel = -1;
  int32_t holderSocket = -1;   // the holder's socket the weapon hangs from
  uint32_t lifeStartTime = 0;  // game ms; 0 = its life was not started
  float minAimDistance = 0.0f;
  float maxAimDistance = 0.0f;
  int32_t flag0 = 0;  // handed to the projectile
};

// What the peds tell a fire of the firing ped.
struct PedFireFacts {
  bool unlimitedAmmo = false;
  bool autoTargetFire = false;
  float projectileLifetime = 0.0f;  // seconds; 0 = the projectile's own
  CEntity* propTarget = nullptr;
  int32_t propTargetSocket = -1;
};

// One projectile for the weapons to make.
struct ProjectileLaunch {
  int32_t model = -1;
  CVector position, velocity;
  ProjectileButes* butes = nullptr;
  float power = 0.0f;
  float charge = 0.0f;
  bool carryFireEffect = false;  // the held weapon's first live effect travels with it
  int32_t heldMs = 0;
  int32_t lifetimeMs = 0;
  CVector frisbeeAngles, rotation;
  CEntity* target = nullptr;
  bool flag = false;
  bool startTrail = false;  // the slot's trail at strength 1.0
};

// The one block of one-shot fire modifiers.
struct WeaponFireModifiers {
  int32_t ammoOverride = -1;
  uint8_t frisbee = 0;
  float frisbeeForward = 0.0f, frisbeeRight = 0.0f, frisbeeUp = 0.0f;
  CVector frisbeeAngles;
  CVector aimOffset;
  CVector launchOffset;
  CVector rotation;
};
WeaponFireModifiers& TheWeaponFireModifiers();
// Clears every item but the frisbee factors, which are read only with the flag.
void ResetWeaponFireModifiers();

// The "ProjectileButes" set at "Weapons" / "Projectiles" / name; null when none.
ProjectileButes* FindProjectileButes(HashID name);

// The launch velocity (world units per time step) that carries a projectile
// from `launch` to `aim` within the attributes' limits; `ped` only scales the
// spread for the player. Shared with the impulse tracks.
CVector ComputeLaunchVelocity(const CVector& launch, const CVector& aim, float charge,
                              const ProjectileButes* butes, CPed* ped);

class WeaponFireTrack : public ContextTrack {
 public:
  WeaponFireTrack();
  bool Start(ActionContext* context) override;
  virtual void Fire();

 protected:
  explicit WeaponFireTrack(uint32_t size);
  void SetFireDefaults();
  void ResolveProjectileButes();
  void GetLaunchPosition(CVector& out);
  void ComputeAimPoint(CVector& out, const CVector& launch);
  void ApplyAimAdjustments(const CVector& launch, CVector& aim, CEntity* target);
  void LeadTarget(const CVector& launch, CVector& aim, CEntity* target);
  void ScatterAimPoint(CVector& out, const CVector& aim);
  void RecordFireStats();
  // The projectile of the held weapon: ammunition, attributes, charge, the
  // carried effect, the time held, the lifetime and the modifiers' angles.
  ProjectileLaunch HeldLaunch(const CVector& launch, const CVector& velocity, float power) const;
  int32_t AmmunitionModel() const;
  float PowerFromCharge() const;
  bool FullChargeAim() const;
  int32_t PedStatistic(int32_t index) const;
  bool IsPlayer() const;

  CPed* m_ped = nullptr;
  CEntity* m_pedEntity = nullptr;
  float m_charge = 0.0f;
  ProjectileButes* m_butes = nullptr;
  HeldWeaponFacts m_weapon;
};

class WeaponFireSpecificOrientationTrack : public WeaponFireTrack {
 public:
  WeaponFireSpecificOrientationTrack();
  void Fire() override;
};

class WeaponFireAmmoTrack : public Track {
 public:
  WeaponFireAmmoTrack() : Track(sizeof(WeaponFireAmmoTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class WeaponFireFrisbeeTrack : public ContextTrack {
 public:
  WeaponFireFrisbeeTrack();
  bool Start(ActionContext* context) override;
};

class WeaponFireOffsetTrack : public ContextTrack {
 public:
  WeaponFireOffsetTrack() : ContextTrack(sizeof(WeaponFireVectorTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class WeaponFireRotationTrack : public ContextTrack {
 public:
  WeaponFireRotationTrack() : ContextTrack(sizeof(WeaponFireVectorTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class WeaponFireStartOffsetTrack : public ContextTrack {
 public:
  WeaponFireStartOffsetTrack() : ContextTrack(sizeof(WeaponFireVectorTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropWeaponFireTrack : public ContextTrack {
 public:
  PropWeaponFireTrack();
  bool Start(ActionContext* context) override;
};
