#pragma once
// The projectile record the world's blasts and physical collision read (the
// weapons' service hands it over), and the collision state's reset. What they
// ask of the peds, vehicles, weapons, props, effects, sounds, minigames and
// stats above them goes through those services.
#include <cstdint>

#include "app/core/vector.h"
#include "world/collision/col_model.h"

class CEntity;
class CMatrix;

struct ProjectileInfo {
  int32_t weaponModel = -1;
  CEntity* launcher = nullptr;
  uint32_t launchTime = 0;  // game ms
  float damage = 0.0f;
  float tableDamage = 0.0f;  // the projectile table's damage for its slot
  uint8_t mode = 0;
  uint8_t bounceCount = 0;
  bool firstHitDone = false;
  bool launchedByPlayer = false;
};

// Back to the start: the shared sphere models and the surface data go.
void ResetWorldCollisionState();
