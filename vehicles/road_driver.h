// Stands in for the road-following autopilot until it is built: the fields the vehicle's reset
// and status changes write, and its order reset.
#pragma once
#include <cstdint>

class CEntity;

struct CRoadDriver {
  int32_t order = 0;      // 0 none, 1 cruise
  int32_t manoeuvre = 0;  // 0 none
  uint32_t timeStamps[2] = {};
  uint8_t stateBytes[2] = {};
  uint8_t options = 0;
  uint8_t afterOptions = 0;
  uint32_t startTime = 0;
  uint8_t pathProgress = 0;
  uint8_t storedSpeed = 0;
  float cruiseSpeed = 0.0f;
  CEntity* target = nullptr;

  // Order 1 when the driver is an ambient ped, else 0; no manoeuvre; both stamps now.
  void ResetOrderFromDriver(bool ambientDriver, uint32_t now);
};
