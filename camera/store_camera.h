#pragma once
// The shops' camera: it stands at an eye point the shop chooses, looks at
// the item being browsed and, when the selection changes, swings its look-at
// point over to the new item with an accelerating, eased move counted in
// frames. Its settings are the default "StoreCamButes" record.
#include <cstdint>

#include "app/core/vector.h"
#include "camera/camera_controller.h"

class CEntity;

constexpr int32_t kCameraSlotStore = 7;

// The store camera's record, laid out as "StoreCamButes".
struct StoreCamButes {
  uint8_t accelerate = 1;
  float acceleration = 0.005f;
  float initialSpeed = 0.0f;
  float maxSpeed = 0.08f;
  uint8_t keepSpeed = 1;
  int32_t curve = 0;  // 0 linear, 1 quadratic ease-out, 2 sine, 3 power
  float exponent = 1.0f;
  // The default record, or the layout's values without one.
  static StoreCamButes Default();
};

class StoreCameraController : public CameraController {
 public:
  StoreCameraController();
  ~StoreCameraController() override;

  void Enter() override { InitFromDefaults(); }
  void InitFromDefaults() override;
  void InitFromCurrentView() override { InitFromDefaults(); }
  void Process() override;

  void SetEyePosition(const CVector& point) { eyePosition = point; }
  void Focus(int32_t handle, int32_t kind, bool snap);
  // The eased progress of a move for a curve.
  static float Ease(float progress, int32_t curve, float exponent, float unchanged);

  int32_t focusHandle = -1, focusKind = -1;
  uint8_t snap = 1;
  CVector eyePosition;
  CVector currentLookAt, wantedLookAt, startLookAt, move;
  float speed = 0.0f, progress = 0.0f, easedProgress = 0.0f;
  float angleOffset = 0.0f;  // radians
  float zoom = 0.0f;
};

// The one store camera, set while it exists.
extern StoreCameraController* theStoreCamera;
