/*
 * Answers questions about vehicles and carries out requests on them for callers that hold just an
 * entity pointer or a script handle. Pointers mostly go through AsVehicle, which turns anything
 * the vehicle pool does not hold into null, and the method then gives a neutral answer or does
 * nothing. Data special to bikes is reached by a cast made after a type check. The state lives in
 * the vehicles, the pool and the managers; the class adds no fields of its own. Calls for ambient
 * traffic, generators and garages are passed straight on to their managers.
 */
#include "vehicles/vehicle_provider.h"

#include <algorithm>
#include <cmath>

#include "vehicles/automobile.h"

#include "acttree/conditions/ai_condition_hooks.h"
#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/controller_tracks.h"
#include "anim/am_hierarchy.h"
#include "anim/am_model.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "services/minigame_service.h"
#include "peds/player_slot.h"
#include "peds/player_vehicle.h"
#include "render/objects/rw_objects.h"
#include "render/objects/vehicle_part_table.h"
#include "vehicles/ambient_vehicles.h"
#include "vehicles/arcade_rocket.h"
#include "vehicles/bike.h"
#include "vehicles/garage_manager.h"
#include "vehicles/handling_manager.h"
#include "vehicles/pursuit_vehicles.h"
#include "vehicles/vehicle_generators.h"
#include "vehicles/vehicle_creator.h"
#include "vehicles/vehicle_sound_level.h"
#include "vehicles/vehicle.h"
#include "weapons/view_cone_search.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"
#include "world/region/swing_sweep.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/entities/safe_ref.h"

namespace {

// The vehicle behind an entity pointer, when it is a live vehicle of the pool.
CVehicle* AsVehicle(const CEntity* e) {
  // IsVehicle is read from the entity itself, before the pool is consulted, so the pointer must
  // still refer to readable memory even though the pool check follows.
  if (!e || !e->IsVehicle()) return nullptr;
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return nullptr;
  // The slot worked out from the pointer must give the same pointer back. An entity that calls
  // itself a vehicle but is not what the pool holds in that slot is refused, as is an index below
  // zero.
  const int32_t slot = pool->GetIndex(e);
  if (slot < 0 || pool->GetAt(slot) != e) return nullptr;
  // Constness is dropped here so that one helper serves both the reading and the writing methods;
  // the readers put the result back into a const pointer.
  return const_cast<CVehicle*>(static_cast<const CVehicle*>(e));
}

}  // namespace

void VehicleProvider::InitialiseHandling() { gHandlingManager.Initialise(); }

int32_t VehicleProvider::FindHandlingId(const char* name) {
  return HandlingManager::GetHandlingId(name);
}

// The drive state is the driver's manoeuvre, waiting until its end; the driving kind its order.
bool VehicleProvider::StopFacts(CEntity* vehicle, VehicleStopFacts& out) {
  const CVehicle* v = AsVehicle(vehicle);
  if (!v) return false;
  const CRoadDriver& ap = v->autopilot;
  // The manoeuvre is carried as an unsigned byte and cast back to signed in SetStopFacts, so a
  // manoeuvre of -1 travels as 255 and returns as -1.
  out.driveState = static_cast<uint8_t>(ap.manoeuvre);
  out.waitUntil = ap.manoeuvreEnd;
  out.drivingKind = ap.order;
  out.stateStart = ap.lastMoved;
  out.stopSign = ap.stopSign;
  return true;
}

// Writes back four of the five facts that StopFacts reads. The driving kind is left out, so a
// change to facts.drivingKind has no effect on the driver's order.
void VehicleProvider::SetStopFacts(CEntity* vehicle, const VehicleStopFacts& facts) {
  CVehicle* v = AsVehicle(vehicle);
  if (!v) return;
  CRoadDriver& ap = v->autopilot;
  ap.manoeuvre = static_cast<int8_t>(facts.driveState);
  ap.manoeuvreEnd = facts.waitUntil;
  ap.lastMoved = facts.stateStart;
  ap.stopSign = facts.stopSign;
}

bool VehicleProvider::IsValidVehicle(const CEntity* entity) { return AsVehicle(entity) != nullptr; }

// The conditional covers both tests, so the cast to CBike happens only for a live bike; anything
// else has a lean height of zero.
float VehicleProvider::BikeLeanHeight(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->IsA(CBike::TypeId()) ? static_cast<const CBike*>(v)->LeanHeight() : 0.0f;
}

// A free word of the entity flag table that the vehicle's own shots pass.
constexpr int32_t kEfPassesOwnProjectiles = 56;

bool VehicleProvider::FiresOwnProjectiles(const CEntity* vehicle) {
  return AsVehicle(vehicle) && vehicle->GetFlag(kEfPassesOwnProjectiles);
}

