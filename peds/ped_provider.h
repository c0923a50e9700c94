#pragma once
// The answers the peds and the player give the rest of the game.
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
  // The pose collision model asks:
  void PosePlacement(const CPed* ped, CVector& position, float& heading) override;
  bool FightButes(const CPed* ped, FightCollisionButes& out) override;
};
