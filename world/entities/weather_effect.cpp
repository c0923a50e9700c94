/*
 * Steps the weather effect that follows the player. SetType picks the weather and lets an effect
 * of another type die out; Update moves the intensity, checks now and then for something overhead,
 * and then creates, fades, kills or places the effect.
 */
#include "world/entities/weather_effect.h"

#include "app/core/random_generator.h"
#include "services/camera_service.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "services/world_service.h"

namespace {
void SlowKill(void*& effect, float seconds) {
  if (effect) svc::Effects().SlowKillEffect(effect, seconds);
  effect = nullptr;
}
}  // namespace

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
  const bool havePlayer = svc::Peds().PlayerPositionAndVehicle(player, inVehicle);
  if (type != 0) {
    intensity = intensity + 0.01f > 1.0f ? 1.0f : intensity + 0.01f;
    // Only a draw of 0.25 or less repeats the line test; between tests covered keeps its last
    // value.
    if (g_randomGenerator.NextFloat() <= 0.25f && havePlayer) {
      CVector point = player;
      CVector camera;
      // The camera is tested instead once it is more than about 5.6 units from the player, or 7.3
      // in a vehicle.
      if (svc::Camera().CameraPosition(camera) &&
          (camera - player).MagnitudeSqr() > (inVehicle ? 53.0f : 31.0f))
        point = camera;
      covered = svc::World().LineHitIgnoringPlayer(point + CVector(0.0f, 0.0f, 1.0f),
                                                   point + CVector(0.0f, 0.0f, 100.0f))
                    ? 1
                    : 0;
    }
  }
  if (covered || type == 0) {
    if (!effect) return;
    if (!covered && svc::World().CurrentAreaIsExteriorForPeds()) {
      intensity -= 0.01f;
      if (intensity < 0.0f) {
        intensity = 0.0f;
        SlowKill(effect, 1.0f);
      }
    } else {
      // Under cover or away from exterior areas there is no fade.
      svc::Effects().KillEffect(effect);
      effect = nullptr;
    }
    if (!effect) return;
  } else if (!effect) {
    const bool snow = type == 4;
    effect = svc::Effects().CreateWeatherEffect(type, snow ? 2.5f : 5.0f, snow ? 6.0f : 8.0f);
  }
  if (effect && havePlayer)
    svc::Effects().PlaceWeatherEffect(effect, player + CVector(0.0f, 0.0f, 8.0f),
                                      intensity * strength, mode == 1);
}
