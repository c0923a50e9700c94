#pragma once
// The follow camera: the default third-person view. It orbits a focus point
// on the followed entity at a distance and height taken from a named shot,
// turns with the stick, swings back behind the player when left alone,
// keeps clear of walls and nearby peds and fades the player when too close.
// The fight scan turns the fight shot on; in a vehicle it follows the
// vehicle's heading.
#include <cstdint>
#include <memory>
#include <cstring>

#include "app/core/vector.h"
#include "camera/camera_controller.h"
#include "camera/camera_eased_value.h"
#include "camera/vehicle_camera.h"
#include "camera/camera_world.h"
#include "camera/follow_camera_fight.h"

class CEntity;
class CPhysical;

// A shot: the 248-byte record of the action trees, read by offset.
class FollowCam3Butes {
 public:
  static constexpr uint32_t kSize = 248;
  FollowCam3Butes();
  float F(uint32_t offset) const {
    float v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
  }
  void SetF(uint32_t offset, float v) { std::memcpy(bytes + offset, &v, sizeof v); }
  uint8_t B(uint32_t offset) const { return bytes[offset]; }
  void SetB(uint32_t offset, uint8_t v) { bytes[offset] = v; }
  // Floats wa * a + wb * b; the byte flags b's when wa <= wb, else a's.
  static void Lerp(FollowCam3Butes& out, const FollowCam3Butes& a, const FollowCam3Butes& b,
                   float wa, float wb);
  // The shot "FollowCam3Shots"/name; false when the trees hold none (or one
  // too short to be this record).
  static bool Find(const char* name, FollowCam3Butes* out);
  static bool FindKey(HashID name, FollowCam3Butes* out);

  uint8_t bytes[kSize] = {};
};

// Shot offsets.
enum FollowShot : uint32_t {
  kFsRadius = 24,
  kFsTurnFactor = 28,
  kFsPitchFactor = 32,
  kFsFieldOfView = 36,
  kFsFovRate = 40,
  kFsFocusHeight = 44,
  kFsRootHeight = 48,
  kFsPivotLag = 52,
  kFsPivotDeadBand = 56,
  kFsTargetRate = 60,
  kFsCameraRate = 64,
  kFsPlaceDistance = 68,
  kFsMinDistance = 72,
  kFsMaxDistance = 76,
  kFsCorrectionRange = 80,
  kFsPullRate = 84,
  kFsLookBackDistance = 88,
  kFsAfterLookBackDistance = 92,
  kFsHeightStanding = 96,
  kFsHeightCrouching = 100,
  kFsHeightLowStance = 104,
  kFsHeightAttacking = 108,
  kFsMinHeight = 112,
  kFsMaxHeight = 116,
  kFsHeightSoftness = 120,
  kFsHeightReturn = 124,
  kFsNearDistance = 128,
  kFsBackAwayRate = 132,
  kFsLookOverEnd = 136,
  kFsLookOverStart = 140,
  kFsLookOverHeight = 144,
  kFsWallPullFactor = 156,
  kFsWallPullExponent = 160,
  kFsNearPedHold = 168,
  kFsNearPedRadius = 172,
  kFsNearPedGain = 176,
  kFsFastTurnThreshold = 180,
  kFsFastTurnPull = 184,
  kFsAlwaysFight = 188,
  kFsFightLookAtXY = 189,
  kFsVehiclePitch = 190,
  kFsFightLookAtZ = 191,
  kFsVehicleDistance = 192,
  kFsLockTurn = 193,
  kFsFightReplace = 194,
  kFsTrackAttacker = 195,
  kFsFadePlayer = 196,
  kFsFadeRange = 200,
  kFsFadeStart = 204,
  kFsAutoMaxTurn = 208,
  kFsAutoTurnRate = 212,
  kFsModeMaxTurn = 216,
  kFsModeTurnRate = 220,
  kFsDeadZoneX = 224,
  kFsDeadZoneY = 228,
  kFsNearPedMaxHeight = 232,
  kFsObstructionSlow = 236,
  kFsObstructionCamera = 240,
  kFsObstructionTarget = 244,
};

// Timed pull-back of the pivot towards the camera, started by a track.
struct FollowPullback {
  uint8_t active = 0, loop = 0, rising = 0;
  float start = 0.0f, duration = 0.0f, amplitude = 0.0f, value = 0.0f;
  void Update();
};

// Keeps the camera within a heading and elevation range of a direction.
struct FollowLookAtTrack {
  uint8_t active = 0, flip = 0;
  float start = 0.0f, duration = 0.0f;
  CVector direction;
  float headingRange = 0.0f, elevationRange = 0.0f;
};

// The vehicle mode's record: the owned vehicle camera, run as a calculator,
// and the speed blend between the slow and fast turn settings.
struct FollowCameraVehicle {
  std::unique_ptr<VehicleCameraController> camera = std::make_unique<VehicleCameraController>();
  uint8_t vehicleMode = 0;
  float turnRate = 0.1f;
  float turnSpeed = 180.0f;
  float speedBlend = 0.0f;
  uint32_t blendTime = 0;
  float slowTurnSpeed = 180.0f, fastTurnSpeed = 360.0f;
  float slowTurnRate = 0.1f, fastTurnRate = 0.2f;
  void Reset();
  void UpdateBlend(float timeFactor);
};

class FollowCameraBase : public CameraController {
 public:
  void Process() override;

