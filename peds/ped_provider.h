#pragma once
// The answers the peds and the player give the rest of the game.
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
  // The weapon conditions' view of the ped's weapons.
  bool WeaponState(CPed* ped, ConditionWeaponState* out) override;
};
