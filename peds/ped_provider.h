#pragma once
// The answers the peds and the player give the rest of the game.
#include "services/ped_service.h"

class PedProvider : public PedService {
 public:
  bool PlayerExists() override;
  void ClearPlayerActionRequests() override;
  void SetPlayerActionRequest(int button, int kind, bool locked) override;

  int32_t PedModelIndex(const CPed* ped) override;
  bool IsFemale(const CPed* ped) override;
  int32_t AttitudeTowards(const CPed* ped, int32_t pedType) override;
  bool PlayerPosition(CVector& out) override;
  void HoldPedsForLoading(bool hold) override;
};
