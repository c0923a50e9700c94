#pragma once
// The answers the gameplay managers give the rest of the game.
#include "services/gameplay_service.h"

class GameplayProvider : public GameplayService {
 public:
  // The clock conditions ask:
  bool TimeInRange(int32_t startHour, int32_t startMin, int32_t endHour, int32_t endMin) override;
  bool ClockMinutes(int32_t* minutes) override;
};
