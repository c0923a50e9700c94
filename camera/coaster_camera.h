#pragma once
// The fairground rides' camera: the view rides the "Camera" socket of the
// ride prop nearest the player, smoothed so it never rolls, and on the
// roller coaster the pad rumbles with the ride's speed and a fixed timeline
// of bumps. Its settings are the default "CoasterCamButes" record.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "world/entities/safe_ref.h"

class CEntity;

constexpr int32_t kCameraSlotCoaster = 12;

// The coaster camera's record, laid out as "CoasterCamButes".
struct CoasterCamButes {
  static constexpr uint32_t kSize = 136;
  CoasterCamButes();
  static CoasterCamButes Default();
  float F(uint32_t offset) const;
  int32_t I(uint32_t offset) const;
  uint8_t bytes[kSize] = {};
};

class CoasterCameraController : public CameraController {
 public:
  void Enter() override { InitFromDefaults(); }
  void Leave() override;
  void InitFromDefaults() override;
  void InitFromCurrentView() override { InitFromDefaults(); }
  void Process() override;

  bool FindNearestRide(CEntity** ride, CMatrix* transform) const;
  void UpdateRumble(const CMatrix& socket);
  void SmoothView(const CMatrix& socket);
  // Whether a ride time lies strictly inside one of the timeline's bumps.
  static bool InBump(float rideTime);

  // Held safely: the ride props live with the area that holds them.
  SafeEntityRef ride;
  CMatrix previous;
  int32_t frameCounter = 0;
  float distanceSum = 0.0f;
  float rideSpeed = 0.0f;  // units a second
  float rideTime = 0.0f;   // seconds
  int32_t bumpCooldown = 0;
  float elevation = 0.0f, heading = 0.0f;
  CVector smoothed;
  int32_t openingCounter = 0, secondCounter = 0;
  CoasterCamButes butes;
};
