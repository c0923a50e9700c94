// The game's camera: an engine camera that also carries the frame layer's
// object header, hangs on a transform frame and keeps the clip planes, view
// window, depth mapping, view matrix and world-space frustum the game reads.
// Main thread only.
#pragma once
#include <cstdint>

#include "app/core/vector.h"
#include "engine/core/ni_camera.h"
#include "render/objects/rw_objects.h"

struct RwRasterImage;
struct RwCamera;

using RwCameraCallback = RwCamera* (*)(RwCamera* camera);

constexpr int32_t rwPERSPECTIVE = 1;
constexpr int32_t rwPARALLEL = 2;

// A world-space plane with the signs of its normal's components (1: >= 0).
struct RwFrustumPlane {
  CVector normal;
  float distance = 0.0f;
  uint8_t signX = 0, signY = 0, signZ = 0, pad = 0;
};

// The view matrix rows: a world point p maps to (u.p + t.x, v.p + t.y, w.p + t.z).
struct RwViewMatrix {
  CVector u, v, w, t;
};

struct RwCamera : public NiCamera, public RwBaseObject {
  // The frame-object link is the frame's object list (RwBaseObject::SetFrame).
  int32_t projection = rwPERSPECTIVE;
  RwCameraCallback beginCallback = nullptr;
  RwCameraCallback endCallback = nullptr;
  RwViewMatrix viewMatrix;
  RwRasterImage* raster = nullptr;
  RwRasterImage* zRaster = nullptr;
  float viewWindow[2] = {1.0f, 1.0f};
  float recipViewWindow[2] = {1.0f, 1.0f};
  float viewOffset[2] = {0.0f, 0.0f};
  float nearClip = 0.0f;  // effective
  float requestedNearClip = 0.0f;
  float farClip = 0.0f;
  float fogDistance = 5.0f;
  float depthScale = 0.0f, depthShift = 0.0f;
  RwFrustumPlane frustumPlanes[6];  // far, near, then the four sides
  CVector frustumBoxMax, frustumBoxMin;
  CVector frustumCorners[8];  // the four near corners, then the four far ones

  static RwCamera* Create();
  static int32_t Destroy(RwCamera* camera);
  static RwCamera* SetFrame(RwCamera* camera, RwTransformFrame* frame);
  static RwTransformFrame* GetFrame(const RwCamera* camera) { return camera->frame; }
  static RwCamera* BeginRendering(RwCamera* camera);
  static RwCamera* EndRendering(RwCamera* camera);
  static RwCamera* GetCurrentCamera();
  static RwCamera* ShowRaster(RwCamera* camera);
  static RwCamera* SetNearClipPlane(RwCamera* camera, float nearClip);
  static float GetNearClipPlane(const RwCamera* camera) { return camera->nearClip; }
  static RwCamera* SetFarClipPlane(RwCamera* camera, float farClip);
  static float GetFarClipPlane(const RwCamera* camera) { return camera->farClip; }
  static RwCamera* SetViewWindow(RwCamera* camera, const float window[2]);
  static const float* GetViewWindow(const RwCamera* camera) { return camera->viewWindow; }
  static RwCamera* SetProjection(RwCamera* camera, int32_t projection);
  static RwCamera* SetFogDistance(RwCamera* camera, int32_t distance);
  static RwCamera* SetRaster(RwCamera* camera, RwRasterImage* raster) {
    camera->raster = raster;
    return camera;
  }
  static RwRasterImage* GetRaster(const RwCamera* camera) { return camera->raster; }
  static RwCamera* SetZRaster(RwCamera* camera, RwRasterImage* raster) {
    camera->zRaster = raster;
    return camera;
  }
  static RwRasterImage* GetZRaster(const RwCamera* camera) { return camera->zRaster; }
  static const RwViewMatrix* GetViewMatrix(const RwCamera* camera) { return &camera->viewMatrix; }

  static RwCamera* DefaultBegin(RwCamera* camera);
  static RwCamera* DefaultEnd(RwCamera* camera);
  // Run by the dirty-frame flush.
  static RwBaseObject* SyncToFrame(RwBaseObject* header);

  // The bare construction; Create also sets the window, clips and depth mapping.
  RwCamera();
  ~RwCamera() override;

 private:
  void UpdateDepthMapping();
  void ApplyNearClip(float nearPlane);
  void MarkFrameDirty();
  // The engine frustum with this near and far and the time cycle's ratio.
  void SetEngineFrustum(float nearPlane, float farPlane);
};

// The main camera, created by the once-only initialisation with a frame, a
// colour raster and (withDepth) a depth raster.
extern RwCamera* g_pMainCamera;
RwCamera* CreateMainCamera(int width, int height, bool withDepth);
// Frees the camera's frame and rasters, then the camera.
void DestroyCamera(RwCamera* camera);
