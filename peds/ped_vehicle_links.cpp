/*
 * Puts peds into vehicles and takes them out, keeping the ped's link, the vehicle service's seats,
 * the ped's flags and its position in step. Entry is chosen by vehicle class: bikes are left to
 * the service, while cars go through WarpIntoSeat, which links, seats and places the ped and
 * starts the ride node. WarpOutOfVehicle undoes this. The remaining methods order a driver out,
 * record the source of a hit and choose a dive side from that source.
 */
#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/nodes/action_node.h"
#include "peds/ped.h"
#include "peds/ped_services_state.h"
#include "services/ai_service.h"
#include "services/vehicle_service.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"

namespace {
constexpr int32_t kCarClass = 0;
constexpr int32_t kBikeClass = 1;
// The vehicle statuses these links set: the player's, a script's bike and car.
constexpr uint8_t kPlayerStatus = 0;
constexpr uint8_t kScriptCarStatus = 2;
constexpr uint8_t kScriptBikeStatus = 3;
// Below this much steering a source goes straight, and the ped's side of it decides.
constexpr float kDiveSteerDeadZone = 0.05f;
// Vehicles of this type carry peds out of sight.
constexpr int32_t kHidingVehicleType = 10;
constexpr int32_t kEnterVehicleObjective = 5;
constexpr const char* kCarRideNode = "/Global/Vehicles/Cars/Vehicles_CarRide";
constexpr const char* kVehicleTree = "Act/Vehicles.act";

// Visibility and collision change together, so a hidden ped does not collide either.
void SetHidden(CPed* ped, bool hidden) {
  ped->SetFlag(kEfInvisible, hidden);
  ped->SetFlag(kEfUsesCollision, !hidden);
}

void DropEnterVehicleObjective(CPed* ped) {
  int32_t kind = -1;
  CEntity* on = nullptr;
  // Only an enter-vehicle objective is dropped; another current objective stays.
  if (svc::AI().CurrentObjective(ped, &kind, &on) && kind == kEnterVehicleObjective)
    svc::AI().RemoveCurrentObjective(ped);
}
}  // namespace

void CPed::LinkToBike(CEntity* bike) {
  hitRecorded = 0;
  SetVehicle(bike, 0);
  SetPedFlag(kPedFlagIsRiding, 1);
  DropEnterVehicleObjective(this);
}

void CPed::WarpIntoSeat(CEntity* v, int32_t seat) {
  if (!v) return;
  // The link comes first because PlaceInVehicleSeat works from `vehicle`.
  SetVehicle(v, seat);
  SetPedFlag(kPedFlagAirborne, 0);
  svc::Vehicles().SeatPed(v, this, seat);
  if (IsPlayer()) v->SetStatus(kPlayerStatus);
  // The ped leaves the sectors before it moves and returns afterwards, so that it is listed where
  // it now stands. One that was not in them stays out.
  const bool wasIn = IsInSectors();
  if (wasIn) CWorld::Remove(this);
  PlaceInVehicleSeat();
  if (wasIn) CWorld::Add(this);
  SetPedFlag(kPedFlagIsRiding, 1);
  skipNextControl = 0;
  targetVehicle = v;
  if (trees) {
    ActionController& main = trees->controllers[0];
    // A ped already somewhere in the vehicle nodes keeps its animation instead of being restarted.
    if (!main.IsPlayingName("Vehicles", true, true)) {
      main.Stop();
      actionTree.PlayMainNode(kCarRideNode, kVehicleTree);
    }
  }
  if (svc::Vehicles().VehicleType(v) == kHidingVehicleType) SetHidden(this, true);
}

