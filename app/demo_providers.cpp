#include "app/demo_providers.h"

#include "app/demo_ai.h"
#include "app/demo_mission.h"
#include "app/demo_walk.h"

bool DemoPedProvider::PlayerPosition(CVector& out) {
  out = GetDemoWalkPosition();
  return true;
}

bool DemoPedProvider::PlayerSpeed(CVector& out) {
  out = GetDemoWalkSpeed();
  return true;
}

void DemoPedProvider::SteerPlayer(CPed* player) { SteerDemoPlayer(player); }

void DemoAIProvider::StepObjectives(CPed* ped) {
  // Guarded against running inside itself should a script's move ever step
  // the ped's objectives again.
  static bool inside = false;
  if (!inside) {
    inside = true;
    AIProvider::StepObjectives(ped);
    ServeDemoScriptMove(ped);
    inside = false;
  }
  ServeDemoYardWalk(ped);
}

// The civilians scripts make stand as the demo's own civilians do.
void DemoPedProvider::SetUpCivilian(CPed* ped) { SetUpDemoCivilian(ped); }
