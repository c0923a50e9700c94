// The bike's control step, its suspension and its two wheels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_vehicle.h"
#include "platform/crand.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "vehicles/bike.h"
#include "world/entities/safe_ref.h"
#include "vehicles/vehicle_buoyancy.h"

namespace {
constexpr float kDegree = 3.14159265f / 180.0f;
constexpr int32_t kTypePoliceBike = 3;
constexpr int32_t kTypeScooter = 8;
constexpr int32_t kTypeMountainBike = 13;
// The two bike types whose riders keep their own pitch in the air.
constexpr int32_t kTypeStuntBikeA = 2;
constexpr int32_t kTypeStuntBikeB = 11;
float GetAdhesiveLimit(const CColContact& c) {
  return svc::Gameplay().AdhesiveLimit(c.surfaceA, c.surfaceB);
}
float Random01() { return static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax); }
// In the air with his trails on, a stunt rider pitching the bike keeps it
// to himself: neither the lean nor the stabiliser fights him.
bool RiderPitchesTheJump(const CBike& b, int32_t type) {
  return b.trailsOn && std::fabs(b.pitchInput) > 0.01f && b.pitchControl &&
         (type == kTypeStuntBikeA || type == kTypeStuntBikeB);
}
}  // namespace

// Tokens count from 2: token 2 is values[0] and token 17 is values[15], so no token below 2 may be
// passed. Without a bike record each value reads as 0.
float CBike::BikeValue(int32_t token) const {
  const BikeHandlingRecord* b = handling ? gHandlingManager.GetBikeRecord(handling->id) : nullptr;
  return b ? b->values[token - 2] : 0.0f;
}

// --- Control step ------------------------------------------------------------------------------

void CBike::Pedal(float amount) {
  sprintAmount += amount;
  // The older time is saved before it is overwritten; UpdateSprint needs the last two strokes to
  // tell a rhythm.
  previousPedalTime = lastPedalTime;
  lastPedalTime = CFrameTimer::m_gameTimeMs;
}

// Four cases: the police bike and the scooter only lose effort, an AI rider gains or loses by
// `aiGain`, and any other bike fades slowly or fully by the rhythm of its pedal strokes.
// ProcessControl draws `aiGain` so that it is true in about seven steps of eight.
void CBike::UpdateSprint(float dt, uint32_t now, bool aiGain) {
  const BikeButes& b = gBikeButes;
  const int32_t type = GetVehicleType();
  CPed* r = GetDriver();
  if (type == kTypePoliceBike || type == kTypeScooter) {
    sprintAmount = std::clamp(sprintAmount - b.SprintDecay * dt, 0.0f, 1.0f);
  } else if (r && !r->IsPlayer()) {
    const float a = aiGain ? sprintAmount + b.AISprintRate * dt : sprintAmount - b.SprintDecay * dt;
    sprintAmount = std::clamp(a, 0.0f, 1.0f);
  } else if (now < lastPedalTime + 400 && lastPedalTime < previousPedalTime + 400) {
    // Pedalling in rhythm: the effort barely fades and may pass full.
    sprintAmount = std::clamp(sprintAmount - 0.1f * b.SprintDecay * dt, 0.0f, 1.1f);
  } else {
    sprintAmount = std::clamp(sprintAmount - b.SprintDecay * dt, 0.0f, 1.0f);
  }
}

void CBike::SetSteerAngle(float a) {
  const bool returning = (a * steerAngle < 0.0f) || std::fabs(steerAngle) > std::fabs(a);
  const float rate = returning ? gBikeButes.SteerRateReturn : gBikeButes.SteerRateOut;
  const float step = rate * CFrameTimer::m_timeStep;
  if (std::fabs(a - steerAngle) <= step)
    steerAngle = a;
  else
    steerAngle += a > steerAngle ? step : -step;
}

// The result keeps the unit of the handling record, and ProcessLean multiplies it by kDegree.
// Standing still or rolling back gives the full lock; the faster the bike goes forward, the less
// of it is left.
float CBike::GetSteerLock() {
  if (!handling) return 0.0f;
  const float f = DotProduct(moveSpeed, GetMatrix().forward);
  if (f <= 0.0f) return handling->steeringLock;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const float maxLean = gBikeButes.MaxLean;
  float k;
  // `k` is 1 just after a stroke and rises with the time since: 1500 ms gives 1.1. An almost
  // upright bike, or one not pedalled for 3 seconds, gets 1.2 at once.
  if (now <= lastPedalTime + 50)
    k = 1.0f;
  else if (storedSteerLock > 1.19f || now > lastPedalTime + 3000 ||
           std::fabs(leanAngle) < 0.1f * maxLean)
    k = 1.2f;
  else
    k = static_cast<float>(now - lastPedalTime) / 3000.0f * 0.2f + 1.0f;
  const float l = (std::fabs(leanAngle) + 0.05f) / (1.1f * maxLean);
  const float S = handling->gearTable.topSpeed * k * (0.55f * l * l + 0.7f);
  storedSteerLock = S;
  if (S <= 0.0f) return handling->steeringLock;
  const float m = BikeValue(17);
  // Up to S the share falls from 1 to m along a square: with m = 0.2, half of S leaves 0.25 * 0.8
  // + 0.2 = 0.4. Beyond S it falls in a line, 1.5 S giving -0.2, which the floor on the next line
  // lifts to 0.1.
  float g = f > S ? m - (f - S) * (1.0f - m) / S : (1.0f - f / S) * (1.0f - f / S) * (1.0f - m) + m;
  g = std::max(g, std::min(m, 0.1f));
  return handling->steeringLock * g;
}

void CBike::LimitSpeed() {
  if (!handling) return;
  const float cap = handling->gearTable.topSpeed * gBikeButes.TopSpeedFactor;
  const float h = moveSpeed.Magnitude2D();
  if (h > cap && h > 0.0f) {
    moveSpeed.x *= cap / h;
    moveSpeed.y *= cap / h;
  }
}

