#pragma once
// The records the conditions read of a ped's stimulus and of a vehicle, as the
// AI's and the vehicles' services hand them over.
#include <cstdint>

#include "app/core/name_hash.h"
#include "app/core/vector.h"

class CEntity;
class CPed;

// The broadcast stimulus a ped reacts to.
struct ConditionStimulusFacts {
  int32_t type = 87;
  CPed* source = nullptr;
  CPed* target = nullptr;
  uint32_t createdMs = 0;
  int32_t repeatCount = 0;
  bool disabled = false;
  bool expired = false;  // as of the time it was asked
};

// What the conditions read of a vehicle (the vehicles' service answers it).
struct ConditionVehicleFacts {
  int32_t vehicleClass = -1;  // 0 car, 1 bike
  int32_t vehicleType = 0;
  CPed* driver = nullptr;
  bool anyOccupant = false;
  bool hasPassengers = false;
  CPed* claimer = nullptr;
  CPed* owner = nullptr;
  uint8_t createdBy = 0;  // 2 = a mission's
  uint8_t status = 0;
  uint32_t flags = 0;
  float wheelContact[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t lastPedalMs = 0;
  float sprintAmount = 0.0f;
  float steerAngle = 0.0f;  // radians, positive to the left
  // Bikes: the drive force, the power slide and its last time (game ms),
  // the flag byte (bit 3: padlocked) and full lock in degrees.
  float driveForce = 0.0f;
  float powerSlide = 0.0f;
  uint32_t lastPowerSlideMs = 0;
  uint8_t bikeFlags = 0;
  float maxSteerDegrees = 0.0f;
};
