#include "world/entities/weather_effect.h"

#include "app/core/random_generator.h"

namespace {
WeatherEffectHooks g_hooks;

void SlowKill(void*& effect, float seconds) {
  if (effect && g_hooks.slowKill) g_hooks.slowKill(effect, seconds);
  effect = nullptr;
}
}  // namespace

void SetWeatherEffectHooks(const WeatherEffectHooks& hooks) { g_hooks = hooks; }
const WeatherEffectHooks& GetWeatherEffectHooks() { return g_hooks; }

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
  const bool havePlayer = g_hooks.playerPosition && g_hooks.playerPosition(&player, &inVehicle);
  if (type != 0) {
    intensity = intensity + 0.01f > 1.0f ? 1.0f : intensity + 0.01f;
    if (g_randomGenerator.NextFloat() <= 0.25f && havePlayer) {
      CVector point = player;
      CVector camera;
      if (g_hooks.cameraPosition && g_hooks.cameraPosition(&camera) &&
          (camera - player).MagnitudeSqr() > (inVehicle ? 53.0f : 31.0f))
        point = camera;
      covered = g_hooks.lineHit && g_hooks.lineHit(point + CVector(0.0f, 0.0f, 1.0f),
                                                   point + CVector(0.0f, 0.0f, 100.0f))
                    ? 1
                    : 0;
    }
  }
  if (covered || type == 0) {
    if (!effect) return;
    if (!covered && g_hooks.isExteriorArea && g_hooks.isExteriorArea()) {
      intensity -= 0.01f;
      if (intensity < 0.0f) {
        intensity = 0.0f;
        SlowKill(effect, 1.0f);
      }
    } else {
      if (g_hooks.kill) g_hooks.kill(effect);
      effect = nullptr;
    }
    if (!effect) return;
  } else if (!effect && g_hooks.create) {
    const bool snow = type == 4;
    effect = g_hooks.create(type, snow ? 2.5f : 5.0f, snow ? 6.0f : 8.0f);
  }
  if (effect && havePlayer && g_hooks.place)
    g_hooks.place(effect, player + CVector(0.0f, 0.0f, 8.0f), intensity * strength, mode == 1);
}