void CBike::ProcessHop() {
  if (!IsDriven() || hopRequest == 0.0f) return;
  const CMatrix& m = GetMatrix();
  // Only a raised nose adds to the hop. With forward.z at 0.2 a squared speed of 0.1 adds 0.2; the
  // extra stops at 0.4.
  const float u = std::max(m.forward.z, 0.0f);
  const float h = std::min(moveSpeed.MagnitudeSqr() * u / 0.1f, 0.4f);
  const CVector dir = 0.85f * CVector(0.0f, 0.0f, 1.0f) + 0.15f * m.up;
  ApplyImpulse((BikeValue(18) * hopRequest * (1.0f + h) * mass) * dir);
  // Spent here, so one request gives one hop; without a driver it stays pending.
  hopRequest = 0.0f;
}

void CBike::ProcessControlInputs() {
  CPed* r = GetDriver();
  if (!r) return;
  handbrake = 0;
  hornCounter = 0;
  float s = 0.0f, q = 0.0f;
  if (r->IsPlayer()) {
    s = GetPadButtonValue(16, 0);
    q = GetPadButtonValue(17, 0);
  } else {
    const CVector d = GetDriverIntentDirection() * r->Requests()->IntentionSpeed;
    s = -d.x;
    q = d.y;
  }
  if (std::fabs(s) < gBikeButes.SteerDeadZone) s = 0.0f;
  if (std::fabs(q) < gBikeButes.PitchDeadZone) q = 0.0f;
  steerInput = std::clamp(s, -1.0f, 1.0f);
  pitchInput = std::clamp(q, -1.0f, 1.0f);
  // With input locked the brakes override what was set before, and the speed is cut to 0.28 at
  // once: 0.56 is halved in a single step.
  if (!UserInputManager::IsPlayerInputAllowed()) {
    handbrake = 1;
    brakePedal = 1.0f;
    gasPedal = 0.0f;
    const float v = moveSpeed.Magnitude();
    if (v > 0.28f) moveSpeed *= 0.28f / v;
  }
}

// Prepares controls and flags for the state the bike is in. False means the bike was moved along
// the road without physics, and ProcessControl must then skip everything after it.
bool CBike::ProcessStatus() {
  airResistance = IsDriven() ? 0.01f : 0.1f;
  bikeFlags &= static_cast<uint8_t>(~kBikePhysics);
  const uint8_t status = GetStatus();
  // Only the player's jumps draw trails.
  if (status >= kStatusAIRoads && status <= 7) SetMotionBlurTrails(false);
  switch (status) {
    case kStatusPlayer:
      bikeFlags =
          static_cast<uint8_t>((bikeFlags & ~kBikeMounting) | kBikePhysics | kBikeControlled);
      ProcessControlInputs();
      PruneCollisionRecords();
      break;
    case 1:
      bikeFlags |= kBikeControlled;
      break;
    case kStatusAIRoads:
      // Along the road network without physics: the wheels only turn.
      autopilot.UpdateOrder(this);
      SteerTowardsTarget();
      autopilot.FollowRoadSimple(this);
      // No suspension step runs in this state, so the ground contact is set by hand.
      groundedWheels = 2;
      rearGrounded = 1;
      for (float& a : wheelAngle)
        a += -DotProduct(GetMatrix().forward, moveSpeed) / (0.5f * wheelSize) *
             CFrameTimer::m_timeStep;
      if (hornCounter) --hornCounter;
      return false;
    case kStatusAISteered:
      bikeFlags = static_cast<uint8_t>((bikeFlags & ~(kBikeMounting | kBikeControlled)) |
                                       kBikePhysics | (IsSeatOccupied(0) ? kBikeControlled : 0));
      autopilot.UpdateOrder(this);
      SteerTowardsTarget();
      PruneCollisionRecords();
      break;
    case kStatusAbandoned:
      handbrake = 1;
      brakePedal = 0.0f;
      bikeFlags &= static_cast<uint8_t>(~(kBikeMounting | kBikeControlled));
      break;
    case kStatusWrecked:
      brakePedal = 0.05f;
      handbrake = 1;
      SetSteerAngle(0.0f);
      bikeFlags &= static_cast<uint8_t>(~kBikeControlled);
      break;
    case 6:
      // It rolls freely until its speed drops below 0.1, and is then held by the brakes.
      if (moveSpeed.MagnitudeSqr() < 0.01f) {
        brakePedal = 1.0f;
        handbrake = 1;
      } else {
        handbrake = 0;
        brakePedal = 0.0f;
      }
      SetSteerAngle(0.0f);
      bikeFlags &= static_cast<uint8_t>(~kBikeControlled);
      break;
    case kStatusHeldByAction: {
      CPed* r = GetDriver();
      if (r && r->IsInVehicle())
        bikeFlags |= kBikeControlled;
      else
        bikeFlags &= static_cast<uint8_t>(~kBikeControlled);
      brakePedal = 1.0f;
      moveSpeed = CVector();
      break;
    }
    default:
      break;
  }
  if (status == kStatusAbandoned || status == kStatusWrecked || status == 6) {
    hornCounter = 0;
    gasPedal = 0.0f;
  }
  if (status != kStatusPlayer && hornCounter) --hornCounter;
  return true;
}

void CBike::ProcessLean(float dt) {
  // A wheel counts for a short while after it lifts, as ProcessSuspension lets groundMemory run
  // down, so small bumps don't drop the lean.
  const bool grounded = supported || groundMemory[0] > 0.0f || groundMemory[1] > 0.0f;
  const bool held = bikeFlags & (kBikeMounting | kBikeOnStand | kBikeControlled);
  if (held && grounded) {
    float f = 0.0f;
    if (groundedWheels == 0) {
      const float lock = GetSteerLock() * kDegree;
      if (lock != 0.0f) f = steerAngle / lock * -0.5f * dt / std::max(dt, 0.5f);
    }
    float M = BikeValue(6);
    if (tyreState[0] == 1) M *= 0.4f;
    f = std::clamp(f, -M, M);
    const float h = std::pow(BikeValue(8), dt);
    leanTarget = h * leanTarget + (1.0f - h) * std::asin(f);
  } else {
    leanTarget *= std::pow(0.95f, dt);
  }
  // On the ground the steer sets the lean directly and replaces the smoothed value, which
  // therefore lasts only on the stand or without a usable top speed. In the air the decay above
  // stands.
  if (!(bikeFlags & kBikeOnStand) && grounded && handling && handling->gearTable.topSpeed > 0.0f) {
    const float maxLean = gBikeButes.MaxLean;
    float t = -steerAngle * gBikeButes.LeanPerSteer *
              std::fabs(DotProduct(moveSpeed, GetMatrix().forward)) / handling->gearTable.topSpeed;
    t = std::clamp(t, -maxLean, maxLean);
    // Applied after the clamp, so a slide may lean beyond MaxLean.
    if (slideAmount > 0.0f) t *= 1.85f;
    leanTarget = t;
  }
  leanAngle = leanTarget;
}

