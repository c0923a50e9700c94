#pragma once
// The records the ground, surface and mounting conditions read of a ped.
#include <cstdint>

#include "acttree/controller/surface_search.h"
#include "app/core/vector.h"

// The beam state the player keeps.
struct ConditionBeamState {
  bool hold = false;
  bool onBeam = false;
  CVector safePosition;
  float safeHeading = 0.0f;
  CVector recorded;
};
