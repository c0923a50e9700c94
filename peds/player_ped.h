// Stands in for the player ped until it is built: keeps its alpha and whether
// it carries a HUD item; records its first-person update.
#pragma once
#include <cstdint>

#include "peds/ped.h"

class CPlayerPed : public CPed {
 public:
  static void FirstPersonUpdate(CPlayerPed*);
  uint8_t alpha = 255;
  uint8_t carriesHudItem = 0;
};
