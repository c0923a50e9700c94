/*
 * Keeps the view at the player's eyes by turning the render camera's own frame in place instead of
 * rebuilding it. Process reads the pitch back from that frame, applies any pending absolute
 * heading, turns the stick into a yaw input and a tilt target, eases both, checks the near clip
 * and last moves the camera to the eye point. Tilt is a 0 to 1 fraction between two polar angles
 * of the butes record, so changing the record changes what the same tilt looks at.
 * InitFromDefaults has to run before the first Process, since it chooses the starting heading and
 * tilt and marks them as pending.
 */
#include "camera/first_person_camera.h"

#include <cmath>

#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "camera/offset_camera.h"
#include "render/rw_camera.h"
#include "world/entities/entity.h"

namespace {

constexpr float kRad = 0.017453292f;

// In radians: the direction (-1, 0) gives atan2(1, 0), a quarter turn counter-clockwise from +y.
float HeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

void ButesChanged(void*) {}

}  // namespace

// The test on z guards acos, which gives NaN when rounding leaves a unit vector's z just beyond 1.
float CameraPolarAngle(const CVector& forward) {
  CVector f = forward;
  f.NormaliseWithLength();
  return std::fabs(f.z) > 1.0f ? 0.0f : std::acos(f.z);
}

// The rotation takes degrees, hence the division. The position is put back afterwards so that just
// the axes turn and the camera stays where it was.
void TurnCameraAxes(const CVector& axis, float radians) {
  CameraTransform& t = TheCamera.Frame();
  const CVector at = t.position;
  RotateTransformAboutAxis(t, axis, radians / kRad, 2);
  t.position = at;
}

void FirstPersonCamButes::Read(const LaidOutButes& set, FirstPersonCamButes* out) {
  // The order of these pointers is the record's layout: nine consecutive floats from offset 24 to
  // 56. A field added or moved here has to match the record.
  float* fields[] = {&out->turnSmoothing, &out->tiltSmoothing,  &out->polarAtTilt0,
                     &out->polarAtTilt1,  &out->activationTilt, &out->eyeHeight,
                     &out->nearClipFar,   &out->nearClipClose,  &out->probeDistance};
  uint32_t offset = 24;
  for (float* f : fields) {
    *f = set.F32(offset);
    offset += 4;
  }
}

bool FirstPersonCamButes::Find(const char* name, FirstPersonCamButes* out) {
  return FindKey(name ? ComputeNameHash(name) : 0, out);
}

bool FirstPersonCamButes::FindKey(HashID name, FirstPersonCamButes* out) {
  const LaidOutButes* b = FindCameraShotKey("FirstPersonCamShots", name, "FirstPersonCamButes");
  if (!b) return false;
  Read(*b, out);
  return true;
}

FirstPersonCamButes FirstPersonCamButes::Defaults() {
  FirstPersonCamButes out;
  if (const LaidOutButes* d = DefaultCameraButes("FirstPersonCamButes")) {
    Read(*d, &out);
  } else {
    // Without any set the layout's defaults do not fit this camera (the
    // eye height and polar angles read otherwise): the built-in values stand.
    out = FirstPersonCamButes{};
  }
  return out;
}

FirstPersonCameraController::FirstPersonCameraController() { AddButesCallback(ButesChanged, this); }
FirstPersonCameraController::~FirstPersonCameraController() {
  RemoveButesCallback(ButesChanged, this);
}

void FirstPersonCameraController::Enter() {
  waitForStickRelease = false;
  SetButes(nullptr);
}

void FirstPersonCameraController::Leave() { butes = FirstPersonCamButes::Defaults(); }

// Tries the asked shot, then "Regular", then the defaults, so some usable set is in force
// whichever lookup fails; that is why it can return true unconditionally.
bool FirstPersonCameraController::SetButesKey(HashID shot) {
  FirstPersonCamButes found;
  if (FirstPersonCamButes::FindKey(shot, &found) || FirstPersonCamButes::Find("Regular", &found))
    butes = found;
  else
    butes = FirstPersonCamButes::Defaults();
  return true;
}

// Only the height comes from the head. The x and y are the player's origin, so a head swaying
// sideways does not shake the view.
CVector FirstPersonCameraController::GetEyePosition() const {
  const CEntity* player = CameraPlayer();
  if (!player) return TheCamera.GetCameraTransform().position;
  const CVector at = player->GetPosition();
  CameraPedState ped;
  ReadCameraPed(player, &ped);
  // The head joint's height; a ped without a skeleton stands 0.6 below it.
  const float head = ped.headHeight > 0.0f ? ped.headHeight : at.z + 0.6f;
  return CVector(at.x, at.y, head + butes.eyeHeight);
}

// Adds the tangent of the elevation to a unit horizontal vector and normalises. With polar angles
// 150 and 30, tilt 0.5 gives 90 degrees, whose tangent term is 0: a level view.
CVector FirstPersonCameraController::GetViewDirection() const {
  const float h = heading * kRad;
  const float p = (butes.polarAtTilt0 + (butes.polarAtTilt1 - butes.polarAtTilt0) * tilt) * kRad;
  CVector v(-std::sin(h), std::cos(h), std::tan(1.5707964f - p));
  v.NormaliseWithLength();
  return v;
}

// The inverse of GetViewDirection's mapping: with 150 and 30, a point level with the eye has polar
// angle 90 and gives (90 - 150) / -120 = 0.5. Tilt and its target are set together so no easing
// follows; the heading waits for Process to apply it.
void FirstPersonCameraController::LookAtPoint(const CVector& point) {
  const CVector d = point - GetEyePosition();
  wantedHeading = HeadingOf(d) / kRad;
  setOrientation = true;
  const float span = (butes.polarAtTilt1 - butes.polarAtTilt0) * kRad;
  const float polar = 1.5707964f - GetElevationAngle(d);
  tilt = tiltTarget =
      span != 0.0f ? Clamp((polar - butes.polarAtTilt0 * kRad) / span, 0.0f, 1.0f) : 0.0f;
}

