#pragma once
// The answers the camera manager gives the rest of the game.
#include "services/camera_service.h"

class CameraProvider : public CameraService {
 public:
  float LodDistanceMultiplier() override;

  // The camera and button conditions ask:
  bool DesiredCamera(int32_t* controller) override;
  bool DesiredCameraReset() override;
  bool ActiveCameraKind(int32_t* kind) override;
  bool Widescreen() override;
  bool PlayerCameraControl() override;
  bool AllowsScriptedCameraChange() override;
  int32_t FadeState() override;
  bool CameraBlending() override;
  bool CameraButton(int32_t index, bool* down, bool* wasDown) override;
};
