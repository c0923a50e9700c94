#pragma once
// The over-the-shoulder aiming camera: a boom behind and beside the player,
// the stick turning and tilting the view, the boom shortened by world
// geometry, the player faded when the camera comes close, a mirror turn to
// the other shoulder. It keeps its orientation in the render camera's frame.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "world/entities/safe_ref.h"

// The "OffsetCamButes" record, read by offset (angles in degrees).
class LaidOutButes;

struct OffsetCamButes {
  float turnSmoothing = 0.3f;               // 24
  float tiltSmoothing = 0.3f;               // 28
  float lowestAngle = 30.0f;                // 32, up from straight down
  float highestAngle = 150.0f;              // 36
  float activationTilt = 0.5f;              // 40
  float headingOffset = 0.0f;               // 44
  float pitchOffset = 0.0f;                 // 48
  CVector pivotOffset{0.0f, 0.0f, 0.6f};    // 52
  float duckLimit = -0.5f;                  // 64
  float duckRate = 2.0f;                    // 68
  float duckSmoothing = 0.3f;               // 72
  CVector cameraOffset{0.5f, -1.6f, 0.7f};  // 76
  uint8_t propMode = 0;                     // 96
  float fieldOfView = 60.0f;                // 108
  uint8_t handPitch = 0;                    // 112
  float fadeDistance = 0.6f;                // 116
  uint8_t schemeFromOffset = 0;             // 120
  uint8_t schemeBoth = 0;                   // 121
  uint8_t nearSweep = 0;                    // 122
  uint8_t reticle = 0;                      // 123
  int32_t reticleType = 0;                  // 124
  float inputAcceleration = 1.0f;           // 132
  float inputDecay = 0.0f;                  // 136
  float inputMaximum = 1.5f;                // 140
  float inputResponse = 0.0f;               // 144
  float inputVerticalScale = 1.0f;          // 148
  float onTargetFactor = 1.0f;              // 152
  // Names in the tree's text (null when none): the crosshairs on and off
  // target, the reticle's socket.
  const char* onTargetCrosshair = nullptr;   // 88
  const char* offTargetCrosshair = nullptr;  // 92
  const char* reticleSocket = nullptr;       // 128
  // "OffsetCamShots"/name; false when the trees hold no such record.
  static bool Find(const char* name, OffsetCamButes* out);
  static bool FindKey(HashID name, OffsetCamButes* out);
  static void Read(const LaidOutButes& set, OffsetCamButes* out);
  // The tree's default set of the type, or the built-in values.
  static OffsetCamButes Defaults();
};

class OffsetCameraController : public CameraController {
 public:
  OffsetCameraController();
  ~OffsetCameraController() override;
  void InitFromDefaults() override;
  void Process() override;
  bool SetButesKey(HashID shot) override;

  bool SelectButes(HashID name);
  void SetHeading(float h);
  void ApplyYaw();
  void ApplyPitch();
  void PlaceOnBoom(const CVector& focus);
  void AimAtPoint(const CVector& point);
  void TakeOverFirstPersonView();
  void Mirror180();
  CVector GetViewDirection() const;

  float heading = 0.0f;  // radians, 0 along +y, counter-clockwise
  bool setHeadingOnNextUpdate = true;
  CVector cameraOffset, pivotOffset;
  float polarAngle = 0.0f;
  CVector focus;
  float turnRate = 0.0f, turnInput = 0.0f;
  float tilt = 0.5f, tiltTarget = 0.5f;
  bool waitForStickRelease = false;
  OffsetCamButes butes;
  bool refresh = false, justActivated = false;
  float duckTarget = 0.0f, duckOffset = 0.0f;
  float baseHeading = 0.0f;
  float side = 0.5f;
  bool mirrorRunning = false;
  float mirrorTargetHeading = 0.0f, mirrorStartHeading = 0.0f;
  uint32_t mirrorStartTime = 0;
  float mirrorSideStart = 0.0f, mirrorSideEnd = 0.0f;
  // The rotation limit kept while a mirror turn runs.
  bool savedLimit = false;
  CVector savedCentre;
  float savedLimits[4] = {};
  float boomLength = 0.0f;
  bool initialising = false;
  bool onTarget = false;
  const LaidOutButes* onCrosshair = nullptr;
  const LaidOutButes* offCrosshair = nullptr;
  bool IsAimOnTarget() const;
  void ShowCrosshair() const;
  SafeEntityRef prop;
};
