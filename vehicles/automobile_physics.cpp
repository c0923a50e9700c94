// The car's physics step: controls into forces, the four-wheel suspension on the contacts the
// last collision pass found, water, the world's edge and rest.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "platform/crand.h"
#include "peds/ped.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/world_service.h"
#include "vehicles/automobile.h"
#include "vehicles/vehicle_buoyancy.h"
#include "world/entities/safe_ref.h"

namespace {
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeGoKart = 7;
constexpr int32_t kTypeFairground = 10;
constexpr float kWorldEdge = 850.0f;
constexpr float kPi = 3.14159265f;

bool IsSoftSurface(uint8_t surface) { return surface == 27 || surface == 54; }

// The wheel orders of the springs and dampers, alternating by frame.
constexpr int32_t kEvenOrder[4] = {0, 2, 3, 1};
constexpr int32_t kOddOrder[4] = {3, 1, 0, 2};
}  // namespace

// Soft ground drag for the first wheel found touching a soft surface. It reads compression as the
// collision pass left it, so it must run before ProcessControl puts that back to 1. The
// softDragApplied mark silences the landing sound later in the same step.
void CAutomobile::ApplySoftGroundDrag(bool player) {
  int32_t wheel = -1;
  for (int32_t i = 0; i < 4 && wheel < 0; ++i)
    if (compression[i] < 1.0f && IsSoftSurface(wheelContact[i].surfaceB)) wheel = i;
  if (wheel < 0) return;
  const float dt = CFrameTimer::m_timeStep;
  const float wet = svc::Gameplay().WeatherWetness();
  if (!player) {
    float factor = 0.01f;
    if (wet > 0.0f) factor *= 1.0f - wet;
    ApplyImpulse(-factor * mass * dt * moveSpeed);
    softDragApplied = 1;
    return;
  }
  const CVector& up = GetMatrix().up;
  CVector v = moveSpeed - DotProduct(moveSpeed, up) * up;
  float factor = 0.01f;
  const float len2 = v.MagnitudeSqr();
  // Above a speed of 0.3 the vector is cut to length 0.3 and the factor shrinks as well, so a fast
  // car is held less. At exactly 0.3 the pull is 0.003, at 0.35 it is 0.0009, and from 0.4 up the
  // floor of 0.2 leaves 0.0006.
  if (len2 > 0.09f) {
    const float len = std::sqrt(len2);
    factor = std::max(0.2f, 1.0f - 2.0f * len) * 0.01f;
    v = v * (0.3f / len);
  }
  if (handling && (handling->flags & kHandlingHalfSoftDrag)) factor *= 0.5f;
  if (wet > 0.2f) factor *= 1.2f - wet;
  ApplyImpulse(-factor * mass * dt * v);
  softDragApplied = 1;
}

