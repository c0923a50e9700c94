/*
 * Works out each frame where a scripted camera stands and what it looks at, and writes the result
 * into TheCamera. The setters only store a look-at source and build paths. Process then picks the
 * source, steps the paths, applies the relative origin, angle and height, and turns the view at
 * once or by a growing slerp. The look-at setters and SetXYZ go through ResetLookAt, which also
 * clears the relative path's origin and angle, so SetRelativePath has to come after them.
 */
#include "camera/script_camera.h"

#include <cmath>
#include <vector>

#include "app/core/quaternion.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "services/ped_service.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"

namespace {

// The paths step a fixed 1/30 s a frame, whatever the frame's real length.
constexpr float kPathStep = 0.0333f;
constexpr float kBlendStep = 0.05f;

float DefaultFieldOfView() { return static_cast<float>(PlayerButesI32(kPlayerButesFieldOfView)); }

// The transform's rotation (columns side, up, forward) as a quaternion.
CQuaternion RotationOf(const CameraTransform& t) {
  const float m00 = t.side.x, m01 = t.up.x, m02 = t.forward.x;
  const float m10 = t.side.y, m11 = t.up.y, m12 = t.forward.y;
  const float m20 = t.side.z, m21 = t.up.z, m22 = t.forward.z;
  const float trace = m00 + m11 + m22;
  CQuaternion q;
  // The branch is chosen so that the divisor s stays well away from zero. With no rotation the
  // trace is 3, s is 4 and w comes out as 1; a half turn about z has trace -1 and lands in the
  // last branch, where s is again 4 and z is 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = CQuaternion((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = CQuaternion(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = CQuaternion((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = CQuaternion((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
  }
  return q;
}

// The inverse of RotationOf: m holds rows of three, so each axis takes every third element.
// Position and scale are left to the caller.
void SetRotation(CameraTransform& t, const CQuaternion& q) {
  float m[9];
  q.ToRotationMatrix(m);
  t.side = CVector(m[0], m[3], m[6]);
  t.up = CVector(m[1], m[4], m[7]);
  t.forward = CVector(m[2], m[5], m[8]);
}

}  // namespace

void CameraController::BuildLookAtTransform(CameraTransform& t, const CVector& position,
                                            const CVector& target) {
  t.position = position;
  const CVector d = target - position;
  const float d2 = d.MagnitudeSqr();
  // Points that coincide or are not finite give no direction. The new position is already stored
  // by then, and the axes stay as they were.
  if (!(d2 > 0.0f) || !std::isfinite(d2)) return;
  const CVector forward = d * (1.0f / std::sqrt(d2));
  CVector side = CrossProduct(CVector(0.0f, 0.0f, 1.0f), forward);
  float s2 = side.MagnitudeSqr();
  // Looking straight up or down: the side axis the transform had stays.
  if (!(s2 > 1e-12f)) {
    // Takes out the part of the old side axis that lies along the view, which makes the two
    // perpendicular again. If nothing is left, all three old axes stay.
    side = t.side - forward * DotProduct(t.side, forward);
    s2 = side.MagnitudeSqr();
    if (!(s2 > 1e-12f)) return;
  }
  side = side * (1.0f / std::sqrt(s2));
  CVector up = CrossProduct(forward, side);
  up = up * (1.0f / std::sqrt(up.MagnitudeSqr()));
  t.side = side;
  t.up = up;
  t.forward = forward;
}

CEntity* ScriptCameraController::FindEntity(int32_t handle, int32_t kind) {
  CEntity* e = nullptr;
  switch (kind) {
    case 0: {
      CPool* pool = CPools::GetObjectPool();
      // The slot is the second byte of the handle: 0x0512 gives slot 5, and the low byte plays no
      // part.
      e = pool ? static_cast<CEntity*>(pool->GetSlot((handle & 0xFFFF) >> 8, true)) : nullptr;
      break;
    }
    case 1: {
      CPool* pool = CPools::GetVehiclePool();
      e = pool ? static_cast<CEntity*>(pool->GetAtHandle(handle)) : nullptr;
      break;
    }
    case 2:
    case 3: {
      CPed* ped = svc::Peds().PedFromScriptHandle(handle, kind);
      e = ped ? svc::Peds().PedEntity(ped) : nullptr;
      CameraPedState state;
      if (e && ReadCameraPed(e, &state) && state.vehicle) e = state.vehicle;
      break;
    }
    default:
      break;
  }
  return e;
}

