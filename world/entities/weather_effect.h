#pragma once
// The rain or snow that falls round the player: it grows in over a hundred
// updates, fades out when the weather stops, and is killed at once under a
// roof or away from exterior areas.
#include <cstdint>

#include "app/core/vector.h"

// What the weather effect asks of the effects, the player, the camera and the
// world above. Unset hooks answer "none".
struct WeatherEffectHooks {
  // The effect of a weather type (1-4) with its rate and size; null: none.
  void* (*create)(int32_t type, float rate, float size) = nullptr;
  void (*slowKill)(void* effect, float seconds) = nullptr;
  void (*kill)(void* effect) = nullptr;
  // Places the effect; `whiteMode` sets the colour (255, 255, 255, 128),
  // particle parameter 3 to 0.5 and parameter 2 to 0.
  void (*place)(void* effect, const CVector& at, float strength, bool whiteMode) = nullptr;
  bool (*playerPosition)(CVector* out, bool* inVehicle) = nullptr;
  bool (*cameraPosition)(CVector* out) = nullptr;
  bool (*isExteriorArea)() = nullptr;
  // A line hit over buildings, vehicles, peds and objects, ignoring the player.
  bool (*lineHit)(const CVector& from, const CVector& to) = nullptr;
};
void SetWeatherEffectHooks(const WeatherEffectHooks& hooks);
const WeatherEffectHooks& GetWeatherEffectHooks();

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
