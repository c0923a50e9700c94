// The car's pedals, steering, handbrake and slide, from the player's pad or an AI driver's wishes.
#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "peds/ped.h"
#include "services/audio_service.h"
#include "vehicles/arcade_rocket.h"
#include "vehicles/automobile.h"

namespace {
// Turns driver input into the car's shared control state of pedals, steer angle, handbrake and
// slide request. ProcessControlInputs does this for the player through SetPedals and
// SetSteerAngle, while ApplyAIControls sets the pedals for a driver who is not the player.
// ProcessSlide reads the steer angle and slide request and pushes the car with impulses.
constexpr int32_t kTypeMower = 6;
constexpr int32_t kTypeFairground = 10;
// Either pedal counts as fully down above 150 of 255.
constexpr float kFullPedal = 150.0f / 255.0f;
constexpr float kDegree = 3.14159265f / 180.0f;
constexpr int kFireControl = 12;
constexpr uint32_t kRocketGapMs = 500;
}  // namespace

void CAutomobile::ProcessControlInputs() {
  const float dt = CFrameTimer::m_timeStep;
  const float vf = DotProduct(moveSpeed, GetMatrix().forward);
  // Control 12 fires the rocket on the fairground car, so there it must not pull the handbrake
  // too.
  handbrake = GetVehicleType() == kTypeFairground ? 0 : (GetPadButtonValue(12, 0) != 0.0f ? 1 : 0);
  const float input = GetPlayerPedalInput(true);
  // Closes a fifth of the gap to the flipped stick value per unit of time step: an input held at
  // -1 takes steerInput from 0 to 0.2, then 0.36.
  steerInput = std::clamp(steerInput + (-input - steerInput) * 0.2f * dt, -1.0f, 1.0f);

  if (CFrameTimer::m_gameTimeMs < acceleratorHoldOffTime + 50) {
    gasPedal = 0.0f;
  } else {
    SetPedals(GetPadButtonValue(7, 0), GetPadButtonValue(6, 0), vf);
  }
  const float lock = handling ? handling->steeringLock * kDegree : 0.0f;
  SetSteerAngle(lock * steerInput * std::fabs(steerInput));

  // This overrides the pedals set above, so it must come after them. The speed cap of 0.28 is
  // about 50 km/h.
  if (!UserInputManager::IsPlayerInputAllowed()) {
    handbrake = 1;
    brakePedal = 1.0f;
    gasPedal = 0.0f;
    const float v = moveSpeed.Magnitude();
    if (v > 0.28f) moveSpeed *= 0.28f / v;
    return;
  }
  // The fairground car's fire control: a rocket at most every half second.
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (GetVehicleType() == kTypeFairground && now > lastRocketTime + kRocketGapMs &&
      IsPadButtonBeingPressed(kFireControl, 0)) {
    if (LaunchArcadeRocket(this, GetDriver()))
      svc::Audio().PlaySoundAt("MissleFire", GetPosition());
    lastRocketTime = now;
  }
}

// The pedals swap roles with the direction of travel. With a 0.2 and b 0.8, d is -0.6: rolling
// forward that is 0.6 of brake, standing or rolling backward it is reverse gas of 0.6 times
// throttleScale.
void CAutomobile::SetPedals(float a, float b, float vf) {
  const float d = a - b;
  if (std::fabs(vf) < 0.01f) {
    if (a > kFullPedal && b > kFullPedal) {
      gasPedal = throttleScale * a;
      brakePedal = b;
      burnout = 1;
    } else {
      gasPedal = throttleScale * d;
      brakePedal = 0.0f;
    }
  } else if (vf >= 0.01f) {
    gasPedal = d >= 0.0f ? d * throttleScale : 0.0f;
    brakePedal = d >= 0.0f ? 0.0f : -d;
  } else {
    gasPedal = d >= 0.0f ? 0.0f : d * throttleScale;
    brakePedal = d >= 0.0f ? d : 0.0f;
  }
}

void CAutomobile::SetSteerAngle(float target) {
  const float dt = CFrameTimer::m_timeStep;
  const bool sameSide = target * steerAngle >= 0.0f;
  // Easing back or crossing the centre runs at half rate. With dt 1, going from 0.5 to -0.6 stops
  // at 0 first and reaches -0.6 on the next call.
  const float rate = sameSide && std::fabs(target) >= std::fabs(steerAngle) ? dt : 0.5f * dt;
  if (std::fabs(target - steerAngle) > rate)
    steerAngle += target > steerAngle ? rate : -rate;
  else
    steerAngle = target;
}

