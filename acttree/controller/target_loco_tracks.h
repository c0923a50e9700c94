#pragma once
// How an AI ped moves while it deals with its target: it pursues its threat,
// chases its target to a stop distance, guards an entity against it, hovers
// at a social distance, or circles round it. Each update hands one destination to the
// ped's movement order and steers its facing through the motion intention
// and the strafing flag.
#include <cstdint>

#include "acttree/core/fight_track_images.h"
#include "acttree/controller/target_facing_tracks.h"

// Keeps about 2.9 units from the target (1.7 while its partner, the player,
// may kiss it), strafing to face it once close.
class KeepDistanceLocoTrack : public PedDecisionTrack {
 public:
  KeepDistanceLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// Walks round the target at the radius, 0.35 rad of bearing an update,
// turning the aim point further while the way to it is blocked.
class CircleAroundTargetLocoTrack : public PedDecisionTrack {
 public:
  static constexpr int32_t kMaxTurns = 19;  // a full turn
  CircleAroundTargetLocoTrack();
  bool Update(float dt) override;
};

// Runs after the AI state's threat; ends when no route reaches it.
class PursuitLocoTrack : public PedDecisionTrack {
 public:
  PursuitLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// Closes on the target and stops short of it, within the ped's tether; once
// stopped it strafes facing the target.
class ChaseLocoTrack : public PedDecisionTrack {
 public:
  ChaseLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// Keeps between the guarded entity and its target, within the guard's ring
// and short of the intruder; at its post it faces the intruder.
class GuardLocoTrack : public PedDecisionTrack {
 public:
  GuardLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;
};

// A gunman whose threat stands on another level faces it and looks for a
// firing spot: rings round the threat growing by a random step, then random
// probes once the rings pass its reach.
class WaitForTargetLocoTrack : public PedDecisionTrack {
 public:
  static constexpr float kMeleeReach = 1.5f;
  WaitForTargetLocoTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  bool SpotFits(CPed* ped, CPed* threat, const CVector& spot, bool testLine);
  void ChooseSpot(const CVector& spot);
};
