/*
 * Builds one vehicle for a caller in a fixed order: test the place, construct, settle the height,
 * place, join the roads, then add to the world. The creation call runs the place test itself, so
 * callers need not run it first. The world sees the vehicle last, when its position, status and
 * autopilot are already set.
 */
#include "vehicles/vehicle_creator.h"

#include "vehicles/ambient_vehicles.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "world/streaming/streaming.h"

namespace {
constexpr float kGroundFromBelow = -20.0f;
constexpr float kCruiseSpeed = 20.0f;
constexpr int8_t kCruiseSpeedByte = 20;
constexpr int32_t kNearbyMax = 8;
// Bits of flags 1: joining the road network, and the engine running.
constexpr uint8_t kVehFlags1Joining = 0x01;
constexpr uint8_t kVehFlags1Engine = 0x02;

// A model without info or collision gives 0, which shrinks the search for nearby vehicles to the
// point itself.
float BoundingRadius(int32_t model) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  return info && info->colModel ? info->colModel->boundingSphere.radius : 0.0f;
}

CVehicle* MakeVehicle(int32_t model) {
  if (CModelInfo::IsBikeModel(model)) {
    auto* bike = new CBike(model, kCreatedByMission);
    bike->bikeFlags |= kBikeOnStand;
    const int32_t area = GetCurrentArea();
    if (area == 31 || area == 43 || area == 62) bike->areaCode = static_cast<uint8_t>(area);
    return bike;
  }
  return new CAutomobile(model, kCreatedByMission);
}
}  // namespace

bool CanCreateScriptVehicle(int32_t model, const CVector& at) {
  if (!CModelInfo::GetModelInfo(model) || !VehicleModelOf(model)) return false;
  if (VehiclePoolCountFree() <= 0) return false;
  // Bikes skip the search below, so one can be made right beside or against another vehicle.
  if (CModelInfo::IsBikeModel(model)) return true;
  CEntity* found[kNearbyMax] = {};
  int32_t count = 0;
  CWorld::FindEntitiesInRange(at, BoundingRadius(model), false, &count, kNearbyMax, found,
                              kWorldListVehicles);
  return count == 0;
}

CVehicle* CreateScriptVehicle(int32_t model, float x, float y, float z, float heading) {
  if (!CanCreateScriptVehicle(model, CVector(x, y, z)) || !CStreaming::HasModelLoaded(model))
    return nullptr;
  CVehicle* v = MakeVehicle(model);
  if (!v) return nullptr;
  // The ground lookup comes before the height above road is added, so both cases get the same
  // lift: z = -25 over ground at 6, with a height of 1, ends at 7.
  if (z <= kGroundFromBelow) z = CWorld::GetGroundHeight(x, y, kWorldListBuildings);
  z += v->GetHeightAboveRoad();
  v->PlaceAt(x, y, z, heading);
  v->SetStatus(kStatusAbandoned);
  if (CModelInfo::IsBikeModel(model)) {
    v->SetIsStatic(true);
    v->moveSpeed = CVector();
    v->turnSpeed = CVector();
  }
  v->flags1 |= kVehFlags1Joining;
  v->autopilot.JoinRoadNetwork(v, nullptr);
  v->flags1 &= static_cast<uint8_t>(~(kVehFlags1Joining | kVehFlags1Engine));
  CRoadDriver& ap = v->autopilot;
  // Written after the join, so these values stand whatever the join put in the autopilot.
  ap.speed = kCruiseSpeed;
  ap.order = 0;
  ap.manoeuvre = 0;
  ap.drivingManner = 0;
  ap.cruiseSpeed = kCruiseSpeedByte;
  ap.currentLane = ap.nextLane = 0;
  CWorld::Add(v);
  return v;
}
