/*
 * Works out afresh on each Update what one racer does this frame. The race facts, vehicle,
 * controls and autopilot pointers are gathered into a local Racer that the helpers share, so no
 * driving decision is carried over in the track between calls. Before the start the racer is held
 * still. Afterwards the race's upkeep has to run before place, target and pace are read, because
 * those feed the choice of manoeuvre. Bikes and racers on foot end in a movement order, while cars
 * get an autopilot mode and a cruise speed.
 */
#include "acttree/controller/race_track.h"

#include <algorithm>
#include <cmath>

#include "acttree/controller/bike_riding_tracks.h"
#include "acttree/controller/controller_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/collision/col_model.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"

namespace {
constexpr uint32_t kLineOption = 1;
constexpr int32_t kModeBlock = 3;
constexpr int32_t kModeRam = 5;
constexpr int32_t kModeFollow = 8;
constexpr int32_t kModeSwerve = 25;
constexpr uint32_t kAttackFlags = 0x1C408;
constexpr uint32_t kRideFlags = 0xC010;
constexpr uint32_t kRideBrakingFlags = 0xC000;
constexpr float kArrival = 0.3f;
constexpr int32_t kArcadeCarType = 10;
constexpr uint8_t kStatusWrecked = 5;
constexpr uint32_t kRocketSlice = 16;
// Compared with a squared distance, so the reach is about 14 units.
constexpr float kRocketRange2 = 200.0f;
constexpr uint32_t kRocketHoldMs = 6000;

CVector Unit(CVector v) {
  v.Normalise();
  return v;
}

bool Clear(const CVector& from, const CVector& to) {
  return CWorld::IsLineOfSightClear(from, to, kLineOption);
}

// Gives the point the stated length along the line, wherever "to" lies: from (0,0,0) to (10,0,0)
// with length 2 it is (2,0,0).
CVector Towards(const CVector& from, const CVector& to, float length) {
  return from + length * Unit(to - from);
}

// The flag is tested first because the static cast itself checks nothing.
CVector VelocityOf(CEntity* e) {
  return e && e->GetFlag(kEfPhysical) ? static_cast<CPhysical*>(e)->moveSpeed : CVector();
}

// Half the vehicle's width to its right, from its collision box.
float HalfWidth(CEntity* vehicle) {
  const CColModel* col = vehicle ? vehicle->GetColModel() : nullptr;
  return col ? col->boundingMax.x : 0.0f;
}

uint8_t SpeedByte(float v) { return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0f, 255.0f)); }

// Working set for a single Update. The autopilot members are pointers that may be null, so the
// setters skip a missing field and Cruise reads it as 0.
struct Racer {
  CPed* ped = nullptr;
  CEntity* me = nullptr;
  CEntity* vehicle = nullptr;
  RiddenVehicleControls controls;
  IdleAutopilot autopilot;
  RaceTrackFacts facts;
  float aggression = 0.0f;
  CVector target;
  float speed = 1.0f;

  // Statistics are numbered from 1, so Stat(13) reads stats[12] and n must be at least 1.
  float Stat(int32_t n) const { return facts.stats[n - 1]; }
  void SetMode(int32_t mode) const {
    if (autopilot.mode) *autopilot.mode = mode;
  }
  void SetState(uint8_t state) const {
    if (autopilot.autopilotState) *autopilot.autopilotState = state;
  }
  void SetCruise(uint8_t v) const {
    if (autopilot.cruiseSpeedByte) *autopilot.cruiseSpeedByte = v;
  }
  uint8_t Cruise() const { return autopilot.cruiseSpeedByte ? *autopilot.cruiseSpeedByte : 0; }
};

// Runs on every update until the race starts. Clearing the request alone would leave the vehicle
// rolling, so its linear and turning speeds are zeroed as well.
void HoldStill(Racer& r) {
  if (PedActionRequests* q = svc::Peds().ActionRequests(r.ped)) {
    q->IntentionSpeed = 0.0f;
    q->IntentionDirection[0] = q->IntentionDirection[1] = q->IntentionDirection[2] = 0.0f;
  }
  if (!r.vehicle) return;
  if (r.vehicle->GetFlag(kEfPhysical)) {
    auto* body = static_cast<CPhysical*>(r.vehicle);
    body->moveSpeed = CVector();
    body->turnSpeed = CVector();
  }
  if (r.controls.vehicleClass == kVehicleClassCar && r.controls.tempAction)
    *r.controls.tempAction = 1;
}

