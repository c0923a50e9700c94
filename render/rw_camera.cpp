#include "render/rw_camera.h"

#include "platform/call_record.h"
#include "render/objects/rw_objects.h"
#include "render/render_services_state.h"

RwCamera* g_pMainCamera = nullptr;

bool RwCamera::BeginRendering(RwCamera* camera) {
  plat::RecordCall("RwCamera::BeginRendering");
  if (!camera || g_renderServicesControl.beginRenderingFails) return false;
  // The frames moved since the last picture take their world transforms.
  RwTransformFrame::SyncDirtyFrames();
  camera->rendering = 1;
  return true;
}

void RwCamera::EndRendering(RwCamera* camera) {
  plat::RecordCall("RwCamera::EndRendering");
  if (camera) camera->rendering = 0;
}

void RwCamera::SetNearClipPlane(RwCamera* camera, float distance) {
  plat::RecordCall("RwCamera::SetNearClipPlane");
  if (camera) camera->nearClip = distance;
}

RwCamera* CreateMainCamera(int width, int height, bool) {
  plat::RecordCall("CreateMainCamera");
  if (g_renderServicesControl.cameraCreateFails || width <= 0 || height <= 0) return nullptr;
  auto* camera = new RwCamera;
  camera->width = width;
  camera->height = height;
  return camera;
}

void DestroyCamera(RwCamera* camera) {
  plat::RecordCall("DestroyCamera");
  delete camera;
}
