/*
 * Takes a ped on and off bikes and cars, into and out of a first-person ride, and readies a
 * vehicle for an action. A track's Start marks the vehicle and sets collision, and its End does
 * the seating, unlinking or placing on the ground, once the motion between them has played.
 * Vehicles are changed through the pointers that the vehicle service fills into the controls,
 * after a check that the entity is a car or a bike. Most tracks look the target vehicle up afresh
 * in each call; getting off instead remembers the vehicle it started with, because the ped is
 * detached from it on the way.
 */
#include "acttree/controller/boarding_tracks.h"

#include <algorithm>
#include <cstddef>

#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_sets.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/physical.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"

namespace {
constexpr uint8_t kBikeBoarding = 1;
constexpr uint8_t kBikeRiderJumpedOff = 2;
constexpr uint8_t kBikeUnavailable = 8;
// The statuses the tracks give: in someone's hands, and left standing.
constexpr uint8_t kStatusBoarding = 7;
constexpr uint8_t kStatusLeft = 4;
constexpr int32_t kEnterVehicleObjective = 5;
constexpr int32_t kVehicleTakenStimulus = 20;
constexpr int32_t kHoldForActionOrder = 11;
constexpr int32_t kWaitTempAction = 1;
constexpr int32_t kSprintButton = 7;
constexpr uint32_t kSprintAmountOffset = 24;
// Below 0.04 units a step, a car is taken to have stopped.
constexpr float kStoppedSpeedSquared = 0.0016f;

// Decided by the ped's faction. A missing context, ped or set of facts reads as not the player.
bool IsPlayer(const ActionContext* c) {
  const PedConditionFacts* f = c && c->Ped ? svc::Peds().ConditionFacts(c->Ped) : nullptr;
  return f && f->Faction == PedConditionFacts::kPlayerFaction;
}

CEntity* PedBody(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

CEntity* TargetVehicle(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().TargetVehicle(c->Ped) : nullptr;
}

// The vehicle's controls when it is a car or a bike; false for anything else.
bool Controls(CEntity* v, RiddenVehicleControls& out) {
  return v && svc::Vehicles().RiddenControls(v, out) &&
         (out.vehicleClass == kVehicleClassCar || out.vehicleClass == kVehicleClassBike);
}

// No flag byte reads as no flags set, so callers can test bits without checking first.
uint8_t Flags(const RiddenVehicleControls& v) { return v.bikeFlags ? *v.bikeFlags : 0; }

void SetBikeFlag(RiddenVehicleControls& v, uint8_t bit, bool on) {
  if (!v.bikeFlags) return;
  *v.bikeFlags = on ? (*v.bikeFlags | bit) : (*v.bikeFlags & static_cast<uint8_t>(~bit));
}

template <class T>
void Write(T* field, T value) {
  // A field the vehicle does not offer is skipped, which lets callers write the same set for each
  // kind.
  if (field) *field = value;
}

// An AI driver's car waits a moment before its autopilot drives on.
void HoldAutopilot(RiddenVehicleControls& v, uint32_t ms) {
  Write<int8_t>(v.cruiseSpeed, 0);
  Write<int32_t>(v.tempAction, kWaitTempAction);
  // The wait is an absolute game time: 200 ms asked for at 10000 ends at 10200.
  Write<uint32_t>(v.tempActionEndTime, CFrameTimer::m_gameTimeMs + ms);
}

float SprintAmount() {
  const auto* b = dynamic_cast<const LaidOutButes*>(GetDefaultButes(ButesType::BikeButes));
  return b ? b->F32(kSprintAmountOffset) : 0.0f;
}

// Removes the current objective only if it is the one to enter a vehicle; any other stays.
void DropEnterVehicleObjective(CPed* ped) {
  int32_t kind = -1;
  CEntity* on = nullptr;
  if (svc::AI().CurrentObjective(ped, &kind, &on) && kind == kEnterVehicleObjective)
    svc::AI().RemoveCurrentObjective(ped);
}

CPhysical* AsPhysical(CEntity* e) {
  // The cast is valid for peds and vehicles only, so other entities give null, which callers treat
  // as nothing to move.
  return e && (e->IsPed() || e->IsVehicle()) ? static_cast<CPhysical*>(e) : nullptr;
}

void ZeroSpeeds(CEntity* e) {
  CPhysical* p = AsPhysical(e);
  if (!p) return;
  p->moveSpeed = CVector();
  p->turnSpeed = CVector();
}

constexpr int32_t kFollowCamera = 1;
constexpr int32_t kPedFlagStanding = 1;

// The player on foot again: seen, colliding, the follow camera asked for.
void BackOnFoot(CPed* ped, CEntity* body) {
  // Shared by the ride that finds no vehicle and by getting off, so both give the player back in
  // the same state.
  svc::AI().ClearObjectives(ped);
  svc::Peds().SetFirstPersonVehicle(ped, nullptr);
  if (body) body->SetFlag(kEfUsesCollision, true);
  svc::Peds().SetPlayerAlpha(255, false);
  svc::Camera().SetDesiredCamera(kFollowCamera, 0, true);
  if (PedConditionFacts* f = svc::Peds().ConditionFacts(ped)) f->PedFlags[kPedFlagStanding] = 0;
}

// The ground below a point, or a hair beside it when the first probe slips
// through a seam.
bool GroundBelow(const CVector& at, float* z) {
  // Probes from 5 units above the point, against buildings and objects only, so a vehicle or ped
  // there is not taken for ground. The height is to be used only when the result is true.
  bool found = false;
  *z = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 5.0f, &found,
                                  kWorldListBuildings | kWorldListObjects);
  if (!found)
    *z = CWorld::GetPedGroundHeight(at.x + 0.01f, at.y + 0.01f, at.z + 5.0f, &found,
                                    kWorldListBuildings | kWorldListObjects);
  return found;
}

void PlaceAt(CPhysical* body, const CVector& at) {
  const bool wasIn = body->IsInSectors();
  // A body in the sector lists is taken out before it moves and put back after, so that it is
  // listed where it now stands. One that was in no list stays out.
  if (wasIn) CWorld::Remove(body);
  body->SetPositionXYZ(at.x, at.y, at.z);
  if (wasIn) CWorld::Add(body);
}

// The bike stands: its up axis leans less than about 28 degrees.
bool Upright(const CEntity* e) { return !e || !e->HasMatrix() || e->GetMatrix().up.z > 0.88f; }
}  // namespace