// Turns the bike toward the lean that ProcessLean chose, so it has to run after ProcessPhysics. It
// builds the wanted up vector from heading and lean and pushes at a point above the centre of mass
// along the difference to the real one; a bike already at the wanted lean gets no push.
void CBike::ApplyLeanTorque() {
  if (RiderPitchesTheJump(*this, GetVehicleType())) return;
  if (!(bikeFlags & (kBikeMounting | kBikeOnStand | kBikeControlled))) return;
  const CMatrix& m = GetMatrix();
  const float h = std::atan2(-m.forward.x, m.forward.y);
  CVector t(std::cos(h) * std::sin(leanAngle), std::sin(h) * std::sin(leanAngle),
            std::cos(leanAngle));
  t.Normalise();
  CVector f = m.forward;
  if (groundedWheels == 2) f = CrossProduct(m.right, groundNormal);
  // Without its part along the bike's length the push only rolls the bike and leaves its pitch
  // alone.
  t = t - DotProduct(t, f) * f;
  t.Normalise();
  const CVector d = t - m.up;
  const CVector at = TransformDirection(m, centreOfMass) + m.up;
  if (bikeFlags & kBikeMounting) {
    const float k = m.up.z < 0.0f ? 1.0f - m.up.z : 1.0f;
    ApplyTurnImpulse((turnMass * k * 0.23f) * d, at);
  } else {
    ApplyTurnImpulse((turnMass * 0.18f) * d, at);
    // 0.0016 is 0.04 squared: being ridden, or rolling faster than that, takes the bike off its
    // stand.
    if (IsDriven() || moveSpeed.Magnitude2D() * moveSpeed.Magnitude2D() > 0.0016f)
      bikeFlags &= static_cast<uint8_t>(~kBikeOnStand);
  }
}

// The order counts: ProcessWheels fills the ground memory and wheel count that ProcessLean reads,
// and ProcessLean sets the angle that ApplyLeanTorque uses afterwards.
void CBike::ProcessPhysics() {
  const float dt = CFrameTimer::m_timeStep;
  if (handling)
    centreOfMass =
        CVector(handling->centreOfMass[0], handling->centreOfMass[1], handling->centreOfMass[2]);
  if (bikeFlags & (kBikeMounting | kBikeOnStand)) brakePedal = 1.0f;
  if (!(bikeFlags & (kBikeMounting | kBikeOnStand | kBikeControlled))) {
    // A bike nobody holds turns its bars toward the side it leans to.
    const float rz = GetMatrix().right.z;
    if (rz >= 0.0f && steerAngle < 25.0f * kDegree)
      steerAngle += 0.5f * kDegree * dt;
    else if (rz < 0.0f && steerAngle > -25.0f * kDegree)
      steerAngle -= 0.5f * kDegree * dt;
  }
  CPhysical::ProcessControl();
  ProcessWater();
  ProcessWheels(dt);
  if (CPed* r = GetDriver(); r && r->IsPlayer()) ProcessPadVibration();
  ProcessLean(dt);
  UpdateSuspensionDisplay();
  if (hornCounter) --hornCounter;
}

// Static, frozen and road-following bikes leave early, so the later resets, pedals included, are
// not reached for them. Otherwise the slide, balance, stabiliser and sleep steps work with the
// grounded wheels and ground memory of the step before, since ProcessPhysics renews these only
// after them.
void CBike::ProcessControl() {
  SyncBikeButes();
  const float dt = CFrameTimer::m_timeStep;
  CPed* r = GetDriver();
  // For a bike without a player, braking wins over gas; a player may hold both.
  if ((!r || !r->IsPlayer()) && brakePedal > 0.0f) gasPedal = 0.0f;
  ProcessHop();
  if (GetFlag(kEfStatic)) return;
  UpdateSprint(dt, CFrameTimer::m_gameTimeMs, (plat::CRand() & 7) != 0);
  flags1 &= static_cast<uint8_t>(~kVehFlags1PhysicsDone);
  bikeFlags &= static_cast<uint8_t>(~kBikeControlled);
  UpdateAreaFreeze();
  if (flags3 & kVehFlags3Frozen) return;
  UpdateFade();
  if (!ProcessStatus()) return;
  ProcessSlide();
  ProcessPlayerBalance();
  ProcessStabiliser();
  ProcessSleep();
  ProcessGroundEntities();
  ProcessCrashTest();
  activeSpheres = IsSeatOccupied(0) ? 8 : 5;
  ProcessPhysics();
  ResetWheelCompression();
  ApplyLeanTorque();
  if (physFlagsB & kPhysBFixed) {
    moveSpeed = CVector();
    turnSpeed = CVector();
  }
  // Cleared only now, as ProcessPlayerBalance and ProcessSleep read it above.
  flags2 &= static_cast<uint8_t>(~kVehFlags2Touched);
  if (!(flags1 & kVehFlags1PhysicsDone) && !scannedThisFrame) ScanPedsForPhysicsVehicle(this);
  scannedThisFrame = 0;
  // The pedals last for one step and must be pressed again for the next.
  gasPedal = brakePedal = 0.0f;
}

