/*
 * Follows the player's vehicle with a camera whose distance, height, stiffness and field of view
 * come from a blended settings record. Enter loads the named records, one of the two Init methods
 * seeds the motion, and Steps then advances everything in a fixed order. Process publishes the
 * outcome to TheCamera, while UpdateAsCalculator leaves it in the out fields for its caller. Both
 * advance the same state, so calling both in one frame moves the camera on twice.
 */
#include "camera/vehicle_camera.h"

#include <cmath>
#include <cstring>

#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "services/vehicle_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/world.h"

namespace {

constexpr float kPi = 3.14159265f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

void ButesChanged(void*) {}

CVector Level(const CVector& v) { return CVector(v.x, v.y, 0.0f); }

// An entity that is not physical, or a null one, counts as standing still.
CVector VelocityOf(const CEntity* e) {
  const auto* physical = dynamic_cast<const CPhysical*>(e);
  return physical ? physical->moveSpeed : CVector();
}

// `found` is written on failure too, so a shot that no longer exists is not mistaken for the one
// loaded before.
bool LookKey(HashID name, VehicleCameraController::Named* out) {
  const LaidOutButes* b = FindCameraShotKey("VehicleCamShots", name, "VehicleCamButes");
  out->found = b && CopyButesImage(*b, out->record.bytes, VehicleCamButes::kSize);
  return out->found;
}

bool Look(const char* name, VehicleCameraController::Named* out) {
  return LookKey(name ? ComputeNameHash(name) : 0, out);
}

}  // namespace

VehicleCamButes::VehicleCamButes() { WriteLayoutDefaults("VehicleCamButes", bytes, kSize); }