// --- Get on ----------------------------------------------------------------------------------

bool GetOnVehicleTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* v = TargetVehicle(context);
  RiddenVehicleControls c;
  if (!Controls(v, c)) return true;
  if (c.vehicleClass == kVehicleClassBike) {
    // The track still runs for an unavailable bike, but leaves it untouched; End makes the same
    // test before seating anyone.
    if (Flags(c) & kBikeUnavailable) return true;
    SetBikeFlag(c, kBikeBoarding, true);
    v->SetStatus(kStatusBoarding);
    v->SetIsStatic(false);
    return true;
  }
  v->SetIsStatic(false);
  // Only boarding a car turns the ped's collision off; the bike case has returned by now. Getting
  // off turns it on again.
  if (CEntity* body = PedBody(context)) body->SetFlag(kEfUsesCollision, false);
  if (IsPlayer(context)) v->SetStatus(kStatusBoarding);
  return true;
}

bool GetOnVehicleTrack::End() {
  CEntity* v = TargetVehicle(m_context);
  if (!v) return true;
  CPed* ped = m_context->Ped;
  // Dropped before the seat is checked, so a ped who finds it taken does not keep the objective.
  DropEnterVehicleObjective(ped);
  RiddenVehicleControls c;
  if (!Controls(v, c)) return true;
  const bool player = IsPlayer(m_context);
  if (c.vehicleClass == kVehicleClassBike) {
    // The seat is checked here and not at the start, since someone else may have taken it during
    // the motion.
    if ((Flags(c) & kBikeUnavailable) || !svc::Vehicles().SeatFree(v, 0)) return true;
    v->SetIsStatic(false);
    svc::Vehicles().SeatPed(v, ped, 0);
    svc::Peds().LinkToBike(ped, v);
    Write(c.gasPedal, 0.0f);
    SetBikeFlag(c, kBikeBoarding, false);
    Write(c.desiredSpeed, 0.0f);
    Write(c.pedalReleased, 1.0f);
    // The button has to be held at the moment of sitting down for the boost to be given.
    if (player && GetPadButtonValue(kSprintButton, 0) > 0.0f)
      svc::Vehicles().AddSprintBoost(v, SprintAmount());
    return true;
  }
  const bool asDriver = Image().Get<int32_t>(offsetof(GetOnVehicleTrackImage, seatChoice)) == 0;
  // A driver needs seat 0 free, a passenger any free seat; otherwise the ped stays outside.
  if (asDriver ? !svc::Vehicles().SeatFree(v, 0) : svc::Vehicles().PassengerSeatsFull(v))
    return true;
  // Read before the ped gets in: getting in makes the car its last vehicle.
  const bool wasLastVehicle = svc::Peds().LastVehicle(ped) == v;
  v->SetIsStatic(false);
  svc::Peds().EnterVehicle(ped, v, asDriver);
  Write(c.gasPedal, 0.0f);
  if (!player) HoldAutopilot(c, 200);
  // The last driver is told of the theft only if not at the wheel now, and only if this car was
  // not already the ped's last one. The driver is asked for after the ped got in, so a ped taking
  // its own car back raises nothing.
  if (c.lastDriver && svc::Vehicles().Driver(v) != c.lastDriver && !wasLastVehicle)
    svc::AI().BroadcastStimulus(c.lastDriver, kVehicleTakenStimulus, PedBody(m_context));
  // The seat is known only once the ped is in, so the door is posed after entering.
  svc::Vehicles().PoseSeatDoor(v, svc::Peds().VehicleSeatIndex(ped));
  return true;
}