void CBike::ProcessWater() {
  if (!handling || handling->buoyancyPercentage == 0 || mass <= 0.0f) return;
  const float g = GetGravity();
  // A lower percentage gives a larger constant: 80 makes it 1.25 times the weight. Zero was ruled
  // out above, as it divides here.
  const float constant = g * mass * 100.0f / static_cast<float>(handling->buoyancyPercentage);
  CVector point;
  CVector impulse;
  if (!gVehicleBuoyancy.ProcessBuoyancy(this, constant, &point, &impulse)) {
    inDeepWater = 0;
    halfSubmerged = 0;
    inWater = 0;
    return;
  }
  inWater = 1;
  const float dt = CFrameTimer::m_timeStep;
  // The lift as a share of the weight, so f = 1 means the water carries the whole bike. dt is held
  // at 0.5 or more so that a very short step can't blow up the quotient.
  const float f = impulse.z / (g * mass * std::max(dt, 0.5f));
  const float drag = std::pow(std::max(1.0f - 0.05f * f, 0.0f), dt);
  moveSpeed = moveSpeed * drag;
  turnSpeed = turnSpeed * drag;
  ApplyImpulse(impulse);
  ApplyTurnImpulse(impulse, point);
  halfSubmerged = f > 0.22f ? 1 : 0;
  // 0.7 is deep enough only if a wheel carries almost nothing, that is with a compression of 0.95
  // or more.
  if (f > 0.85f || (f > 0.7f && (compression[0] >= 0.95f || compression[1] >= 0.95f))) {
    // Too deep to ride: the rider is washed off, and a bike nobody rides is left to the world.
    inDeepWater = 1;
    moveSpeed.z = std::max(moveSpeed.z, -0.1f);
    if (CPed* r = GetDriver()) {
      r->inWater = 1;
      r->GetPosition().z += 0.65f;
      KnockOffRider(-2, CColContact(), r);
    } else {
      SetCreatedBy(kCreatedByAmbient);
      SetEntitySafeReference(&owner, nullptr);
    }
    return;
  }
  inDeepWater = 0;
  if (f > 0.1f) {
    // f is at most 0.85 here, since deeper water returned above, so the base never falls below
    // 0.2775.
    const float k = std::pow(1.0f - f * f, 0.15f * dt);
    moveSpeed = moveSpeed * k;
    turnSpeed = turnSpeed * k;
  }
}

namespace {

bool PlayerBalanceActive(const CPed* ped) {
  if (!ped || !ped->IsPlayer()) return false;
  return static_cast<const CPlayerPed*>(ped)->balanceMeter.active != 0;
}

}  // namespace

void CBike::SteerTowardsTarget() {
  CPed* r = GetDriver();
  if (r) {
    const float* d = r->Requests()->IntentionDirection;
    // An all-zero wish means stop: for an AI rider D is then 0 in ApplyAIControls, which lifts the
    // gas and brakes, and the bars return to the middle.
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) {
      ApplyAIControls(0.0f, 0.0f, 0.0f);
      SetSteerAngle(0.0f);
      return;
    }
  }
  handbrake = 0;
  const CVector t = GetDriverIntentDirection();
  // Must come before the steering below, which reads the throttle scale and the gas set here.
  ApplyAIControls(t.x, t.y, t.z);
  const float L = handling ? handling->steeringLock * kDegree : 0.0f;
  // A target to the right has a positive x and gives a negative angle, as positive steer is to the
  // left. The 1.1 steers a little past the target.
  float a = std::atan2(-t.x, t.y) * 1.1f;
  float q = 1.0f;
  // The sharper the turn, the lower the throttle cap: a lock of 0.6 and an angle of 0.3 give 1.6,
  // and at the lock or beyond it is 1.
  if (L > std::fabs(a)) q = (L - std::fabs(a)) / L * 1.2f + 1.0f;
  throttleScale = std::max(0.0f, std::min(throttleScale, q));
  a = std::clamp(a, -L, L);
  if (gasPedal < 0.0f && t.y < 0.0f) a = -a;
  SetSteerAngle(a);
}

void CBike::ApplyAIControls(float d, float v, float /*unused*/) {
  CPed* r = GetDriver();
  if (!r || r->IsPlayer()) return;
  const float f = DotProduct(moveSpeed, GetMatrix().forward);
  const float e = v < 0.0f ? -1.0f : 1.0f;
  // A sideways wish adds to the size of the forward one and keeps its sign: v = 0.6 with d = 0.4
  // gives 0.8, v = -0.6 gives -0.8.
  const float D = v + std::fabs(0.5f * d) * e;
  // Read before the request is cleared, as a slide under way may go on at a lower speed than a new
  // one needs.
  const bool wasSliding = slideRequest != 0;
  const float request = r->Requests()->IntentionSpeed;
  throttleScale = request;
  slideRequest = 0;
  const float top = handling ? handling->gearTable.topSpeed : 0.0f;
  if (f > request * top) {
    gasPedal = 0.0f;
    if (D == 0.0f) brakePedal = 1.0f;
    return;
  }
  if (D > 0.0f) {
    // Races are not run here: the full pedal.
    throttleScale = 1.0f;
    gasPedal = D;
    brakePedal = 0.0f;
  } else if (D == 0.0f) {
    gasPedal = 0.0f;
    brakePedal = std::fabs(f) < 0.001f ? 0.1f : 1.0f;
  } else if (throttleScale < 0.001f) {
    gasPedal = 0.0f;
    brakePedal = 0.2f;
  } else if (f > 0.008f &&
             (wasSliding || moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y >
                                0.7f * gBikeButes.SlideMinSpeed * gBikeButes.SlideMinSpeed)) {
    slideRequest = 1;
    gasPedal = throttleScale;
    brakePedal = 0.5f;
  } else {
    // While the bike still rolls forward and the target is not far behind, a quarter of the
    // throttle drives it on round; otherwise D is negative and the gas goes into reverse.
    gasPedal = v > -0.65f && f > 0.008f ? throttleScale * 0.25f : D * throttleScale;
    brakePedal = 0.0f;
  }
}

