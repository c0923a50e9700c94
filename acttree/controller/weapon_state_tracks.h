#pragma once
// The small weapon tracks around a throw, a swing or a shot: the held
// weapon's state (charge, flags, targeting parameters, scale, damage level,
// life timer, ammunition), the targeting system, bats and kicks of a touching
// projectile, the weapon's effects, the catch, the removal of a projectile
// that has just hit, and the sprays.
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/hash_id.h"
#include "acttree/core/weapon_track_images.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// An effect for the held weapon: its definition's name, the socket of the
// weapon's model it starts at, and the weapon's flags for it.
struct WeaponEffectRequest {
  const char* effect = nullptr;
  HashID socket = 0;
  bool cameraFlag = false;
  bool secondFlag = false;
  bool clearFirst = false;         // every effect of the weapon goes first
  bool effectsCameraFlag = false;  // then set on all of them
};

// The ped's targeting parameters: three half-angles (radians) among ten
// values in the block's order, and its byte flag.
struct TargetingParameters {
  float values[10] = {};
  uint8_t flag = 0;
};

// Bats an object: its move speed becomes the velocity, it spins about its
// top and joins the world's moving objects.
void ApplyWeaponImpulse(CEntity* object, const CVector& velocity);

class WeaponImpulseTrack : public ContextTrack {
 public:
  WeaponImpulseTrack();
  bool Start(ActionContext* context) override;

 protected:
  explicit WeaponImpulseTrack(uint32_t size) : ContextTrack(size) {}
  bool StartPlain(ActionContext* context);
  // The ped's touching object when the weapons know it as a projectile.
  CEntity* ContactProjectile() const;
};

class WeaponTargetImpulseTrack : public WeaponImpulseTrack {
 public:
  WeaponTargetImpulseTrack();
  bool Start(ActionContext* context) override;
};

class WeaponMinigameImpulseTrack : public WeaponImpulseTrack {
 public:
  WeaponMinigameImpulseTrack();
  bool Start(ActionContext* context) override;
};

class WeaponFXTrack : public ContextTrack {
 public:
  WeaponFXTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override;
};

class WeaponScaleTrack : public ContextTrack {
 public:
  WeaponScaleTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  CPed* m_ped = nullptr;
};

class SetWeaponInfoTrack : public ContextTrack {
 public:
  SetWeaponInfoTrack();
  bool Start(ActionContext* context) override;
};

class SetWeaponFlagsTrack : public ContextTrack {
 public:
  SetWeaponFlagsTrack();
  bool Start(ActionContext* context) override;
};

class AmmoChangeTrack : public ContextTrack {
 public:
  AmmoChangeTrack();
  bool Start(ActionContext* context) override;
};

class WeaponSetChargeTrack : public ContextTrack {
 public:
  WeaponSetChargeTrack() : ContextTrack(sizeof(WeaponWordTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class PropStartLifeTrack : public ContextTrack {
 public:
  PropStartLifeTrack() : ContextTrack(sizeof(WeaponContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

// Both run until their end time.
class WeaponSetNextDamageLevelTrack : public ContextTrack {
 public:
  WeaponSetNextDamageLevelTrack() : ContextTrack(sizeof(TrackBaseImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
};

class WeaponSpawnDamageEffectTrack : public ContextTrack {
 public:
  WeaponSpawnDamageEffectTrack() : ContextTrack(sizeof(TrackBaseImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
};

class WeaponRemoveCollisionProjectileTrack : public ContextTrack {
 public:
  WeaponRemoveCollisionProjectileTrack() : ContextTrack(sizeof(TrackBaseImage)) {}
  bool Start(ActionContext* context) override;
};

class ProjectilePickupTrack : public ContextTrack {
 public:
  ProjectilePickupTrack() : ContextTrack(sizeof(WeaponContextTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class SelectBestDirTossTargetTrack : public ContextTrack {
 public:
  SelectBestDirTossTargetTrack() : ContextTrack(sizeof(WeaponSpareByteTrackImage)) {}
  bool Start(ActionContext* context) override;
};

class CPedTargetLockTrack : public ContextTrack {
 public:
  CPedTargetLockTrack() : ContextTrack(sizeof(WeaponByteTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
};

class WeaponPlayerFireAutoTargetTrack : public ContextTrack {
 public:
  WeaponPlayerFireAutoTargetTrack() : ContextTrack(sizeof(WeaponByteTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
};

class ExtinguisherFireTrack : public ContextTrack {
 public:
  ExtinguisherFireTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;

 protected:
  // The spray's start and direction: the weapon's nozzle, else one unit
  // above the ped along its facing.
  bool Nozzle(CVector& at, CVector& direction) const;
};

// Finds its nozzle each frame like the extinguisher and applies nothing.
class PoisonSprayFireTrack : public ExtinguisherFireTrack {
 public:
  bool Update(float dt) override;
};
