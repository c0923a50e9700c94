#pragma once
// What the rest of the game asks of the camera manager and its controllers (`camera/`).
// Its provider: camera/camera_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class CameraService {
 public:
  virtual ~CameraService() = default;

  // The scale on every model's draw distance (the camera's zoom widens it).
  virtual float LodDistanceMultiplier() { return 1.0f; }

  // The camera and button conditions ask:
  // The controller the manager is asked to move to; false when unknown.
  virtual bool DesiredCamera(int32_t* /*controller*/) { return false; }
  // Whether the desired controller starts fresh rather than blending in.
  virtual bool DesiredCameraReset() { return false; }
  // The kind of the running controller; false when unknown.
  virtual bool ActiveCameraKind(int32_t* /*kind*/) { return false; }
  virtual bool Widescreen() { return false; }
  // Whether the player may change the camera (unlocked).
  virtual bool PlayerCameraControl() { return true; }
  // Whether a script may change the desired controller now.
  virtual bool AllowsScriptedCameraChange() { return false; }
  // 0 clear, 1 faded to black, 2 fading.
  virtual int32_t FadeState() { return 0; }
  virtual bool CameraBlending() { return false; }
  // A camera button's state now and at the last update; false for an index
  // outside the table (read as up).
  virtual bool CameraButton(int32_t /*index*/, bool* /*down*/, bool* /*wasDown*/) { return false; }

  // The first-person condition asks:
  // The camera mode (2 first person); false when unknown.
  virtual bool CameraMode(int32_t* /*mode*/) { return false; }
};

namespace svc {
inline CameraService& Camera() { return ServiceSlot<CameraService>::Get(); }
}  // namespace svc
