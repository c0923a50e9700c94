#pragma once
// The AI racer's track: each frame of a running race it asks the race for the
// racer's upkeep, target point and pace, and drives the ped's bike through its
// movement order (attacking or giving way to a rival by its aggression) or its
// car through the autopilot (following the race line, ramming or blocking the
// player, stretching the field, an arcade car firing rockets at the player).
#include <cstdint>

#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/riding_kind_images.h"

// A racer's aggression: statistic 13 and 0.05 a place down the list, within 0-1.
float RacerAggression(float baseAggression, int32_t place);

class RaceTrack : public ContextTrack {
 public:
  RaceTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};