// Seat 0 is the driver's seat here and in the other methods; passenger seats are counted from 1.
bool VehicleProvider::HasDriver(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->GetOccupant(0) != nullptr;
}

bool VehicleProvider::SkipsGroundProbe(const CEntity* vehicle) {
  // The world streams in around the player, so the ground under the player's own vehicle is
  // always there to land on.
  const CVehicle* v = AsVehicle(vehicle);
  const CPed* driver = v ? v->GetOccupant(0) : nullptr;
  // A vehicle with an empty driver's seat, or with a driver who is not of the player type, is
  // still probed for ground.
  return driver && driver->IsPlayerType();
}

float VehicleProvider::SeatHeight(const CEntity* /*bike*/) {
  // The bike's pose step already lowers its root to its height above the road; the animation
  // adds nothing more.
  return 0.0f;
}

int32_t VehicleProvider::VehicleClass(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v ? v->vehicleKind : -1;
}

int32_t VehicleProvider::VehicleType(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v ? v->GetVehicleType() : -1;
}

// Either output may be null when the caller wants one colour. On false neither is written, so the
// caller's old values remain.
bool VehicleProvider::VehicleColours(const CEntity* vehicle, uint8_t* primary, uint8_t* secondary) {
  const CVehicle* v = AsVehicle(vehicle);
  if (!v) return false;
  if (primary) *primary = v->primaryColour;
  if (secondary) *secondary = v->secondaryColour;
  return true;
}

// The untyped pointer must lead to an RwBaseObject, because its type tag is read before the cast
// to an atomic or a clump is chosen. An atomic has its one mesh painted, a clump each non-null
// atomic it lists; other object types are left as they are.
void VehicleProvider::ApplyPaint(void* nodeList, const uint8_t* primary, const uint8_t* secondary) {
  auto* object = static_cast<RwBaseObject*>(nodeList);
  if (!object || !primary || !secondary) return;
  if (object->type == RwObjectType::Atomic) {
    ApplyVehicleColours(static_cast<RwMeshInstance*>(object)->object, primary, secondary);
  } else if (object->type == RwObjectType::Clump) {
    for (RwMeshInstance* atomic : static_cast<RwClumpModel*>(object)->atomics)
      if (atomic) ApplyVehicleColours(atomic->object, primary, secondary);
  }
}

float VehicleProvider::SmashStrength(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v ? v->GetSmashStrength() : 0.0f;
}

CEntity* VehicleProvider::Driver(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v ? v->GetOccupant(0) : nullptr;
}

bool VehicleProvider::SteeringAngle(const CEntity* vehicle, float* radians) {
  const CVehicle* v = AsVehicle(vehicle);
  if (!v) return false;
  if (radians) *radians = v->steerAngle;
  return true;
}

// The place of a component in the table is the door index that OpenDoor wants beside the component
// id. For example kCarDoorLF stands at position 2, so a ratio of 1.5 becomes OpenDoor(kCarDoorLF,
// 2, 1.0). A component that is not in the table moves nothing, and reordering the table would move
// the wrong doors.
void VehicleProvider::SetComponentOpenRatio(CEntity* car, int32_t component, float ratio) {
  // Door order: bonnet, boot, front left, front right, rear left, rear right.
  static constexpr int32_t kDoorComponents[6] = {kCarBonnet, kCarBoot,   kCarDoorLF,
                                                 kCarDoorRF, kCarDoorLR, kCarDoorRR};
  CVehicle* v = AsVehicle(car);
  // The ratio must be finite because a NaN compares false with both bounds and would come through
  // the clamp unchanged. An infinite ratio is refused too, not clamped.
  if (!v || !car->IsAutomobile() || !std::isfinite(ratio)) return;
  for (int32_t door = 0; door < 6; ++door)
    if (kDoorComponents[door] == component)
      v->OpenDoor(component, door, std::clamp(ratio, 0.0f, 1.0f));
}

bool VehicleProvider::SeatOffsets(CEntity* car, int32_t seat, CVector* entry, CVector* seatOffset) {
  const CVehicle* v = AsVehicle(car);
  const VehicleSeat* s = v ? v->GetSeat(seat) : nullptr;
  if (!s) return false;
  if (entry) *entry = s->entryPosition;
  if (seatOffset) *seatOffset = s->seatPosition;
  return true;
}

