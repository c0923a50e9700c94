#include "world/entities/weather_effect.h"

#include "app/core/random_generator.h"

namespace {
WeatherEffectFxHooks g_fxHooks;
WeatherEffectPlayerHooks g_playerHooks;
WeatherEffectCameraHooks g_cameraHooks;
WeatherEffectAreaHooks g_areaHooks;
WeatherEffectQueryHooks g_queryHooks;

void SlowKill(void*& effect, float seconds) {
  if (effect && g_fxHooks.slowKill) g_fxHooks.slowKill(effect, seconds);
  effect = nullptr;
}
}  // namespace

void SetWeatherEffectFxHooks(const WeatherEffectFxHooks& hooks) { g_fxHooks = hooks; }
const WeatherEffectFxHooks& GetWeatherEffectFxHooks() { return g_fxHooks; }
void SetWeatherEffectPlayerHooks(const WeatherEffectPlayerHooks& hooks) { g_playerHooks = hooks; }
const WeatherEffectPlayerHooks& GetWeatherEffectPlayerHooks() { return g_playerHooks; }
void SetWeatherEffectCameraHooks(const WeatherEffectCameraHooks& hooks) { g_cameraHooks = hooks; }
const WeatherEffectCameraHooks& GetWeatherEffectCameraHooks() { return g_cameraHooks; }
void SetWeatherEffectAreaHooks(const WeatherEffectAreaHooks& hooks) { g_areaHooks = hooks; }
const WeatherEffectAreaHooks& GetWeatherEffectAreaHooks() { return g_areaHooks; }
void SetWeatherEffectQueryHooks(const WeatherEffectQueryHooks& hooks) { g_queryHooks = hooks; }
const WeatherEffectQueryHooks& GetWeatherEffectQueryHooks() { return g_queryHooks; }

void WeatherEffect::SetType(int32_t newType, uint8_t newMode) {
  if (type != 0 && newType != type) {
    intensity = 0.0f;
    SlowKill(effect, 0.5f);
  }
  type = newType;
  mode = newMode;
}

void WeatherEffect::Update(float strength) {
  CVector player;
  bool inVehicle = false;
  const bool havePlayer =
      g_playerHooks.playerPosition && g_playerHooks.playerPosition(&player, &inVehicle);
  if (type != 0) {
    intensity = intensity + 0.01f > 1.0f ? 1.0f : intensity + 0.01f;
    if (g_randomGenerator.NextFloat() <= 0.25f && havePlayer) {
      CVector point = player;
      CVector camera;
      if (g_cameraHooks.cameraPosition && g_cameraHooks.cameraPosition(&camera) &&
          (camera - player).MagnitudeSqr() > (inVehicle ? 53.0f : 31.0f))
        point = camera;
      covered = g_queryHooks.lineHit && g_queryHooks.lineHit(point + CVector(0.0f, 0.0f, 1.0f),
                                                             point + CVector(0.0f, 0.0f, 100.0f))
                    ? 1
                    : 0;
    }
  }
  if (covered || type == 0) {
    if (!effect) return;
    if (!covered && g_areaHooks.isExteriorArea && g_areaHooks.isExteriorArea()) {
      intensity -= 0.01f;
      if (intensity < 0.0f) {
        intensity = 0.0f;
        SlowKill(effect, 1.0f);
      }
    } else {
      if (g_fxHooks.kill) g_fxHooks.kill(effect);
      effect = nullptr;
    }
    if (!effect) return;
  } else if (!effect && g_fxHooks.create) {
    const bool snow = type == 4;
    effect = g_fxHooks.create(type, snow ? 2.5f : 5.0f, snow ? 6.0f : 8.0f);
  }
  if (effect && havePlayer && g_fxHooks.place)
    g_fxHooks.place(effect, player + CVector(0.0f, 0.0f, 8.0f), intensity * strength, mode == 1);
}