// --- Get off ---------------------------------------------------------------------------------

GetOffVehicleTrack::GetOffVehicleTrack() : ContextTrack(sizeof(GetOffVehicleTrackImage)) {
  using Img = GetOffVehicleTrackImage;
  Image().Set<uint8_t>(offsetof(Img, unused26), 1);
  Image().Set<uint8_t>(offsetof(Img, placeOnGround), 1);
  // A value of -1 means no car seat was left; 0 is a real seat.
  Image().Set<int32_t>(offsetof(Img, seatLeft), -1);
}

bool GetOffVehicleTrack::Start(ActionContext* context) {
  using Img = GetOffVehicleTrackImage;
  m_context = context;
  CEntity* body = PedBody(context);
  if (!body) return false;
  body->SetFlag(kEfUsesCollision, true);
  CPed* ped = context->Ped;
  CEntity* v = svc::Peds().CurrentVehicle(ped);
  RiddenVehicleControls c;
  if (Controls(v, c)) {
    const int32_t exit = Image().Get<int32_t>(offsetof(Img, exitState));
    // A positive value is written as it is. A negative one writes 3, is held at 3 or more by
    // Update and is cleared by End; zero leaves the vehicle's state alone.
    if (exit != 0) Write<uint8_t>(c.exitState, static_cast<uint8_t>(exit > 0 ? exit : 3));
    m_seat = -1;
    // Kept for Update and End, when the ped's current vehicle may no longer be this one.
    m_vehicle.Set(v);
    Write<uint8_t>(c.cruiseSpeedByte, 0);
    if (c.vehicleClass == kVehicleClassBike) {
      svc::Vehicles().RemoveDriver(v, ped);
      // Halving the speed and marking the rider as jumped off exclude each other: the mark is set
      // when halving is not asked for or there is no body to slow.
      if (Image().Get<uint8_t>(offsetof(Img, halveBikeSpeed)) && c.body)
        c.body->moveSpeed = c.body->moveSpeed * 0.5f;
      else
        SetBikeFlag(c, kBikeRiderJumpedOff, true);
    } else {
      const int32_t seat = svc::Peds().VehicleSeatIndex(ped);
      if (seat >= 0) {
        m_seat = seat;
        svc::Vehicles().UnseatPed(v, ped);
      }
      // An AI's car waits 500 ms here, against 200 after getting in.
      if (!IsPlayer(context)) HoldAutopilot(c, 500);
      if (c.body) {
        const CVector& s = c.body->moveSpeed;
        // Only level speed counts. Speeds of 0.03 and 0.02 give 0.0013 and stop the car; 0.03 and
        // 0.03 give 0.0018 and let it roll on with its status unchanged.
        if (s.x * s.x + s.y * s.y < kStoppedSpeedSquared) {
          ZeroSpeeds(c.body);
          v->SetStatus(kStatusLeft);
        }
      }
    }
    // Written to the image as well, with -1 for a bike.
    Image().Set<int32_t>(offsetof(Img, seatLeft), m_seat);
  }
  // The ped starts the motion at rest, without the speed it had on the vehicle.
  ZeroSpeeds(body);
  return true;
}