void FirstPersonCameraController::InitFromDefaults() {
  setOrientation = true;
  turnRate = turnInput = 0.0f;
  const float span = (butes.polarAtTilt1 - butes.polarAtTilt0) * kRad;
  CEntity* player = CameraPlayer();
  CameraPedState ped;
  const bool isPed = ReadCameraPed(player, &ped);
  // Coming from the offset camera, the view turns to the point that camera was looking at. The eye
  // sits elsewhere, so copying the direction alone would land on a different spot.
  if (TheCamera.previous == kCameraSlotOffset) {
    if (auto* offset =
            dynamic_cast<OffsetCameraController*>(TheCamera.GetController(kCameraSlotOffset))) {
      const CVector q = TheCamera.GetCameraTransform().position;
      const CVector v = offset->GetViewDirection();
      CameraIgnoreList ignore;
      ignore.Add(player);
      CVector hit;
      if (CameraLineHit(q, q + 50.0f * v, ignore, &hit)) {
        LookAtPoint(hit);
      } else {
        // Nothing within 50 units to aim at, so the offset camera's angles are carried over as
        // they are.
        tilt = tiltTarget =
            span != 0.0f
                ? Clamp((offset->polarAngle - butes.polarAtTilt0 * kRad) / span, 0.0f, 1.0f)
                : 0.0f;
        wantedHeading = offset->heading / kRad;
      }
    }
  } else if (isPed && ped.target && GetPadButtonValue(kCamInputTarget, kPrimaryPad) != 0.0f) {
    LookAtPoint(ped.target->GetPosition());
  } else {
    wantedHeading = player ? player->GetHeading() / kRad : 0.0f;
    tilt = tiltTarget = butes.activationTilt;
  }
  // A stick still pushed from the previous camera must not turn this one, so input waits until
  // both axes fall below 0.1.
  waitForStickRelease = true;
  justActivated = true;
  TheCamera.SetDefaultFOV();
}

void FirstPersonCameraController::ApplyYaw() {
  // Ends the tail of the easing, which would otherwise creep towards zero without reaching it.
  if (turnInput == 0.0f && std::fabs(turnInput - turnRate) < 0.1f) turnRate = 0.0f;
  turnRate += (turnInput - turnRate) * butes.turnSmoothing;
  TurnCameraAxes(CVector(0.0f, 0.0f, 1.0f), turnRate * kRad);
  // Cleared after use, so an update that takes no stick input eases the turn to a stop.
  turnInput = 0.0f;
  heading = HeadingOf(TheCamera.GetCameraTransform().forward) / kRad;
}

// Turns by the difference between the wanted polar angle and the one the frame has now, so errors
// do not add up from step to step.
void FirstPersonCameraController::ApplyPitch() {
  tilt += (tiltTarget - tilt) * butes.tiltSmoothing;
  const float current = CameraPolarAngle(TheCamera.GetCameraTransform().forward);
  const float wanted =
      (butes.polarAtTilt0 + (butes.polarAtTilt1 - butes.polarAtTilt0) * tilt) * kRad;
  // Turning about the side axis (the first column) tips the view down.
  TurnCameraAxes(TheCamera.GetCameraTransform().side, wanted - current);
  polarAngle = wanted;
}

void FirstPersonCameraController::UpdateNearClip() {
  const CameraTransform& t = TheCamera.GetCameraTransform();
  CVector f = t.forward;
  f.NormaliseWithLength();
  CameraIgnoreList ignore;
  ignore.Add(CameraPlayer());
  // The line runs from the probe point back to the lens, ignoring the player.
  nearClipClose = CameraLineHit(t.position + butes.probeDistance * f, t.position, ignore, nullptr);
  if (TheCamera.renderCamera)
    RwCamera::SetNearClipPlane(TheCamera.renderCamera,
                               nearClipClose ? butes.nearClipClose : butes.nearClipFar);
}

void FirstPersonCameraController::Process() {
  const float span = butes.polarAtTilt1 - butes.polarAtTilt0;
  // Picks up pitch changes made to the frame from outside. The first update skips this, because
  // the frame still holds the previous camera's pitch and would overwrite the tilt chosen by
  // InitFromDefaults.
  if (!justActivated) {
    polarAngle = CameraPolarAngle(TheCamera.GetCameraTransform().forward);
    tilt = span != 0.0f ? (polarAngle / kRad - butes.polarAtTilt0) / span : 0.0f;
    // While the limit clamps the view, the target is dropped to the real tilt. Otherwise stick
    // input would pile up beyond the limit and have to be unwound first.
    if (TheCamera.rotationLimit.active && TheCamera.rotationLimit.elevationClamped)
      tiltTarget = tilt;
  }
  if (setOrientation) {
    // The last angle can be 0, since ApplyPitch below turns from whatever pitch results to the
    // wanted one.
    TheCamera.LookFromAngles(TheCamera.GetCameraTransform().position,
                             (wantedHeading - 180.0f) * kRad, 0.0f);
    heading = wantedHeading;
    setOrientation = false;
  }
  const float x = TheCamera.GetStickX(), y = TheCamera.GetStickY();
  if (waitForStickRelease) {
    if (std::fabs(x) < 0.1f && std::fabs(y) < 0.1f) waitForStickRelease = false;
  } else {
    turnInput = x;
    tiltTarget = Clamp(tiltTarget - y, 0.0f, 1.0f);
  }
  ApplyYaw();
  ApplyPitch();
  UpdateNearClip();
  MoveTo(GetEyePosition());
  justActivated = false;
}
