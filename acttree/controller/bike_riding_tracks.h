#pragma once
// Tracks that drive a ridden vehicle's controls: pedal, steer, coast, speed
// up, sprint, brake, hop, hold still and blend to a place. Steering and
// braking serve cars too. They set the controls; the vehicle's own physics
// does the rest.
#include <cstdint>

#include "acttree/controller/animation_tracks.h"
#include "acttree/controller/physical_state_tracks.h"
#include "acttree/core/riding_kind_images.h"
#include "world/entities/safe_ref.h"

class CEntity;
class CPhysical;

constexpr int32_t kVehicleClassCar = 0;
constexpr int32_t kVehicleClassBike = 1;

// A ridden vehicle's controls as the riding tracks read and write them; the
// vehicles fill it. Null fields are ones the vehicle does not have.
struct RiddenVehicleControls {
  CPhysical* body = nullptr;  // move and turn speed, matrix
  int32_t vehicleClass = -1;
  float* gasPedal = nullptr;
  float* brakePedal = nullptr;
  float* gasPedalScale = nullptr;
  float* steerAngle = nullptr;  // radians
  float maxSpeed = 0.0f;
  float maxReverseSpeed = 0.0f;  // negative
  float maxSteerAngle = 0.0f;    // degrees: the handling's for a car, the bike's own for a bike
  // Cars.
  uint32_t* brakeTime = nullptr;
  int32_t* tempAction = nullptr;
  uint32_t* tempActionEndTime = nullptr;
  uint32_t* driveFlags = nullptr;
  // Bikes.
  float* desiredSpeed = nullptr;
  float* idleDesiredSpeed = nullptr;
  float* pedalReleased = nullptr;
  float* steerInput = nullptr;
  float* steerInputTarget = nullptr;
  float bikeLean = 0.0f;
  float* sprintBoost = nullptr;
  float* hopStrength = nullptr;
  bool forceCruise = false;
  // Boarding. Bikes: 1 being picked up or boarded, 2 the rider jumped off, 8 not to be boarded.
  uint8_t* bikeFlags = nullptr;
  int32_t* autopilotOrder = nullptr;
  int8_t* cruiseSpeed = nullptr;
  CEntity* lastDriver = nullptr;
  // Who gets off and how; the cruise-speed byte and the exit marker. Null where the vehicle
  // keeps none.
  uint8_t* exitState = nullptr;
  uint8_t* cruiseSpeedByte = nullptr;
  uint8_t* exitMarker = nullptr;
};

// The stick of the rider as the vehicle sees it: x to the vehicle's right,
// y ahead; zero without input.
struct RiderControl {
  float x = 0.0f, y = 0.0f;
};

// The pedalling of one frame (the rider's control and speed input given).
void PedalBike(const PedalTrackImage& params, RiddenVehicleControls& bike, const RiderControl& c,
               float moveSpeed, bool player);

class PedalTrack : public ContextTrack {
 public:
  PedalTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class SteerTrack : public ContextTrack {
 public:
  SteerTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class CoastTrack : public ContextTrack {
 public:
  CoastTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class SpeedUpTrack : public ContextTrack {
 public:
  SpeedUpTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class SprintTrack : public ContextTrack {
 public:
  SprintTrack() : ContextTrack(sizeof(OneFloatTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool End() override { return true; }
};

class BrakeTrack : public ContextTrack {
 public:
  BrakeTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class SetDesiredSpeedTrack : public ContextTrack {
 public:
  SetDesiredSpeedTrack();
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override { return true; }
};

class HopTrack : public ContextTrack {
 public:
  HopTrack();
  bool Start(ActionContext* context) override;
  bool Update(float) override { return true; }
  bool End() override { return true; }
};

class FreezeBikeTrack : public ContextTrack {
 public:
  FreezeBikeTrack() : ContextTrack(sizeof(FreezeBikeTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  SafeEntityRef m_bike;
};

// A riding animation on the ridden vehicle whose rate follows the bike's
// speed, and the rider's with it.
class VehicleAnimationTrack : public AnimationTrack {
 public:
  VehicleAnimationTrack();
  bool Update(float dt) override;
  AM_RenObj* ResolveModel() override;
};

class BlendBikeToPosTrack : public ContextTrack {
 public:
  BlendBikeToPosTrack() : ContextTrack(sizeof(BlendBikeToPosTrackImage)) {}
  bool Start(ActionContext* context) override;
  bool Update(float dt) override;
  bool End() override;

 private:
  SafeEntityRef m_bike;
};
