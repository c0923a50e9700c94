/*
 * Makes a road vehicle with its driver seated, and turns a driven vehicle into a chaser.
 * CreatePursuitVehicle refuses bad input or a full pool before it builds anything, then fills the
 * vehicle's autopilot, lets that place the vehicle on its link, and seats the driver.
 * DispatchPursuitVehicle works on any vehicle that has a driver. It gives a chase order only to a
 * car with a target, while a bike gets just the flag and the siren.
 */
#include "vehicles/pursuit_vehicles.h"

#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "services/ai_service.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/automobile.h"
#include "vehicles/bike.h"
#include "vehicles/road_driver.h"
#include "vehicles/vehicle.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {
constexpr float kChaseCruise = 15.0f;
constexpr float kChaseDistance = 6.0f;
constexpr int8_t kPursuitCruise = 5;
constexpr uint8_t kPursuitFlagSent = 0x01;
}  // namespace

void DispatchPursuitVehicle(CVehicle* v, CEntity* target) {
  if (!v || !v->GetDriver()) return;
  v->autopilot.pursuitFlags |= kPursuitFlagSent;
  if (v->vehicleKind == kVehicleKindCar && target)
    v->autopilot.PursueEntity(v, target, kChaseDistance, kChaseCruise);
  v->sirenOn = 1;
}

CVehicle* CreatePursuitVehicle(int32_t model, CPed* driver, int32_t a, int32_t b, const CVector& at,
                               float fraction) {
  if (!driver || !CModelInfo::IsVehicleModel(model) || a < 0 || b < 0) return nullptr;
  if (VehiclePoolCountFree() <= 0) {
    plat::Log("pursuit: the vehicle pool is full; no pursuit vehicle made");
    return nullptr;
  }
  const bool bike = CModelInfo::IsBikeModel(model);
  CVehicle* v = bike ? static_cast<CVehicle*>(new CBike(model, kCreatedByAmbient))
                     : static_cast<CVehicle*>(new CAutomobile(model, kCreatedByAmbient));
  v->SetAlpha(1);
  CWorld::Add(v);
  static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(model))
      ->ChooseVehicleColour(&v->primaryColour, &v->secondaryColour);
  CRoadDriver& ap = v->autopilot;
  // The nodes come first because SetLinksFromNodes derives links and signs from them. PlaceOnLink
  // then needs those links, the lanes and the speed to time the curve.
  ap.prevNode = 0;
  ap.currentNode = a;
  ap.nextNode = b;
  ap.currentLane = ap.nextLane = 0;
  ap.cruiseSpeed = kPursuitCruise;
  ap.speed = static_cast<float>(kPursuitCruise);
  ap.order = kOrderCruise;
  ap.manoeuvre = 0;
  ap.SetLinksFromNodes(v);
  // A car's curve timing and first move speed come from its place on the link.
  ap.PlaceOnLink(v, fraction, at.z, true);
  // A bike is moved from the lane point PlaceOnLink gave it to exactly `at`, turned along the line
  // between the two nodes.
  if (bike) {
    RoadNodeFacts na, nb;
    ap.GetCurrentNode(na);
    ap.GetNextNode(nb);
    v->PlaceAt(at.x, at.y, at.z, AngleOfXY(nb.x - na.x, nb.y - na.y) - 1.5707964f);
  }
  v->SetAlpha(1);
  v->SetDriver(driver);
  if (driver->IsInSectors())
    driver->WarpIntoSeat(v, 0);
  else
    driver->SetVehicle(v, 0);
  v->SetStatus(bike ? kStatusAISteered : kStatusAIRoads);
  return v;
}