// Entering resets nothing but the field of view, so a value from SetFieldOfView has to be given
// again after each entry.
void ScriptCameraController::Enter() { fieldOfView = DefaultFieldOfView(); }
void ScriptCameraController::InitFromDefaults() { fieldOfView = DefaultFieldOfView(); }
void ScriptCameraController::InitFromCurrentView() { fieldOfView = DefaultFieldOfView(); }

// Leaves no look-at source, and Process does nothing until one is set. The blend returns to 0 so
// that the next blended look-at starts a fresh turn; lastTarget is kept.
void ScriptCameraController::ResetLookAt() {
  orientationBlend = 0.0f;
  pathAngle = 0.0f;
  heightOffset = 0.0f;
  snap = 1;
  hasPathOrigin = false;
  lookAtPoint = CVector();
  lookAtPointSet = 0;
  lookAtEntity = lookAtEntityKind = -1;
  lookAtPath.Clear();
  lookAtJoint = 0;
}

void ScriptCameraController::LookAt(const CVector& point, bool s) {
  ResetLookAt();
  lookAtPointSet = 1;
  lookAtPoint = point;
  snap = s ? 1 : 0;
}

void ScriptCameraController::LookAtEntity(int32_t handle, int32_t kind, bool s, float offset) {
  ResetLookAt();
  lookAtEntity = handle;
  lookAtEntityKind = kind;
  heightOffset = offset;
  snap = s ? 1 : 0;
}

void ScriptCameraController::LookAtPath(const CVector* points, int32_t count, bool s) {
  ResetLookAt();
  if (points && count > 0) lookAtPath.Build(points, count);
  snap = s ? 1 : 0;
}

void ScriptCameraController::SetPath(const CVector* points, int32_t count, bool useAsIs) {
  // Cleared before the check, so a call without points leaves an empty path, whose GetPosition
  // goes on returning the last point worked out.
  cameraPath.Clear();
  hasPathOrigin = false;
  if (!points || count <= 0) return;
  std::vector<CVector> run;
  run.reserve(static_cast<size_t>(count) + 1);
  // A single point used as is gets doubled: the run is then one segment of length 0 and the camera
  // stands still on it.
  if (!useAsIs)
    run.push_back(TheCamera.GetCameraTransform().position);
  else if (count == 1)
    run.push_back(points[0]);
  run.insert(run.end(), points, points + count);
  cameraPath.Build(run.data(), static_cast<int32_t>(run.size()));
}

void ScriptCameraController::SetRelativePath(const CVector* points, int32_t count,
                                             const CVector& origin, float angle, bool useAsIs,
                                             bool joint) {
  // SetPath drops any origin, so it has to run before the new one is stored. The angle is in
  // degrees.
  SetPath(points, count, useAsIs);
  pathAngle = angle;
  pathOrigin = origin;
  hasPathOrigin = true;
  lookAtJoint = joint ? 1 : 0;
}

void ScriptCameraController::SetXYZ(const CVector& position, const CVector& target, bool useAsIs,
                                    bool testCollision) {
  CVector p = position;
  if (testCollision) {
    CameraIgnoreList ignore;
    ignore.Add(TheCamera.GetTarget());
    float fraction = 1.0f;
    // Pulls the camera in along the line from the target: with a distance of 10 and a fraction of
    // 0.6 it stands 6 units away.
    if (CameraSweepSphere(target, p, 0.3f, ignore, &fraction)) p = target + (p - target) * fraction;
  }
  SetPath(&p, 1, useAsIs);
  ResetLookAt();
  lookAtPointSet = 1;
  lookAtPoint = target;
  // One flag decides both halves: as is, the camera is placed and turned at once; otherwise it
  // travels from where it is now and blends the turn.
  snap = useAsIs ? 1 : 0;
}

