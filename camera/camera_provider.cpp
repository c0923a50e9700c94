#include "camera/camera_provider.h"

#include "camera/camera_manager.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }

// The close camera modes give way to the follow camera.
void CameraProvider::LeaveCloseModesForFollow() {
  const int32_t slot = TheCamera.GetActiveSlot();
  if (slot == 2 || slot == 4 || slot == 10 || slot == 13)
    TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}