void CBike::ProcessSlide() {
  CPed* r = GetDriver();
  if (!r || !r->IsInVehicle()) {
    slideAmount = 0.0f;
    slideRequest = 0;
    return;
  }
  const float dt = CFrameTimer::m_timeStep;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  const float speedSqr = moveSpeed.MagnitudeSqr();
  // A fast slide fades more slowly: k is 1 at low speed, 0.8 at a squared speed of 0.06 and never
  // less than 0.65.
  const float k = std::clamp(1.2f - speedSqr / 0.15f, 0.65f, 1.0f);
  // Kept from the step before, so that for the player only a fresh press starts a slide, not a
  // held button.
  const bool wasRequested = slideRequest != 0;
  slideAmount -= 0.025f * k * dt;
  const bool player = r->IsPlayer() && GetStatus() == kStatusPlayer;
  const bool wheelDown = previousCompression[0] < 1.0f || previousCompression[1] < 1.0f;
  const bool balancing = PlayerBalanceActive(r);
  if (player) slideRequest = GetPadButtonValue(6, 0) > 0.0f && !balancing && wheelDown ? 1 : 0;
  const int32_t type = GetVehicleType();
  if (slideAmount <= 0.0f) {
    slideAmount = 0.0f;
    if (slideRequest &&
        ((!wasRequested && moveSpeed.Magnitude2D() > gBikeButes.SlideMinSpeed) || !player)) {
      slideAmount = 1.0f;
      lastSlideTime = now;
    } else if (player && GetPadButtonValue(7, 0) > 0.0f && now < lastSlideTime + 250 &&
               type != kTypeScooter && wheelDown && !balancing) {
      // The kick out of a slide.
      lastSlideTime = 0;
      ApplyImpulse((0.12f * mass) * GetMatrix().forward);
    }
    return;
  }
  lastSlideTime = now;
  if (!slideRequest) {
    slideAmount = 0.0f;
    return;
  }
  if (!wheelDown) return;
  const CMatrix& m = GetMatrix();
  const float c = std::clamp(speedSqr / 0.2f, 0.5f, 1.0f);
  CVector u = moveSpeed;
  u.Normalise();
  // Grows as the travel turns away from the nose: 0.15 when they agree, 1.15 at a right angle.
  const float e = std::max(0.0f, 1.15f - DotProduct(u, m.forward));
  float kick = 0.09f * c * dt * mass * 0.5f * e;
  if (player && GetPadButtonValue(7, 0) == 0.0f) kick *= 0.5f;
  if (type == kTypeScooter) kick *= 0.5f;
  // One push slows the bike along its travel and the next drives it along its nose, which bends
  // the path round. At the start the first is 0 and the second 0.33 of the kick; both near the
  // full kick as slideAmount runs out.
  ApplyImpulse((-kick * (1.0f - slideAmount)) * u);
  ApplyImpulse((kick * (1.0f - 0.67f * slideAmount)) * m.forward);
  const float i = std::min(speedSqr / 0.05f + 0.5f, 1.2f);
  // The tail is pushed away from the steer, so the slide turns the bike into it (a positive
  // steer is to the left); pushed the steer's way it spun the bike against its steer.
  const float turn = (std::sin(wobblePhase) + slideAmount) * steerAngle * turnMass * 0.016f;
  ApplyTurnImpulse((turn * i * dt * 0.5f * DotProduct(u, m.forward)) * m.right,
                   wheelContact[1].point - GetPosition());
}

void CBike::ProcessPlayerBalance() {
  CPed* r = GetDriver();
  if (!r || !r->IsPlayer() || GetStatus() != kStatusPlayer) return;
  // Both wheels hanging free: the jump draws its trails.
  SetMotionBlurTrails(!(compression[0] < 1.0f) && !(compression[1] < 1.0f));
  const bool trails = trailsOn != 0;
  const CMatrix& m = GetMatrix();
  const float dt = CFrameTimer::m_timeStep;
  // With both wheels down, or one with the body within 45 degrees of the ground normal, the wheels
  // steer and this control lets go.
  if ((groundedWheels == 1 && !supported && DotProduct(groundNormal, m.up) >= 0.707f) ||
      (groundedWheels == 2 && !supported)) {
    pitchControl = 0;
    return;
  }
  const bool touchedInAir = (flags2 & kVehFlags2Touched) && groundedWheels == 0;
  // Air yaw and pitch control are tokens 19 and 20, ground yaw and pitch 21 and 22.
  float pitchScale = BikeValue(22);
  float yawScale = BikeValue(21);
  if ((trails || supported || touchedInAir) && BikeValue(20) > BikeValue(22)) {
    pitchScale = BikeValue(20);
    yawScale = BikeValue(19);
  }
  const CVector com = TransformDirection(m, centreOfMass);
  if (FindPlayerVehicle() == this) {
    // Once engaged, pitch control stays on until the wheels are down or the trails switch, even if
    // the input then leaves this range.
    if (pitchInput > -1.1f && pitchInput < 0.1f) pitchControl = 1;
    if (pitchControl) {
      const float w = DotProduct(turnSpeed, m.right);
      const float gain = pitchInput != 0.0f ? gBikeButes.PitchControl : gBikeButes.PitchDamping;
      // Drives the turn rate about the right axis toward -pitchInput * pitchScale; with no input
      // the target is 0 and the push only damps. The nose is the lever, and the yaw below works
      // alike with a sideways push.
      ApplyTurnImpulse((-(gain * (pitchInput * pitchScale + w) * mass) * dt) * m.up,
                       com + m.forward);
    }
  }
  const float w = DotProduct(turnSpeed, m.up);
  const float gain = steerInput != 0.0f ? gBikeButes.YawControl : gBikeButes.YawDamping;
  ApplyTurnImpulse((-(gain * (steerInput * yawScale - w) * mass) * dt) * m.right, com + m.forward);
}

