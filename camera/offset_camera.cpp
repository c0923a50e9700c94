/*
 * Steers an aiming camera around the player, mostly from Process, which works in a fixed order:
 * duck offset, stick settings, heading, tilt, player heading, boom, fade and crosshair. ApplyYaw
 * and ApplyPitch turn the camera's own axes and leave heading and polarAngle for PlaceOnBoom,
 * which writes the focus handed to MoveTo. SelectButes swaps the tuning record and
 * InitFromDefaults resets the state, and both run Process at once. Mirror180 sets up a turn that
 * later Process calls carry out over one second.
 */
#include "camera/offset_camera.h"

#include <cmath>

#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "camera/first_person_camera.h"
#include "render/rw_camera.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"

namespace {

constexpr float kRad = 0.017453292f;

float HeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

void ButesChanged(void*) {}

}  // namespace

// Offsets are bytes into the record, so a vector takes o, o + 4 and o + 8. The three names are
// stored as pointers without copying the text, which must therefore outlive out.
void OffsetCamButes::Read(const LaidOutButes& set, OffsetCamButes* out) {
  auto f = [&](uint32_t o) { return set.F32(o); };
  auto v = [&](uint32_t o) { return CVector(f(o), f(o + 4), f(o + 8)); };
  out->turnSmoothing = f(24);
  out->tiltSmoothing = f(28);
  out->lowestAngle = f(32);
  out->highestAngle = f(36);
  out->activationTilt = f(40);
  out->headingOffset = f(44);
  out->pitchOffset = f(48);
  out->pivotOffset = v(52);
  out->duckLimit = f(64);
  out->duckRate = f(68);
  out->duckSmoothing = f(72);
  out->cameraOffset = v(76);
  out->propMode = static_cast<uint8_t>(set.Flag(96));
  out->fieldOfView = f(108);
  out->handPitch = static_cast<uint8_t>(set.Flag(112));
  out->fadeDistance = f(116);
  out->schemeFromOffset = static_cast<uint8_t>(set.Flag(120));
  out->schemeBoth = static_cast<uint8_t>(set.Flag(121));
  out->nearSweep = static_cast<uint8_t>(set.Flag(122));
  out->reticle = static_cast<uint8_t>(set.Flag(123));
  out->reticleType = set.I32(124);
  out->inputAcceleration = f(132);
  out->inputDecay = f(136);
  out->inputMaximum = f(140);
  out->inputResponse = f(144);
  out->inputVerticalScale = f(148);
  out->onTargetFactor = f(152);
  out->onTargetCrosshair = set.Name(88);
  out->offTargetCrosshair = set.Name(92);
  out->reticleSocket = set.Name(128);
}

bool OffsetCamButes::Find(const char* name, OffsetCamButes* out) {
  return FindKey(name ? ComputeNameHash(name) : 0, out);
}

bool OffsetCamButes::FindKey(HashID name, OffsetCamButes* out) {
  const LaidOutButes* b = FindCameraShotKey("OffsetCamShots", name, "OffsetCamButes");
  if (!b) return false;
  Read(*b, out);
  return true;
}

OffsetCamButes OffsetCamButes::Defaults() {
  OffsetCamButes out;
  if (const LaidOutButes* d = DefaultCameraButes("OffsetCamButes")) {
    Read(*d, &out);
  } else {
    // Without any set the layout's defaults do not fit this camera (the
    // eye height and polar angles read otherwise): the built-in values stand.
    out = OffsetCamButes{};
    out.duckRate = -2.0f;
  }
  return out;
}

OffsetCameraController::OffsetCameraController() {
  // Our own duck rate falls (the record's duck step is signed).
  butes.duckRate = -2.0f;
  AddButesCallback(ButesChanged, this);
}

OffsetCameraController::~OffsetCameraController() { RemoveButesCallback(ButesChanged, this); }

CVector OffsetCameraController::GetViewDirection() const {
  // The flat part has length 1, so the tangent gives the matching rise: a polarAngle of 60 degrees
  // from straight up puts z at tan 30 = 0.58. Normalising then restores unit length.
  CVector v(-std::sin(heading), std::cos(heading), std::tan(kHalfPi - polarAngle));
  v.NormaliseWithLength();
  return v;
}

void OffsetCameraController::SetHeading(float h) {
  // The difference is taken from the camera's real forward vector, not from the heading member, so
  // small errors do not add up. A turn of 0.0007 radians or less is skipped and heading keeps its
  // old value.
  const float current = WrapAngle(HeadingOf(TheCamera.GetCameraTransform().forward));
  const float difference = WrapAngle(h - current);
  if (std::fabs(difference) <= 0.0007f) return;
  TurnCameraAxes(CVector(0.0f, 0.0f, 1.0f), difference);
  heading = h;
}

