/*
 * Keeps track of which peds sit in, reserve or hold a vehicle's seats, and copies the sitting into
 * the ped's own seatIndex and seated fields. Initialise empties the seats and, given an owner with
 * handling data, has CreateSeats mark the usable ones, so it has to run before SetOccupant, which
 * ignores a seat that is not present. Ped pointers are written through SetEntitySafeReference
 * rather than by plain assignment. ClearSeat, RemovePassenger and RemoveDriver undo a seating, and
 * RemoveDriver also moves the vehicle's status on.
 */
#include "vehicles/vehicle_seats.h"

#include "peds/ped.h"
#include "services/ai_service.h"
#include "vehicles/vehicle.h"
#include "world/entities/safe_ref.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

bool ValidSeat(int32_t i) { return i >= 0 && i < kVehicleSeatCount; }

CPed* AsPed(CEntity* e) { return static_cast<CPed*>(e); }

}  // namespace

void VehicleSeat::ClearReferences() {
  SetEntitySafeReference(&occupant, nullptr);
  SetEntitySafeReference(&reservedBy, nullptr);
  SetEntitySafeReference(&heldBy, nullptr);
}

void VehicleSeat::Reset() {
  present = 0;
  doorComponent = 0;
  doorIndex = kNoDoorIndex;
  ClearReferences();
  seatPosition = CVector();
  entryPosition = CVector();
}

void VehicleSeat::SetOccupantRef(CEntity* ped) { SetEntitySafeReference(&occupant, ped); }
void VehicleSeat::SetReservedBy(CEntity* ped) { SetEntitySafeReference(&reservedBy, ped); }
void VehicleSeat::SetHeldBy(CEntity* ped) { SetEntitySafeReference(&heldBy, ped); }

void VehicleSeatList::Initialise(CVehicle* owner) {
  vehicle = owner;
  kind = owner ? owner->vehicleKind : 0;
  for (VehicleSeat& s : seats) s.Reset();
  // Without handling data the seats stay not present, so GetSeat returns null for them.
  if (owner && owner->handling) CreateSeats();
}

void VehicleSeatList::CreateSeats() {
  struct Door {
    int32_t component, index;
  };
  // Indexed by seat: seat 1 gets component 11 and door index 3. A bike's single seat uses the
  // first row.
  static constexpr Door kCarDoors[kVehicleSeatCount] = {{15, 2}, {11, 3}, {16, 4}, {12, 5}};
  const int32_t count = kind == kVehicleKindBike ? 1 : kVehicleSeatCount;
  for (int32_t i = 0; i < count; ++i) {
    seats[i].Reset();
    seats[i].present = 1;
    seats[i].doorComponent = kCarDoors[i].component;
    seats[i].doorIndex = kCarDoors[i].index;
  }
  const CVehicleModelInfo* mi =
      vehicle ? CModelInfo::GetVehicleModelInfo(vehicle->modelIndex) : nullptr;
  if (mi) {
    // Seats 0 and 2 sit on the left: the model's positions mirrored. The model keeps one entry
    // point, which the rear seats share.
    const CVector front = mi->GetFrontSeatPosition();
    const CVector rear = mi->dummyPositions[3];
    const CVector entry = mi->GetEnterExitPosition();
    // Only x changes sign: a front position of (0.4, 0.1, 0.2) puts seat 0 at (-0.4, 0.1, 0.2) and
    // seat 1 at (0.4, 0.1, 0.2).
    const CVector pairs[kVehicleSeatCount][2] = {
        {CVector(-front.x, front.y, front.z), CVector(-entry.x, entry.y, entry.z)},
        {front, entry},
        {CVector(-rear.x, rear.y, rear.z), CVector(-entry.x, entry.y, entry.z)},
        {rear, entry}};
    // A bike's three unused seats get positions too, but their present flag stays 0.
    for (int32_t i = 0; i < kVehicleSeatCount; ++i) {
      seats[i].seatPosition = pairs[i][0];
      seats[i].entryPosition = pairs[i][1];
    }
  }
  seatCount = 0;
  for (const VehicleSeat& s : seats) seatCount += s.present ? 1 : 0;
}

