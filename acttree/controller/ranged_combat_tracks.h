#pragma once
// The AI side of ranged fighting: timed shots on the fire button, a ranged
// weapon taken in hand and charged, and running from a grenade or stepping
// aside from a projectile. Firing itself belongs to the weapon fire tracks.
#include <cstdint>

#include "acttree/controller/target_facing_tracks.h"
#include "acttree/core/fight_track_images.h"
#include "app/core/frame_timer.h"
#include "services/cover_facts.h"
#include "world/entities/safe_ref.h"

// Holds the fire button for the aim time and lets it go, as many times as
// asked, with a pause between shots; a threatening target cuts the aim short.
class RangedWeaponFireTrack : public PedDecisionTrack {
 public:
  static constexpr int32_t kDefaultFireSlot = 8;
  RangedWeaponFireTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// Fights from cover: goes to the cover order's spot (or a cover point, or
// where it stands), hides, steps out, aims and fires, and goes back; a threat
// too close for a gun hands the ped to a melee attack.
class ProjectileCoverTrack : public PedDecisionTrack {
 public:
  enum SubState { kGoToCover, kHide, kStepOut, kAimDelay, kAim, kFire };
  static constexpr int32_t kDefaultFireSlot = 1;
  ProjectileCoverTrack();
  ~ProjectileCoverTrack() override;
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

  int32_t State() const;
  const CoverFacts& Cover() const { return m_cover; }

 private:
  bool Refresh();
  bool PickCoverPoint(CPed* ped);
  bool GivesUp(CPed* ped);
  void SetSubState(int32_t state);
  void ReleaseThreat();

  CoverFacts m_cover;
  const void* m_point = nullptr;
  CCountdownTimer m_repick;
  CCountdownTimer m_stateTimer;
  SafeEntityRef m_threatRef;
  CEntity* m_threat = nullptr;  // this update's
};

// Flees a grenade found on the first update, crouching when the flight fails.
class EvadeGrenadeTrack : public PedDecisionTrack {
 public:
  EvadeGrenadeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  CCountdownTimer m_timer;
};

// Steps aside from a projectile whose flight passes close; each new
// detection restarts the timer.
class EvadeProjectileTrack : public PedDecisionTrack {
 public:
  static constexpr float kDodgeReach = 3.0f;
  EvadeProjectileTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  CCountdownTimer m_timer;
};

// Asks the tree for the first ranged weapon with ammunition; ends at once.
class EquipRangedWeaponTrack : public PedDecisionTrack {
 public:
  EquipRangedWeaponTrack();
  bool Start(ActionContext* context) override;
};

// Charges the held weapon by the frame time (half as fast for the weapon the
// model-index table names).
class WeaponIncrementChargeTrack : public PedDecisionTrack {
 public:
  WeaponIncrementChargeTrack();
  bool Update(float dt) override;
};

// The weapon whose charge grows at half rate; -1 while the model-index table
// names none.
int32_t HalfRateChargeModel();