  void PlaceAt(const CVector& pivot, const CVector& camera, bool test);
  void PlaceBehind(const CVector& pivot, const CVector& direction);
  float GetStateHeight() const;
  CVector ComputeFocusPoint();
  float GetFocusAboveGround() const;
  void SetPullback(float amplitude, float duration, bool loop);
  void SetLookAtTrack(float duration, const CVector& direction, float headingRange,
                      float elevationRange, bool flip);
  void UpdateNearPeds();
  void UpdateOrbit();
  void ResolveCollision();
  const FollowCam3Butes& Shot() const { return working; }
  FollowCam3Butes& Shot() { return working; }

  // The focus of this substep and the whole update's.
  CVector focusPoint, updateFocusPoint;
  float turn = 0.0f, pitch = 0.0f, timeFactor = 0.0f;
  int32_t substep = 0;
  uint8_t lookBack = 0, playerFlag = 0;
  CVector desiredCamera, pivotTarget, lookAtPoint;
  float nearPedDistance = 0.0f;
  uint8_t nearPed = 0;
  uint32_t nearPedExpiry = 0, nextNearPedScan = 0;
  // Turn smoothing.
  float turnInputCopy = 0.0f;
  int32_t turnHeldUpdates = 0;
  float smoothedTurn = 0.0f;
  CVector smoothedFocus;
  float verticalSmoothing = 0.2f, horizontalSmoothing = 0.5f;
  CVector cameraPosition, pivot;
  CVector lastFocus;
  float distance = 0.0f, heightOffset = 0.0f;
  CVector orbitDirection{0.0f, -1.0f, 0.0f};
  CVector lastOrbitPosition;
  float focusSpeed = 0.0f;
  uint32_t focusSpeedTime = 0;
  float catchUpRate = 3.0f;
  float pulledIn = 0.0f;
  uint32_t pulledInTime = 0;
  uint8_t autoFollowHeld = 0, lookBackActive = 0, replacing = 0;
  CameraEasedValue movementWeight;
  CVector smoothedCamera, smoothedPivot, smoothedLookAt;
  CVector finalCamera, finalLookAt;
  float fightBlend = 0.0f;
  FollowCameraVehicle vehicle;
  // Eases the vehicle camera's distance in; waits 300 ms after a contact.
  float vehicleRamp = 0.0f;
  uint32_t vehicleContactTime = 0;
  FollowPullback pullback;
  FollowLookAtTrack lookAtTrack;
  CVector lookAtTrackPoint;
  CVector contactNormals[kCameraContactMax];
  float contactPushes[kCameraContactMax] = {};
  int32_t contactMemoryCount = 0;
  float obstructionLevel = 0.0f;
  int32_t contactCount = 0;
  float lookOverHeight = 0.0f;
  float lookOverWeight = 0.0f;
  // The lock framing and its blend.
  FollowCameraFight fightRecord;
  uint32_t fightBlendStart = 0;
  int32_t fightBlendDuration = 0;
  uint8_t blending = 0, blendingIn = 0;
  uint32_t blendTime = 0;
  bool lockWanted = false;
  void UpdateFightBlend(bool wanted);
  uint8_t fightShotOn = 0;

 protected:
  FollowCam3Butes working;
  // ResolveCollision's working lists, each entry written before it is read: kept so that
  // each substep does not clear them again.
  CameraContact probeFound[kCameraContactMax];
  CVector probeNormals[kCameraContactMax];
  // The followed entity as a physical, found once for a whole update's substeps.
  bool followedPhysicalHeld = false;
  const CPhysical* followedPhysical = nullptr;
  const CPhysical* FollowedPhysical() const;
  CEntity* Followed() const;
  void FillIgnore(CameraIgnoreList* ignore) const;
};

class FollowCameraController3 : public FollowCameraBase {
 public:
  FollowCameraController3();

  void Enter() override;
  void Leave() override;
  void InitFromDefaults() override;
  void InitFromCurrentView() override;
  void ResetWithDirection(float x, float y, float z) override;
  void ResetToPosition(float x, float y, float z, bool test) override;
  void Process() override;
  bool SetButesKey(HashID shot) override;

  void SelectShot();
  void BlendShot(float f);
  void ScanForFight();
  void UpdateVehicleMode();
  void ReadInput();
  void UpdateFieldOfView(float x);
  float GetShotFieldOfView() const { return working.F(kFsFieldOfView); }
  CVector GetAimDirection() const;
  float GetLookOverOffset(const CEntity* ped, float* weight);
  void ApplyLookOver();

  uint8_t shotLocked = 0;
  // The selected family; interior = 1 means the interior shots.
  uint8_t interiorShots = 0, crouch = 0, vehicleShot = 0, waterShot = 0, skateboardShot = 0;
  float nextFightScan = 0.0f;
  // The shots the working shot blends towards; set while the trees hold them.
  bool hasTarget = false, hasFight = false;
  FollowCam3Butes target, fightShot;
  uint32_t shotChanges = 0;
  // The lock-on crosshair's record, looked up on entry.
  const LaidOutButes* crosshair = nullptr;
  void ResolveCrosshair();
  void ShowLockOnCrosshair();

  // What the action trees hand over for a safe zone and a start-point pullback, kept with
  // the time in seconds; no shot reads them yet.
  struct SafeZone {
    float first = 0.0f, second = 0.0f;
    uint8_t flag = 0;
    CVector direction;  // world space
    float range1[2] = {}, range2[2] = {};
    float time = 0.0f;
  } safeZone;
  struct StartPointPullback {
    float first = 0.0f, second = 0.0f;
    uint8_t flag = 0;
    float time = 0.0f;
  } startPointPullback;
  void SetSafeZone(float first, float second, bool flag, const CVector& worldDirection,
                   float angle1, float angle2);
  void SetStartPointPullback(float first, float second, bool flag);

 private:
  void Choose(const char* name, bool alsoFight);
  void InitWith(const CVector& direction);
};
