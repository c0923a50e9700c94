// The bike's pre-render step and its drawing.
#include <cmath>

#include "render/objects/rw_objects.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "vehicles/bike.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr int32_t kPoliceBikeType = 3;
constexpr int32_t kScooterType = 8;
// The bike's lamps go off an hour later in the morning than a car's.
constexpr int32_t kBikeMorningHour = 7;
}  // namespace

bool CBike::WantsLights(int32_t hour, int32_t minute, uint16_t randomWord, int32_t morningHour,
                        float fog, float rain) {
  const int32_t s = randomWord & 0x3F;
  const float v = static_cast<float>(randomWord) / 50000.0f;
  return hour > 20 || (hour == 20 && minute > s) || hour < morningHour ||
         (hour == morningHour && minute < s) || fog > v || rain > v;
}

void CBike::DecideLights(bool wish, const CVector* camera) {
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

void CBike::PreRender() {
  if (GetFlag(kEfInvisible)) return;
  UpdateBrakeEffect();
  UpdateWheelEffects();
  const int32_t type = GetVehicleType();
  if (type != kPoliceBikeType && type != kScooterType) return;
  GameplayService& g = svc::Gameplay();
  CVector camera;
  const bool haveCamera = svc::Camera().CameraPosition(camera);
  DecideLights(WantsLights(g.ClockHour(), g.ClockMinute(), randomSeed, kBikeMorningHour,
                           g.WeatherFogAmount(), g.WeatherWetness()),
               haveCamera ? &camera : nullptr);
  const bool lightsOn = (flags1 & (kVehFlags1Occupied | kVehFlags1LightsOn)) ==
                        (kVehFlags1Occupied | kVehFlags1LightsOn);
  const uint8_t status = GetStatus();
  // The lamps stand on the leaning body; an abandoned or wrecked bike with its lamps off
  // shows none.
  if (lightsOn || (status != kStatusAbandoned && status != kStatusWrecked)) UpdateLeanMatrix();
}

void CBike::Render() {
  if (GetFlag(kEfInvisible)) return;
  if (!rider && GetStatus() != kStatusHeldByAction && svc::Story().CutsceneRunning()) return;
  if (CVehicleModelInfo* info = VehicleModelOf(modelIndex))
    info->SetVehicleColour(primaryColour, secondaryColour, rwObject);
  if ((renderFlags & kBikeRenderRefreshSpheres) && rwObject &&
      rwObject->type == RwObjectType::Clump) {
    CVector centre;
    GetBoundCentre(centre);
    const float radius = GetBoundRadius();
    for (RwMeshInstance* a : static_cast<RwClumpModel*>(rwObject)->atomics) {
      a->sphereCentre = centre;
      a->sphereRadius = radius;
    }
  }
  CEntity::Render();
}