// The record is reset before it is filled, so for a vehicle that is not a bike the bike fields
// hold their defaults and nothing from an earlier call. On false the record is untouched.
bool VehicleProvider::VehicleFacts(CEntity* vehicle, ConditionVehicleFacts* out) {
  const CVehicle* v = AsVehicle(vehicle);
  if (!v || !out) return false;
  *out = ConditionVehicleFacts{};
  out->vehicleClass = v->vehicleKind;
  out->vehicleType = v->GetVehicleType();
  out->driver = v->GetDriver();
  out->anyOccupant = v->HasOccupants();
  out->hasPassengers = v->HasPassengers();
  // The owner is a general entity pointer, so it is reported only when it really is a ped;
  // otherwise the cast would be wrong.
  out->owner = v->owner && v->owner->IsPed() ? static_cast<CPed*>(v->owner) : nullptr;
  // The claimer is the ped that reserved the driver's seat.
  const VehicleSeat* driverSeat = v->GetSeat(0);
  out->claimer = driverSeat && driverSeat->reservedBy && driverSeat->reservedBy->IsPed()
                     ? static_cast<CPed*>(driverSeat->reservedBy)
                     : nullptr;
  out->createdBy = v->createdBy;
  out->status = v->GetStatus();
  out->steerAngle = v->steerAngle;
  out->powerSlide = v->slideAmount;
  out->lastPowerSlideMs = v->lastSlideTime;
  out->maxSteerDegrees = v->handling ? v->handling->steeringLock : 0.0f;
  if (v->IsA(CBike::TypeId())) {
    const CBike* b = static_cast<const CBike*>(v);
    // Both flag fields receive the same bike word, and for other vehicles both stay at their
    // defaults.
    out->flags = b->bikeFlags;
    out->bikeFlags = b->bikeFlags;
    out->wheelContact[0] = b->compression[0];
    out->wheelContact[1] = b->compression[1];
    out->lastPedalMs = b->lastPedalTime;
    out->sprintAmount = b->sprintAmount;
    out->driveForce = b->driveForce;
  }
  return true;
}

// Reports two indices into the model's animation list: the one playing in the first layer of track
// 0, and the one that bears the given name. The caller compares them. Both can be -1 at once, so
// equal values prove that the named animation is playing only when they are not negative.
bool VehicleProvider::ChannelAnimation(CEntity* vehicle, HashID name, int32_t* playing,
                                       int32_t* named) {
  const CVehicle* v = AsVehicle(vehicle);
  const AM_RenObj* r = v ? v->animModel : nullptr;
  const AM_AnimTrack* track = r ? r->GetAnimTrack(0) : nullptr;
  const AM_Hierarchy* h = r && r->model ? r->model->hierarchy : nullptr;
  if (!track || !h) return false;
  const AM_Animation* a = track->layers[0].animation;
  // The index comes from pointer subtraction, which has meaning only inside the hierarchy's own
  // array. An animation two elements past the start gives 2; one that belongs elsewhere gives -1.
  const bool inHierarchy =
      a && h->animations && a >= h->animations && a < h->animations + h->animationCount;
  if (playing) *playing = inHierarchy ? static_cast<int32_t>(a - h->animations) : -1;
  int32_t index = -1;
  // The index is forced back to -1 on failure, so nothing depends on what the search leaves in it
  // when the name is not found.
  if (!h->FindAnimation(name, nullptr, &index)) index = -1;
  if (named) *named = index;
  return true;
}

bool VehicleProvider::InBikeRace(CPed* ped) {
  constexpr int32_t kRaceKind = 14;
  MinigameService& m = svc::Minigames();
  // The kind is asked only once a minigame is known to be running, and the ped must also be one of
  // its racers, so a bystander gets false during a race.
  return ped && m.MinigameRunning() && m.CurrentMinigameKind() == kRaceKind && m.IsRacer(ped);
}

bool VehicleProvider::IsClearableVehicle(CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->IsRemovable();
}

// Sets the reservation on the driver's seat, the same one that VehicleFacts reads back as the
// claimer.
void VehicleProvider::SetClaimer(CEntity* vehicle, CPed* ped) {
  CVehicle* v = AsVehicle(vehicle);
  if (VehicleSeat* seat = v ? v->GetSeat(0) : nullptr) seat->SetReservedBy(ped);
}

// Answers 1 for a mission vehicle whose flag is clear and for the player's vehicle, 2 for other
// ambient or parked vehicles, and 0 for the rest, including a mission vehicle with the flag set.
int32_t VehicleProvider::FallenVehicleAction(CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  if (!v) return 0;
  constexpr int32_t kRescueFlag = 13;  // clear: a mission's vehicle is put back on a road
  const CPed* driver = v->GetDriver();
  // This test must come before the one on ambient and parked vehicles: an ambient car that the
  // player is driving has to answer 1, not 2.
  if ((v->createdBy == kCreatedByMission && !v->GetFlag(kRescueFlag)) || v == FindPlayerVehicle() ||
      (driver && driver->IsPlayerType()))
    return 1;
  return v->createdBy == kCreatedByAmbient || v->createdBy == kCreatedByParked ? 2 : 0;
}