VehicleSeat* VehicleSeatList::GetSeat(int32_t i) {
  // The range test comes first, so a bad index never reaches the array.
  return ValidSeat(i) && seats[i].present ? &seats[i] : nullptr;
}
const VehicleSeat* VehicleSeatList::GetSeat(int32_t i) const {
  return ValidSeat(i) && seats[i].present ? &seats[i] : nullptr;
}
bool VehicleSeatList::SeatExists(int32_t i) const { return ValidSeat(i) && seats[i].present; }
// An absent seat also answers false, so callers that want a usable seat must check SeatExists as
// well.
bool VehicleSeatList::IsSeatTaken(int32_t i, bool countReserved) const {
  const VehicleSeat* s = GetSeat(i);
  return s && (s->occupant || (countReserved && s->reservedBy));
}
CPed* VehicleSeatList::GetOccupant(int32_t i) const {
  const VehicleSeat* s = GetSeat(i);
  return s ? AsPed(s->occupant) : nullptr;
}
bool VehicleSeatList::IsSeatOccupied(int32_t i) const {
  return ValidSeat(i) && seats[i].occupant != nullptr;
}
bool VehicleSeatList::IsFrontPassengerSeatTaken() const { return seats[1].occupant != nullptr; }
bool VehicleSeatList::HasOccupants() const {
  for (const VehicleSeat& s : seats)
    if (s.occupant) return true;
  return false;
}
bool VehicleSeatList::IsDriver(const CEntity* ped) const {
  return ped && seats[0].present && seats[0].occupant == ped;
}
bool VehicleSeatList::IsOccupant(const CEntity* ped) const { return GetSeatIndex(ped) >= 0; }
int32_t VehicleSeatList::GetSeatIndex(const CEntity* ped) const {
  // An empty seat holds null, so a null ped would otherwise match the first empty one.
  if (!ped) return -1;
  for (int32_t i = 0; i < kVehicleSeatCount; ++i)
    if (seats[i].occupant == ped) return i;
  return -1;
}
bool VehicleSeatList::IsSeatHeldBy(int32_t i, const CEntity* ped) const {
  return ped && ValidSeat(i) && seats[i].heldBy == ped;
}

void VehicleSeatList::SetOccupant(int32_t i, CPed* ped) {
  VehicleSeat* s = GetSeat(i);
  if (!s || !ped) return;
  s->SetOccupantRef(ped);
  ped->seatIndex = i;
  ped->seated = 1;
  // A ped driving off cannot go on chatting on the pavement.
  svc::AI().EndAmbientPairSocializing(ped);
}

void VehicleSeatList::SetDriver(CPed* ped) { SetOccupant(0, ped); }

void VehicleSeatList::ClearSeat(int32_t i, CPed* ped) {
  if (i > 3) i = -1;
  if (!ValidSeat(i)) return;
  VehicleSeat& s = seats[i];
  if (s.occupant && s.occupant == ped) s.SetOccupantRef(nullptr);
  // The ped keeps its seatIndex and seated flag while it still has this seat reserved or held,
  // even though it no longer occupies it.
  if (ped && ped->seatIndex == i && s.reservedBy != ped && s.heldBy != ped) {
    ped->seatIndex = -1;
    ped->seated = 0;
  }
}

void VehicleSeatList::RemovePassenger(CPed* ped) {
  if (!ped) return;
  const int32_t i = ped->seatIndex;
  if (ValidSeat(i) && seats[i].occupant == ped) {
    ClearSeat(i, ped);
    return;
  }
  // The ped's seatIndex does not lead to its seat, so every seat is searched; here the ped's own
  // fields are left alone.
  for (VehicleSeat& s : seats)
    if (s.occupant == ped) s.SetOccupantRef(nullptr);
}

void VehicleSeatList::RemoveDriver() {
  if (!vehicle) return;
  // Comes before the look at the seat, so a vehicle without a driver is marked abandoned too.
  if (vehicle->GetStatus() != kStatusWrecked) vehicle->SetStatus(kStatusAbandoned);
  VehicleSeat& s = seats[0];
  if (s.present && s.occupant) {
    CPed* driver = AsPed(s.occupant);
    driver->inVehicleFlag = 0;
    driver->SetVehicle(nullptr);
    s.SetOccupantRef(nullptr);
    // Unlike ClearSeat, this gives up the driver's reservation and hold as well, so seatIndex can
    // be reset without checking them.
    if (s.reservedBy == driver) s.SetReservedBy(nullptr);
    if (s.heldBy == driver) s.SetHeldBy(nullptr);
    if (driver->seatIndex == 0) {
      driver->seatIndex = -1;
      driver->seated = 0;
    }
  }
  // The rider's animated-model attachment goes with the rider.
  vehicle->DetachRider();
  // Passengers may remain; OnLastOccupantGone is only for an empty vehicle.
  if (HasOccupants()) return;
  // A wrecked vehicle stays wrecked when its last occupant goes too.
  if (vehicle->GetStatus() != kStatusWrecked) vehicle->SetStatus(kStatusAbandoned);
  vehicle->OnLastOccupantGone();
}
