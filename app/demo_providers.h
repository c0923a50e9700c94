#pragma once
// Where the demo stands in for a subsystem whose own code is not built yet
// (the player's control step, the area scripts), its answers override the
// provider's: app/services.cpp registers these in the providers' place.
#include "ai/ai_provider.h"
#include "peds/ped_provider.h"

// The demo walk stands in for the player's stick, and for where the player
// stands and moves before it is made.
class DemoPedProvider : public PedProvider {
 public:
  bool PlayerPosition(CVector& out) override;
  bool PlayerSpeed(CVector& out) override;
  void SteerPlayer(CPed* player) override;
  // Ped creation asks:
  void SetUpCivilian(CPed* ped) override;
};

// After the AI's objective step, the script peds' moves and the second
// civilian's walk over the yard.
class DemoAIProvider : public AIProvider {
 public:
  void StepObjectives(CPed* ped) override;
};