// Walks the whole pool and keeps the closest bike that has an existing seat nobody has taken.
// Other kinds of vehicle are passed over, whatever seats they have.
CEntity* VehicleProvider::NearestVehicleWithFreeSeat(CPed* ped, float radius) {
  CPool* pool = CPools::GetVehiclePool();
  if (!ped || !pool) return nullptr;
  CVehicle* best = nullptr;
  // Distances are compared as squares, which saves a root per vehicle. The comparison is strict:
  // with a radius of 10 the limit is 100, so a bike offset by 6 and 8 gives exactly 100 and is not
  // found. Of two equally near bikes the one in the lower slot wins.
  float bestSq = radius * radius;
  for (int32_t i = 0; i < pool->GetSize(); ++i) {
    auto* v = static_cast<CVehicle*>(pool->GetAt(i));
    // Only a vehicle in the world can be walked to.
    if (!v || !v->IsInSectors() || v->vehicleKind != kVehicleKindBike) continue;
    bool free = false;
    for (int32_t seat = 0; seat < kVehicleSeatCount && !free; ++seat)
      free = v->SeatExists(seat) && !v->IsSeatTaken(seat, true);
    if (!free) continue;
    const float d = (v->GetPosition() - ped->GetPosition()).MagnitudeSqr();
    if (d < bestSq) {
      bestSq = d;
      best = v;
    }
  }
  return best;
}

bool VehicleProvider::InWater(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->inWater != 0;
}

bool VehicleProvider::HasOccupant(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->HasOccupants();
}

int32_t VehicleProvider::VehicleSlotCount() {
  CPool* pool = CPools::GetVehiclePool();
  return pool ? pool->GetSize() : 0;
}

// Meant to be used with VehicleSlotCount, with slots from 0 up to one less than the count. Slots
// can be empty, so a caller walking the pool must expect null.
CEntity* VehicleProvider::VehicleInSlot(int32_t slot) {
  CPool* pool = CPools::GetVehiclePool();
  return pool ? static_cast<CVehicle*>(pool->GetAt(slot)) : nullptr;
}

CEntity* VehicleProvider::VehicleFromHandle(int32_t handle) {
  return CPools::GetVehicleByHandle(handle);
}

// Gives -1 for anything that is not a live vehicle, so callers must test for it before they keep
// the handle.
int32_t VehicleProvider::VehicleHandle(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v ? CPools::GetVehicleHandle(v) : -1;
}

CEntity* VehicleProvider::LastVehicle(const CPed* player) {
  return player ? player->lastVehicle.Get() : nullptr;
}

void VehicleProvider::ClearLastVehicle(CPed* player) {
  if (player) player->lastVehicle.Set(nullptr);
}

// Acts only when the given ped is the one driving now, so a request for a ped who has already left
// does not throw out whoever took the seat since.
void VehicleProvider::RemoveDriver(CEntity* vehicle, CPed* driver) {
  CVehicle* v = AsVehicle(vehicle);
  if (v && driver && v->IsDriver(driver)) v->RemoveDriver();
}

void VehicleProvider::PutOnBike(CPed* ped, CEntity* bike) {
  CVehicle* v = AsVehicle(bike);
  if (!ped || !v || !v->IsA(CBike::TypeId())) return;
  GetOnBike(ped, v);
  static_cast<CBike*>(v)->SetRider(ped);
}

void VehicleProvider::InflictDamage(CEntity* vehicle, CEntity* source, int32_t weapon, float amount,
                                    const CVector& at) {
  if (CVehicle* v = AsVehicle(vehicle))
    v->InflictDamage(source, weapon, amount, at.x, at.y, at.z, nullptr, false);
}

// A seat that the vehicle does not have counts as not free, so false does not mean that somebody
// is sitting there.
bool VehicleProvider::SeatFree(const CEntity* vehicle, int32_t seat) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->SeatExists(seat) && !v->IsSeatOccupied(seat);
}

bool VehicleProvider::SeatUntaken(const CEntity* vehicle, int32_t seat) {
  const CVehicle* v = AsVehicle(vehicle);
  return v && v->SeatExists(seat) && !v->IsSeatTaken(seat, true);
}

// Starts at seat 1 to leave the driver out. A vehicle without passenger seats counts as full, and
// so does an entity that is no vehicle, which keeps callers from trying to board it.
bool VehicleProvider::PassengerSeatsFull(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  if (!v) return true;
  for (int32_t i = 1; i < kVehicleSeatCount; ++i)
    if (v->SeatExists(i) && !v->IsSeatOccupied(i)) return false;
  return true;
}

// On a bike the seat number is ignored and the ped becomes the rider. On other vehicles a seat
// that does not exist ends the call before the occupied flag is set, so the flag is not raised for
// a ped who was never seated.
void VehicleProvider::SeatPed(CEntity* vehicle, CPed* ped, int32_t seat) {
  CVehicle* v = AsVehicle(vehicle);
  if (!v || !ped) return;
  if (v->IsA(CBike::TypeId())) {
    static_cast<CBike*>(v)->SetRider(ped);
  } else {
    if (!v->SeatExists(seat)) return;
    v->SetOccupant(seat, ped);
  }
  v->flags1 |= kVehFlags1Occupied;
}

