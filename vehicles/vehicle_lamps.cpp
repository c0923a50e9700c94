// When a vehicle's lamps come on (by the hour, each vehicle at its own minute, and in fog or
// rain), the keys and coronas of its lamps and its exhaust's drift.
#include "vehicles/vehicle_lamps.h"

#include <cmath>

#include "app/core/random_generator.h"
#include "render/coronas.h"
#include "vehicles/vehicle.h"
#include "world/entities/pools.h"

namespace {
// Set on every lamp key so that no key meets an owner keyed by its address or a small number.
constexpr uintptr_t kLampKeyTag = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);
}  // namespace

uint64_t CVehicle::sExhaustPuffs = 0;
uint64_t CVehicle::sLampCoronas = 0;

void ShowVehicleLamp(uintptr_t key, const CVector& at, const VehicleLamp& l) {
  if (key == 0) return;
  CCoronas::RegisterCoronaByTexture(key, l.red, l.green, l.blue, l.alpha, at, l.size, l.far,
                                    l.texture, 0, l.lineOfSight, l.angle, l.nearFade, l.keepFading,
                                    l.pull);
  ++CVehicle::sLampCoronas;
}

void MoveVehicleLamp(uintptr_t key, const CVector& at, float far, float angle) {
  if (key != 0) CCoronas::UpdateCoronaPosition(key, at, far, angle);
}

CVector UnitOr(const CVector& v, const CVector& otherwise) {
  const float m = v.Magnitude();
  return m > 0.0f ? v * (1.0f / m) : otherwise;
}

CVector ExhaustVelocity(const CMatrix& m, float steerAngle, float kmh, const CVector& moveSpeed) {
  if (kmh >= 10.0f) return CVector(moveSpeed.x, moveSpeed.y, 0.0f);
  const CVector d =
      TransformDirection(m, CVector(-std::sin(steerAngle), std::cos(steerAngle), 0.0f)) *
      RandomFloatInRange(-0.06f, -0.03f);
  return CVector(d.x, d.y, 0.0f);
}

uintptr_t CVehicle::LampKey(int32_t lamp) const {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool || pool->GetIndex(this) < 0) return 0;
  const PoolHandle handle = CPools::GetVehicleHandle(this);
  if (handle < 0) return 0;
  return kLampKeyTag | (static_cast<uintptr_t>(static_cast<uint32_t>(handle)) << 16) |
         static_cast<uintptr_t>(lamp & 0xFFFF);
}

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