void CPed::EnterVehicle(CEntity* v, bool asDriver) {
  // No vehicle gives -1, which matches neither class, so nothing happens.
  const int32_t kind = v ? svc::Vehicles().VehicleClass(v) : -1;
  if (kind == kBikeClass) {
    svc::Vehicles().PutOnBike(this, v);
    return;
  }
  if (kind != kCarClass) return;
  // A driver is offered only seat 0 and a passenger only seat 1; if that seat is taken the ped
  // stays where it is.
  int32_t seat = -1;
  if (asDriver) {
    if (svc::Vehicles().SeatFree(v, 0)) seat = 0;
  } else if (!svc::Vehicles().PassengerSeatsFull(v) && svc::Vehicles().SeatFree(v, 1)) {
    seat = 1;
  }
  if (seat >= 0) WarpIntoSeat(v, seat);
}

void CPed::GetIntoVehicleFromScript(CEntity* v) {
  const int32_t kind = v ? svc::Vehicles().VehicleClass(v) : -1;
  if (kind == kBikeClass) {
    svc::Vehicles().PutOnBike(this, v);
    v->SetStatus(kScriptBikeStatus);
  } else if (kind == kCarClass) {
    EnterVehicle(v, true);
    // Set after entry, so it replaces the player's status that WarpIntoSeat may have given.
    v->SetStatus(kScriptCarStatus);
  }
}

void CPed::WarpOutOfVehicle() {
  if (vehicle) {
    // Unhiding and unseating both need the vehicle, so they come before the link is cut. The
    // clearing below runs even without one.
    if (svc::Vehicles().VehicleType(vehicle) == kHidingVehicleType) SetHidden(this, false);
    svc::Vehicles().UnseatPed(vehicle, this);
  }
  SetVehicle(nullptr);
  seatIndex = -1;
  seated = 0;
  SetPedFlag(kPedFlagIsRiding, 0);
  if (trees) trees->controllers[0].Stop();
}

void CPed::PlaceInVehicleSeat() {
  if (vehicle && seated) {
    // A bike carries its rider on its own seat socket.
    if (svc::Vehicles().VehicleClass(vehicle) == kBikeClass) return;
    CVector entry, offset;
    // The offset is in the vehicle's own space; without one the ped is put at the vehicle's
    // position.
    if (seatIndex >= 0 && svc::Vehicles().SeatOffsets(vehicle, seatIndex, &entry, &offset)) {
      const CMatrix& m = vehicle->GetMatrix();
      SetPosition(TransformPoint(m, offset));
    } else {
      SetPosition(vehicle->GetPosition());
    }
    SetHeading(vehicle->GetHeading());
    moveSpeed = CVector();
    return;
  }
  // Reached only when the ped is not seated in a vehicle: the player is then placed relative to
  // the first-person object's matrix.
  if (IsPlayer() && firstPersonMode) {
    SetPosition(TransformPoint(firstPersonMode->GetMatrix(), CVector(0.0f, -0.95f, -0.3f)));
    moveSpeed = CVector();
    SetPedFlag(kPedFlagStanding, 1);
  }
}

void CPed::OrderDriverOut(CEntity* v) {
  if (CEntity* driver = v ? svc::Vehicles().Driver(v) : nullptr)
    if (CPed* ped = LivePed(driver)) svc::AI().QueueExitVehicleObjective(ped);
}

void CPed::FlashHit(CEntity* source) {
  // A negative counter turns the flash off, and the damage source is then left unchanged too.
  if (hitFlashCounter < 0) return;
  hitFlashCounter = 2;
  SetEntitySafeReference(&damageSource, source);
}

int32_t CPed::GetDiveSide() const {
  if (!damageSource) return 0;
  float steer = 0.0f;
  svc::Vehicles().SteeringAngle(damageSource, &steer);
  // Steering of -0.2 gives 1 and 0.2 gives 0. Nearer to zero, the ped's position decides: 1 when
  // it is on the vehicle's left, 0 otherwise.
  if (std::fabs(steer) >= kDiveSteerDeadZone) return steer < 0.0f ? 1 : 0;
  const CMatrix& m = damageSource->GetMatrix();
  return DotProduct(GetPosition() - m.position, m.right) < 0.0f ? 1 : 0;
}
