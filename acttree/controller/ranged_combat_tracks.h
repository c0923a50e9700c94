#pragma once
// The AI side of ranged fighting: timed shots on the fire button, a ranged
// weapon taken in hand and charged, and running from a grenade or stepping
// aside from a projectile. Firing itself belongs to the weapon fire tracks.
#include <cstdint>

#include "acttree/controller/target_facing_tracks.h"
#include "acttree/core/fight_track_images.h"
#include "app/core/frame_timer.h"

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
