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

  // The world's entities ask:
  // Whether a sphere is in the camera's view (no camera: everything is).
  virtual bool IsSphereVisible(const CVector& /*centre*/, float /*radius*/) { return true; }
  // The view the box test clips against; false: no view to test.
  virtual bool EntityView(EntityCameraView& /*out*/) { return false; }
  // Whether a forced view holds the camera (off-screen entities keep animating then).
  virtual bool ForcedViewSet() { return false; }
  // The active camera mode, -1 for none.
  virtual int32_t ActiveMode() { return -1; }

  // The world's weather effect asks:
  // The camera's position; false: it has no pose yet.
  virtual bool CameraPosition(CVector& /*out*/) { return false; }
};

namespace svc {
inline CameraService& Camera() { return ServiceSlot<CameraService>::Get(); }
}  // namespace svc
