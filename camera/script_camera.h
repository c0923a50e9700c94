#pragma once
// The camera of scripted shots: placed at a point or carried along a path,
// looking at a point, an entity or a point carried along a second path. The
// view turns to its target at once, or over twenty frames when asked to
// blend. Paths and look-at settings survive switching away and back.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "camera/spline_interpolater.h"

class CEntity;

constexpr int32_t kCameraSlotScript = 4;

class ScriptCameraController : public CameraController {
 public:
  void Enter() override;
  void InitFromDefaults() override;
  void InitFromCurrentView() override;
  void Process() override;

  void ResetLookAt();
  void LookAt(const CVector& point, bool snap);
  void LookAtEntity(int32_t handle, int32_t kind, bool snap, float heightOffset);
  void LookAtPath(const CVector* points, int32_t count, bool snap);
  // The camera path through the points; without `useAsIs` it starts where
  // the camera is now.
  void SetPath(const CVector* points, int32_t count, bool useAsIs);
  void SetRelativePath(const CVector* points, int32_t count, const CVector& origin, float angle,
                       bool useAsIs, bool lookAtJoint);
  void SetXYZ(const CVector& position, const CVector& target, bool useAsIs, bool testCollision);
  void SetFieldOfView(float degrees);
  void SetCameraPathSpeeds(float maxSpeed, float acceleration, float deceleration);
  void SetLookAtPathSpeeds(float maxSpeed, float acceleration, float deceleration);

  // The entity a handle of a script kind names (a seated ped's vehicle).
  static CEntity* FindEntity(int32_t handle, int32_t kind);

  int32_t snap = 1;
  float rotationSpeed = 0.05f;
  float orientationBlend = 0.0f;
  SplineInterpolater lookAtPath;
  int32_t lookAtPointSet = 0;
  CVector lookAtPoint;
  int32_t lookAtEntity = -1;
  int32_t lookAtEntityKind = -1;
  SplineInterpolater cameraPath;
  // The origin a relative path is carried along from.
  bool hasPathOrigin = false;
  CVector pathOrigin;
  float pathAngle = 0.0f;
  float heightOffset = 0.0f;
  uint8_t lookAtJoint = 0;
  float fieldOfView = 85.0f;
  // The last target worked out, kept when the entity looked at is gone.
  CVector lastTarget;
};
