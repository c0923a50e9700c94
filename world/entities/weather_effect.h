#pragma once
// The rain or snow that falls round the player: it grows in over a hundred
// updates, fades out when the weather stops, and is killed at once under a
// roof or away from exterior areas.
#include <cstdint>

#include "app/core/vector.h"

// What it asks above the world (effects, the player, the camera, the areas,
// the world's line test) goes through their services.

class WeatherEffect {
 public:
  int32_t type = 0;  // 0 none, 1-4
  uint8_t covered = 0;
  uint8_t mode = 0;
  float intensity = 0.0f;
  void* effect = nullptr;

  void SetType(int32_t newType, uint8_t newMode);
  void Update(float strength);
};
