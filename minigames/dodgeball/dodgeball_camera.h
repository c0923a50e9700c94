#pragma once
// The match's camera (slot 11 while a game exists): behind team 0's end,
// looking at the middle of the points of interest the view flags choose,
// backed off so that all stay inside the view, on damped springs.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"

class CDodgeballGame;

struct DodgeballCamSettings {
  float minDistance = 6.0f, maxDistance = 11.0f;
  float cameraHeight = 1.0f, targetHeight = 1.0f;
  float frameMargin = 0.75f, pitch = 0.0f;
  float stiffness = 2.0f, damping = 0.6f;
  float nearClip = 0.25f, fieldOfView = 104.0f;
};
DodgeballCamSettings ReadDodgeballCamSettings();

constexpr int32_t kDodgeballCameraSlot = 11;

// The desired camera position and look-at point for a game, its view flags
// and the field of view in degrees; false when there is no game.
bool ComputeDodgeballCamera(CDodgeballGame& game, uint32_t viewFlags, float fovDegrees,
                            const DodgeballCamSettings& s, CVector* position, CVector* target);

class CDodgeballCameraCtrl : public CameraController {
 public:
  void InitFromDefaults() override;
  void InitFromCurrentView() override;
  void Process() override;

  CVector position, velocity, target, targetVelocity;

 private:
  void Spring(const CVector& wantPosition, const CVector& wantTarget, float k, float dt,
              const DodgeballCamSettings& s);
};
