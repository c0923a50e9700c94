#include "camera/vehicle_camera.h"

#include <cmath>
#include <cstring>

#include "app/core/general_maths.h"
#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_world.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

CVector HorizontalUnit(const CVector& v, const CVector& fallback) {
  CVector h(v.x, v.y, 0.0f);
  return h.NormaliseWithLength() > 0.0f ? h : fallback;
}

}  // namespace

VehicleCamButes::VehicleCamButes() { WriteLayoutDefaults("VehicleCamButes", bytes, kSize); }

float VehicleCamButes::F(uint32_t offset) const {
  float v = 0.0f;
  if (offset + sizeof v <= kSize) std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

CEntity* VehicleCameraController::Vehicle(CEntity** player) {
  CEntity* followed = TheCamera.GetTarget();
  *player = followed;
  CameraPedState ped;
  if (!ReadCameraPed(followed, &ped) || !ped.vehicle) return nullptr;
  return ped.vehicleIsBike || ped.seated ? ped.vehicle : nullptr;
}

void VehicleCameraController::Choose() {
  if (hasOverride) {
    working = overrideShot;
    return;
  }
  const LaidOutButes* regular = FindCameraShot("VehicleCamShots", "Regular", "VehicleCamButes");
  if (!regular || !CopyButesImage(*regular, working.bytes, VehicleCamButes::kSize))
    working = VehicleCamButes();
}

void VehicleCameraController::Enter() {
  hasOverride = false;
  outLookBack = false;
  Choose();
}

void VehicleCameraController::InitFromDefaults() {
  Choose();
  height = working.F(44);
  distance = working.F(24);
  speedFraction = 0.0f;
  CEntity* player = nullptr;
  if (CEntity* vehicle = Vehicle(&player)) {
    CVector forward;
    vehicle->GetForward(forward);
    viewDirection = HorizontalUnit(forward, viewDirection);
  }
  outFieldOfView = working.F(96);
  outDistance = distance;
  outSpeedFraction = 0.0f;
}

void VehicleCameraController::InitFromCurrentView() {
  Choose();
  const CVector at = TheCamera.GetCameraTransform().position;
  const CVector look = TheCamera.lookAtTarget;
  viewDirection = HorizontalUnit(look - at, viewDirection);
  height = at.z - look.z;
  distance = CVector(look.x - at.x, look.y - at.y, 0.0f).Magnitude();
  speedFraction = 0.0f;
  outFieldOfView = TheCamera.GetCurrentFOV();
  outDistance = distance;
}

bool VehicleCameraController::SetButes(const char* shot) {
  const LaidOutButes* b = FindCameraShot("VehicleCamShots", shot, "VehicleCamButes");
  hasOverride = b && CopyButesImage(*b, overrideShot.bytes, VehicleCamButes::kSize);
  Choose();
  return true;
}

void VehicleCameraController::UpdateAsCalculator(float r) {
  rate = r;
  CEntity* player = nullptr;
  CEntity* vehicle = Vehicle(&player);
  if (!vehicle || !player) return;
  float speed = 0.0f;
  if (const auto* physical = dynamic_cast<const CPhysical*>(vehicle))
    speed = physical->moveSpeed.Magnitude();
  const float lo = working.F(104), hi = working.F(108);
  speedFraction = hi > lo ? Clamp01((speed - lo) / (hi - lo)) : (speed >= hi ? 1.0f : 0.0f);
  // The direction of travel while the vehicle moves, else its heading.
  CVector forward;
  vehicle->GetForward(forward);
  const CVector travel = dynamic_cast<const CPhysical*>(vehicle) && speed > 0.01f
                             ? static_cast<const CPhysical*>(vehicle)->moveSpeed
                             : forward;
  viewDirection = HorizontalUnit(travel, HorizontalUnit(forward, viewDirection));
  distance = working.F(24) + (working.F(28) - working.F(24)) * speedFraction;
  outLookAt = player->GetPosition() + CVector(0.0f, 0.0f, working.F(40));
  outCamera = outLookAt - distance * viewDirection + CVector(0.0f, 0.0f, height);
  outFieldOfView = working.F(96) + (working.F(100) - working.F(96)) * speedFraction;
  outDistance = distance;
  outSpeedFraction = speedFraction;
  outLookBack = false;
}

void VehicleCameraController::SetDistanceAndHeight(const CVector& camera, const CVector& lookAt,
                                                   float d, bool takeHeight) {
  distance = d;
  if (takeHeight) height = camera.z - lookAt.z;
}
