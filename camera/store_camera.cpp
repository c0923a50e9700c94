/*
 * Keeps the camera at an eye point while its look-at point travels from one item to the next.
 * Focus works out the new look-at point and restarts the move from wherever the old one had got
 * to; Process advances it by a speed that counts as a share of the move per frame. The settings
 * are read afresh in both.
 */
#include "camera/store_camera.h"

#include <cmath>
#include <cstring>

#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "camera/script_camera.h"
#include "world/entities/entity.h"
#include "world/models/model_indices.h"

StoreCameraController* theStoreCamera = nullptr;

StoreCamButes StoreCamButes::Default() {
  StoreCamButes b;
  if (const LaidOutButes* d = DefaultCameraButes("StoreCamButes")) {
    uint8_t bytes[52] = {};
    if (CopyButesImage(*d, bytes, sizeof bytes)) {
      auto f = [&](uint32_t at) {
        float v;
        std::memcpy(&v, bytes + at, sizeof v);
        return v;
      };
      b.accelerate = bytes[24];
      b.acceleration = f(28);
      b.initialSpeed = f(32);
      b.maxSpeed = f(36);
      b.keepSpeed = bytes[40];
      std::memcpy(&b.curve, bytes + 44, sizeof b.curve);
      b.exponent = f(48);
    }
  }
  return b;
}

StoreCameraController::StoreCameraController() {
  theStoreCamera = this;
  InitFromDefaults();
}

StoreCameraController::~StoreCameraController() {
  // A newer instance may have taken the pointer over, and that one has to stay.
  if (theStoreCamera == this) theStoreCamera = nullptr;
}

void StoreCameraController::InitFromDefaults() {
  // The eye position is not reset, so it may be set before entering; the angle and zoom have to be
  // set afterwards.
  focusHandle = focusKind = -1;
  currentLookAt = wantedLookAt = startLookAt = move = CVector();
  speed = progress = easedProgress = 0.0f;
  angleOffset = zoom = 0.0f;
  snap = 1;
}

// At p = 0.5 the curves give 0.5, 0.75, about 0.707 and, with exponent 2, 0.25. An unknown curve
// returns `unchanged`, so the move waits and then jumps at its end.
float StoreCameraController::Ease(float p, int32_t curve, float exponent, float unchanged) {
  switch (curve) {
    case 0:
      return p;
    case 1:
      return 1.0f - (p - 1.0f) * (p - 1.0f);
    case 2:
      return std::sin(p * 1.5707964f);
    case 3:
      return std::pow(p, exponent);
    default:
      return unchanged;
  }
}

void StoreCameraController::Focus(int32_t handle, int32_t kind, bool s) {
  const StoreCamButes b = StoreCamButes::Default();
  // With keepSpeed, a change of item in mid-move carries the speed on instead of starting slowly
  // again.
  if (!b.keepSpeed || speed == 0.0f) speed = b.initialSpeed;
  progress = easedProgress = 0.0f;
  focusHandle = handle;
  focusKind = kind;
  snap = s ? 1 : 0;
  // A handle that names nothing keeps the item looked at before.
  if (const CEntity* e = ScriptCameraController::FindEntity(handle, kind)) {
    CameraPedState ped;
    if (e->IsPed() && ReadCameraPed(e, &ped) && ped.headHeight > 0.0f) {
      // The head height is used as a world z, not added to the position.
      wantedLookAt = CVector(e->GetPosition().x, e->GetPosition().y, ped.headHeight);
    } else {
      wantedLookAt = e->GetPosition();
      if (MI_Scooter >= 0 && e->modelIndex == MI_Scooter) wantedLookAt.z += 0.5f;
    }
    const CVector d = wantedLookAt - eyePosition;
    // Swings the point about the eye, in radians. This stays inside the block because a kept
    // look-at point has already been turned once.
    const float c = std::cos(angleOffset), sn = std::sin(angleOffset);
    wantedLookAt = eyePosition + CVector(d.x * c - d.y * sn, d.x * sn + d.y * c, d.z);
  }
  startLookAt = currentLookAt;
  move = wantedLookAt - startLookAt;
  // A snapped focus updates the camera within this call instead of at the next frame.
  if (snap) Process();
}

void StoreCameraController::Process() {
  if (currentLookAt.x == wantedLookAt.x && currentLookAt.y == wantedLookAt.y &&
      currentLookAt.z == wantedLookAt.z) {
    speed = progress = easedProgress = 0.0f;
  } else if (snap) {
    currentLookAt = wantedLookAt;
  } else {
    const StoreCamButes b = StoreCamButes::Default();
    if (b.accelerate) speed += b.acceleration;
    speed = std::fmin(speed, b.maxSpeed);
    // With the layout's values the speed grows by 0.005 a frame up to 0.08, reached on frame 16 at
    // progress 0.68; the whole move takes about twenty frames.
    progress += speed;
    easedProgress = Ease(progress, b.curve, b.exponent, easedProgress);
    // The exact end point is assigned so that the comparison above succeeds on the next frame and
    // resets the speed.
    currentLookAt = progress >= 1.0f ? wantedLookAt : startLookAt + move * easedProgress;
  }
  // Zoom is a share of the way from the eye to the look-at point: 0 stays at the eye, 0.25 goes a
  // quarter of the way.
  const CVector at = eyePosition + (currentLookAt - eyePosition) * zoom;
  BuildLookAtTransform(TheCamera.Frame(), at, currentLookAt);
}