// Also serves a racer without a vehicle, who skips the rival logic and simply heads for the
// target. The result of the movement order becomes the result of Update.
bool RideBranch(Racer& r) {
  const CVector P = r.me->GetPosition();
  CPed* rival = svc::Peds().CurrentTargetPed(r.ped);
  if (!rival) rival = svc::Peds().PlayerPed();
  CEntity* w = rival ? svc::Peds().PedEntity(rival) : nullptr;
  CEntity* wVehicle = rival ? svc::Peds().RiddenVehicle(rival) : nullptr;
  const bool onBike = r.vehicle && r.controls.vehicleClass == kVehicleClassBike;
  CVector T = r.target;
  if (onBike && w && wVehicle) {
    const CVector Q = w->GetPosition();
    const CVector V = VelocityOf(wVehicle);
    const CVector RR = wVehicle->GetMatrix().right;
    const float d2 = (P - Q).MagnitudeSqr();
    const CVector N = T - P, n = Unit(N);
    const CVector B = r.vehicle->GetPosition();
    const CVector myRight = r.vehicle->GetMatrix().right;
    const float A = r.aggression;
    const bool moving = V.MagnitudeSqr() > 0.005f;
    // Cosine between the way to the target and the way to the rival: 1 is straight ahead, 0 abeam
    // and -1 behind.
    const float toward = n.Dot(Unit(Q - P));
    const bool rivalOnRight = myRight.Dot(Q - B) > 0.0f;
    // Higher aggression widens the accepted angles: at 0.8 both cosines need only exceed -0.2. The
    // rival must also be moving and within 10 units.
    if (A > 0.6f && d2 < 100.0f && moving && n.Dot(Unit(V)) > 1.0f - 1.5f * A &&
        toward > 1.0f - 1.5f * A) {
      CVector aim = wVehicle->GetPosition() + 30.0f * V;
      // Both half widths plus a gap of 0.2, so the two bikes can run side by side without
      // overlapping.
      const float c = HalfWidth(r.vehicle) + HalfWidth(wVehicle) + 0.2f;
      CVector side = aim;
      side.x += (rivalOnRight ? -c : c) * RR.x;
      side.y += (rivalOnRight ? -c : c) * RR.y;
      if (N.Dot(side - P) > 0.85f && Clear(B, Towards(B, side, 2.0f))) aim = side;
      r.SetMode(kModeBlock);
      float speed;
      // With Stat(5) at 40, a lead of -50 keeps the race's own pace, while -30 raises the speed to
      // at least Stat(1).
      if (r.facts.lead < -r.Stat(5)) {
        r.SetCruise(SpeedByte(r.speed));
        speed = r.speed;
      } else {
        r.SetCruise(SpeedByte(r.Stat(1)));
        speed = std::max(r.speed, r.Stat(1));
      }
      return svc::Peds().MoveTo(r.ped, aim, kAttackFlags, speed, kArrival);
    }
    // The give-way case: a rival within about 2.8 units, roughly alongside, travelling towards the
    // target but also closing in on this racer.
    if (A < 0.5f && d2 < 8.0f && moving && V.Dot(N) > 0.0f && V.Dot(Q - P) < 0.0f &&
        toward > -0.8f && toward < 0.8f) {
      const float e = (T - P).Magnitude();
      bool swerve = false;
      CVector side = T;
      if (rivalOnRight && Clear(B, B - 2.0f * myRight)) {
        swerve = true;
        // The shift grows with the distance to the target: 10 units away moves it 3 units
        // sideways.
        side = T - 0.3f * e * RR;
      } else if (Clear(B, B + 2.0f * myRight)) {
        swerve = true;
        side = T + 0.3f * e * RR;
      }
      if (swerve && e > 6.0f && N.Dot(side - P) > 0.92f && Clear(B, Towards(B, side, 3.0f)))
        T = side;
      r.SetMode(swerve ? kModeSwerve : kModeFollow);
    } else {
      r.SetMode(kModeFollow);
    }
  } else if (onBike) {
    r.SetMode(kModeFollow);
  }
  uint32_t flags = kRideFlags;
  if (onBike) {
    r.SetCruise(SpeedByte(r.speed));
    if (r.controls.gasPedal && *r.controls.gasPedal < -0.001f) flags = kRideBrakingFlags;
  }
  return svc::Peds().MoveTo(r.ped, T, flags, r.speed, kArrival);
}

void FollowRaceLine(Racer& r) {
  r.SetCruise(SpeedByte(r.Stat(2)));
  r.SetState(2);
  r.SetMode(kModeFollow);
  svc::Vehicles().RaceLineDriveTo(r.vehicle, r.target);
}

