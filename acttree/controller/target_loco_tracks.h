#pragma once
// How an AI ped moves while it deals with its target: it hovers at a social
// distance, or circles round it. Each update hands one destination to the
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
