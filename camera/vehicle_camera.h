#pragma once
// The chase camera of the player's vehicle: a look-at point a little above
// the player, a level view that follows the vehicle's direction of travel,
// and a distance, height and field of view that follow its speed. A working
// "VehicleCamButes" record eases every frame towards the record chosen for
// the vehicle's type or for flight. The look-back button turns the view round
// at once, the right stick looks to either side and a held target button
// turns the view towards the player's target. The follow camera drives one
// as a calculator in its vehicle mode.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"

class CEntity;

constexpr int32_t kCameraSlotVehicle = 8;

// The vehicle camera's record, laid out as "VehicleCamButes".
struct VehicleCamButes {
  static constexpr uint32_t kSize = 136;
  static constexpr uint32_t kLookDisabled = 112;  // byte
  VehicleCamButes();
  float F(uint32_t offset) const;
  void SetF(uint32_t offset, float v);
  uint8_t bytes[kSize] = {};
};

// The speed fraction's record.
struct VehicleCamSpeed {
  float speed = 0.0f, speedLow = 0.0f, speedHigh = 0.0f;
  float fraction = 0.0f, previousFraction = 0.0f;
  float smoothed = 0.0f, previousSmoothed = 0.0f;
};

// The field of view's record: eased faster while the vehicle speeds up or
// brakes hard.
struct VehicleCamFov {
  float current = 85.0f, fraction = 0.0f, change = 0.0f;
  float atSlow = 85.0f, atFast = 64.0f, rate = 0.0f;
  float peak = 0.0f, gain = 1.0f;
  float output = 85.0f, target = 85.0f, step = 0.0f;
  void Step();
};

struct VehicleCamDistance {
  float fraction = 0.0f, gain = 1.0f;
  float atSlow = 4.7f, atFast = 4.7f, rate = 0.0f, current = 4.7f;
};

class VehicleCameraController : public CameraController {
 public:
  VehicleCameraController();
  ~VehicleCameraController() override;

  void Enter() override;
  void InitFromDefaults() override;
  void InitFromCurrentView() override;
  void Process() override;
  bool SetButesKey(HashID shot) override;

  // One update for the follow camera at its rate; the outputs below.
  void UpdateAsCalculator(float rate);
  void SetDistanceAndHeight(const CVector& camera, const CVector& lookAt, float distance,
                            bool takeHeight);

  void BlendButes(float factor);
  void UpdateFlying();
  void UpdatePosition();
  void GetVehicleDirection();
  void ReadInputs();
  void UpdateSpeedAndFov();
  void UpdateViewDirection();
  void UpdateLookAt();
  void Apply();

  CVector vehicleDirection{0.0f, 1.0f, 0.0f};
  CVector viewDirection{0.0f, 1.0f, 0.0f};
  CVector cameraPosition, cameraVelocity;
  CVector lookAtPoint, lookAtVelocity;
  float lookAtStiffness = 0.0f, positionStiffness = 0.0f;
  float rate = 0.0f;
  uint32_t startTime = 0;
  float height = 2.0f;
  float heightRamp = 1.0f;
  bool flying = false;
  bool lookBack = false, lookBackBefore = false;
  bool lookSideA = false, lookSideABefore = false;
  bool lookSideB = false, lookSideBBefore = false;
  bool directionValid = false;
  bool externalRate = false;
  VehicleCamSpeed speed;
  VehicleCamFov fov;
  VehicleCamDistance distance;
  // The follow camera's outputs.
  CVector outCamera, outLookAt;
  float outFieldOfView = 85.0f, outDistance = 4.7f, outSpeedFraction = 0.0f;
  bool outLookBack = false;
  // The named records, copied on entry; `found` false where the data holds
  // none ("Regular" then stands on the layout's values).
  struct Named {
    bool found = false;
    VehicleCamButes record;
  };
  Named overrideShot, regular, fly, goKart, lawnMower, moped, arcadeRaceCar, formulaKart;
  // The blend's result.
  VehicleCamButes working;

 private:
  void Steps();
  // The chosen record and its blend rate.
  const VehicleCamButes& Chosen(float* blendRate) const;
  // The player's vehicle, or null when the player sits in none.
  static CEntity* Vehicle(CEntity** player);
};
