#pragma once
// A render camera for tests, on a frame of its own: the frame's columns are the view's left, up
// and ahead, its translation the camera's place; the clip planes and view window are set and the
// view matrix brought up to date. Needs the engine running (EngineTest).
#include "app/core/vector.h"
#include "render/objects/rw_objects.h"
#include "render/rw_camera.h"

inline RwCamera* MakeTestRenderCamera(const CVector& left, const CVector& up, const CVector& ahead,
                                      const CVector& at, float nearClip, float farClip,
                                      float windowX, float windowY) {
  RwCamera* camera = RwCamera::Create();
  if (!camera) return nullptr;
  RwTransformFrame* frame = RwTransformFrame::Create();
  RwTransform& m = RwTransformFrame::GetMatrix(frame);
  const CVector columns[3] = {left, up, ahead};
  for (int c = 0; c < 3; ++c) {
    m.rotation[0][c] = columns[c].x;
    m.rotation[1][c] = columns[c].y;
    m.rotation[2][c] = columns[c].z;
  }
  m.translation = at;
  RwTransformFrame::MarkDirty(frame);
  RwCamera::SetFrame(camera, frame);
  RwCamera::SetNearClipPlane(camera, nearClip);
  RwCamera::SetFarClipPlane(camera, farClip);
  const float window[2] = {windowX, windowY};
  RwCamera::SetViewWindow(camera, window);
  RwTransformFrame::SyncDirtyFrames();
  RwCamera::SyncToFrame(camera);
  return camera;
}

// The camera and its frame freed.
inline void DestroyTestRenderCamera(RwCamera* camera) {
  if (!camera) return;
  RwTransformFrame* frame = RwCamera::GetFrame(camera);
  RwCamera::Destroy(camera);
  RwTransformFrame::Destroy(frame);
  RwTransformFrame::SyncDirtyFrames();
}
