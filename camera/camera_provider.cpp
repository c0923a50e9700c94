#include "camera/camera_provider.h"

#include "camera/camera_manager.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }

bool CameraProvider::CameraPosition(CVector& out) {
  if (!TheCamera.HasCameraPose()) return false;
  out = TheCamera.position;
  return true;
}