void CAutomobile::ApplyAIControls(float a, float b, float /*unused*/) {
  CPed* driver = GetDriver();
  if (!driver || driver->IsPlayer()) return;
  const float vf = DotProduct(moveSpeed, GetMatrix().forward);
  const float e = b < 0.0f ? -1.0f : 1.0f;
  // A b of 0 counts as positive, so a alone still asks for gas: a 0.4 gives g 0.2.
  const float g = b + std::fabs(0.5f * a) * e;
  slideRequest = 0;
  throttleScale = 1.0f;
  const float top = handling ? handling->gearTable.topSpeed : 0.0f;
  if (vf > driver->Requests()->IntentionSpeed * top) {
    gasPedal = 0.0f;
    brakePedal = g == 0.0f ? 1.0f : std::max(brakePedal, 0.2f);
  } else if (g > 0.0f) {
    gasPedal = throttleScale;
    brakePedal = 0.0f;
  } else if (g == 0.0f) {
    gasPedal = 0.0f;
    brakePedal = std::fabs(vf) < 0.001f ? 0.1f : 1.0f;
  }
}

void CAutomobile::ProcessSlide() {
  CPed* driver = GetDriver();
  if (!driver || !driver->seated || driver->vehicle != this || GetVehicleType() == kTypeMower) {
    slideRequest = 0;
    slideAmount = 0.0f;
    return;
  }
  const float dt = CFrameTimer::m_timeStep;
  const float v2 = moveSpeed.MagnitudeSqr();
  // The slide fades more slowly at speed: with dt 1 and v2 steady at 0.03 it lasts 40 steps, at
  // 0.0825 or more about 62.
  const float k = std::clamp(1.2f - v2 / 0.15f, 0.65f, 1.0f);
  slideAmount -= 0.025f * k * dt;
  const bool player = driver->IsPlayer();
  const uint8_t wasRequested = slideRequest;
  if (player) slideRequest = (GetPadButtonValue(6, 0) > 0.0f && wheelsOnGround != 0) ? 1 : 0;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (slideAmount <= 0.0f) {
    slideAmount = 0.0f;
    const float h2 = moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y;
    // A player needs a fresh press, so holding the control does not start slide after slide. The
    // impulses begin on the next call.
    if (slideRequest && (!player || (!wasRequested && h2 > 0.0025f))) {
      slideAmount = 1.0f;
      lastSlideTime = now;
    }
    return;
  }
  lastSlideTime = now;
  // Letting go stops the impulses, but slideAmount goes on running down and blocks a new slide
  // until it reaches zero.
  if (!slideRequest) return;
  int32_t touching = 0;
  for (float c : compression) touching += c < 1.0f ? 1 : 0;
  if (touching == 0) return;
  const CMatrix& m = GetMatrix();
  const float S = slideAmount;
  const float c = 0.25f * static_cast<float>(touching);
  const float vf = DotProduct(moveSpeed, m.forward);
  float M = std::max(0.0f, 1.15f - vf) * std::clamp(v2 / 0.2f, 0.5f, 1.0f) * c * 0.165f * mass *
            dt * 0.5f;
  if (player && GetPadButtonValue(7, 0) == 0.0f) M *= 0.5f;
  // Drag and forward push both grow as S falls, bending the motion towards the car's nose: at S 1
  // they are 0 and 0.33 M, at S 0.5 they are 0.5 M and 0.665 M.
  ApplyImpulse(moveSpeed * (-M * (1.0f - S)));
  ApplyImpulse(m.forward * (M * (1.0f - 0.67f * S)));
  // The tail is pushed away from the steer, so the slide turns the car into it (a positive steer
  // is to the left); pushed the steer's way it spun the car against its steer.
  const float turn =
      steerAngle * S * turnMass * 0.017f * c * dt * std::min(1.2f, v2 / 0.05f + 0.5f) * 0.5f * vf;
  const CVector mid =
      0.5f * (wheelContact[kCarWheelLeftRear].point + wheelContact[kCarWheelRightRear].point) -
      m.position;
  ApplyTurnImpulse(m.right * turn, mid);
}
