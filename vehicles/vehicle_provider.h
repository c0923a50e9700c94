#pragma once
// The answers the vehicles give the rest of the game.
#include "services/vehicle_service.h"

class VehicleProvider : public VehicleService {
 public:
  // The shell's start-up asks:
  void InitialiseHandling() override;
  // The model definitions ask:
  int32_t FindHandlingId(const char* name) override;
};
