/*
 * Keeps the camera's clip planes, view window and depth mapping, and derives the view matrix and
 * world-space frustum from its transform frame. The clip and window setters pass their values to
 * the engine frustum at once but only mark the frame dirty for the rest. The next flush of dirty
 * frames, which DefaultBegin starts, runs SyncToFrame, so matrix, corners, planes and box are as
 * old as the last flush. SyncToFrame also moves the engine camera to the frame's local transform.
 */
#include "render/im3d_camera.h"
#include "render/rw_camera.h"

#include <algorithm>
#include <cfloat>
#include <exception>

#include "app/core/memory_heap.h"
#include "gameplay/gameplay_services.h"
#include "platform/call_record.h"
#include "render/objects/render_states.h"
#include "render/render_services_state.h"
#include "services/story_service.h"

RwCamera* g_pMainCamera = nullptr;

namespace {
// The floor for the near plane, applied here and also given to the engine camera as its own
// minimum.
constexpr float kMinNearClip = 0.05f;
// Set by DefaultBegin and cleared by DefaultEnd; it holds no reference.
RwCamera* g_currentCamera = nullptr;

// Before the time cycle has produced a ratio (0 or less) the far plane
// puts no limit on the near one.
float MaxFarNearRatio() { return static_cast<float>(GetTimeCycleMaxFarNearRatio()); }

// The axes are the columns of the rotation: SyncToFrame takes column 2 as the view direction and
// column 1 as up.
CVector Column(const RwTransform& t, int c) {
  return {t.rotation[0][c], t.rotation[1][c], t.rotation[2][c]};
}
// Raster types of the main camera's colour and depth buffers.

void SetPlane(RwFrustumPlane& plane, const CVector& normal, float distance) {
  plane.normal = normal;
  plane.distance = distance;
  plane.signX = normal.x >= 0.0f;
  plane.signY = normal.y >= 0.0f;
  plane.signZ = normal.z >= 0.0f;
}

// A side plane through a corner: the normalised normal and its distance.
void SetSidePlane(RwFrustumPlane& plane, CVector normal, const CVector& through) {
  normal.NormaliseWithLength();
  SetPlane(plane, normal, normal.Dot(through));
}

// Compares exactly, so a frame moved by the smallest amount is no longer identity.
bool IsIdentity(const RwTransform& t) {
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      if (t.rotation[i][k] != (i == k ? 1.0f : 0.0f)) return false;
  return t.translation.x == 0.0f && t.translation.y == 0.0f && t.translation.z == 0.0f;
}
}  // namespace

RwCamera::RwCamera() : RwBaseObject(RwObjectType::Camera) {
  syncCallback = &RwCamera::SyncToFrame;
  beginCallback = &RwCamera::DefaultBegin;
  endCallback = &RwCamera::DefaultEnd;
}

RwCamera::~RwCamera() {
  // Otherwise GetCurrentCamera would go on answering a destroyed camera.
  if (g_currentCamera == this) g_currentCamera = nullptr;
  RwBaseObject::SetFrame(this, nullptr);
}

RwCamera* RwCamera::Create() {
  ScopedMemoryTag tag(MemoryTag(1));
  RwCamera* camera = nullptr;
  try {
    camera = new RwCamera;
  } catch (const std::exception&) {
    return nullptr;
  }
  // This is the caller's reference, given back by Destroy.
  camera->IncRefCount();
  const float window[2] = {1.0f, 1.0f};
  SetViewWindow(camera, window);
  camera->ApplyNearClip(kMinNearClip);
  SetFarClipPlane(camera, 10.0f);
  camera->fogDistance = 5.0f;
  // Done again because setting the far plane may change nearClip after the mapping was worked out
  // from it.
  camera->UpdateDepthMapping();
  return camera;
}

int32_t RwCamera::Destroy(RwCamera* camera) {
  if (!camera) return 1;
  // Taken off the frame before the reference goes, as the camera may not outlive the next line.
  RwBaseObject::SetFrame(camera, nullptr);
  camera->DecRefCount();
  return 1;
}

RwCamera* RwCamera::SetFrame(RwCamera* camera, RwTransformFrame* frame) {
  RwBaseObject::SetFrame(camera, frame);
  return camera;
}

RwCamera* RwCamera::BeginRendering(RwCamera* camera) {
  plat::RecordCall("RwCamera::BeginRendering");
  if (!camera || !camera->beginCallback) return nullptr;
  return camera->beginCallback(camera);
}

RwCamera* RwCamera::EndRendering(RwCamera* camera) {
  plat::RecordCall("RwCamera::EndRendering");
  if (!camera || !camera->endCallback) return nullptr;
  return camera->endCallback(camera);
}