// As used below, 24 and 28 are the distance at low and high speed, 32 and 36 the position and
// look-at stiffness, 40 and 44 the look-at and camera height, 80 the turning rate, 96 and 100 the
// field of view at low and high speed, 104 and 108 those speeds. An offset outside the record
// reads as 0.
float VehicleCamButes::F(uint32_t offset) const {
  float v = 0.0f;
  if (offset + sizeof v <= kSize) std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

void VehicleCamButes::SetF(uint32_t offset, float v) {
  if (offset + sizeof v <= kSize) std::memcpy(bytes + offset, &v, sizeof v);
}

// Eases the field of view toward a target set by the speed fraction. `peak` holds the strongest
// recent change in speed and fades when the change is small; it drives `gain`, which sets how fast
// the gap closes. With a gap of 10, gain 2 and rate 0.02, one step moves 0.4. The caller has to
// fill in fraction, change and rate first.
void VehicleCamFov::Step() {
  target = atSlow + (atFast - atSlow) * fraction;
  if (change < -0.015f) {
    peak = std::fmin(peak, change);
  } else if (change > 0.005f) {
    peak = std::fmax(peak, change);
  } else if (peak > 0.0f) {
    peak = std::fmax(peak - rate * 0.12f, 0.0f);
  } else {
    peak = std::fmin(peak + rate * 0.12f, 0.0f);
  }
  if (peak < -0.015f)
    gain += rate * 6.0f;
  else if (peak > 0.005f)
    gain += rate * 1.0f;
  else
    gain -= rate * 0.5f;
  // Slowing down raises the gain six times as fast as speeding up: at rate 0.05 it climbs from 1
  // to 4 in ten steps.
  gain = Clamp(gain, 1.0f, 4.0f);
  step = (target - current) * gain * rate;
  current += step;
  output = current;
}

// Registered with `this`, so the destructor has to remove the same pair before the object goes
// away.
VehicleCameraController::VehicleCameraController() { AddButesCallback(ButesChanged, this); }

VehicleCameraController::~VehicleCameraController() { RemoveButesCallback(ButesChanged, this); }

// The followed entity is handed back even when the result is null. A ped that has a vehicle but is
// not yet seated counts as on foot, unless the vehicle is a bike.
CEntity* VehicleCameraController::Vehicle(CEntity** player) {
  CEntity* followed = TheCamera.GetTarget();
  *player = followed;
  CameraPedState ped;
  if (!ReadCameraPed(followed, &ped) || !ped.vehicle) return nullptr;
  return ped.vehicleIsBike || ped.seated ? ped.vehicle : nullptr;
}

const VehicleCamButes& VehicleCameraController::Chosen(float* blendRate) const {
  // An override wins over everything, then a record for the vehicle's type, then flying, then
  // regular. The result refers to a record inside this controller, and Enter or SetButesKey may
  // rewrite it.
  if (overrideShot.found) {
    *blendRate = PlayerButesF32(kPlayerButesSpecialBlendRate);
    return overrideShot.record;
  }
  CEntity* player = nullptr;
  const CEntity* vehicle = Vehicle(&player);
  const int32_t kind = vehicle ? svc::Vehicles().VehicleClass(vehicle) : -1;
  // For these two classes flying is not considered: a type without its own record goes straight to
  // regular.
  if (kind == 0 || kind == 1) {
    const Named* byType = nullptr;
    switch (svc::Vehicles().VehicleType(vehicle)) {
      case 6:
        byType = &lawnMower;
        break;
      case 7:
        byType = &goKart;
        break;
      case 8:
        byType = &moped;
        break;
      case 10:
        byType = &arcadeRaceCar;
        break;
      default:
        break;
    }
    if (byType && byType->found) {
      *blendRate = PlayerButesF32(kPlayerButesSpecialBlendRate);
      return byType->record;
    }
  } else if (flying && fly.found) {
    *blendRate = PlayerButesF32(kPlayerButesFlyBlendRate);
    return fly.record;
  }
  *blendRate = PlayerButesF32(kPlayerButesRegularBlendRate);
  return regular.record;
}

void VehicleCameraController::BlendButes(float factor) {
  float blendRate = 0.0f;
  const VehicleCamButes& chosen = Chosen(&blendRate);
  // A factor of 0 means the usual gradual blend, and 1 takes the chosen record over at once. With
  // f = 0.04, a value of 5 heading for 10 becomes 5.2.
  const float f = factor != 0.0f ? factor : rate * blendRate;
  for (uint32_t at = 24; at + 4 <= VehicleCamButes::kSize; at += 4) {
    // This word holds a flag, not a float, so it is copied whole after the loop instead of being
    // blended.
    if (at == VehicleCamButes::kLookDisabled) continue;
    working.SetF(at, working.F(at) * (1.0f - f) + chosen.F(at) * f);
  }
  working.bytes[VehicleCamButes::kLookDisabled] = chosen.bytes[VehicleCamButes::kLookDisabled];
}

void VehicleCameraController::Enter() {
  externalRate = false;
  // Entering drops the override, so SetButesKey has to be called afterwards.
  overrideShot.found = false;
  lookBack = lookBackBefore = false;
  lookSideA = lookSideABefore = lookSideB = lookSideBBefore = false;
  outLookBack = false;
  // "Regular" must exist; without it the layout's values stand in.
  if (!Look("Regular", &regular)) regular.record = VehicleCamButes();
  Look("Fly", &fly);
  Look("GoKart", &goKart);
  Look("LawnMower", &lawnMower);
  Look("Moped", &moped);
  Look("ArcadeRaceCar", &arcadeRaceCar);
  Look("FormulaKart", &formulaKart);
  BlendButes(1.0f);
}

void VehicleCameraController::UpdateFlying() {
  // Cleared first, so a missing player or no ground below both count as not flying.
  flying = false;
  CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  const CVector p = player->GetPosition();
  bool found = false;
  const float ground = CWorld::GetGroundHeightBelow(p.x, p.y, p.z + 1.0f, &found, 0x1u);
  flying = found && p.z - ground > PlayerButesF32(kPlayerButesFlightHeight);
}

void VehicleCameraController::GetVehicleDirection() {
  // Worked out at most once a step; Steps clears the flag to ask for a new one.
  if (directionValid) return;
  directionValid = true;
  CEntity* player = nullptr;
  CEntity* vehicle = Vehicle(&player);
  if (!player) return;
  const CMatrix& m = player->GetMatrix();
  // Upside down, the forward axis is reversed before it is flattened.
  CVector d = m.up.z < 0.0f ? -m.forward : m.forward;
  d.z = 0.0f;
  // Pointing nearly straight up or down leaves too little of the axis, so the direction of travel
  // is used. If that is too small as well, the last direction stays.
  if (d.MagnitudeSqr() <= 0.001f && vehicle) d = Level(VelocityOf(vehicle));
  if (d.MagnitudeSqr() <= 0.001f) return;
  d.Normalise();
  vehicleDirection = d;
}

void VehicleCameraController::InitFromDefaults() {
  CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  BlendButes(1.0f);
  directionValid = false;
  height = working.F(44);
  heightRamp = 1.0f;
  cameraVelocity = lookAtVelocity = CVector();
  lookAtStiffness = positionStiffness = 0.1f;
  startTime = Now();
  speed = VehicleCamSpeed{};
  UpdateFlying();
  fov.current = TheCamera.GetCurrentFOV();
  fov.atSlow = working.F(96);
  fov.atFast = working.F(100);
  fov.rate = 0.0001f;
  fov.fraction = 0.0f;
  fov.gain = 1.0f;
  fov.peak = 0.0f;
  // Run only to work out the target, which the next line takes over at once, so the view opens
  // without a zoom.
  fov.Step();
  fov.current = fov.output = fov.target;
  distance = VehicleCamDistance{0.0f, 1.0f, working.F(24), working.F(28), 0.0f, working.F(24)};
  lookAtPoint = player->GetPosition() + CVector(0.0f, 0.0f, working.F(40));
  GetVehicleDirection();
  viewDirection = vehicleDirection;
  cameraPosition =
      lookAtPoint - viewDirection * distance.current + CVector(0.0f, 0.0f, working.F(44));
}

void VehicleCameraController::InitFromCurrentView() {
  cameraPosition = TheCamera.GetCameraTransform().position;
  cameraVelocity = TheCamera.cameraVelocity;
  lookAtVelocity = TheCamera.targetVelocity;
  lookAtPoint = TheCamera.lookAtTarget;
  // Velocities here are movement per step, not per second; a look-at point that moved more than 2
  // units in one step starts from rest instead.
  if (lookAtVelocity.Magnitude() > 2.0f) lookAtVelocity = CVector();
  // From zero the stiffness grows to the record's values, so the camera lets go of the view it
  // took over gradually.
  lookAtStiffness = positionStiffness = 0.0f;
  startTime = Now();
  speed = VehicleCamSpeed{};
  UpdateFlying();
  BlendButes(1.0f);
  fov.fraction = 0.0f;
  fov.gain = 1.0f;
  fov.peak = 0.0f;
  height = cameraPosition.z - lookAtPoint.z;
  heightRamp = 1.0f;
  CVector v = Level(lookAtPoint - cameraPosition);
  // Seen from straight above there is no level direction, and the old one stays.
  if (v.NormaliseWithLength() > 0.0f) viewDirection = v;
  distance =
      VehicleCamDistance{0.0f,          1.0f, working.F(24),
                         working.F(28), 0.0f, Level(lookAtPoint - cameraPosition).Magnitude()};
  // Reads the button now, so that one already held does not look like a fresh press on the first
  // step and cut the view.
  ReadInputs();
  lookBackBefore = lookBack;
}

bool VehicleCameraController::SetButesKey(HashID shot) {
  // Key 0 or an unknown key removes the override. The result is true in either case.
  if (shot == 0 || !LookKey(shot, &overrideShot)) overrideShot.found = false;
  return true;
}

void VehicleCameraController::ReadInputs() {
  // The rate is the share of a gap closed per step before stiffness and gain: a time step of 1
  // gives 0.02, and from 2.5 upward it stays at 0.05. A rate given to UpdateAsCalculator is left
  // alone.
  if (!externalRate) rate = std::fmin(CFrameTimer::m_timeStep / 50.0f, 0.05f);
  lookBackBefore = lookBack;
  lookSideABefore = lookSideA;
  lookSideBBefore = lookSideB;
  lookBack = false;
  lookSideA = lookSideB = false;
  // Returning here leaves all look inputs off, so a held look-back ends when the letterbox or a
  // camera blend begins.
  if (TheCamera.letterboxMode || TheCamera.blend.active ||
      working.bytes[VehicleCamButes::kLookDisabled])
    return;
  const int pad = kPrimaryPad;
  const float stick = GetPadButtonValue(kCamInputRightX, pad);
  lookBack = GetPadButtonValue(kCamInputLookBack, pad) >= 0.01f;
  lookSideA = stick < -0.5f;
  lookSideB = stick > 0.5f;
}

void VehicleCameraController::UpdateSpeedAndFov() {
  CEntity* player = nullptr;
  const CEntity* vehicle = Vehicle(&player);
  speed.speed = vehicle ? VelocityOf(vehicle).Magnitude() * 1.0f : 0.0f;
  speed.speedLow = working.F(104);
  speed.speedHigh = working.F(108);
  const float span = speed.speedHigh - speed.speedLow;
  speed.previousFraction = speed.fraction;
  speed.previousSmoothed = speed.smoothed;
  // With limits 10 and 30, a speed of 15 gives 0.25. Equal limits would divide by zero, so the
  // fraction then switches from 0 to 1 at the upper one.
  speed.fraction = span != 0.0f ? Clamp((speed.speed - speed.speedLow) / span, 0.0f, 1.0f)
                                : (speed.speed >= speed.speedHigh ? 1.0f : 0.0f);
  speed.smoothed = speed.smoothed * 0.7f + speed.fraction * 0.3f;
  // During the first second the field of view closes its gap faster: the factor rises along a sine
  // from 0 through 12.5 at 500 ms toward 25, then drops to 1.
  const uint32_t since = Now() - startTime;
  const float ease =
      since < 1000u
          ? (std::sin((static_cast<float>(since) / 1000.0f - 0.5f) * kPi) + 1.0f) * 0.5f * 25.0f
          : 1.0f;
  // Taken from the camera each step, so the easing continues from whatever field of view is really
  // in use.
  fov.current = TheCamera.GetCurrentFOV();
  fov.fraction = speed.fraction;
  fov.change = speed.smoothed - speed.previousSmoothed;
  fov.atSlow = working.F(96);
  fov.atFast = working.F(100);
  fov.rate = rate * ease;
  fov.Step();
  distance.fraction = speed.fraction;
  distance.gain = fov.gain;
  distance.atSlow = working.F(24);
  distance.atFast = working.F(28);
  distance.rate = rate;
  const float wanted =
      distance.atSlow * (1.0f - distance.fraction) + distance.atFast * distance.fraction;
  // Uses the gain that fov.Step has just updated, so distance and field of view react together.
  distance.current += (wanted - distance.current) * fov.gain * rate;
}

void VehicleCameraController::UpdateViewDirection() {
  GetVehicleDirection();
  const CVector v = vehicleDirection;
  CEntity* player = nullptr;
  CEntity* vehicle = Vehicle(&player);
  CameraPedState ped;
  // While the target input is held the view faces the ped's target, and the look buttons have no
  // effect.
  if (ReadCameraPed(player, &ped) && ped.target && vehicle && CameraTargetInputHeld()) {
    CVector d = Level(ped.target->GetPosition() - vehicle->GetPosition());
    if (d.NormaliseWithLength() > 0.0f) viewDirection = d;
    return;
  }
  // A press or release of look-back cuts to the new direction; without a change the view holds or
  // eases.
  if (lookBack == lookBackBefore) {
    if (lookBack) {
      viewDirection = -v;
    } else if ((lookSideA || lookSideB) && vehicle) {
      CVector side = Level(vehicle->GetMatrix().right);
      if (side.NormaliseWithLength() > 0.0f) viewDirection = lookSideA ? side : -side;
    } else {
      // The sum is not normalised again, so in a sharp turn the vector is shorter than 1 and the
      // camera comes closer.
      viewDirection += (v - viewDirection) * working.F(80) * rate;
    }
  } else {
    viewDirection = lookBack ? -v : v;
  }
}

void VehicleCameraController::UpdateLookAt() {
  CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  lookAtStiffness += (working.F(36) - lookAtStiffness) * rate;
  const CVector wanted = player->GetPosition() + CVector(0.0f, 0.0f, working.F(40));
  // Stiffness 0.1 at rate 0.02 closes 18% of the gap per step; the limit of 1 prevents
  // overshooting.
  const float m = std::fmin(lookAtStiffness * 90.0f * rate, 1.0f);
  const CVector next = lookAtPoint * (1.0f - m) + wanted * m;
  lookAtVelocity = next - lookAtPoint;
  lookAtPoint = next;
}

void VehicleCameraController::UpdatePosition() {
  // After SetDistanceAndHeight has zeroed the ramp, it takes a hundred steps to fill, so the
  // height returns slowly at first.
  heightRamp = std::fmin(heightRamp + 0.01f, 1.0f);
  height += (working.F(44) - height) * std::fmin(heightRamp * 90.0f * rate, 1.0f);
  positionStiffness += (working.F(32) - positionStiffness) * rate;
  const CVector wanted =
      lookAtPoint - viewDirection * distance.current + CVector(0.0f, 0.0f, height);
  // Goes with the cut in UpdateViewDirection; otherwise the camera would sweep through the
  // vehicle's surroundings to the other side.
  if (lookBack != lookBackBefore) cameraPosition = wanted;
  const float m = std::fmin(positionStiffness * 90.0f * rate, 1.0f);
  const CVector next = cameraPosition * (1.0f - m) + wanted * m;
  cameraVelocity = next - cameraPosition;
  cameraPosition = next;
}

void VehicleCameraController::Steps() {
  // The order matters: ReadInputs sets the rate the rest uses, the flying flag decides which
  // record is blended, and the position needs this step's distance, direction and look-at point.
  // ReadInputs itself still sees the look flag of the previous step.
  directionValid = false;
  ReadInputs();
  UpdateFlying();
  BlendButes(0.0f);
  UpdateSpeedAndFov();
  UpdateViewDirection();
  UpdateLookAt();
  UpdatePosition();
}

void VehicleCameraController::Apply() {
  TheCamera.SetLookAt(cameraPosition, lookAtPoint);
  TheCamera.SetCameraVelocity(cameraVelocity);
  TheCamera.targetVelocity = lookAtVelocity;
  TheCamera.lookAtTarget = lookAtPoint;
  if (!TheCamera.fovOverride) {
    TheCamera.fieldOfView = fov.output;
    TheCamera.zoomMode = 0;
  }
}

void VehicleCameraController::Process() {
  CEntity* player = nullptr;
  // Without a vehicle nothing is written, and TheCamera stays as it was.
  if (!Vehicle(&player)) return;
  externalRate = false;
  Steps();
  Apply();
}

void VehicleCameraController::UpdateAsCalculator(float r) {
  CEntity* player = nullptr;
  if (!Vehicle(&player)) return;
  rate = r;
  // Keeps ReadInputs from replacing the caller's rate, and is cleared again so that the next
  // Process measures its own.
  externalRate = true;
  Steps();
  externalRate = false;
  outCamera = cameraPosition;
  outLookAt = lookAtPoint;
  outFieldOfView = fov.output;
  outDistance = distance.current;
  outSpeedFraction = speed.fraction;
  outLookBack = lookBack;
}

void VehicleCameraController::SetDistanceAndHeight(const CVector& camera, const CVector& lookAt,
                                                   float d, bool takeHeight) {
  distance.current = d;
  if (!takeHeight) return;
  const float h = camera.z - lookAt.z;
  // A height that differs by 0.01 or more restarts the ramp, so the camera eases from the given
  // height to the record's instead of jumping back.
  if (std::fabs(h - height) >= 0.01f) heightRamp = 0.0f;
  height = h;
}