void CAutomobile::ProcessControl() {
  const float dt = CFrameTimer::m_timeStep;
  UpdateFade();
  CPed* driver = GetDriver();
  // An abandoned car that has a driver must get a live status here, or the return further down
  // would skip its whole step.
  if (GetStatus() == kStatusAbandoned && driver) {
    const int32_t type = GetVehicleType();
    if (driver->IsPlayer())
      SetStatus(kStatusPlayer);
    else if ((flags3 & kVehFlags3KeepAISteered) || type == kTypeGoKart || type == kTypeMower ||
             type == kTypeFairground)
      SetStatus(kStatusAISteered);
    else
      SetStatus(kStatusAIRoads);
  }
  ProcessDamage();
  if (GetStatus() == kStatusAbandoned) {
    ClearLastImpact();
    return;
  }
  flags2 &= static_cast<uint8_t>(~kVehFlags2OnEntity);
  burnout = 0;
  skipPedScan = 0;
  scannedThisFrame = 0;
  softDragApplied = 0;
  UpdateAreaFreeze();
  if (flags3 & kVehFlags3Frozen) return;

  if (handling) {
    const CVector hcom(handling->centreOfMass[0], handling->centreOfMass[1],
                       handling->centreOfMass[2]);
    // The offset from the record's centre shrinks to 77 percent per time unit whatever the frame
    // length, so dt 2 leaves 59 percent. The power alone would never arrive, hence the snap of x
    // and y close to the goal.
    const float k = std::pow(0.77f, dt);
    centreOfMass = hcom + k * (centreOfMass - hcom);
    if (std::fabs(centreOfMass.x - hcom.x) < 0.02f) centreOfMass.x = hcom.x;
    if (std::fabs(centreOfMass.y - hcom.y) < 0.01f) centreOfMass.y = hcom.y;
  }

  switch (GetStatus()) {
    case kStatusPlayer:
      if (driver) {
        if (driver->IsPlayer()) ProcessControlInputs();
        PruneCollisionRecords();
        ApplySoftGroundDrag(true);
      }
      break;
    case 1:
      break;
    case kStatusAIRoads: {
      // Along the road network without physics: the wheels only turn.
      autopilot.UpdateOrder(this);
      CPhysical::ProcessControl();
      wheelsOnGround = drivenWheelsOnGround = 4;
      const CVector& f = GetMatrix().forward;
      // Distance over 0.35, which serves as the wheel's radius, gives the turn in radians. Rolling
      // forwards counts negative, as wheelSpin does in ProcessWheels.
      const float roll = -DotProduct(f, moveSpeed) / 0.35f * dt;
      for (float& r : wheelRotation) r += roll;
      UpdateAutoHorn();
      if (hornCounter > 0) --hornCounter;
      flags2 &= static_cast<uint8_t>(~kVehFlags2Touched);
      return;
    }
    case kStatusAISteered:
      autopilot.UpdateOrder(this);
      autopilot.ProcessControlInputs(this);
      UpdateAutoHorn();
      ApplySoftGroundDrag(false);
      break;
    // Nobody steers here, so the pedals are set by hand. Slow means under 0.1, since the test is
    // on the square. The handbrake set for a wreck becomes a very large rear brake in
    // ProcessWheels.
    default: {
      const uint8_t s = GetStatus();
      const bool slow = moveSpeed.MagnitudeSqr() < 0.01f;
      if (s == kStatusWrecked) {
        brakePedal = 0.05f;
        handbrake = 1;
      } else if (s == 6 && slow) {
        handbrake = 1;
        brakePedal = 1.0f;
      } else {
        brakePedal = slow ? 0.2f : 0.0f;
        handbrake = 0;
      }
      SetSteerAngle(0.0f);
      hornCounter = 0;
      gasPedal = 0.0f;
      break;
    }
  }

  // This must read groundEntity before the velocity loop below clears it. Standing on an entity
  // takes the car out of the water until ProcessWater decides again.
  for (int32_t i = 0; i < 4; ++i)
    if (groundEntity[i]) flags2 |= kVehFlags2OnEntity;
  if (flags2 & kVehFlags2OnEntity) inWater = 0;

  ProcessSlide();
  CPhysical::ProcessControl();
  ProcessWater();

  // The part of each line below the wheel's lowest point is taken away: 0 is the top of the
  // travel, 1 the bottom.
  for (int32_t i = 0; i < 4; ++i) {
    // With a line of 0.5 and a travel of 0.3, f is 0.4: a hit at 0.7 becomes 0.5 and a miss stays
    // 1. A hit above 0.4 on the line turns negative, which the wheel height below allows for.
    const float len = suspensionLineLength[i];
    if (len <= 0.0f) continue;
    const float f = 1.0f - suspensionTravel[i] / len;
    if (f < 1.0f) compression[i] = (compression[i] - f) / (1.0f - f);
  }

  const CMatrix& m = GetMatrix();
  const CVector& pos = m.position;
  const float s = std::fabs(DotProduct(m.forward, moveSpeed));
  const float wet = svc::Gameplay().WeatherWetness();
  CVector A[4], B[4];
  for (int32_t i = 0; i < 4; ++i) {
    const float travel = suspensionTravel[i];
    const float sink = travel > 0.0f ? (suspensionLineLength[i] - travel) / travel : 0.0f;
    const uint8_t state = damage.GetWheelState(i);
    if (state == 2) {
      compression[i] = 1.0f;
    } else if (state == 1) {
      // A burst wheel is lowered less often the faster the car goes, so it hops. At rest the
      // product reaches 97 at most and passes; at a speed of 1, n is 40 and about 100 steps in 137
      // pass.
      const int32_t n = static_cast<int16_t>(static_cast<int32_t>(s * 40.0f));
      if (static_cast<float>(plat::CRand()) * static_cast<float>(n + 97) / 32767.0f < 100.0f)
        compression[i] = std::min(compression[i] + 0.3f * sink, 1.0f);
    } else if (IsSoftSurface(wheelContact[i].surfaceB)) {
      // Slow on sand, the wheel sinks in.
      const float k = std::max(0.4f, 1.0f - s * 0.7f / 0.3f - wet * 0.7f);
      // At a standstill in the dry k is 1; from a speed of about 0.26 it rests on its floor of
      // 0.4.
      compression[i] = std::min(compression[i] + k * 0.35f * sink, 1.0f);
    }
    if (compression[i] < 1.0f) {
      A[i] = wheelContact[i].point - pos;
      B[i] = TransformDirection(m, lineEnd[i] - lineStart[i]);
      B[i].Normalise();
    }
  }

  // A normal z of 0.93 is a slope of about 22 degrees. On flatter ground springs and dampers are
  // given the world's vertical instead of the contact normal, which leaves out the sideways part.
  const bool flat =
      std::fabs(wheelContact[0].normal.z) > 0.93f && std::fabs(wheelContact[1].normal.z) > 0.93f;
  const int32_t* order = (CFrameTimer::m_frameCounter & 1) ? kOddOrder : kEvenOrder;
  const bool snowing = svc::Gameplay().WeatherSnowing() && svc::World().CurrentAreaIsExterior();
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t i = order[k];
    if (compression[i] < 1.0f) {
      const float bias =
          handling ? (IsFrontCarWheel(i) ? handling->value28 : 1.0f - handling->value28) : 0.5f;
      const CVector dir = flat ? CVector(0.0f, 0.0f, 1.0f) : wheelContact[i].normal;
      ApplySpringForce(handling ? handling->value21 : 1.0f, B[i], A[i], compression[i], bias, dt,
                       &dir);
      wheelSoftGround[i] = 0;
      const uint8_t surface = wheelContact[i].surfaceB;
      if (surface == 3 || surface == 5) {
        wheelSurfaceState[i] = 1;
      } else if (IsSoftSurface(surface)) {
        wheelSurfaceState[i] = 2;
        wheelSoftGround[i] = 1;
      } else {
        wheelSurfaceState[i] = 0;
      }
      // Snow replaces the state taken from the surface but leaves wheelSoftGround alone. A wheel
      // in the air keeps both from its last contact.
      if (snowing) wheelSurfaceState[i] = 3;
    } else {
      A[i] = TransformDirection(m, lineEnd[i]);
    }
  }

  CVector V[4];
  for (int32_t i = 0; i < 4; ++i) {
    // A point's speed is the turn crossed with its arm plus the body's own speed. On a vehicle or
    // object, that entity's speed at the contact is taken off, so the dampers see the motion
    // between the two.
    V[i] = CrossProduct(turnSpeed, A[i]) + moveSpeed;
    if (groundEntity[i]) {
      // Wheels stand only on vehicles and objects, both physical.
      CEntity* e = groundEntity[i];
      const auto* p = (e->IsVehicle() || e->IsObject()) ? static_cast<CPhysical*>(e) : nullptr;
      if (p) V[i] -= p->moveSpeed + CrossProduct(p->turnSpeed, groundContactOffset[i]);
      SetEntitySafeReference(&groundEntity[i], nullptr);
    }
    if (compression[i] < 1.0f && wheelContact[i].normal.z > 0.35f) B[i] = -wheelContact[i].normal;
    if (V[i].MagnitudeSqr() < 0.00001f) V[i] = moveSpeed;
  }
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t i = order[k];
    if (!(compression[i] < 0.99999f)) continue;
    const CVector dir = flat ? CVector(0.0f, 0.0f, -1.0f) : B[i];
    ApplySpringDamping(handling ? handling->value22 : 0.1f, dir, A[i], V[i]);
  }
  // The dampers have just changed the car's speeds, so the wheel velocities are worked out again
  // for the tyres.
  for (int32_t i = 0; i < 4; ++i) {
    V[i] = CrossProduct(turnSpeed, A[i]) + moveSpeed;
    if (V[i].MagnitudeSqr() < 0.00001f) V[i] = moveSpeed;
  }

  ProcessWheels(A, V);

  for (int32_t i = 0; i < 4; ++i) {
    // Three quarters of the gap close per step, not scaled by dt: towards 0.1 from 0 it goes
    // 0.075, then 0.094.
    const float target = compression[i] > 0.0f
                             ? lineStart[i].z - suspensionTravel[i] * compression[i]
                             : lineStart[i].z;
    wheelHeight[i] += (target - wheelHeight[i]) * 0.75f;
  }
  if (gasPedal < 0.0f) {
    if (tyreState[kCarWheelLeftRear] == kTyreSpinning) tyreState[kCarWheelLeftRear] = kTyreGripping;
    if (tyreState[kCarWheelRightRear] == kTyreSpinning)
      tyreState[kCarWheelRightRear] = kTyreGripping;
  }
  ProcessStabiliser();

  if (GetStatus() == kStatusPlayer)
    hornCounter = (GetPadButtonValue(8, 0) > 0.0f && !HasSiren()) ? 1 : 0;

  const float q = moveSpeed.MagnitudeSqr();
  for (int32_t i = 0; i < 4; ++i) {
    // d is how much further the wheel was pushed up since the last step. A burst tyre can only
    // sound through the second test, which needs a speed of about 0.45 instead of 0.2.
    const float d = previousCompression[i] - compression[i];
    const bool burst = damage.GetWheelState(i) == 1;
    if (!softDragApplied && ((d > 0.3f && q > 0.04f && !burst) || (d > 0.25f && q > 0.2f)))
      svc::Audio().PlayVehicleCollisionSound(this, nullptr, 0.0f, true);
    previousCompression[i] = compression[i];
    // 1 means no contact, the value the next collision pass starts from. Whatever needs this
    // step's compression must come earlier or read previousCompression, as the rest test below
    // does.
    compression[i] = 1.0f;
  }

  flags2 &= static_cast<uint8_t>(~kVehFlags2Touched);
  if (!skipPedScan && !scannedThisFrame) ScanPedsForPhysicsVehicle(this);
  KeepInsideWorld();

  if (physFlagsB & kPhysBFixed) {
    moveSpeed = CVector();
    turnSpeed = CVector();
    return;
  }
  const bool noPedals = (gasPedal == 0.0f && brakePedal == 0.0f) || GetStatus() == kStatusWrecked;
  const bool playerHit = lastImpactImpulse > 0.0f && lastImpactEntity &&
                         lastImpactEntity->IsPed() &&
                         static_cast<const CPed*>(lastImpactEntity)->IsPlayer();
  // Rest needs contact under all four wheels. The vertical speed is not zeroed with the others.
  bool resting = true;
  for (float c : previousCompression) resting = resting && c < 1.0f;
  if (noPedals && std::fabs(moveSpeed.x) < 0.005f && std::fabs(moveSpeed.y) < 0.005f &&
      std::fabs(moveSpeed.z) < 0.02f && !playerHit && resting) {
    moveSpeed.x = moveSpeed.y = 0.0f;
    turnSpeed.z = 0.0f;
  }
}