void OffsetCameraController::ApplyYaw() {
  if (turnInput == 0.0f && std::fabs(turnInput - turnRate) < 0.1f) turnRate = 0.0f;
  // turnRate is in degrees per call and eases towards turnInput: from 0, with input 2 and
  // smoothing 0.3, the first step is 0.6 degrees.
  turnRate += (turnInput - turnRate) * butes.turnSmoothing;
  float b = heading + turnRate * kRad;
  const CameraRotationLimit& l = TheCamera.rotationLimit;
  if (l.active && !TheCamera.blend.active) {
    const float c = WrapAngle(b - baseHeading), d = WrapAngle(heading - baseHeading);
    const float stick = TheCamera.GetStickX();
    // Limits are relative to baseHeading, and wrapping can throw a heading past one end over to
    // the other. With a maximum of 3.1, a step of 0.1 gives 3.2, which wraps to -3.08 and falls
    // below a minimum of -3.0. The test on d and the stick notices this and holds the maximum
    // instead of jumping across.
    if (c < l.minHeading)
      b = baseHeading +
          ((std::fabs(d - l.maxHeading) < 0.001f && stick > 0.0f) ? l.maxHeading : l.minHeading);
    else if (c > l.maxHeading)
      b = baseHeading +
          ((std::fabs(d - l.minHeading) < 0.001f && stick < 0.0f) ? l.minHeading : l.maxHeading);
  }
  SetHeading(b);
  turnInput = 0.0f;
}

void OffsetCameraController::ApplyPitch() {
  tilt += (tiltTarget - tilt) * butes.tiltSmoothing;
  const float current = CameraPolarAngle(TheCamera.GetCameraTransform().forward);
  const CameraRotationLimit& l = TheCamera.rotationLimit;
  // Polar angles are measured from straight up, so e0 is the lowest view and the larger number.
  // With 30 and 150 degrees, tilt 0 gives 150, 0.5 gives 90, which is level, and 1 gives 30.
  const float e0 = l.active ? 90.0f - l.minElevation / kRad : 180.0f - butes.lowestAngle;
  const float e1 = l.active ? 90.0f - l.maxElevation / kRad : 180.0f - butes.highestAngle;
  float w = e0 + (e1 - e0) * tilt;
  if (w > e0) {
    w = e0;
    tilt = tiltTarget = 0.0f;
  } else if (w < e1) {
    w = e1;
    tilt = tiltTarget = 1.0f;
  }
  TurnCameraAxes(TheCamera.GetCameraTransform().side, w * kRad - current);
  polarAngle = w * kRad;
}

void OffsetCameraController::PlaceOnBoom(const CVector& from) {
  const float dt = 0.02f * CFrameTimer::m_timeStep;
  // Rz(heading) Rx(pi/2 - polar) of the boom.
  const CVector o = cameraOffset - pivotOffset;
  const float a = kHalfPi - polarAngle;
  const CVector rx(o.x, o.y * std::cos(a) - o.z * std::sin(a),
                   o.y * std::sin(a) + o.z * std::cos(a));
  const CVector c(rx.x * std::cos(heading) - rx.y * std::sin(heading),
                  rx.x * std::sin(heading) + rx.y * std::cos(heading), rx.z);
  CVector s = from + pivotOffset;
  const CVector g = s + c;
  float radius = 0.3f;
  CVector unitC = c;
  unitC.NormaliseWithLength();
  // This sweep starts one unit short of the wanted position instead of at the pivot, so geometry
  // nearer the pivot does not shorten the boom.
  if (butes.nearSweep) {
    s = g - unitC;
    radius = 0.2f;
  }
  CameraIgnoreList ignore;
  CEntity* player = TheCamera.GetTarget();
  ignore.Add(player);
  CameraPedState ped;
  if (ReadCameraPed(player, &ped)) ignore.Add(ped.vehicle);
  float f = 1.0f;
  float d1 = (g - s).Magnitude();
  if (CameraSweepSphere(s, g, radius, ignore, &f)) d1 = f * (g - s).Magnitude();
  if (butes.nearSweep) {
    const CVector back = g + unitC;
    float f2 = 1.0f;
    float d2 = (g - back).Magnitude();
    if (CameraSweepSphere(back, g, radius, ignore, &f2)) d2 = f2 * (g - back).Magnitude();
    if (d2 - 0.2f > d1) d1 = c.Magnitude() + d2;
  }
  const float step = 3.0f * dt;
  // The boom changes by at most step per call in either direction: with a time step of 1 that is 3
  // * 0.02 = 0.06 units, so an obstacle coming or going slides the camera instead of making it
  // jump.
  boomLength += Clamp(d1 - boomLength, -step, step);
  CVector dir = g - s;
  dir.NormaliseWithLength();
  focus = s + boomLength * dir;
}

