#include "app/demo_providers.h"

#include "app/demo_walk.h"

bool DemoPedProvider::PlayerPosition(CVector& out) {
  out = GetDemoWalkPosition();
  return true;
}

bool DemoPedProvider::PlayerSpeed(CVector& out) {
  out = GetDemoWalkSpeed();
  return true;
}