void VehicleProvider::UnseatPed(CEntity* vehicle, CPed* ped) {
  CVehicle* v = AsVehicle(vehicle);
  if (!v || !ped) return;
  v->flags1 &= static_cast<uint8_t>(~kVehFlags1Occupied);
  // The driver's seat is cleared only if this ped holds it, so unseating a passenger leaves the
  // driver in place.
  if (v->IsDriver(ped)) v->ClearSeat(0, ped);
  v->RemovePassenger(ped);
  if (v->IsA(CBike::TypeId())) {
    auto* bike = static_cast<CBike*>(v);
    // Another ped may be riding by now, and must not be detached. The pointer is a safe reference,
    // so it is cleared through SetEntitySafeReference and not by plain assignment.
    if (bike->rider == ped) {
      bike->DetachRider();
      SetEntitySafeReference(&bike->rider, nullptr);
    }
  }
}

// The seat record names its door by both component and index, so the table in
// SetComponentOpenRatio is not needed. A seat without a door is left alone.
void VehicleProvider::PoseSeatDoor(CEntity* vehicle, int32_t seat) {
  CVehicle* v = AsVehicle(vehicle);
  const VehicleSeat* s = v ? v->GetSeat(seat) : nullptr;
  // Shut: the boarding animation has closed it behind the ped.
  if (s && s->doorIndex != kNoDoorIndex) v->OpenDoor(s->doorComponent, s->doorIndex, 0.0f);
}

void VehicleProvider::BlowUpFairgroundCar(CEntity* vehicle) {
  CVehicle* v = AsVehicle(vehicle);
  if (v && v->IsAutomobile()) static_cast<CAutomobile*>(v)->BlowUpFairgroundCar();
}

// Hands out pointers to the vehicle's own fields, so whatever the caller writes through them takes
// effect on the vehicle at once. They must not be kept beyond the vehicle's life. The speed
// limits, the steering limit and the lean are copies, and changing those does nothing to the
// vehicle.
bool VehicleProvider::RiddenControls(CEntity* vehicle, RiddenVehicleControls& out) {
  CVehicle* v = AsVehicle(vehicle);
  if (!v) return false;
  out = RiddenVehicleControls{};
  out.body = v;
  // Here the kind is reduced to two classes, and everything that is not a bike counts as a car.
  // VehicleFacts and PlayerVehicle give the raw kind instead, so the values should not be mixed.
  out.vehicleClass = v->vehicleKind == kVehicleKindBike ? kVehicleClassBike : kVehicleClassCar;
  out.gasPedal = &v->gasPedal;
  out.brakePedal = &v->brakePedal;
  out.gasPedalScale = &v->throttleScale;
  out.steerAngle = &v->steerAngle;
  // Without a handling record the three limits keep their default values.
  if (const HandlingRecord* h = v->handling) {
    out.maxSpeed = h->gearTable.topSpeed;
    out.maxReverseSpeed = h->gearTable.reverseTopSpeed;
    out.maxSteerAngle = h->steeringLock;
  }
  out.autopilotOrder = &v->autopilot.order;
  out.cruiseSpeed = &v->autopilot.cruiseSpeed;
  out.lastDriver = v->owner;
  // Success is reported here for other vehicles with the bike pointers left at their defaults, so
  // a caller must check them before use.
  if (!v->IsA(CBike::TypeId())) return true;
  auto* b = static_cast<CBike*>(v);
  out.bikeFlags = &b->bikeFlags;
  out.desiredSpeed = &b->playerTargetSpeed;
  out.pedalReleased = &b->pedalReleased;
  out.idleDesiredSpeed = &b->idleDesiredSpeed;
  out.steerInput = &b->steerInput;
  out.bikeLean = b->leanAngle;
  out.sprintBoost = &b->sprintAmount;
  out.hopStrength = &b->hopRequest;
  return true;
}

void VehicleProvider::SetSteerAngle(CEntity* vehicle, float radians) {
  if (CVehicle* v = AsVehicle(vehicle)) v->SetSteerAngle(radians);
}

// The boost goes through the bike's Pedal method and is not written to the sprint amount directly;
// other vehicles ignore the request.
void VehicleProvider::AddSprintBoost(CEntity* bike, float amount) {
  CVehicle* v = AsVehicle(bike);
  if (v && v->IsA(CBike::TypeId())) static_cast<CBike*>(v)->Pedal(amount);
}