void OffsetCameraController::AimAtPoint(const CVector& point) {
  const CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  const CVector r = player->GetPosition() + pivotOffset;
  const CVector q = point - r;
  const CVector o = cameraOffset - pivotOffset;
  const float flat = std::sqrt(q.x * q.x + q.y * q.y);
  heading = HeadingOf(q);
  // The camera sits o.x to the side, so pointing it along q would miss. With o.x 0.5 and a flat
  // distance of 5 the heading gains asin(0.1), about 5.7 degrees. Closer than o.x there is no such
  // angle and the correction is left out.
  if (flat > 0.0f && std::fabs(o.x / flat) <= 1.0f) heading += std::asin(o.x / flat);
  const float length = q.Magnitude();
  const float lowest = butes.lowestAngle * kRad, highest = butes.highestAngle * kRad;
  const float lift = length > 0.0f ? std::asin(Clamp(o.z / length, -1.0f, 1.0f)) : 0.0f;
  const float polar = kHalfPi - (GetElevationAngle(q) - lift);
  tilt = tiltTarget =
      highest != lowest ? Clamp(1.0f - (polar - lowest) / (highest - lowest), 0.0f, 1.0f) : 0.0f;
  // Otherwise Process would replace this heading with the player's own.
  setHeadingOnNextUpdate = false;
}

void OffsetCameraController::TakeOverFirstPersonView() {
  auto* fp =
      dynamic_cast<FirstPersonCameraController*>(TheCamera.GetController(kCameraSlotFirstPerson));
  const CVector p = TheCamera.GetCameraTransform().position;
  const CVector v = fp ? fp->GetViewDirection() : TheCamera.GetCameraTransform().forward;
  CameraIgnoreList ignore;
  ignore.Add(TheCamera.GetTarget());
  CVector hit;
  // Aiming at the point hit keeps it centred although the camera moves to the boom. With nothing
  // within 50 units, the direction alone is copied.
  if (CameraLineHit(p, p + 50.0f * v, ignore, &hit)) {
    AimAtPoint(hit);
    return;
  }
  const float lowest = butes.lowestAngle * kRad, highest = butes.highestAngle * kRad;
  tilt = tiltTarget =
      highest != lowest
          ? Clamp(1.0f - ((kHalfPi - GetElevationAngle(v)) - lowest) / (highest - lowest), 0.0f,
                  1.0f)
          : 0.0f;
  heading = HeadingOf(v);
}

void OffsetCameraController::Mirror180() {
  const float a = WrapAngle(heading - baseHeading);
  baseHeading += baseHeading < 3.14159265f ? 3.14159265f : -3.14159265f;
  mirrorRunning = true;
  mirrorStartHeading = heading;
  // The offset a changes sign as the base turns by half a circle: from base 0 and heading 0.3 the
  // target is 3.14 - 0.3 = 2.84. That agrees with 1 - side, since Process works side out from the
  // same angle.
  mirrorTargetHeading = baseHeading - a;
  mirrorStartTime = CFrameTimer::m_gameTimeMs;
  mirrorSideStart = side;
  mirrorSideEnd = 1.0f - side;
  CameraRotationLimit& l = TheCamera.rotationLimit;
  savedLimit = l.active != 0;
  // The limit is lifted because ApplyYaw would stop the turn at its edge. Its centre is turned
  // round in x and y, while the heading range is kept as it is, being relative to baseHeading.
  // Process reads the four values back in this same order.
  if (savedLimit) {
    savedCentre = CVector(-l.centre.x, -l.centre.y, l.centre.z);
    savedLimits[0] = l.maxElevation;
    savedLimits[1] = l.maxHeading;
    savedLimits[2] = l.minElevation;
    savedLimits[3] = l.minHeading;
    TheCamera.ClearRotationLimit();
  }
}

