#include "camera/camera_provider.h"

#include "camera/camera_manager.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }

bool CameraProvider::DesiredCamera(int32_t* controller) {
  *controller = TheCamera.desired.controller;
  return true;
}

bool CameraProvider::DesiredCameraReset() { return TheCamera.desired.startFresh != 0; }

bool CameraProvider::ActiveCameraKind(int32_t* kind) {
  *kind = TheCamera.active;
  return true;
}

bool CameraProvider::Widescreen() { return TheCamera.letterboxMode != 0; }

bool CameraProvider::PlayerCameraControl() { return TheCamera.allowChange != 0; }

bool CameraProvider::AllowsScriptedCameraChange() {
  const int32_t kind = TheCamera.desired.kind;
  return (kind == 1 || kind == 2) && TheCamera.allowScriptedChange != 0;
}

int32_t CameraProvider::FadeState() { return static_cast<int32_t>(TheCamera.GetFadeState()); }

bool CameraProvider::CameraBlending() { return TheCamera.blend.active != 0; }

bool CameraProvider::CameraButton(int32_t index, bool* down, bool* wasDown) {
  if (index < 0 || index >= 9) return false;
  *down = TheCamera.buttons[index][0] != 0;
  *wasDown = TheCamera.buttons[index][1] != 0;
  return true;
}