void CBike::ProcessStabiliser() {
  const CMatrix& m = GetMatrix();
  const int32_t type = GetVehicleType();
  if ((bikeFlags & kBikeOnStand) && (std::fabs(m.right.z) > 0.35f || std::fabs(m.forward.z) > 0.5f))
    bikeFlags &= static_cast<uint8_t>(~kBikeOnStand);
  if (type == kTypeScooter && !(bikeFlags & kBikeControlled) && moveSpeed.Magnitude2D() < 0.006f)
    bikeFlags |= kBikeOnStand;
  if (RiderPitchesTheJump(*this, type)) return;
  if (!(bikeFlags & (kBikeMounting | kBikeOnStand | kBikeControlled))) return;
  const float dt = CFrameTimer::m_timeStep;
  const float wx = DotProduct(turnSpeed, m.right);
  const float wy = DotProduct(turnSpeed, m.forward);
  float rx = 0.9995f;
  float ry = 0.9f;
  float K = 40.0f;
  if (groundMemory[0] == 0.0f) {
    // Front wheel up: hold the wheelie near its limit.
    K = 100.0f;
    // The pitch damping is weakest at token 12's nose height and grows away from it: with 0.6
    // wanted and 0.5 reached it takes 0.025 off, and never more than 0.07.
    if ((groundMemory[1] > 0.0f || supported) && m.forward.z > 0.0f)
      rx -= std::min(std::fabs(BikeValue(12) - m.forward.z) * 0.25f, 0.07f);
    else
      rx = 0.98f;
  } else if (groundMemory[1] == 0.0f) {
    K = 100.0f;
    // The other way round for a raised rear wheel: damping is strongest at token 13's pitch, a
    // factor of 0.9, and back to normal from a third away.
    if (m.forward.z < 0.0f)
      rx = (std::min(std::fabs(BikeValue(13) - m.forward.z) * 0.3f, 0.1f) + 0.9f) * rx;
  }
  // Faster turning is damped harder: at wx = 0.1 and K = 40 the divisor is 1.4. The power makes it
  // fit the step length.
  rx = std::pow(rx / (K * wx * wx + 1.0f), dt);
  ry = std::pow(ry / (1000.0f * wy * wy + 1.0f), dt);
  const float dx = wx * (rx - 1.0f);
  const float dy = wy * (ry - 1.0f);
  const CVector com = TransformDirection(m, centreOfMass);
  ApplyTurnImpulse((-dy * turnMass) * m.up, com + m.right);
  ApplyTurnImpulse((dx * turnMass) * m.up, com + m.forward);
  float k = 0.06f;
  if (type != kTypePoliceBike) {
    if (m.up.z <= 0.0f && !(bikeFlags & kBikeMounting)) return;
    const bool leaning = groundedWheels == 1 && DotProduct(m.up, groundNormal) < 0.9f;
    k = supported || leaning ? 0.04f : 0.01f;
  }
  // Pushed at the top, as the lean is: pushed at the nose the bike only yawed, turning
  // against its lean.
  ApplyTurnImpulse((k * turnMass) * (CVector(0.0f, 0.0f, 1.0f) - m.up), com + m.up);
}

void CBike::ProcessSleep() {
  const uint8_t status = GetStatus();
  if (GetFlag(kEfNoRest) || (status != kStatusAbandoned && status != kStatusWrecked) || rider ||
      IsSeatOccupied(0))
    return;
  const CMatrix& m = GetMatrix();
  const bool wheelsDown = previousCompression[0] != 1.0f && previousCompression[1] != 1.0f;
  const bool still = moveSpeed.x == 0.0f && moveSpeed.y == 0.0f && moveSpeed.z == 0.0f;
  // A bike with no linear speed at all, untouched, upright and on its wheels, rests at once
  // without counting.
  const bool forced = !(flags2 & kVehFlags2Touched) && still && wheelsDown && m.up.z > 0.0f;
  // Averaging with earlier steps keeps one quiet step in a shaking bike from counting as rest.
  averageMoveSpeed = 0.5f * (averageMoveSpeed + moveSpeed);
  averageTurnSpeed = 0.5f * (averageTurnSpeed + turnSpeed);
  const float limit = 0.01f * CFrameTimer::m_timeStep;
  const bool quiet = averageMoveSpeed.MagnitudeSqr() <= limit * limit &&
                     averageTurnSpeed.MagnitudeSqr() <= limit * limit &&
                     lastImpactImpulse < 0.005f && m.up.z > 0.0f && wheelsDown;
  if (quiet || forced) {
    // Two up for a quiet step, one down for another: from 0 it takes 11 quiet steps in a row to
    // pass 20. The cap keeps the byte from wrapping.
    restCounter = static_cast<uint8_t>(std::min(restCounter + 2, 255));
    if (restCounter > 20 || forced) {
      SetIsStatic(true);
      moveSpeed = CVector();
      turnSpeed = CVector();
    }
  } else if (restCounter > 0) {
    --restCounter;
  }
}

void CBike::ProcessGroundEntities() {
  // Runs after ProcessSleep and so discards what that step has counted.
  flags2 &= static_cast<uint8_t>(~kVehFlags2OnEntity);
  if (groundEntity[0] || groundEntity[1]) {
    // A bike standing on another entity never goes to sleep.
    flags2 |= kVehFlags2OnEntity;
    restCounter = 0;
  }
}

// --- Suspension and wheels ---------------------------------------------------------------------

float CBike::GetWheelGrip(const CColContact& contact) const {
  float a = GetAdhesiveLimit(contact);
  const int32_t surface = contact.surfaceB;
  const int32_t type = GetVehicleType();
  if (type == kTypeMountainBike) return a * 1.4f;
  if (type == kTypeScooter) {
    if (surface == 0 || surface == 1 || surface == 6) return a * 1.4f;
    if (surface == 2 || surface == 3 || surface == 27 || surface == 54) return a * 0.65f;
    return a;
  }
  if (surface == 0 || surface == 1 || surface == 6) return a * 1.4f;
  return a;
}

namespace {
constexpr int32_t kSeasonWinter = 2;
constexpr uint8_t kTrackSoft = 1, kTrackSand = 2, kTrackSnow = 3;

bool WinterOutdoors() {
  return svc::Gameplay().Season() == kSeasonWinter && svc::World().CurrentAreaIsExterior();
}

// The grounds that hold snow deep enough to leave a track in.
bool HoldsSnow(uint8_t s) {
  return s <= 7 || s == 9 || s == 19 || (s >= 27 && s <= 29) || s == 31 || s == 43 || s == 45 ||
         s == 54 || s == 55 || (s >= 57 && s <= 59) || s == 61;
}
}  // namespace

