/*
 * Looks up the arcade shot record and, each time the controller runs, derives the camera position
 * and look-at point from the player's position and three floats of that record.
 */
#include "camera/arcade_camera.h"

#include <cstring>

#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "world/entities/entity.h"

ArcadeRaceCameraButes ArcadeRaceCameraButes::Find(const char* name) {
  return FindKey(name ? ComputeNameHash(name) : 0);
}

ArcadeRaceCameraButes ArcadeRaceCameraButes::FindKey(HashID name) {
  ArcadeRaceCameraButes out;
  uint8_t bytes[36] = {};
  // Defaults go in before the set is copied, because CopyButesImage leaves the bytes alone when
  // the set's image is shorter than 36 bytes.
  WriteLayoutDefaults("ArcadeRaceCameraButes", bytes, sizeof bytes);
  const LaidOutButes* b = FindCameraShotKey("ArcadeRaceCameraShots", name, "ArcadeRaceCameraButes");
  if (!b) b = DefaultCameraButes("ArcadeRaceCameraButes");
  if (b) CopyButesImage(*b, bytes, sizeof bytes);
  std::memcpy(&out.lookAtHeight, bytes + 24, sizeof(float));
  std::memcpy(&out.height, bytes + 28, sizeof(float));
  std::memcpy(&out.distance, bytes + 32, sizeof(float));
  return out;
}

void ArcadeCameraController::Process() {
  const CEntity* player = TheCamera.GetTarget();
  if (!player) return;
  const CVector look = player->GetPosition() + CVector(0.0f, 0.0f, shot.lookAtHeight);
  // With distance 0 the view is straight down, and SetLookAt then takes +y as the picture's up
  // direction.
  CVector at = look + CVector(0.0f, -shot.distance, 0.0f);
  at.z += shot.height;
  TheCamera.SetLookAt(at, look);
  TheCamera.SetCameraVelocity(CVector());
  TheCamera.targetVelocity = CVector();
  TheCamera.lookAtTarget = look;
}
