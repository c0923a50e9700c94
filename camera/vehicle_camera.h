#pragma once
// The vehicle camera in the form the follow camera drives it as a
// calculator: a look-at point above the player, a view along the vehicle's
// direction of travel, and a distance and field of view that follow the
// vehicle's speed through the "VehicleCamShots" record. Its own update as a
// slot, the flying and per-vehicle records, the look buttons and the eased
// field of view are not built; as a slot it hands the view back.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"

class CEntity;

// The vehicle camera's record, laid out as "VehicleCamButes".
struct VehicleCamButes {
  static constexpr uint32_t kSize = 136;
  VehicleCamButes();
  float F(uint32_t offset) const;
  uint8_t bytes[kSize] = {};
};

class VehicleCameraController : public CameraController {
 public:
  void Enter() override;
  void InitFromDefaults() override;
  void InitFromCurrentView() override;
  bool SetButes(const char* shot) override;

  // One update for the follow camera at its time factor; the outputs below.
  void UpdateAsCalculator(float rate);
  void SetDistanceAndHeight(const CVector& camera, const CVector& lookAt, float distance,
                            bool takeHeight);

  // The record the camera uses: the override when set, else "Regular".
  VehicleCamButes working;
  bool hasOverride = false;
  VehicleCamButes overrideShot;

  CVector viewDirection{0.0f, 1.0f, 0.0f};
  float height = 2.0f;
  float distance = 4.7f;
  float speedFraction = 0.0f;
  float rate = 0.0f;
  // The follow camera's outputs.
  CVector outCamera, outLookAt;
  float outFieldOfView = 85.0f, outDistance = 4.7f, outSpeedFraction = 0.0f;
  bool outLookBack = false;

 private:
  void Choose();
  // The player's vehicle, or null when the player sits in none.
  static CEntity* Vehicle(CEntity** player);
};
