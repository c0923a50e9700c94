#pragma once
// The records the weapon, prop and hit conditions read of a model's object
// attribute set and of a ped's weapons.
#include <cstdint>

#include "app/core/name_hash.h"

class CPed;

// The fields of a model's object attribute set the conditions read.
struct ConditionObjectFacts {
  bool canPickUp = false;
  bool usableOnBike = false;
  bool twoHanded = false;
  bool firedWhenDropped = false;
  int32_t inventoryValue = 0;  // non-zero for inventory weapons
  bool throwable = false;
  bool handHeld = false;
  int32_t ammoWeapon = -1;  // the model whose ammunition it uses
  HashID sockets[2] = {0, 0};
  int32_t damageThreshold = 0;
};

// A ped's weapons: desired (0 none, -1 unarmed), held (-1 none) and last
// (-1 none) model indices and the held weapon object's record.
struct ConditionWeaponState {
  int32_t desired = 0;
  int32_t held = -1;
  int32_t last = -1;
  float initMarker = 0.0f;  // -1 while the weapon is still to be set up
  uint32_t createdMs = 0;
  int32_t socketIndex = -1;
  int32_t hitCount = 0;
};

namespace cond {
// The ped's ammunition for a weapon: the ammunition weapon's count when the
// weapon names one, else its own, or 1 for the weapon in hand.
int32_t AmmoFor(CPed* ped, int32_t model);
bool ObjectFacts(int32_t model, ConditionObjectFacts* out);
}  // namespace cond
