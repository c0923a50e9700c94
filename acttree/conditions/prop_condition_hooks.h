#pragma once
// The records the prop and hit conditions read of the pickups and the
// projectile slots (the gameplay and weapon services hand them over).
#include <cstdint>

#include "app/core/name_hash.h"
#include "services/pickup_facts.h"

class CEntity;

// One of the 32 projectile slots.
struct ConditionProjectileSlot {
  bool active = false;
  CEntity* entity = nullptr;
  CEntity* owner = nullptr;
  uint8_t state[2] = {0, 0};
};