void CAutomobile::KeepInsideWorld() {
  const CMatrix& m = GetMatrix();
  float h = std::atan2(-m.forward.x, m.forward.y);
  const float before = h;
  const CVector& p = m.position;
  if (p.x > kWorldEdge) {
    // Only a speed still pointing outwards is flipped; otherwise a car already on its way back
    // would be sent out again on the next step.
    if (moveSpeed.x > 0.0f) moveSpeed.x = -moveSpeed.x;
    if (h > 0.0f) h = -h;
  } else if (p.x < -kWorldEdge) {
    if (moveSpeed.x < 0.0f) moveSpeed.x = -moveSpeed.x;
    if (h < 0.0f) h = -h;
  }
  if (p.y > kWorldEdge) {
    if (moveSpeed.y > 0.0f) moveSpeed.y = -moveSpeed.y;
    // A heading of 0.5 becomes 2.64, which turns the y part of forward from 0.88 to -0.88 and
    // keeps its x part.
    if (h > 0.0f && h < 0.5f * kPi)
      h = kPi - h;
    else if (h < 0.0f && h > -0.5f * kPi)
      h = -kPi - h;
  } else if (p.y < -kWorldEdge) {
    if (moveSpeed.y < 0.0f) moveSpeed.y = -moveSpeed.y;
    if (h > 0.5f * kPi)
      h = kPi - h;
    else if (h < -0.5f * kPi)
      h = -kPi - h;
  }
  if (h == before) return;
  // Turning the existing matrix by the difference keeps pitch and roll, and writing the position
  // back makes sure that only the axes turn.
  if (HasMatrix()) {
    CMatrix turned = GetMatrix();
    turned.RotateZ(h - before);
    turned.position = p;
    SetMatrix(turned, true);
  } else {
    SetHeading(h);
  }
}

