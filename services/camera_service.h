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

  // A hit on the player asks:
  // The player's camera leaves its close modes for the follow camera.
  virtual void LeaveCloseModesForFollow() {}

  // A ped's control step asks:
  // The camera fades.
  virtual bool IsFading() { return false; }
  // The camera's transitions run: collision tests walk the world directly.
  virtual bool InTransition() { return false; }
};

namespace svc {
inline CameraService& Camera() { return ServiceSlot<CameraService>::Get(); }
}  // namespace svc