void CBike::UpdateWheelTrack(int32_t wheel, bool winter) {
  const uint8_t s = wheelContact[wheel].surfaceB;
  if (winter) {
    if (HoldsSnow(s)) {
      wheelTrackKind[wheel] = kTrackSnow;
      wheelLooseSurface[wheel] = 1;
    }
  } else if (s == 3 || s == 5) {
    wheelTrackKind[wheel] = kTrackSoft;
  } else if (s == 27 || s == 54) {
    wheelTrackKind[wheel] = kTrackSand;
    wheelLooseSurface[wheel] = 1;
  }
}

void CBike::ProcessSuspension(float dt, CVector offsets[2]) {
  for (int32_t i = 0; i < 2; ++i) {
    const float len = suspensionLineLength[i];
    if (len > 0.0f && suspensionTravel[i] > 0.0f) {
      // Takes the part of the line beyond the travel out of the ratio: a line of 1.0 with travel
      // 0.8 gives f = 0.2, and a compression of 0.6 becomes 0.5. A free wheel stays at 1.
      const float f = 1.0f - suspensionTravel[i] / len;
      if (f < 1.0f) compression[i] = (compression[i] - f) / (1.0f - f);
    }
    if (tyreState[i] == 2) compression[i] = 1.0f;
    offsets[i] = CVector();
    if (WheelTouches(i)) {
      offsets[i] = wheelContact[i].point - GetPosition();
      offsets[i].z *= 0.05f;
    }
  }
  const bool winter = WinterOutdoors();
  for (int32_t i = 0; i < 2; ++i) {
    wheelTrackKind[i] = winter ? kTrackSnow : 0;
    wheelLooseSurface[i] = 0;
  }
  ApplySuspensionForces(offsets, winter);
  for (int32_t i = 0; i < 2; ++i) {
    if (!WheelTouches(i)) continue;
    const CVector v = CrossProduct(turnSpeed, offsets[i]) + moveSpeed;
    const CVector& n = wheelContact[i].normal;
    // On ground steeper than about 70 degrees the normal is not used as the support direction, and
    // the suspension's own is taken.
    const CVector dir = n.z > 0.35f ? -1.0f * n : suspensionDirection[i];
    if (handling) ApplySpringDamping(handling->value22, dir, offsets[i], v);
  }
  groundedWheels = 0;
  CVector normal;
  for (int32_t i = 0; i < 2; ++i) {
    if (WheelTouches(i))
      groundMemory[i] = 2.0f;
    else
      groundMemory[i] = std::max(0.0f, groundMemory[i] - dt);
    // A wheel that lifts stays grounded until 2 units of time have run out: with dt = 1 it counts
    // for one more step.
    if (groundMemory[i] > 0.0f) {
      ++groundedWheels;
      normal += wheelContact[i].normal;
    }
  }
  rearGrounded = groundMemory[1] > 0.0f;
  groundNormal = groundedWheels ? (1.0f / groundedWheels) * normal : CVector(0, 0, 1);
  if (DotProduct(groundNormal, GetMatrix().up) < -0.5f) groundNormal = -1.0f * groundNormal;
}

void CBike::ApplySuspensionForces(CVector offsets[2], bool winter) {
  const CMatrix& m = GetMatrix();
  const float dt = CFrameTimer::m_timeStep;
  const bool bothFlat =
      std::fabs(wheelContact[0].normal.z) > 0.93f && std::fabs(wheelContact[1].normal.z) > 0.93f;
  for (int32_t i = 0; i < 2; ++i) {
    if (!WheelTouches(i)) {
      const CVector end(0.0f, lineTopY[i], lineBottomZ[i]);
      offsets[i] = m.right * end.x + m.forward * end.y + m.up * end.z;
      continue;
    }
    UpdateWheelTrack(i, winter);
    if (!handling) continue;
    // The two shares add up to 1: value28 = 0.5 and forward.z = 0.4 give 0.55 to the front and
    // 0.45 to the rear. The cap keeps the rear share from going below 0.
    const float b = std::min(handling->value28 + m.forward.z * 0.125f, 1.0f);
    const float share = i == 0 ? b : 1.0f - b;
    CVector dir = suspensionDirection[i];
    if (bothFlat)
      dir = CVector(0.0f, 0.0f, -1.0f);
    else if (wheelContact[i].normal.z > 0.35f)
      dir = -1.0f * wheelContact[i].normal;
    ApplySpringForce(handling->value21, dir, offsets[i], compression[i], share, dt);
  }
  if (WheelTouches(0) && brakePedal - gasPedal > 0.9f && moveSpeed.Magnitude() > 0.02f &&
      !handbrake) {
    // Runs at a random 0.1 to 0.2 per unit of time, so the tail sways unevenly under hard braking.
    // ProcessSlide reads the same phase.
    wobblePhase += (0.5f * Random01() + 0.5f) * 0.2f * dt;
    if (WheelTouches(1))
      ApplyTurnImpulse((turnMass * std::sin(wobblePhase) * (-steerAngle * 0.3f) * 0.03f) * m.right,
                       offsets[1]);
  } else {
    wobblePhase = 0.0f;
  }
}