void CAutomobile::ProcessWater() {
  CPed* driver = GetDriver();
  // A zero percentage or mass would divide by zero below. Such a car leaves with its water flags
  // unchanged.
  if (!handling || handling->buoyancyPercentage == 0 || mass <= 0.0f) return;
  const float g = GetGravity();
  const float constant = g * mass * 100.0f / static_cast<float>(handling->buoyancyPercentage);
  CVector point, impulse;
  if (!gVehicleBuoyancy.ProcessBuoyancy(this, constant, &point, &impulse)) {
    inWater = 0;
    halfSubmerged = 0;
    return;
  }
  const float dt = CFrameTimer::m_timeStep;
  if (driver) impulse = 0.5f * impulse;
  inWater = 1;
  // f is the lift as a share of the weight over this step. The impulse was already halved for a
  // driver, so the same lift gives an occupied car half the f of an empty one.
  const float f = impulse.z / (g * mass * std::max(dt, 0.5f));
  const float drag = std::pow(std::max(1.0f - 0.05f * f, 0.0f), dt);
  moveSpeed = moveSpeed * drag;
  turnSpeed = turnSpeed * drag;
  ApplyImpulse(impulse);
  ApplyTurnImpulse(impulse, point);
  bool hanging = false;
  for (float c : compression) hanging = hanging || c == 1.0f;
  if (f > 0.85f || (f > 0.7f && hanging)) {
    inDeepWater = 1;
    moveSpeed.z = std::max(moveSpeed.z, -0.1f);
    if (driver) {
      driver->inWater = 1;
    } else {
      StopBeingPlayersLastVehicle();
      SetCreatedBy(kCreatedByAmbient);
      SetEntitySafeReference(&owner, nullptr);
    }
  } else {
    inDeepWater = 0;
    if (f > 0.1f) {
      // Water short of deep slows the car more as the lift grows: an f of 0.5 leaves about 0.958
      // of the speed per time unit.
      const float k = std::pow(std::max(1.0f - f * f, 0.0f), 0.15f * dt);
      moveSpeed = moveSpeed * k;
      turnSpeed = turnSpeed * k;
    }
  }
}

