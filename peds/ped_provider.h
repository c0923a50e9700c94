#pragma once
// The answers the peds and the player give the rest of the game.
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
  // The animated models' motion tracks ask:
  int32_t MotionStat(AM_PedMotion* motion, int32_t index) override;
  void LatchFootstep(AM_PedMotion* motion, bool left) override;
};
