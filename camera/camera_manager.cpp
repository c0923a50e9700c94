#include "camera/camera_manager.h"

#include "app/core/input_hooks.h"
#include "app/core/user_input.h"
#include "world/models/model_hooks.h"
#include "platform/call_record.h"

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

namespace {
const bool kModelHooksSet = [] {
  GetModelHooks().lodDistanceMultiplier = [] { return TheCamera.GetLodDistanceMultiplier(); };
  // No controllers yet: only releases are consumed.
  GetInputHooks().cameraHandleInput = [](const UserInput& event) { return event.value <= 0.0f; };
  return true;
}();
}  // namespace

void ResetCameraState() { TheCamera = CameraManager(); }
