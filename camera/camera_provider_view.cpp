#include "camera/camera_butes.h"
#include "camera/camera_manager.h"
#include "camera/camera_provider.h"
#include "camera/follow_camera.h"
#include "render/rw_camera.h"
#include "world/entities/entity.h"

namespace {
// The mission code's fade time, in milliseconds.
constexpr uint32_t kPlayerButesFadeTime = 104;
}  // namespace

// Camera space as the box test reads it: x right, y the view, z up.
bool CameraProvider::EntityView(EntityCameraView& out) {
  const RwCamera* c = TheCamera.renderCamera;
  if (!c || !TheCamera.HasCameraPose()) return false;
  out.matrix.right = TheCamera.right;
  out.matrix.forward = TheCamera.forward;
  out.matrix.up = TheCamera.up;
  out.matrix.position = TheCamera.position;
  out.nearClip = RwCamera::GetNearClipPlane(c);
  out.farClip = RwCamera::GetFarClipPlane(c);
  out.tanHalfWidth = c->viewWindow[0];
  out.tanHalfHeight = c->viewWindow[1];
  return true;
}

bool CameraProvider::IsFading() { return TheCamera.GetFadeState() == 2; }

float CameraProvider::FadeTimeMs() {
  return static_cast<float>(PlayerButesI32(kPlayerButesFadeTime));
}

float CameraProvider::StoredFollowHeading() { return TheCamera.heading; }

bool CameraProvider::StoredReturnPosition(CVector& out) {
  const CVector& at = TheCamera.storedReturnPosition;
  if ((at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) ||
      (at.x == 666.0f && at.y == 666.0f && at.z == 666.0f))
    return false;
  out = at;
  return true;
}

bool CameraProvider::MainCameraAxes(CVector& right, CVector& up, CVector& at) {
  if (!TheCamera.HasCameraPose()) return false;
  right = TheCamera.right;
  up = TheCamera.up;
  at = TheCamera.forward;
  return true;
}

// The game has no debug camera.
bool CameraProvider::DebugCameraActive() { return false; }

void CameraProvider::RestorePlayerCamera() {
  TheCamera.SetDesiredController(kCameraSlotFollow, 0, true, nullptr, 0);
}

// The active controller takes the placed view as its start, so the next
// step does not snap back behind the player's old spot.
void CameraProvider::LookFromTo(const CVector& from, const CVector& to) {
  TheCamera.SetLookAt(from, to);
  TheCamera.lookAtTarget = to;
  if (CameraController* c = TheCamera.GetController(TheCamera.GetActiveSlot()))
    c->InitFromCurrentView();
}

bool CameraProvider::EndMainCameraRendering() {
  RwCamera* c = TheCamera.renderCamera;
  if (!c || RwCamera::GetCurrentCamera() != c) return false;
  RwCamera::EndRendering(c);
  return true;
}

void CameraProvider::BeginMainCameraRendering() {
  if (RwCamera* c = TheCamera.renderCamera) RwCamera::BeginRendering(c);
}

// The camera's transition is a blend between two controllers.
bool CameraProvider::InTransition() { return TheCamera.blend.active != 0; }

bool CameraProvider::FollowGroundHeight(float* height) {
  const FollowCameraController3* follow = TheCamera.GetFollowCamera();
  if (TheCamera.cameraMode != kCameraSlotFollow || !follow || !height) return false;
  *height = follow->GetFocusAboveGround();
  return true;
}
