#pragma once
// The records the prop and hit conditions read of the pickups and the
// projectile slots (the gameplay and weapon services hand them over).
#include <cstdint>

#include "app/core/name_hash.h"

class CEntity;

// A pickup as the prop conditions see it.
struct ConditionPickupFacts {
  CEntity* entity = nullptr;
  uint32_t flags = 0;
  int32_t id = -1;
  int32_t model = -1;
  HashID modelKey = 0;
};

// One of the 32 projectile slots.
struct ConditionProjectileSlot {
  bool active = false;
  CEntity* entity = nullptr;
  CEntity* owner = nullptr;
  uint8_t state[2] = {0, 0};
};