void ScriptCameraController::SetFieldOfView(float degrees) {
  fieldOfView = degrees == 0.0f ? DefaultFieldOfView() : degrees;
}

void ScriptCameraController::SetCameraPathSpeeds(float maxSpeed, float acceleration,
                                                 float deceleration) {
  // The maximum goes first because an acceleration of 0 copies it into the current speed. Build
  // sets that speed back to 0, so for such a path this call belongs after the path is set.
  cameraPath.SetMaxSpeed(maxSpeed);
  cameraPath.SetAcceleration(acceleration);
  cameraPath.SetDeceleration(deceleration);
}

void ScriptCameraController::SetLookAtPathSpeeds(float maxSpeed, float acceleration,
                                                 float deceleration) {
  lookAtPath.SetMaxSpeed(maxSpeed);
  lookAtPath.SetAcceleration(acceleration);
  lookAtPath.SetDeceleration(deceleration);
}

void ScriptCameraController::Process() {
  CVector target;
  if (lookAtPointSet) {
    target = lookAtPoint;
  } else if (lookAtEntity != -1 || lookAtEntityKind != -1) {
    // An entity that is gone leaves the target where it was last.
    const CEntity* e = FindEntity(lookAtEntity, lookAtEntityKind);
    target = e ? e->GetPosition() + CVector(0.0f, 0.0f, 0.5f) : lastTarget;
  } else {
    // With no look-at source the frame ends here, so the camera path does not advance either.
    if (lookAtPath.GetKnotCount() == 0) return;
    lookAtPath.Update(kPathStep);
    target = lookAtPath.GetPosition();
  }
  // Saved before the angle and height are applied. Saved later, the target of a vanished entity
  // would gain both again on every frame.
  lastTarget = target;
  cameraPath.Update(kPathStep);
  CVector p = cameraPath.GetPosition();
  // The path is replayed around the target: with origin (10, 0, 0), path point (12, 0, 3) and
  // target (50, 5, 1), the camera stands at (52, 5, 4).
  if (hasPathOrigin) p = target + (p - pathOrigin);
  // Turns the target about the camera in the ground plane; the camera itself does not move. At 90
  // degrees a target 10 units along x ends up 10 units along y.
  if (pathAngle != 0.0f) {
    const float a = pathAngle * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    const CVector d = target - p;
    target = p + CVector(d.x * c - d.y * s, d.x * s + d.y * c, d.z);
  }
  target.z += heightOffset;

  CameraTransform& frame = TheCamera.Frame();
  if (snap == 0 && orientationBlend < 1.0f) {
    // Starts as a copy, so a target that gives no direction leaves the wanted rotation equal to
    // the present one.
    CameraTransform wanted = frame;
    BuildLookAtTransform(wanted, p, target);
    const CQuaternion from = RotationOf(frame);
    const CQuaternion to = RotationOf(wanted);
    // The slerp starts from the rotation now in the frame, not from one saved at the beginning, so
    // the steps compound: 5% of the turn, then 10% of what is left, until the factor reaches 1.
    orientationBlend = std::fmin(orientationBlend + kBlendStep, 1.0f);
    CQuaternion q;
    q.SlerpTo(from, to, orientationBlend);
    SetRotation(frame, q);
    frame.scale = 1.0f;
    frame.position = p;
    // Moves the published target onto the line the blended view really looks along, at the same
    // distance.
    target = p + frame.forward * (target - p).Magnitude();
  } else {
    BuildLookAtTransform(frame, p, target);
  }
  if (!TheCamera.fovOverride) {
    TheCamera.fieldOfView = fieldOfView;
    TheCamera.zoomMode = 0;
  }
  TheCamera.lookAtTarget = target;
  TheCamera.targetVelocity = CVector();
}