// Rights three vehicle types against groundNormal. That normal and wheelsOnGround come from
// ProcessWheels, so this must follow it; with no wheel down the normal is the world's up.
void CAutomobile::ProcessStabiliser() {
  const int32_t type = GetVehicleType();
  if (type != kTypeGoKart && type != kTypeFairground && type != kTypeMower) return;
  const CMatrix& m = GetMatrix();
  const float dt = CFrameTimer::m_timeStep;
  const float localRight = DotProduct(turnSpeed, m.right);
  const float localForward = DotProduct(turnSpeed, m.forward);
  const CVector axes[2] = {m.right, m.forward};
  const float rates[2] = {0.65f * localForward, -0.5f * localRight};
  const CVector com = TransformDirection(m, centreOfMass);
  for (int32_t pass = 0; pass < 2; ++pass) {
    const CVector& X = axes[pass];
    const float r = rates[pass];
    const float g = DotProduct(groundNormal, X);
    const float e = std::clamp(g, -1.0f, 1.0f);
    const float t = g >= 0.0f ? 1.0f : -1.0f;
    // Only a rate that is already righting the car counts here, and it weakens the push.
    const float u = t > 0.0f ? -std::max(r, 0.0f) : std::min(r, 0.0f);
    const float w = wheelsOnGround == 4 ? -0.05f : -0.015f * static_cast<float>(wheelsOnGround + 1);
    const float mm = std::min(w - u, -u);
    // With g at 0.2, four wheels down and no turning, the push is -0.0005 times turnMass and dt,
    // so the high side is pressed down. Squaring e keeps it small for slight tilts.
    ApplyTurnImpulse((0.25f * mm * t * e * e * turnMass * dt) * m.up, com + X);
  }
}