bool VehicleProvider::SprintTimes(const CEntity* bike, uint32_t* last, uint32_t* previous) {
  const CVehicle* v = AsVehicle(bike);
  if (!v || !v->IsA(CBike::TypeId())) return false;
  const auto* b = static_cast<const CBike*>(v);
  if (last) *last = b->lastPedalTime;
  if (previous) *previous = b->previousPedalTime;
  return true;
}

// With a null output the call simply asks whether the player has a vehicle.
bool VehicleProvider::PlayerVehicle(PlayerVehicleState* out) {
  const CVehicle* v = AsVehicle(FindPlayerVehicle());
  if (!v) return false;
  if (!out) return true;
  out->vehicleClass = v->vehicleKind;
  out->gear = v->gear;
  // Each wheel starts at full contact, which is what a vehicle other than a bike reports. A bike
  // then replaces the first two values with its own compressions.
  for (float& w : out->wheelContact) w = 1.0f;
  if (v->IsA(CBike::TypeId())) {
    const CBike* b = static_cast<const CBike*>(v);
    out->wheelContact[0] = b->compression[0];
    out->wheelContact[1] = b->compression[1];
  }
  // Nothing of the vehicles blocks a stunt yet.
  out->stuntBlock = 0.0f;
  out->frameDistance = v->distanceMoved;
  out->flag10 = (v->flags1 & 0x10) != 0;
  // The vertical part of the up axis tells how the vehicle stands: 1 is upright, 0 lies on its
  // side and -1 is upside down.
  out->upZ = v->GetMatrix().up.z;
  // The length takes in vertical movement too, so a falling vehicle has speed here, unlike in the
  // speed2D of SoundFacts.
  out->speed = v->moveSpeed.Magnitude();
  return true;
}

bool VehicleProvider::IsPlayerVehicle(int32_t handle) {
  const CEntity* v = CPools::GetVehicleByHandle(handle);
  // The null test matters when the player has no vehicle: a dead handle would otherwise match, as
  // null equals null.
  return v && v == FindPlayerVehicle();
}

void VehicleProvider::MakeVehicleAmbient(int32_t handle) {
  if (CVehicle* v = AsVehicle(CPools::GetVehicleByHandle(handle)))
    v->SetCreatedBy(kCreatedByAmbient);
}

void VehicleProvider::DeleteScriptVehicle(int32_t handle) {
  RemoveAndDeleteVehicle(AsVehicle(CPools::GetVehicleByHandle(handle)));
}

int32_t VehicleProvider::TouchedVehicles(const CVector& bone, const CVector& start, float radius,
                                         float reach, CEntity** out, int32_t max) {
  return FindSwingTouches(SwingTargets::kCars, bone, start, radius, reach, out, max);
}

// Reports the blow itself with no damage amount and a weapon of -1. The strength of a swing
// travels separately, through TakeMeleeHit.
void VehicleProvider::InflictMeleeDamage(CEntity* vehicle, CPed* attacker, const CVector& at) {
  if (CVehicle* v = AsVehicle(vehicle))
    v->InflictDamage(attacker, -1, 0.0f, at.x, at.y, at.z, nullptr, true);
}

