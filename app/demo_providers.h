#pragma once
// Where the demo stands in for a subsystem whose own code is not built yet
// (the player's control step, the area scripts), its answers override the
// provider's: app/services.cpp registers these in the providers' place.
#include "peds/ped_provider.h"

// The demo walk stands in for the player's position and speed.
class DemoPedProvider : public PedProvider {
 public:
  bool PlayerPosition(CVector& out) override;
  bool PlayerSpeed(CVector& out) override;
#include "ai/ai_provider.h"
#include "peds/ped_provider.h"

// The player's stick is the demo walk's.
class DemoPedProvider : public PedProvider {
 public:
  void SteerPlayer(CPed* player) override;
};

// After the AI's objective step, the script peds' moves and the second
// civilian's walk over the yard.
class DemoAIProvider : public AIProvider {
 public:
  void StepObjectives(CPed* ped) override;
};