RwCamera* RwCamera::DefaultBegin(RwCamera* camera) {
  g_currentCamera = camera;
  // The frames moved since the last picture take their world transforms.
  RwTransformFrame::SyncDirtyFrames();
  return camera;
}

RwCamera* RwCamera::DefaultEnd(RwCamera* camera) {
  g_currentCamera = nullptr;
  return camera;
}

RwCamera* RwCamera::GetCurrentCamera() { return g_currentCamera; }

// Presents nothing: it only answers whether the camera has a raster.
RwCamera* RwCamera::ShowRaster(RwCamera* camera) {
  return camera && camera->raster ? camera : nullptr;
}

void RwCamera::MarkFrameDirty() {
  if (frame) RwTransformFrame::MarkDirty(frame);
}

// The limits are set before the frustum is handed over, and the near plane is read back, so the
// camera keeps the value the engine settled on. Without a usable ratio FLT_MAX stands for no
// limit.
void RwCamera::SetEngineFrustum(float nearPlane, float farPlane) {
  const float ratio = MaxFarNearRatio();
  NiFrustum f = GetViewFrustum();
  f.m_fNear = nearPlane;
  f.m_fFar = farPlane;
  SetMaxFarNearRatio(ratio > 0.0f ? ratio : FLT_MAX);
  SetMinNearPlaneDist(kMinNearClip);
  SetViewFrustum(f);
  nearClip = GetViewFrustum().m_fNear;
}

RwCamera* RwCamera::SetNearClipPlane(RwCamera* camera, float nearPlane) {
  plat::RecordCall("RwCamera::SetNearClipPlane");
  camera->ApplyNearClip(nearPlane);
  return camera;
}

// Raises the near plane until far / near fits the ratio: with a ratio of 1000, a far plane of 500
// and 0.1 requested, it becomes 0.5. The request stays 0.1, so a later, closer far plane can bring
// it back.
void RwCamera::ApplyNearClip(float nearPlane) {
  RwCamera* camera = this;
  camera->requestedNearClip = nearPlane;
  const float ratio = MaxFarNearRatio();
  float n = nearPlane;
  if (ratio > 0.0f && camera->farClip / ratio > n) n = camera->farClip / ratio;
  if (n < kMinNearClip) n = kMinNearClip;
  camera->nearClip = n;
  camera->UpdateDepthMapping();
  camera->MarkFrameDirty();
  camera->SetEngineFrustum(n, camera->farClip);
}

RwCamera* RwCamera::SetFarClipPlane(RwCamera* camera, float farPlane) {
  camera->farClip = farPlane;
  camera->UpdateDepthMapping();
  camera->MarkFrameDirty();
  // Starts from the requested near plane, not the effective one, which an earlier far plane may
  // have raised.
  camera->SetEngineFrustum(camera->requestedNearClip, farPlane);
  return camera;
}

RwCamera* RwCamera::SetViewWindow(RwCamera* camera, const float window[2]) {
  for (int i = 0; i < 2; ++i) {
    camera->viewWindow[i] = window[i];
    // A zero window gets a reciprocal of 0 instead of a division by zero.
    camera->recipViewWindow[i] = window[i] != 0.0f ? 1.0f / window[i] : 0.0f;
  }
  camera->MarkFrameDirty();
  NiFrustum f = camera->GetViewFrustum();
  f.m_fLeft = -window[0];
  f.m_fRight = window[0];
  f.m_fTop = window[1];
  f.m_fBottom = -window[1];
  const float ratio = MaxFarNearRatio();
  camera->SetMaxFarNearRatio(ratio > 0.0f ? ratio : FLT_MAX);
  camera->SetViewFrustum(f);
  return camera;
}

RwCamera* RwCamera::SetProjection(RwCamera* camera, int32_t projection) {
  camera->projection = projection;
  camera->MarkFrameDirty();
  camera->UpdateDepthMapping();
  return camera;
}

RwCamera* RwCamera::SetFogDistance(RwCamera* camera, int32_t distance) {
  camera->fogDistance = static_cast<float>(distance);
  return camera;
}

void RwCamera::UpdateDepthMapping() {
  // Keeps the reciprocal below finite when the near plane is 0.
  float n = nearClip == 0.0f ? 0.0001f : nearClip;
  float f = farClip;
  float N = n, F = f;
  // A perspective projection maps depth by its reciprocal, a parallel one by the distance itself.
  if (projection == rwPERSPECTIVE && n > 0.0f && f > 0.0f) {
    N = 1.0f / n;
    F = 1.0f / f;
  }
  const float zMin = 0.0f, zMax = 1.0f;
  const float zMaxAdj = zMax - (zMax - zMin) * 0.0001f;
  const float zMinAdj = zMin + (zMaxAdj - zMin) * 0.0001f;
  depthScale = (zMaxAdj - zMinAdj) / (F - N);
  depthShift = (zMinAdj + zMaxAdj) - depthScale * (N + F);
}