bool OffsetCameraController::SelectButes(HashID name) {
  // An unknown key selects the defaults, and the function still returns true.
  if (!OffsetCamButes::FindKey(name, &butes)) butes = OffsetCamButes::Defaults();
  HideCameraCrosshair();
  onCrosshair = FindCameraCrosshair(butes.onTargetCrosshair);
  offCrosshair = FindCameraCrosshair(butes.offTargetCrosshair);
  if (!offCrosshair) offCrosshair = onCrosshair;
  if (butes.reticle)
    svc::Weapons().SetReticle(true, butes.reticleType, butes.reticleSocket);
  else
    svc::Weapons().SetReticle(false, -1, nullptr);
  refresh = true;
  if (butes.propMode) setHeadingOnNextUpdate = true;
  Process();
  return true;
}

bool OffsetCameraController::SetButesKey(HashID shot) { return SelectButes(shot); }

// The weapons' own reach test (no target picked) waits for the weapon
// entity; without a muzzle nothing is on target.
bool OffsetCameraController::IsAimOnTarget() const {
  const CEntity* player = TheCamera.GetTarget();
  CVector muzzle;
  if (!player || !svc::Weapons().Muzzle(player, muzzle)) return false;
  CEntity* best = svc::Weapons().BestCameraTarget(player);
  CVector aim;
  float lock = 0.0f;
  if (!best || !svc::Weapons().TargetAimPoint(player, aim, lock)) return false;
  CameraIgnoreList ignore;
  ignore.Add(player);
  ignore.Add(best);  // a line that reaches the target itself is clear
  return !CameraLineHit(muzzle, aim, ignore, nullptr);
}

void OffsetCameraController::ShowCrosshair() const {
  HideCameraCrosshair();
  const LaidOutButes* record = onTarget ? onCrosshair : offCrosshair;
  if (TheCamera.blend.active || !record) return;
  CameraCrosshair c;
  c.record = record;
  c.image = record->I32(64);
  c.values[0] = record->F32(28);
  // Both states share values[0]; the other four are integers at 48 to 60 on target and at 32 to 44
  // off target.
  const uint32_t first = onTarget ? 48 : 32;
  for (int32_t i = 1; i < 5; ++i)
    c.values[i] = static_cast<float>(record->I32(first + 4 * static_cast<uint32_t>(i - 1)));
  svc::Weapons().ShowCrosshair(c);
}

void OffsetCameraController::InitFromDefaults() {
  // While this is set, Process leaves the shared stick settings and field of view alone.
  initialising = true;
  turnRate = turnInput = 0.0f;
  setHeadingOnNextUpdate = true;
  tilt = tiltTarget = butes.activationTilt;
  waitForStickRelease = true;
  refresh = true;
  mirrorRunning = false;
  duckTarget = duckOffset = 0.0f;
  prop.Set(nullptr);
  baseHeading = 0.0f;
  side = 0.5f;
  mirrorTargetHeading = 0.0f;
  Process();
  if (CEntity* player = TheCamera.GetTarget()) svc::Peds().SetCameraPedAlpha(player, 255);
  // Set after Process, which clears it when it runs to its end, so that the next Process makes the
  // choice of starting view.
  justActivated = true;
  initialising = false;
}