bool GetOffVehicleTrack::Update(float) {
  if (!PedBody(m_context)) return false;
  RiddenVehicleControls c;
  // Raises a lower state only; a higher one set by the vehicle stays.
  if (Image().Get<int32_t>(offsetof(GetOffVehicleTrackImage, exitState)) < 0 &&
      Controls(m_vehicle.Get(), c) && c.exitState)
    *c.exitState = std::max<uint8_t>(*c.exitState, 3);
  return true;
}

bool GetOffVehicleTrack::End() {
  using Img = GetOffVehicleTrackImage;
  CEntity* v = m_vehicle.Get();
  CPed* ped = m_context ? m_context->Ped : nullptr;
  RiddenVehicleControls c;
  if (Controls(v, c)) {
    if (c.vehicleClass == kVehicleClassBike) {
      // Start removed the bike's driver, but the ped is unseated only now that the motion is over.
      svc::Vehicles().UnseatPed(v, ped);
      if (Image().Get<uint8_t>(offsetof(Img, makeBikeStatic))) v->SetIsStatic(true);
    } else {
      if (ped) svc::Peds().UnlinkVehicle(ped);
      svc::Vehicles().PoseSeatDoor(v, m_seat);
    }
    if (Image().Get<uint8_t>(offsetof(Img, clearCollision))) v->SetFlag(kEfUsesCollision, false);
    if (Image().Get<uint8_t>(offsetof(Img, setExitMarker))) Write<uint8_t>(c.exitMarker, 1);
    if (Image().Get<int32_t>(offsetof(Img, exitState)) < 0) Write<uint8_t>(c.exitState, 0);
  }
  CPhysical* body = AsPhysical(PedBody(m_context));
  if (body && Image().Get<uint8_t>(offsetof(Img, placeOnGround))) {
    const CVector at = body->GetPosition();
    bool found = false;
    // The first probe starts low, so that a ceiling more than 2.5 above is not taken for the
    // floor. The higher one is tried only when that finds nothing.
    float z = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 2.5f, &found,
                                         kWorldListBuildings | kWorldListObjects);
    if (!found)
      z = CWorld::GetPedGroundHeight(at.x, at.y, at.z + 5.0f, &found,
                                     kWorldListBuildings | kWorldListObjects);
    if (found) {
      const bool wasIn = body->IsInSectors();
      if (wasIn) CWorld::Remove(body);
      // Set 0.05 above the ground found; without any, the ped stays where it is.
      body->SetPositionXYZ(at.x, at.y, z + 0.05f);
      if (wasIn) CWorld::Add(body);
    }
    // Falling speed is cleared in both cases, with or without ground.
    body->moveSpeed.z = 0.0f;
  }
  m_vehicle.Set(nullptr);
  return true;
}

// --- Ride as a first-person passenger ---------------------------------------------------------

