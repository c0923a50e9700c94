#pragma once
// The first-person camera: out of the player's eyes, the stick turning and
// tilting the view between two angles, the near clip pulled in when
// something is right in front of the lens. It keeps its orientation in the
// render camera's frame and changes it step by step.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"

// The "FirstPersonCamButes" record, read by offset.
class LaidOutButes;

struct FirstPersonCamButes {
  float turnSmoothing = 0.3f;   // 24
  float tiltSmoothing = 0.3f;   // 28
  float polarAtTilt0 = 150.0f;  // 32, degrees from straight up
  float polarAtTilt1 = 30.0f;   // 36
  float activationTilt = 0.5f;  // 40
  float eyeHeight = 0.1f;       // 44, above the head joint
  float nearClipFar = 0.9f;     // 48
  float nearClipClose = 0.1f;   // 52
  float probeDistance = 0.5f;   // 56
  // "FirstPersonCamShots"/name; false when the trees hold no such record.
  static bool Find(const char* name, FirstPersonCamButes* out);
  static bool FindKey(HashID name, FirstPersonCamButes* out);
  static void Read(const LaidOutButes& set, FirstPersonCamButes* out);
  // The tree's default set of the type, or the built-in values.
  static FirstPersonCamButes Defaults();
};

class FirstPersonCameraController : public CameraController {
 public:
  FirstPersonCameraController();
  ~FirstPersonCameraController() override;
  void Enter() override;
  void Leave() override;
  void InitFromDefaults() override;
  void Process() override;
  bool SetButesKey(HashID shot) override;

  CVector GetEyePosition() const;
  CVector GetViewDirection() const;
  void LookAtPoint(const CVector& point);
  void ApplyYaw();
  void ApplyPitch();
  void UpdateNearClip();

  float heading = 0.0f;        // degrees, 0 along +y, counter-clockwise
  float wantedHeading = 0.0f;  // degrees
  bool setOrientation = false;
  float polarAngle = 0.0f;  // radians from straight up
  float turnRate = 0.0f;
  float turnInput = 0.0f;
  float tilt = 0.0f;
  float tiltTarget = 0.0f;
  bool waitForStickRelease = false;
  bool justActivated = false;
  FirstPersonCamButes butes;
  bool nearClipClose = false;
  // What an aiming track hands over: the look's scale, three values and
  // damping (kept for the look; nothing reads them yet), and the flags word.
  struct Look {
    float scale = 1.0f, value2 = 1.0f, value3 = 0.0f, value4 = 0.0f, damping = 0.0f;
  } look;
  int32_t flags = 1;
};

// Polar angle of a frame's view direction: arccos of its z, 0 beyond 1.
float CameraPolarAngle(const CVector& forward);
// Turns the render camera's axes about a world axis through its position.
void TurnCameraAxes(const CVector& axis, float radians);