void OffsetCameraController::Process() {
  CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  const float dt = 0.02f * CFrameTimer::m_timeStep;
  CameraPedState ped;
  ReadCameraPed(player, &ped);
  // The signs expect a negative duckRate: at -2 and dt 0.02 the target sinks 0.04 per call down to
  // duckLimit, and climbs back to 0 at the same rate.
  if (ped.ducking)
    duckTarget = std::fmax(duckTarget + butes.duckRate * dt, butes.duckLimit);
  else
    duckTarget = std::fmin(duckTarget - butes.duckRate * dt, 0.0f);
  if (std::fabs(duckTarget - duckOffset) < 0.01f)
    duckOffset = duckTarget;
  else
    duckOffset += (duckTarget - duckOffset) * butes.duckSmoothing;
  cameraOffset = butes.cameraOffset + CVector(0.0f, 0.0f, duckOffset);
  pivotOffset = butes.propMode ? CVector() : butes.pivotOffset + CVector(0.0f, 0.0f, duckOffset);
  if (!initialising && !TheCamera.blend.active) {
    TheCamera.stickScheme = !butes.schemeFromOffset ? 1 : (butes.schemeBoth ? 3 : 2);
    if (IsPadXInput(kPrimaryPad)) {
      TheCamera.stickAcceleration = butes.inputAcceleration;
      TheCamera.stickDecayExponent = butes.inputDecay;
      // onTarget comes from the end of an earlier Process. Off target the speed is scaled by 0.4,
      // so the default maximum of 1.5 becomes 0.6.
      TheCamera.stickMaxSpeed = butes.inputMaximum * (onTarget ? butes.onTargetFactor : 0.4f);
      TheCamera.stickResponseExponent = butes.inputResponse;
    } else {
      TheCamera.stickAcceleration = 1.0f;
      TheCamera.stickDecayExponent = -0.0f;
      TheCamera.stickMaxSpeed = 1.5f;
      TheCamera.stickResponseExponent = -0.0f;
    }
    TheCamera.stickVerticalScale = butes.inputVerticalScale;
  }
  // The prop the player operates is not offered by the peds yet: a prop
  // record has no prop to hang on and the update ends.
  if (butes.propMode) return;
  if (justActivated) {
    const bool targetHeld = GetPadButtonValue(kCamInputTarget, kPrimaryPad) != 0.0f;
    if (TheCamera.previous == kCameraSlotFirstPerson) {
      TakeOverFirstPersonView();
    } else if (targetHeld && ped.target) {
      AimAtPoint(ped.target->GetPosition());
    } else {
      boomLength = (cameraOffset - pivotOffset).Magnitude();
      tilt = tiltTarget = butes.activationTilt;
    }
  }
  if (setHeadingOnNextUpdate) {
    baseHeading = WrapAngle(player->GetHeading() - butes.headingOffset * kRad);
    SetHeading(baseHeading);
    setHeadingOnNextUpdate = false;
  }
  const float x = TheCamera.GetStickX(), y = TheCamera.GetStickY();
  // A stick still held from before activation has no effect until both axes fall below 0.1.
  if (waitForStickRelease) {
    if (std::fabs(x) < 0.1f && std::fabs(y) < 0.1f) waitForStickRelease = false;
  } else {
    if (mirrorRunning) {
      const float u = static_cast<float>(CFrameTimer::m_gameTimeMs - mirrorStartTime) / 1000.0f;
      if (u > 1.0f) {
        SetHeading(mirrorTargetHeading);
        mirrorRunning = false;
        if (savedLimit) {
          CameraRotationLimit& l = TheCamera.rotationLimit;
          l.centre = savedCentre;
          l.maxElevation = savedLimits[0];
          l.maxHeading = savedLimits[1];
          l.minElevation = savedLimits[2];
          l.minHeading = savedLimits[3];
          l.active = 1;
        }
        side = mirrorSideEnd;
      } else {
        side = mirrorSideStart + (mirrorSideEnd - mirrorSideStart) * u;
        SetHeading(mirrorStartHeading + WrapAngle(mirrorTargetHeading - mirrorStartHeading) * u);
        turnInput = 0.0f;
      }
    } else {
      turnInput = x;
    }
    tiltTarget = Clamp(tiltTarget + y, 0.0f, 1.0f);
  }
  ApplyYaw();
  ApplyPitch();
  if (TheCamera.renderCamera) RwCamera::SetNearClipPlane(TheCamera.renderCamera, 0.05f);
  // This is the inverse of the baseHeading formula above, so the player turns with the camera.
  if (!ped.busy && !ped.attachedTo && !TheCamera.blend.active)
    svc::Peds().SetHeadingNow(player, heading + butes.headingOffset * kRad);
  PlaceOnBoom(player->GetPosition());
  const float w =
      TheCamera.blend.active ? TheCamera.GetControllerBlendWeight(kCameraSlotOffset) : 1.0f;
  float alpha = 255.0f;
  // With a fade distance of 0.6, a boom of 0.35 gives 0.25 / 0.5 * 255, about 127. The test
  // against 0.1 keeps the divisor positive. During a blend, a low weight pulls the result back
  // towards opaque.
  if (boomLength < butes.fadeDistance && butes.fadeDistance > 0.1f)
    alpha = std::fmax(0.0f, (boomLength - 0.1f) / (butes.fadeDistance - 0.1f) * 255.0f);
  alpha = alpha * w + (1.0f - w) * 255.0f;
  svc::Peds().SetCameraPedAlpha(player, static_cast<int32_t>(alpha));
  if (!initialising && !TheCamera.fovOverride) {
    TheCamera.fieldOfView = butes.fieldOfView;
    TheCamera.zoomMode = 0;
  }
  MoveTo(focus);
  onTarget = IsAimOnTarget();
  ShowCrosshair();
  refresh = justActivated = false;
  // side is 0.5 at baseHeading and reaches 0 or 1 a quarter turn to either side. A mirror turn
  // moves side itself, so it is left alone until that ends.
  if (!mirrorRunning) side = (WrapAngle(heading - baseHeading) + kHalfPi) / 3.14159265f;
}
