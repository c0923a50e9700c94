// The car's drive, brakes and tyres: pedals and the handling record into a drive, a brake and a
// grip limit per wheel, and the tyre model at each wheel on the ground.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "app/core/frame_timer.h"
#include "platform/crand.h"
#include "services/gameplay_service.h"
#include "vehicles/automobile.h"

namespace {
float Random01() { return static_cast<float>(plat::CRand()) / static_cast<float>(plat::kCRandMax); }

// The wheel's forward and right axes on its ground, turned by the steer angle.
void WheelAxes(const CVector& carForward, const CVector& normal, float steer, CVector& F,
               CVector& R) {
  // Removing the part along the normal lays the car's forward on the ground. A positive steer then
  // swings F away from s, to the left.
  CVector g = carForward - DotProduct(carForward, normal) * normal;
  g.Normalise();
  CVector s = CrossProduct(g, normal);
  s.Normalise();
  const float c = std::cos(steer), sn = std::sin(steer);
  F = g * c - s * sn;
  R = s * c + g * sn;
}
}  // namespace

// Works in changes of speed: f along the wheel and s across it, held together inside a circle of
// radius L, then turned into impulses. state carries the last step's grip in and the new one out.
void CAutomobile::ApplyTyreForces(const CVector& F, const CVector& R, const CVector& V,
                                  const CVector& P, float n, float drive, float brake, float grip,
                                  int32_t wheel, int32_t& state, bool burst) {
  const float dt = CFrameTimer::m_timeStep;
  const float tractionLoss = handling ? handling->traction : 1.0f;
  const float vf = DotProduct(F, V);
  const float vr = DotProduct(R, V);
  const bool braking = brake != 0.0f;
  if (braking) drive = 0.0f;
  const bool driving = !braking && drive != 0.0f;
  const bool slipping = state != kTyreGripping;
  state = kTyreGripping;
  float L = grip * dt;
  if (slipping) L *= tractionLoss;
  if (n <= 0.0f) n = 1.0f;

  // The wheels on the ground share the work of stopping the sideways speed: 0.4 over four wheels
  // asks each for 0.1.
  float s = vr == 0.0f ? 0.0f : -vr / n;
  if (burst) s += (Random01() * 0.26f - 0.13f) * std::min(vf, 0.3f);

  float f = 0.0f;
  if (driving) {
    f = drive;
    s = std::clamp(s, -L, L);
  } else if (vf != 0.0f) {
    f = -vf / n;
    float c = brake;
    // With neither brake nor gas a rolling resistance slows the car, a fifth as strong below a
    // mass of 500. With gas applied, a wheel without drive gets a limit of zero and rolls freely.
    if (!braking && gasPedal < 0.01f) {
      const float T = gHandlingManager.tyreForceConstant;
      c = mass > 0.0f ? (mass < 500.0f ? 0.2f * T : T) / mass : 0.0f;
    }
    // A brake stronger than the grip locks the wheel. f then stays at the full stopping value and
    // is cut down by the circle below, which is how the handbrake's huge figure ends as a skid.
    if (L >= c)
      f = std::clamp(f, -c, c);
    else if (std::fabs(vf) > 0.005f)
      state = kTyreLocked;
  }

  // w weakens only the sideways force during a slide: a slideAmount of 10 gives 0.475 in front and
  // 0.7 at the back.
  float w = 1.0f;
  if (slideAmount > 0.0f)
    w = slideAmount * (IsFrontCarWheel(wheel) ? 0.03f : 0.06f) * 0.75f + 0.25f;

  const float q = f * f + s * s;
  // With f 0.03, s 0.04 and L 0.025 the length is 0.05, so both are halved. A wheel that gripped
  // until now also loses tractionLoss here; one already slipping had it taken from L and must not
  // pay twice.
  if (q > L * L) {
    if (state != kTyreLocked) state = (driving && vf < 0.2f) ? kTyreSpinning : kTyreSkidding;
    const float k = L / std::sqrt(q) * (slipping ? 1.0f : tractionLoss);
    f *= k;
    s *= k;
    if (w < 1.0f) s *= w;
  } else if (w < 1.0f) {
    if (!slipping) w *= tractionLoss;
    if (q > (w * L) * (w * L)) s *= (w * L) / std::sqrt(q);
  }
  if (f == 0.0f && s == 0.0f) return;

  const CVector J = f * F + s * R;
  CVector J2 = J;
  const float K = handling ? handling->traction29 : 0.0f;
  // The turning impulse gets less of the lengthwise force, so braking and driving pitch the car
  // less. With K at 0.3, braking turns it with 70 percent of f while the movement keeps all of it.
  if (K > 0.0001f) {
    if (braking)
      J2 = J - (K * f) * F;
    else if (driving)
      J2 = J - (0.5f * K * f) * F;
  }
  const float j = J.Magnitude();
  const CVector dir = j > 0.0f ? J * (1.0f / j) : CVector(1.0f, 0.0f, 0.0f);
  ApplyImpulse((j * mass) * dir);
  const float j2 = J2.Magnitude();
  if (j2 <= 0.0f || mass <= 0.0f || turnMass <= 0.0f) return;
  const CVector d = J2 * (1.0f / j2);
  const float arm = CrossProduct(P, d).MagnitudeSqr();
  // Divides by how easily the car gives way at P along d, by turning as well as by moving. With no
  // lever arm this is just j2 times mass.
  const float size = j2 / (arm / turnMass + 1.0f / mass);
  ApplyTurnImpulse(size * d, P);
}

