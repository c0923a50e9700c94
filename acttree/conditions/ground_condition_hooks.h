#pragma once
// The records the ground, surface and mounting conditions read of a ped.
#include <cstdint>

#include "app/core/vector.h"

// A ped's last snow or surface search.
struct ConditionSurfaceSearch {
  bool found = false;
  CVector point;
};

// The beam state the player keeps.
struct ConditionBeamState {
  bool hold = false;
  bool onBeam = false;
  CVector safePosition;
  float safeHeading = 0.0f;
  CVector recorded;
};
