#include "camera/camera_provider.h"

#include "camera/camera_manager.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }

bool CameraProvider::HandleInput(const UserInput& event) {
  return TheCamera.HandleInput(event) != 0;
}