void CAutomobile::ProcessWheels(const CVector offsets[4], const CVector velocities[4]) {
  const float dt = CFrameTimer::m_timeStep;
  const CMatrix& m = GetMatrix();
  const HandlingRecord* h = handling;
  if (!h) return;
  const uint8_t status = GetStatus();
  const bool player = status == kStatusPlayer;
  const float forwardSpeed = DotProduct(moveSpeed, m.forward);

  float gas = gasPedal;
  // In a slide the throttle is three quarters pedal and the rest slide: gas 1 with slideAmount 0.2
  // comes to exactly 1.
  if (slideAmount > 0.0f) {
    throttleScale = 1.0f;
    gas = gas * 0.75f + slideAmount * 5.0f * 0.25f;
  }
  const float drive =
      handling->gearTable.GetDriveAcceleration(gas, forwardSpeed, this, 0.0f, 1.0f, FLT_MAX);
  const float brakeForce = h->brakingDeceleration * brakePedal * dt;
  float frontBrakeShare = 2.0f * h->value18;
  float rearBrakeShare = 2.0f - h->value18;
  // The two traction shares add up to 2, so they average 1: a value of 0.55 gives 1.1 in front and
  // 0.9 behind.
  float frontTractionShare = 2.0f * h->traction11;
  float rearTractionShare = 2.0f - 2.0f * h->traction11;
  if (!player && (h->flags & kHandlingAIIgnoresBias))
    frontBrakeShare = rearBrakeShare = frontTractionShare = rearTractionShare = 1.0f;
  const float traction = h->value9 * 0.004f * 0.25f;

  wheelsOnGround = drivenWheelsOnGround = 0;
  CVector normal;
  for (int32_t i = 0; i < 4; ++i) {
    // A wheel counts as grounded for a while after losing contact, so a short hop does not cut its
    // drive. With dt at 1 that is three more steps. It then works with its last contact normal.
    if (compression[i] < 1.0f)
      groundTimer[i] = 4.0f;
    else
      groundTimer[i] = std::max(groundTimer[i] - dt, 0.0f);
    if (groundTimer[i] <= 0.0f) continue;
    normal = wheelsOnGround == 0 ? wheelContact[i].normal : normal + wheelContact[i].normal;
    ++wheelsOnGround;
    if (IsWheelDriven(i)) ++drivenWheelsOnGround;
  }
  if (wheelsOnGround > 0) {
    normal = normal * (1.0f / static_cast<float>(wheelsOnGround));
    if (DotProduct(normal, m.up) < -0.5f) normal = -normal;
    groundNormal = normal;
  } else {
    groundNormal = CVector(0.0f, 0.0f, 1.0f);
  }
  const float n = static_cast<float>(wheelsOnGround);

  int32_t states[4] = {tyreState[0], tyreState[1], tyreState[2], tyreState[3]};
  auto grip = [&](int32_t i, float t, float share, bool& burst) {
    wheelContact[i].surfaceA = 48;
    float G = svc::Gameplay().AdhesiveLimit(wheelContact[i].surfaceA, wheelContact[i].surfaceB) * t;
    // Weather changes the grip of the player's car only.
    if (player) G *= svc::Gameplay().WeatherGripFactor(wheelContact[i].surfaceB);
    burst = damage.GetWheelState(i) == 1;
    if (burst) G *= damage.burstTyreGrip;
    return G * share;
  };

  auto front = [&]() {
    if (groundTimer[0] <= 0.0f && groundTimer[2] <= 0.0f) return;
    for (int32_t i : {0, 2}) {
      if (groundTimer[i] <= 0.0f) continue;
      const float D = h->gearTable.driveType == 'R' ? 0.0f : drive;
      CVector F, R;
      WheelAxes(m.forward, wheelContact[i].normal, steerAngle, F, R);
      bool burst = false;
      const float G = grip(i, traction, frontTractionShare, burst);
      ApplyTyreForces(F, R, velocities[i], offsets[i], n, D, brakeForce * frontBrakeShare, G, i,
                      states[i], burst);
    }
  };
  auto rear = [&]() {
    if (groundTimer[1] <= 0.0f && groundTimer[3] <= 0.0f) return;
    float rearBrake = brakeForce;
    float rearTraction = traction;
    const bool frontDrive = h->gearTable.driveType == 'F';
    if (handbrake) {
      // Far more than the grip allows, so moving rear wheels lock in ApplyTyreForces.
      rearBrake = 20000.0f;
      if (forwardSpeed > 0.1f && (h->flags & kHandlingHandbrakeGrip))
        rearGripFactor = std::min(rearGripFactor + 0.005f * dt, 2.0f);
    } else if (burnout && !frontDrive) {
      // Zero traction makes L zero, so any drive exceeds it: the wheels spin and push nothing.
      rearBrake = 0.0f;
      rearTraction = 0.0f;
      ApplyTurnImpulse(offsets[kCarWheelLeftRear], m.right * (-0.001f * turnMass * steerAngle));
    } else if (rearGripFactor > 1.0f) {
      rearTraction *= rearGripFactor;
    }
    if (slideAmount > 0.0f) rearBrake = rearBrake * 0.75f + rearBrake * 0.25f * 1.2f * slideAmount;
    for (int32_t i : {1, 3}) {
      if (groundTimer[i] <= 0.0f) continue;
      const float D = frontDrive ? 0.0f : drive;
      CVector F, R;
      WheelAxes(m.forward, wheelContact[i].normal, 0.0f, F, R);
      bool burst = false;
      const float G = grip(i, rearTraction, rearTractionShare, burst);
      ApplyTyreForces(F, R, velocities[i], offsets[i], n, D, rearBrake * rearBrakeShare, G, i,
                      states[i], burst);
    }
    // Spinning on the spot builds up rear grip to at most 3, used once burnout and handbrake are
    // off. Otherwise the part above 1 fades by half a percent per time unit, 1.5 going to 1.4975.
    if (burnout && !frontDrive &&
        (states[kCarWheelLeftRear] == kTyreSpinning || states[kCarWheelRightRear] == kTyreSpinning))
      rearGripFactor = std::min(rearGripFactor + 0.001f * dt, 3.0f);
    else if (rearGripFactor > 1.0f)
      rearGripFactor = std::pow(0.995f, dt) * (rearGripFactor - 1.0f) + 1.0f;
  };
  auto airborne = [&](std::initializer_list<int32_t> wheels) {
    for (int32_t i : wheels) {
      if (groundTimer[i] > 0.0f) continue;
      // Wheels in the air turn by their own wheelSpin. The handbrake stops the rear ones, no drive
      // lets the spin fade by 5 percent a step, and drive winds it up to about 2 either way,
      // forwards being negative.
      if (!IsFrontCarWheel(i) && handbrake) {
        wheelSpin[i] = 0.0f;
      } else if (!IsWheelDriven(i) || drive == 0.0f) {
        wheelSpin[i] *= 0.95f;
      } else if (drive > 0.0f) {
        if (wheelSpin[i] > -2.0f) wheelSpin[i] -= 0.2f;
      } else if (wheelSpin[i] < 2.0f) {
        wheelSpin[i] += 0.1f;
      }
      wheelRotation[i] += wheelSpin[i];
    }
  };
  // Velocities were fixed before either pair runs, so the second pair does not react to the
  // impulses of the first.
  if (h->flags & kHandlingRearFirst) {
    rear();
    airborne({1, 3});
    front();
    airborne({0, 2});
  } else {
    front();
    airborne({0, 2});
    rear();
    airborne({1, 3});
  }
  for (int32_t i = 0; i < 4; ++i) tyreState[i] = states[i];
}
