#include "peds/ped.h"
#include "peds/ped_provider.h"
#include "peds/ped_services.h"
#include "peds/ped_services_state.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "services/vehicle_service.h"

namespace {
constexpr int32_t kBikeClass = 1;
constexpr uint8_t kWreckedStatus = 5;

CEntity* PlayerRide() { return FindPlayerVehicle(FindPlayerPed()); }
}  // namespace

CEntity* PedProvider::OtherVehicle(CPed* ped) { return ped ? ped->firstPersonMode : nullptr; }

bool PedProvider::RidingVehicleType(CPed* ped, int32_t* type) {
  if (!ped || !ped->vehicle || ped->vehicle->GetStatus() == kWreckedStatus) return false;
  const int32_t t = svc::Vehicles().VehicleType(ped->vehicle);
  if (type) *type = t;
  return true;
}

bool PedProvider::RidesBike(CPed* ped) {
  return ped && ped->vehicle && svc::Vehicles().VehicleClass(ped->vehicle) == kBikeClass;
}

bool PedProvider::PlayerInVehicle() { return PlayerRide() != nullptr; }

bool PedProvider::PlayerOnBike() {
  const CEntity* v = PlayerRide();
  return v && svc::Vehicles().VehicleClass(v) == kBikeClass;
}

bool PedProvider::PlayerVehicle(int32_t& model, uint8_t& primary, uint8_t& secondary) {
  const CEntity* v = PlayerRide();
  if (!v || !svc::Vehicles().VehicleColours(v, &primary, &secondary)) return false;
  model = v->modelIndex;
  return true;
}

bool PedProvider::PlayerPositionAndVehicle(CVector& out, bool& inVehicle) {
  const CPed* player = FindPlayerPed();
  if (!player) return false;
  const CEntity* v = FindPlayerVehicle(player);
  inVehicle = v != nullptr;
  out = v ? v->GetPosition() : player->GetPosition();
  return true;
}

CEntity* PedProvider::PedVehicle(const CPed* ped) { return ped ? ped->vehicle : nullptr; }

bool PedProvider::PedRides(CEntity* e) {
  const CPed* ped = LivePed(e);
  if (!ped) return false;
  return ped->IsInVehicle() || (ped->IsPlayerType() && ped->firstPersonMode);
}

void PedProvider::UpdatePedFromRide(CEntity* e) {
  if (CPed* ped = LivePed(e)) ped->PlaceInVehicleSeat();
}
