// The bike's pre-render step and its drawing.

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