// Picks a mode and cruise speed first, then scales that speed by the gap to the player, then
// considers a rocket. The caller guarantees a vehicle.
bool CarBranch(Racer& r) {
  CPed* player = svc::Peds().PlayerPed();
  CEntity* pe = player ? svc::Peds().PedEntity(player) : nullptr;
  if (!pe) {
    FollowRaceLine(r);
    return true;
  }
  CEntity* pv = svc::Peds().RiddenVehicle(player);
  const CVector P = r.me->GetPosition();
  const CVector G = pv ? pv->GetPosition() : pe->GetPosition();
  const float d2 = (P - G).MagnitudeSqr();
  CVector S;
  svc::Peds().PlayerSpeed(S);
  const CVector g = Unit(G - P), n = Unit(r.target - P);
  const float A = r.aggression;
  const float ng = n.Dot(g);
  const bool near = d2 < 100.0f && S.MagnitudeSqr() > 0.017f;
  // Lower places are ahead. A place of 0 on either side makes both flags false, so no stretching
  // is applied.
  const bool playerFirst = r.facts.playerPlace > 0 && r.facts.playerPlace < r.facts.place;
  const bool racerFirst = r.facts.place > 0 && r.facts.place < r.facts.playerPlace;
  // The upper limit of 0.707 leaves out a player less than 45 degrees off the racer's line. At
  // aggression 0.8 the lower limit is -0.6, so one somewhat behind can still be rammed.
  if (A > 0.7f && near && n.Dot(Unit(S)) > 1.0f - A && ng > 1.0f - 2.0f * A && ng < 0.707f) {
    r.SetState(3);
    r.SetMode(kModeRam);
    r.SetCruise(SpeedByte(r.Stat(1)));
  } else if (A > 0.45f && near && playerFirst && ng > 1.0f - A && ng < 0.707f) {
    r.SetState(3);
    r.SetMode(kModeBlock);
    r.SetCruise(SpeedByte(r.Stat(1)));
  } else {
    FollowRaceLine(r);
  }
  // Scales the byte written just above, so this must follow the mode choice: a cruise of 30 with
  // Stat(4) at 0.8 becomes 24.
  if (playerFirst && d2 > r.Stat(3) * r.Stat(3))
    r.SetCruise(SpeedByte(static_cast<float>(r.Cruise()) * r.Stat(4)));
  else if (racerFirst && d2 > r.Stat(5) * r.Stat(5))
    r.SetCruise(SpeedByte(static_cast<float>(r.Cruise()) * r.Stat(6)));
  // An arcade car fires at a player close ahead on its line, once the start has settled.
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (svc::Vehicles().VehicleType(r.vehicle) == kArcadeCarType &&
      r.vehicle->GetStatus() != kStatusWrecked && r.me->IsFrameSliceDue(kRocketSlice) &&
      d2 < kRocketRange2 && ng > 1.0f - 0.3f * A && now > r.facts.startTime + kRocketHoldMs)
    svc::Vehicles().FireArcadeRocket(r.vehicle, r.ped);
  return true;
}
}  // namespace

// A base of 0.3 in fourth place gives 0.5, and 0.9 in fifth is cut to 1.
float RacerAggression(float baseAggression, int32_t place) {
  return std::clamp(baseAggression + 0.05f * static_cast<float>(place), 0.0f, 1.0f);
}

RaceTrack::RaceTrack() : ContextTrack(sizeof(RaceTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool RaceTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

bool RaceTrack::Update(float) {
  Racer r;
  r.ped = m_context ? m_context->Ped : nullptr;
  r.me = r.ped ? svc::Peds().PedEntity(r.ped) : nullptr;
  if (!r.me || !svc::Minigames().RaceFacts(r.ped, r.facts) || !r.facts.race) return false;
  r.vehicle = svc::Peds().RiddenVehicle(r.ped);
  if (r.vehicle) svc::Vehicles().RiddenControls(r.vehicle, r.controls);
  svc::Vehicles().StalledAutopilot(r.ped, r.autopilot);
  // Returns true while waiting, so the track is still there when the race starts.
  if (!r.facts.started) {
    HoldStill(r);
    return true;
  }
  if (!svc::Minigames().RaceUpdateRacer(r.ped)) return false;
  // The upkeep may reorder the racers: read the record afresh.
  if (!svc::Minigames().RaceFacts(r.ped, r.facts) || !r.facts.racer) return false;
  r.aggression = RacerAggression(r.Stat(13), r.facts.place);
  if (!svc::Minigames().RaceSteeringTarget(r.ped, svc::Peds().BikePathSmoothing(r.ped), &r.target))
    return false;
  r.speed = svc::Minigames().RaceSpeedFactor(r.ped);
  // Everything that is neither on foot nor on a bike goes to CarBranch, which therefore uses the
  // vehicle without a null test.
  if (!r.vehicle || r.controls.vehicleClass == kVehicleClassBike) return RideBranch(r);
  return CarBranch(r);
}
