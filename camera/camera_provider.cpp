#include "camera/camera_provider.h"

#include "camera/camera_manager.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }

// Region streaming asks:
bool CameraProvider::Position(CVector& out) {
  if (!TheCamera.HasCameraPose()) return false;
  out = TheCamera.position;
  return true;
}

bool CameraProvider::ViewDirection(float& dx, float& dy) {
  if (!TheCamera.HasCameraPose()) return false;
  dx = TheCamera.forward.x;
  dy = TheCamera.forward.y;
  return true;
}
