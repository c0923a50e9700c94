#pragma once
// The rain or snow that falls round the player: it grows in over a hundred
// updates, fades out when the weather stops, and is killed at once under a
// roof or away from exterior areas.
#include <cstdint>

#include "app/core/vector.h"

// What the weather effect asks above the world: one table per owner, each
// filled wholly by its owner's install function. An empty table means its
// owner is not built; each member says what its empty answer is.

// The particle effects (`fx`; not built). Empty: no effect is made, so there
// is nothing to place or kill.
struct WeatherEffectFxHooks {
  // The effect of a weather type (1-4) with its rate and size; null: none.
  void* (*create)(int32_t type, float rate, float size) = nullptr;
  void (*slowKill)(void* effect, float seconds) = nullptr;
  void (*kill)(void* effect) = nullptr;
  // Places the effect; `whiteMode` sets the colour (255, 255, 255, 128),
  // particle parameter 3 to 0.5 and parameter 2 to 0.
  void (*place)(void* effect, const CVector& at, float strength, bool whiteMode) = nullptr;
};
void SetWeatherEffectFxHooks(const WeatherEffectFxHooks& hooks);
const WeatherEffectFxHooks& GetWeatherEffectFxHooks();

// The player (`peds`; not built): where the player is and whether in a
// vehicle. Empty: no player.
struct WeatherEffectPlayerHooks {
  bool (*playerPosition)(CVector* out, bool* inVehicle) = nullptr;
};
void SetWeatherEffectPlayerHooks(const WeatherEffectPlayerHooks& hooks);
const WeatherEffectPlayerHooks& GetWeatherEffectPlayerHooks();

// The camera (`camera`; not filled): its position. Empty: none, the player's
// position is tested instead.
struct WeatherEffectCameraHooks {
  bool (*cameraPosition)(CVector* out) = nullptr;
};
void SetWeatherEffectCameraHooks(const WeatherEffectCameraHooks& hooks);
const WeatherEffectCameraHooks& GetWeatherEffectCameraHooks();

// The areas' list of exterior areas (not built): the current area is
// exterior. Empty: not exterior, so a covered effect is killed at once.
struct WeatherEffectAreaHooks {
  bool (*isExteriorArea)() = nullptr;
};
void SetWeatherEffectAreaHooks(const WeatherEffectAreaHooks& hooks);
const WeatherEffectAreaHooks& GetWeatherEffectAreaHooks();

// The world's queries (`world/queries`; not filled): a line hit over
// buildings, vehicles, peds and objects, ignoring the player. Empty: no
// roof.
struct WeatherEffectQueryHooks {
  bool (*lineHit)(const CVector& from, const CVector& to) = nullptr;
};
void SetWeatherEffectQueryHooks(const WeatherEffectQueryHooks& hooks);
const WeatherEffectQueryHooks& GetWeatherEffectQueryHooks();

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
