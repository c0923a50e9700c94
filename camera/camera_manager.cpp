#include "camera/camera_manager.h"

#include "app/core/input_hooks.h"
#include "app/core/user_input.h"
#include "world/models/model_hooks.h"
#include "world/models/occlusion.h"
#include "platform/call_record.h"
#include "platform/log.h"

#include <cmath>

CameraManager TheCamera;

void ConstructCameraManager() {
  plat::RecordCall("CameraManager::CameraManager");
  TheCamera = CameraManager();
  TheCamera.setUp = true;
}

void CameraManager::Reset() {
  plat::RecordCall("CameraManager::Reset");
  zoomSet = false;
  zoomLevel = 0;
  cameraMode = 0;
  letterboxMode = letterboxState = 0;
}

void CameraManager::Process() { plat::RecordCall("CameraManager::Process"); }

void CameraManager::SetDefaultFOV() {
  plat::RecordCall("CameraManager::SetDefaultFOV");
  fieldOfView = kDefaultFieldOfView;
}

void CameraManager::AttachCamera(RwCamera* camera) {
  plat::RecordCall("CameraManager::AttachCamera");
  attachedCamera = camera;
}

void CameraManager::Fade(float seconds, int direction, int) {
  plat::RecordCall("CameraManager::Fade");
  fadeTarget = direction ? 255.0f : 0.0f;
  if (seconds <= 0.0f) {
    fadeAlpha = fadeTarget;
    fadeState = direction ? 1 : 0;
  } else {
    fadeState = 2;
  }
}

void CameraManager::UpdateFade() {
  plat::RecordCall("CameraManager::UpdateFade");
  if (fadeState != 2) return;
  fadeAlpha = fadeTarget;
  fadeState = fadeTarget > 0.0f ? 1 : 0;
}

void CameraManager::DrawLetterbox() { plat::RecordCall("CameraManager::DrawLetterbox"); }

void CameraManager::SetViewMatrixFromCamera(RwCamera*) {
  plat::RecordCall("CameraManager::SetViewMatrixFromCamera");
}

void CameraManager::SetFadeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  fadeColour[0] = r;
  fadeColour[1] = g;
  fadeColour[2] = b;
  fadeColourAlpha = a;
}

bool CameraManager::PlaceCamera(const CVector& at, const CVector& lookAt) {
  const CVector view = lookAt - at;
  const float length = view.Magnitude();
  if (!std::isfinite(at.x + at.y + at.z) || !std::isfinite(length) || !(length > 0.0f)) {
    plat::Log("camera: placement at (%.1f, %.1f, %.1f) refused", at.x, at.y, at.z);
    return false;
  }
  const CVector z = (1.0f / length) * view;
  // Looking straight up or down: right is taken from world x.
  CVector x = CrossProduct(z, CVector(0.0f, 0.0f, 1.0f));
  if (!(x.Magnitude() > 1e-4f)) x = CVector(1.0f, 0.0f, 0.0f);
  x.Normalise();
  position = at;
  forward = z;
  right = x;
  up = CrossProduct(x, z);
  placed = true;
  return true;
}

void InstallCameraHooks() {
  OcclusionHooks occlusion;
  occlusion.getCamera = [](OcclusionCamera* out) {
    if (!TheCamera.HasCameraPose()) return false;
    out->position = TheCamera.position;
    out->right = TheCamera.right;
    out->up = TheCamera.up;
    out->forward = TheCamera.forward;
    out->fieldOfView = TheCamera.GetFieldOfView();
    return true;
  };
  SetOcclusionHooks(occlusion);
  ModelCameraHooks models;
  models.lodDistanceMultiplier = [] { return TheCamera.GetLodDistanceMultiplier(); };
  SetModelCameraHooks(models);
  // No controllers yet: only releases are consumed.
  InputCameraHooks input;
  input.cameraHandleInput = [](const UserInput& event) { return event.value <= 0.0f; };
  SetInputCameraHooks(input);
}

void ResetCameraState() { TheCamera = CameraManager(); }