// The swing's hit waits, as the strongest impact of the moment, for the car's next physics
// step to turn it into damage.
void VehicleProvider::TakeMeleeHit(CEntity* vehicle, float damage, CPed* attacker,
                                   const CVector& contact) {
  CVehicle* v = AsVehicle(vehicle);
  // Only a stronger hit replaces the waiting one. With 30 pending, a hit of 20 or another of 30 is
  // dropped along with its attacker and direction, while 45 takes over all of them. Written this
  // way round, the test also refuses a NaN.
  if (!v || !(damage > v->lastImpactImpulse)) return;
  v->lastImpactImpulse = damage;
  v->lastImpactPiece = 0;
  SetEntitySafeReference(&v->lastImpactEntity, attacker ? attacker->AsEntity() : nullptr);
  // Pointing from the struck point into the car.
  CVector in = v->GetPosition() - contact;
  // The height difference is dropped before the length is taken, so the direction is level and
  // still of unit length. An offset of 3 and 4 has length 5 and becomes 0.6 and 0.8.
  in.z = 0.0f;
  const float length = in.Magnitude();
  // A contact straight above or below the car's position leaves no level direction, and a zero
  // vector is stored to avoid dividing by zero.
  v->lastImpactDirection = length > 0.0f ? in * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// Gives the caller pointers into the vehicle the ped is in, to be used while that vehicle exists.
// On false the output is not touched.
bool VehicleProvider::StalledAutopilot(CPed* ped, IdleAutopilot& out) {
  if (!ped || !ped->IsInVehicle() || !ped->vehicle || !ped->vehicle->IsVehicle()) return false;
  auto* v = static_cast<CVehicle*>(ped->vehicle);
  out.mode = &v->autopilot.order;
  out.gasPedal = &v->gasPedal;
  // The cruise speed and the manoeuvre are single bytes of the record.
  out.cruiseSpeedByte = reinterpret_cast<uint8_t*>(&v->autopilot.cruiseSpeed);
  // These byte pointers depend on the width of the fields: if the manoeuvre or the cruise speed
  // were widened, writes through them would change just one byte of it.
  out.autopilotState = reinterpret_cast<uint8_t*>(&v->autopilot.manoeuvre);
  return true;
}

void VehicleProvider::RaceLineDriveTo(CEntity* vehicle, const CVector& point) {
  if (!vehicle || !vehicle->IsVehicle()) return;
  auto* v = static_cast<CVehicle*>(vehicle);
  // The flag stays set after the call; no method of this class clears it.
  v->flags2 |= kVehFlags2RaceLine;
  v->autopilot.GoToCoords(v, point);
}

bool VehicleProvider::FireArcadeRocket(CEntity* vehicle, CPed* owner) {
  if (!vehicle || !vehicle->IsVehicle()) return false;
  return LaunchArcadeRocket(static_cast<CVehicle*>(vehicle), owner);
}

bool VehicleProvider::GetVehicleSoundLevel(const CVector& point, int32_t curve, int32_t* volume,
                                           int32_t* pan) {
  // The leading colons pick the free function, since the method of the same name hides it inside
  // the class. The result is true in every case, even when both outputs are null.
  const VehicleSoundLevel l = ::GetVehicleSoundLevel(point, curve);
  if (volume) *volume = l.volume;
  if (pan) *pan = l.pan;
  return true;
}

CEntity* VehicleProvider::FindNearestVehicle(CPed* ped, float radius, int32_t vehicleClass,
                                             bool emptyOnly, bool wideSearch) {
  // Without the leading colons this would call the method itself, whose parameters are the same,
  // and never return.
  return ::FindNearestVehicle(ped, radius, vehicleClass, emptyOnly, wideSearch);
}

void VehicleProvider::CreateAreaAmbientVehiclePool() { ResetAreaAmbientVehiclePool(); }
void VehicleProvider::InitialiseAmbientVehicles() { CAmbientVehicles::Initialise(); }
void VehicleProvider::ReInitialiseAmbientVehicles() { CAmbientVehicles::ReInitialise(); }
void VehicleProvider::ShutdownAmbientVehicles() { CAmbientVehicles::Shutdown(); }

void VehicleProvider::UpdateAmbientVehicles() {
  // The manager may not exist, in which case the frame's update is skipped.
  if (CAmbientVehicles* m = CAmbientVehicles::Get()) m->Update();
}

IArchivable* VehicleProvider::ReadTriggerAmbientVehicles(Archive& archive) {
  return ReadTriggerAmbientVehicleData(archive);
}

void VehicleProvider::FreeTriggerAmbientVehicles(IArchivable* group) {
  // The cast is not checked at run time, so the group must be one that ReadTriggerAmbientVehicles
  // returned.
  FreeAreaAmbientVehicleInfo(static_cast<CAreaAmbientVehicleInfo*>(group));
}

void VehicleProvider::DelayTrafficStart(uint32_t until) {
  // When there is no manager the delay is dropped, not remembered for one created later.
  if (CAmbientVehicles* m = CAmbientVehicles::Get()) m->DelayStart(until);
}

void VehicleProvider::RequestGeneratorModel() { CVehicleGeneratorList::RequestFallbackModel(); }
void VehicleProvider::ResetCarGenerators() { CVehicleGeneratorList::Init(); }
void VehicleProvider::UpdateCarGenerators() { CVehicleGeneratorList::Update(); }
void VehicleProvider::ResetGarages() { CGarageManager::Reset(); }
void VehicleProvider::UpdateGarages() { CGarageManager::Update(); }
// No length comes with the pointer, so the caller must supply a section large enough for all the
// garage data.
void VehicleProvider::WriteGarageSaveData(uint8_t* section) {
  CGarageManager::WriteSaveData(section);
}
void VehicleProvider::ReadGarageSaveData(const uint8_t* section) {
  CGarageManager::ReadSaveData(section);
}

int32_t VehicleProvider::AutopilotOrder(const CEntity* vehicle) {
  const CVehicle* v = AsVehicle(vehicle);
  return v ? v->autopilot.order : -1;
}

void VehicleProvider::DispatchPursuit(CEntity* vehicle, CEntity* target) {
  DispatchPursuitVehicle(AsVehicle(vehicle), target);
}

CEntity* VehicleProvider::CreatePursuitVehicle(int32_t model, CPed* driver, int32_t a, int32_t b,
                                               const CVector& at, float fraction) {
  return ::CreatePursuitVehicle(model, driver, a, b, at, fraction);
}

// Meant to be called again until it succeeds: while the model is not loaded the call requests it
// and returns -1. A failed creation gives -1 as well, so the caller cannot tell waiting from
// failure by the result.
int32_t VehicleProvider::CreateTriggerVehicle(int32_t model, const CVector& at, float heading) {
  if (!CStreaming::HasModelLoaded(model)) {
    const CStreamingInfo* info = model >= 0 ? CStreaming::GetInfo(model) : nullptr;
    // A request already under way is not repeated, so calling every frame does not ask for the
    // same model again and again. A negative model has no streaming record to look up and is never
    // requested.
    if (info && info->loadState != STREAMSTATE_REQUESTED) CStreaming::RequestModel(model, 0);
    return -1;
  }
  CVehicle* v = CreateScriptVehicle(model, at.x, at.y, at.z, heading);
  return v ? CPools::GetVehicleHandle(v) : -1;
}

void VehicleProvider::DeleteTriggerVehicle(int32_t handle) {
  CVehicle* v = CPools::GetVehicleByHandle(handle);
  if (!v) return;
  // The driver is taken out before the vehicle goes, as he would otherwise still be inside it when
  // it is deleted; his action tree is then started from the player's main node.
  if (CPed* driver = v->GetDriver()) {
    driver->WarpOutOfVehicle();
    driver->actionTree.PlayMainNode("/Global/Player", nullptr);
  }
  RemoveAndDeleteVehicle(v);
}

bool VehicleProvider::ScriptVehiclePosition(int32_t handle, CVector& out) {
  const CVehicle* v = CPools::GetVehicleByHandle(handle);
  if (!v) return false;
  out = v->GetPosition();
  return true;
}

bool VehicleProvider::PlayerDrivesVehicle(int32_t handle) {
  const CVehicle* v = CPools::GetVehicleByHandle(handle);
  const CPed* driver = v ? v->GetDriver() : nullptr;
  // Both sides must agree: the vehicle names the player as its driver, and the ped himself reports
  // being in this very vehicle.
  return driver && driver->IsPlayer() && driver->IsInThisVehicle(v);
}

// The record is reset first, so whatever a kind of vehicle does not supply stays at its default.
// Both speeds are then worked out from the movement vector, and a bike replaces the forward speed
// with the one it keeps itself.
bool VehicleProvider::SoundFacts(CEntity* vehicle, VehicleSoundFacts& out) {
  CVehicle* v = AsVehicle(vehicle);
  if (!v) return false;
  out = VehicleSoundFacts{};
  out.type = v->GetVehicleType();
  out.driver = v->GetDriver();
  out.driverPresent = v->IsSeatOccupied(0);
  out.police = v->HasSiren();
  out.sirenOn = v->sirenOn != 0;
  const CMatrix& m = v->GetMatrix();
  // Projecting the movement on the forward axis keeps the sign, so reversing is negative. Facing
  // along y and moving by (3, -4, 0), the vehicle has a forward speed of -4 and a speed2D of 5.
  out.forwardSpeed = DotProduct(v->moveSpeed, m.forward);
  out.speed2D = std::sqrt(v->moveSpeed.x * v->moveSpeed.x + v->moveSpeed.y * v->moveSpeed.y);
  out.movedDistance = v->distanceMoved;
  if (v->handling) out.maxSpeed = v->handling->gearTable.topSpeed;
  out.throttle = v->gasPedal;
  out.brake = v->brakePedal;
  out.steer = v->steerAngle;
  out.yawRate = v->turnSpeed.z;
  out.velocity[0] = v->moveSpeed.x;
  out.velocity[1] = v->moveSpeed.y;
  out.velocity[2] = v->moveSpeed.z;
  out.inWater = v->inWater;
  if (v->IsA(CBike::TypeId())) {
    const auto* b = static_cast<const CBike*>(v);
    out.bike = true;
    out.forwardSpeed = b->forwardSpeed;
    out.wheelsOnGround = b->groundedWheels;
    for (int i = 0; i < 2; ++i) out.surfaces[i] = b->wheelContact[i].surfaceB;
    // No pedalling state is kept: braking, pedalled in the last 400 ms, else coasting.
    if (b->brakePedal > 0.1f)
      out.pedalState = 1;
    else if (b->lastPedalTime != 0 && b->GetTimeSincePedalling(CFrameTimer::m_gameTimeMs) < 400)
      out.pedalState = 3;
  } else if (v->IsA(CAutomobile::TypeId())) {
    const auto* a = static_cast<const CAutomobile*>(v);
    out.wheelsOnGround = a->wheelsOnGround;
    // An automobile fills four surfaces where a bike fills two, so a reader of the record must
    // look at the bike field before using the last two.
    for (int i = 0; i < 4; ++i) out.surfaces[i] = a->wheelContact[i].surfaceB;
  }
  return true;
}
