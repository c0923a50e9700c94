#pragma once
// A live thrown object as the weapons describe it to the threat conditions
// and the evasion tracks.
#include "app/core/vector.h"

class CEntity;

struct ConditionProjectileFacts {
  CEntity* entity = nullptr;
  CVector position;
  CVector velocity;  // units per time step
  float blastRadius = 0.0f;
};