FPPassengerGetOnTrack::FPPassengerGetOnTrack() : ContextTrack(sizeof(FPPassengerTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool FPPassengerGetOnTrack::Start(ActionContext* context) {
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  if (!ped) return false;
  CEntity* body = PedBody(context);
  const bool player = IsPlayer(context);
  // With a target the result is true for any ped, but only the player is tied to the vehicle and
  // loses collision.
  if (CEntity* v = TargetVehicle(context)) {
    if (player) {
      svc::Peds().SetFirstPersonVehicle(ped, v);
      if (body) body->SetFlag(kEfUsesCollision, false);
    }
    return true;
  }
  // Nothing to ride: only the player's alpha and camera are the ped's to give back.
  if (player) {
    BackOnFoot(ped, body);
  } else {
    svc::AI().ClearObjectives(ped);
    svc::Peds().SetFirstPersonVehicle(ped, nullptr);
    if (body) body->SetFlag(kEfUsesCollision, true);
    if (PedConditionFacts* f = svc::Peds().ConditionFacts(ped)) f->PedFlags[kPedFlagStanding] = 0;
  }
  return false;
}

bool FPPassengerGetOnTrack::Update(float) {
  CPed* ped = m_context ? m_context->Ped : nullptr;
  // Holds only while the player has a first-person vehicle, so for any other ped the first update
  // already gives false.
  return ped && IsPlayer(m_context) && svc::Peds().FirstPersonVehicle(ped);
}

bool FPPassengerGetOnTrack::End() {
  if (!IsPlayer(m_context)) return true;
  svc::Peds().SetPlayerAlpha(255, false);
  int32_t mode = 0;
  // Camera modes 3 and 4 are left running. Any other, or one that cannot be read, goes back to the
  // follow camera.
  if (!svc::Camera().CameraMode(&mode) || (mode != 3 && mode != 4)) {
    svc::Camera().SetDesiredCamera(kFollowCamera, 0, true);
    svc::Camera().ResetActiveCamera();
  }
  CEntity* v = TargetVehicle(m_context);
  CPhysical* body = AsPhysical(PedBody(m_context));
  // The names are hashed once, on the first call, and kept.
  static const HashID kGetOn = ComputeNameHash("GetOnRHS");
  static const HashID kRearSeat = ComputeNameHash("RearSeat");
  CMatrix socket;
  if (v && body && v->GetSocketPosition(kGetOn, socket, false)) {
    CMatrix rear;
    // The rear seat's socket is preferred when there is one, but a vehicle without the first
    // socket does not move the player at all.
    if (v->GetSocketPosition(kRearSeat, rear, false)) socket = rear;
    const CVector at = socket.position;
    float z = 0.0f;
    // Without ground below the socket the player stays put; only the falling speed is cleared.
    if (GroundBelow(at, &z)) PlaceAt(body, CVector(at.x, at.y, z + 0.13f));
    body->moveSpeed.z = 0.0f;
  }
  return true;
}

bool FPPassengerGetOffTrack::Start(ActionContext* context) {
  m_context = context;
  // Other peds have nothing to undo here, as the first-person ride is set up for the player only.
  if (!IsPlayer(context)) return true;
  CPed* ped = context->Ped;
  BackOnFoot(ped, PedBody(context));
  svc::Peds().SetWeaponRequest(ped, -1);
  svc::Hud().SelectHudWeapon(-1);
  return true;
}

// --- Pick up a bike --------------------------------------------------------------------------

bool PickUpBikeTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* v = TargetVehicle(context);
  RiddenVehicleControls c;
  if (!Controls(v, c) || c.vehicleClass != kVehicleClassBike || (Flags(c) & kBikeUnavailable))
    return true;
  SetBikeFlag(c, kBikeBoarding, true);
  v->SetStatus(kStatusBoarding);
  v->SetIsStatic(false);
  return true;
}

bool PickUpBikeTrack::Update(float) {
  CEntity* v = TargetVehicle(m_context);
  // Goes on while the bike still leans too far. A lost target ends it, and an upright bike ends it
  // at the first update.
  return v && !Upright(v);
}

bool PickUpBikeTrack::End() {
  CEntity* v = TargetVehicle(m_context);
  RiddenVehicleControls c;
  // Taken back however the track ended, so the bike does not stay marked as being boarded.
  if (Controls(v, c)) SetBikeFlag(c, kBikeBoarding, false);
  return true;
}

// --- Hold a vehicle for an action ------------------------------------------------------------

bool VehicleFlagForActionTrack::Start(ActionContext* context) {
  using Img = VehicleFlagForActionTrackImage;
  m_context = context;
  CPed* ped = context ? context->Ped : nullptr;
  if (!ped) return false;
  CEntity* v = nullptr;
  switch (Image().Get<int32_t>(offsetof(Img, which))) {
    case 1:
      v = svc::Peds().CurrentVehicle(ped);
      break;
    case 2:
      v = svc::Peds().TargetVehicle(ped);
      break;
    case 3:
      // The target entity may be anything, so the check below rejects what is neither car nor
      // bike.
      v = svc::Peds().TargetEntity(ped);
      break;
    default:
      return false;
  }
  RiddenVehicleControls c;
  if (!v || !Controls(v, c)) return false;
  const int32_t action = Image().Get<int32_t>(offsetof(Img, action));
  // This action concerns the ped alone: its collision comes back and the vehicle is not touched.
  if (action == 2) {
    if (CEntity* body = PedBody(context)) body->SetFlag(kEfUsesCollision, true);
    return true;
  }
  if (action != 1) return false;
  if (c.vehicleClass == kVehicleClassBike) {
    v->SetStatus(kStatusBoarding);
    v->SetIsStatic(false);
    Write<int32_t>(c.autopilotOrder, kHoldForActionOrder);
    // A bike is stopped dead and braked in full. A car, further down, gets the hold order without
    // its speed being changed.
    if (c.body) c.body->moveSpeed = CVector();
    Write(c.brakePedal, 1.0f);
    return true;
  }
  v->SetIsStatic(false);
  // As in boarding, a car's status changes only for the player, while a bike's changes for any
  // ped.
  if (IsPlayer(context)) v->SetStatus(kStatusBoarding);
  Write<int32_t>(c.autopilotOrder, kHoldForActionOrder);
  return true;
}