RwBaseObject* RwCamera::SyncToFrame(RwBaseObject* header) {
  auto* camera = static_cast<RwCamera*>(header);
  RwTransformFrame* frame = camera->frame;
  if (!frame) return header;
  const RwTransform& world = RwTransformFrame::GetWorldTransform(frame);
  const CVector R0 = Column(world, 0), R1 = Column(world, 1), R2 = Column(world, 2);
  const CVector P = world.translation;
  const float wx = camera->viewWindow[0], wy = camera->viewWindow[1];
  const float ox = camera->viewOffset[0], oy = camera->viewOffset[1];
  const float n = camera->nearClip, f = camera->farClip;
  CVector* corners = camera->frustumCorners;
  if (camera->projection == rwPERSPECTIVE) {
    // Divided by w, u and v run from 0 to 1 over the view window. With no offset, a point 10 units
    // straight ahead gives u = 5 and w = 10, so 0.5; one on the +R0 edge gives 0.
    RwViewMatrix& m = camera->viewMatrix;
    const float A = 1.0f + ox / wx, B = 1.0f - oy / wy;
    m.u = 0.5f * (A * R2 - R0 * (1.0f / wx));
    m.v = 0.5f * (B * R2 - R1 * (1.0f / wy));
    m.w = R2;
    m.t = {-0.5f * ox / wx - m.u.Dot(P), 0.5f * oy / wy - m.v.Dot(P), -m.w.Dot(P)};

    // Edge directions at unit depth, going round the window. The offset term has the factor 1 -
    // depth, so it vanishes at depth 1 and slants the volume around that plane.
    const CVector d[4] = {R2 + wx * R0 + wy * R1, R2 - wx * R0 + wy * R1, R2 - wx * R0 - wy * R1,
                          R2 + wx * R0 - wy * R1};
    const CVector o = -ox * R0 + oy * R1;
    for (int i = 0; i < 4; ++i) {
      corners[i] = P + n * d[i] + (1.0f - n) * o;
      corners[i + 4] = P + f * d[i] + (1.0f - f) * o;
    }
    const CVector *N = corners, *F = corners + 4;
    RwFrustumPlane* planes = camera->frustumPlanes;
    // Normals point out of the volume: a point p is inside this plane while normal.p is at most
    // the distance. One corner is enough, as all four far ones lie on it.
    SetPlane(planes[0], R2, R2.Dot(F[0]));
    SetPlane(planes[1], -R2, -R2.Dot(N[0]));
    // Sides in the order -R0, +R1, +R0, -R1, each from three corners. Swapping the factors of a
    // cross product would turn its normal inward.
    SetSidePlane(planes[2], CrossProduct(N[1] - F[1], F[2] - F[1]), N[1]);
    SetSidePlane(planes[3], CrossProduct(F[0] - F[1], N[1] - F[1]), N[1]);
    SetSidePlane(planes[4], CrossProduct(N[3] - F[3], F[0] - F[3]), N[3]);
    SetSidePlane(planes[5], CrossProduct(F[2] - F[3], N[3] - F[3]), N[3]);
  }
  camera->frustumBoxMax = camera->frustumBoxMin = corners[0];
  for (int i = 1; i < 8; ++i) {
    CVector& hi = camera->frustumBoxMax;
    CVector& lo = camera->frustumBoxMin;
    const CVector& c = corners[i];
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
  }
  // The engine camera follows the frame's local transform.
  const RwTransform& local = RwTransformFrame::GetMatrix(frame);
  // An identity local transform leaves the engine camera where it was, except in a cutscene, where
  // identity is applied too.
  if (svc::Story().CutsceneRunning() || !IsIdentity(local)) {
    const NiPoint3 at(local.translation.x, local.translation.y, local.translation.z);
    camera->SetTranslate(at);
    // Written directly because Update, which works out world transforms, runs only after the
    // look-at.
    camera->m_kWorld.m_Translate = at;
    const CVector look = local.translation + Column(local, 2);
    const CVector up = Column(local, 1);
    camera->LookAtWorldPoint(NiPoint3(look.x, look.y, look.z), NiPoint3(up.x, up.y, up.z));
    camera->Update(0.0f, true);
  }
  return header;
}

RwCamera* CreateMainCamera(int width, int height, bool withDepth) {
  plat::RecordCall("CreateMainCamera");
  // Refused before anything is made, so a failure leaves nothing to free.
  if (g_renderServicesControl.cameraCreateFails || width <= 0 || height <= 0) return nullptr;
  return RwCameraCreateWithRasters(width, height, withDepth);
}

void DestroyCamera(RwCamera* camera) {
  plat::RecordCall("DestroyCamera");
  RwCameraDestroyWithRasters(camera);
}
