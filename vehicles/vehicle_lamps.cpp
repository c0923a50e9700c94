// When a vehicle's lamps come on: by the hour, each vehicle at its own minute, and in fog or rain.
#include <cmath>

#include "vehicles/vehicle.h"

bool CVehicle::WantsLights(int32_t hour, int32_t minute, uint16_t randomWord, int32_t morningHour,
                           float fog, float rain) {
  const int32_t s = randomWord & 0x3F;
  const float v = static_cast<float>(randomWord) / 50000.0f;
  return hour > 20 || (hour == 20 && minute > s) || hour < morningHour ||
         (hour == morningHour && minute < s) || fog > v || rain > v;
}

void CVehicle::DecideLights(bool wish, const CVector* camera) {
  const bool on = (flags1 & kVehFlags1LightsOn) != 0;
  if (wish == on) return;
  const uint8_t status = GetStatus();
  if (status == kStatusWrecked) return;
  if (status == kStatusAbandoned) {
    if (wish || !camera) return;
    const CVector& p = GetPosition();
    if (std::fabs(camera->x - p.x) + std::fabs(camera->y - p.y) <= 100.0f) return;
  }
  flags1 = static_cast<uint8_t>(wish ? flags1 | kVehFlags1LightsOn : flags1 & ~kVehFlags1LightsOn);
}