void CBike::ProcessWheels(float dt) {
  CVector offsets[2];
  ProcessSuspension(dt, offsets);
  if (!handling) return;
  const CMatrix& m = GetMatrix();
  const float K = handling->value9 * 0.001f;
  forwardSpeed = DotProduct(moveSpeed, m.forward);
  UpdateHandlebarAngle(dt);
  const float brake =
      brakePedal * handling->brakingDeceleration * ((bikeFlags & kBikePadlocked) ? 1000.0f : dt);
  HandlingGearTable& g = handling->gearTable;
  const bool player = GetStatus() == kStatusPlayer && IsDriven();
  float t = 2.0f;
  if (player && g.topSpeed > 0.0f) {
    throttleScale = std::fabs(playerTargetSpeed) / g.topSpeed;
    t = throttleScale;
  }
  float slope = 1.0f;
  if (GetVehicleType() == kTypeScooter) slope = player ? 0.3f * gasPedal + 0.7f : 1.0f;
  float gas = gasPedal;
  float target = GetTargetSpeed();
  if (slideAmount > 0.0f) {
    throttleScale = 1.0f;
    t = 1.0f;
    // In a slide the drive follows what is left of the slide and never aims above the present
    // forward speed, so the engine is not asked to speed the bike up.
    gas = slideAmount;
    target = std::min(target, forwardSpeed);
  }
  if (g.gearCount <= 1) {
    driveForce = g.GetDriveAcceleration(gas, forwardSpeed, this, slope, t, target);
  } else {
    const uint8_t before = gear;
    driveForce = g.GetGearedDriveAcceleration(gas, gear, forwardSpeed, this, slope, t, target);
    if (gear != before) OnGearChange();
  }
  for (int32_t i = 0; i < 2; ++i) {
    const float ratio = compression[i] < 1.0f ? compression[i] : 1.0f;
    const CVector local(0.0f, lineTopY[i],
                        lineTopZ[i] - suspensionTravel[i] * ratio - 0.5f * wheelSize);
    // Replaces the suspension offsets with the lowest point of each wheel: top 0, travel 0.4,
    // compression 0.5 and wheel size 0.6 give -0.2 - 0.3 = -0.5.
    offsets[i] = m.right * local.x + m.forward * local.y + m.up * local.z;
  }
  const float base0 = -DotProduct(suspensionDirection[0], wheelContact[0].normal) * K;
  const float base1 = -DotProduct(suspensionDirection[1], wheelContact[1].normal) * K;
  if (handling->flags & (1u << 21)) {
    ProcessRearWheel(base1, offsets[1], brake, driveForce, dt);
    ProcessFrontWheel(base0, offsets[0], brake, driveForce, dt);
  } else {
    ProcessFrontWheel(base0, offsets[0], brake, driveForce, dt);
    ProcessRearWheel(base1, offsets[1], brake, driveForce, dt);
  }
  const bool driven = gasPedal != 0.0f && throttleScale != 0.0f;
  if (!driven && brake <= 0.01f && std::fabs(moveSpeed.x) < 0.005f &&
      std::fabs(moveSpeed.y) < 0.005f && std::fabs(moveSpeed.z) < 0.02f && compression[0] < 0.9f &&
      compression[1] < 0.9f && !supported) {
    // Ends the creep of a standing bike; its vertical speed is left to the suspension.
    moveSpeed.x = moveSpeed.y = 0.0f;
    turnSpeed.z = 0.0f;
  }
}

void CBike::ProcessFrontWheel(float gripBase, const CVector& offset, float brake, float drive,
                              float dt) {
  if (bikeFlags & kBikePadlocked) wheelSpin[0] = 0.0f;
  if (groundMemory[0] <= 0.0f) {
    wheelSpin[0] *= 0.95f;
    wheelAngle[0] += wheelSpin[0];
    return;
  }
  const int32_t kind = groundMemory[1] <= 0.0f ? 2 : 0;
  const CMatrix& m = GetMatrix();
  const CVector& n = wheelContact[0].normal;
  const float h = handlebarAngle;
  CVector fwd = m.right * -std::sin(h) + m.forward * std::cos(h);
  fwd = fwd - DotProduct(fwd, n) * n;
  fwd.Normalise();
  CVector side = CrossProduct(fwd, n);
  side.Normalise();
  // Must be set before GetWheelGrip, which looks the limit up by both surface bytes.
  wheelContact[0].surfaceA = 48;
  float grip = GetWheelGrip(wheelContact[0]) * gripBase;
  if (tyreState[0] == 1) grip *= 0.4f;
  float e = 1.0f;
  CVector v;
  GetSpeedAtPoint(v, offset);
  if (v.MagnitudeSqr() < 0.00001f) v = moveSpeed;
  // With the other wheel in the air the limit is set so high that grip hardly bounds the tyre.
  // Otherwise traction11 splits it: 0.4 gives the front 0.8 of the grip and the rear 1.2.
  const float d = groundMemory[1] <= 0.0f ? 1000.0f : grip * 2.0f * handling->traction11;
  if (!IsDriven()) drive = 0.0f;
  if (slideAmount > 0.0f) e = slideAmount * 0.03f * e;
  // The brake is split in a like way: value18 = 0.6 gives 1.2 times the brake here and 0.8 in
  // ProcessRearWheel.
  const float b = 2.0f * handling->value18 * brake;
  const float r = (Random01() - 0.5f) * 0.1f;
  ApplyTyreForces(fwd, side, v, offset, 2.0f, drive, b, d, e, 0, gripState[0], kind, tyreState[0],
                  dt, r);
}

void CBike::ProcessRearWheel(float gripBase, const CVector& offset, float brake, float drive,
                             float dt) {
  if (bikeFlags & kBikePadlocked) wheelSpin[1] = 0.0f;
  if (groundMemory[1] <= 0.0f) {
    wheelAngle[1] += wheelSpin[1];
  } else {
    const CMatrix& m = GetMatrix();
    const CVector& n = wheelContact[1].normal;
    CVector fwd = m.forward - DotProduct(m.forward, n) * n;
    fwd.Normalise();
    CVector side = CrossProduct(fwd, n);
    side.Normalise();
    wheelContact[1].surfaceA = 48;
    float grip = GetWheelGrip(wheelContact[1]) * gripBase;
    if (tyreState[1] == 1) grip *= 0.4f;
    float e = 1.0f;
    CVector v;
    GetSpeedAtPoint(v, offset);
    if (v.MagnitudeSqr() < 0.00001f) v = moveSpeed;
    const float d = groundMemory[0] <= 0.0f ? 1000.0f : grip * 2.0f * (1.0f - handling->traction11);
    if (!IsDriven()) drive = 0.0f;
    if (slideAmount > 0.0f) {
      e = slideAmount * 0.06f * e;
      brake *= slideAmount * 1.2f;
    }
    const float b = 2.0f * (1.0f - handling->value18) * brake;
    const float r = (Random01() - 0.5f) * 0.1f;
    ApplyTyreForces(fwd, side, v, offset, 2.0f, drive, b, d, e, 1, gripState[1], 1, tyreState[1],
                    dt, r);
  }
  // Outside the branches, so that reversing ends a wheelspin in the air too.
  if (gasPedal < 0.0f && gripState[1] == kGripWheelspin) gripState[1] = kGripGripping;
}
