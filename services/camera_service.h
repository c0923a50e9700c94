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

  // Objects ask:
  // The camera's direction; false while there is none.
  virtual bool CameraDirection(CVector& /*out*/) { return false; }
};

namespace svc {
inline CameraService& Camera() { return ServiceSlot<CameraService>::Get(); }
}  // namespace svc
