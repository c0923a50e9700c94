/*
 * Builds and tears down cameras that own their frame and rasters, beside a few small helpers. A
 * camera comes out of RwCameraCreateWithRasters whole or not at all, may be resized later, and
 * goes back through RwCameraDestroyWithRasters, which frees its parts with it. The helpers (part
 * flags from a name, a string hash, one file-wide flag) share no state with the cameras.
 */
#include "render/im3d_camera.h"

#include <cstring>

#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/rw_camera.h"

namespace {
constexpr int32_t kCameraRaster = 2;
constexpr int32_t kZBufferRaster = 1;
bool g_coronaFrameFlag = false;
}  // namespace

RwCamera* RwCameraCreateWithRasters(int32_t width, int32_t height, bool withDepth) {
  RwCamera* camera = RwCamera::Create();
  if (!camera) return nullptr;
  RwTransformFrame* frame = RwTransformFrame::Create();
  RwRasterImage* raster = frame ? RwCreateRaster(width, height, 0, kCameraRaster) : nullptr;
  RwRasterImage* depth =
      raster && withDepth ? RwCreateRaster(width, height, 0, kZBufferRaster) : nullptr;
  // A null depth is a failure only when one was asked for. Depth is made last, so when this branch
  // runs it is null and needs no release; nothing is attached to the camera yet either, so each
  // part is destroyed by itself.
  if (!frame || !raster || (withDepth && !depth)) {
    if (raster) RwDestroyRaster(raster);
    if (frame) RwTransformFrame::Destroy(frame);
    RwCamera::Destroy(camera);
    return nullptr;
  }
  RwCamera::SetFrame(camera, frame);
  RwCamera::SetRaster(camera, raster);
  if (depth) RwCamera::SetZRaster(camera, depth);
  return camera;
}

void RwCameraDestroyWithRasters(RwCamera* camera) {
  if (!camera) return;
  if (RwTransformFrame* frame = RwCamera::GetFrame(camera)) {
    // Detached first, so the camera never points at a destroyed frame.
    RwCamera::SetFrame(camera, nullptr);
    RwTransformFrame::Destroy(frame);
  }
  if (RwRasterImage* raster = RwCamera::GetRaster(camera)) RwDestroyRaster(raster);
  if (RwRasterImage* depth = RwCamera::GetZRaster(camera)) RwDestroyRaster(depth);
  RwCamera::SetRaster(camera, nullptr);
  RwCamera::SetZRaster(camera, nullptr);
  RwCamera::Destroy(camera);
}

void RwCameraSetSizeAndViewWindow(RwCamera* camera, const RwCameraSize* size, float viewWindow,
                                  float aspect) {
  if (!camera) return;
  const RwCameraSize wanted = size ? *size : RwCameraSize{};
  for (RwRasterImage* raster : {RwCamera::GetRaster(camera), RwCamera::GetZRaster(camera)}) {
    if (!raster || (raster->width == wanted.width && raster->height == wanted.height)) continue;
    raster->width = wanted.width;
    raster->height = wanted.height;
  }
  // An aspect of 0 would divide by zero, so the height then equals the width. With viewWindow 0.7
  // and aspect 1.4 the window is 0.7 by 0.5.
  const float window[2] = {viewWindow, aspect != 0.0f ? viewWindow / aspect : viewWindow};
  RwCamera::SetViewWindow(camera, window);
}

void ModelPartInfo::Set(ModelPartInfo* info, const char* name) {
  if (!info) return;
  info->flags = 0;
  info->nameKey = 0;
  if (!name) return;
  // The tests are independent and case-sensitive, so flags add up: "extra1_ok" gives kIntact and
  // kExtra, 0x9.
  if (std::strstr(name, "_ok")) info->flags |= kIntact;
  if (std::strstr(name, "_dam")) info->flags |= kDamaged;
  if (std::strstr(name, "_hi")) info->flags |= kHighDetail;
  if (std::strncmp(name, "extra", 5) == 0) info->flags |= kExtra;
  if (std::strncmp(name, "windscreen", 10) == 0) info->flags |= kWindscreen;
  info->nameKey = ComputeNameHash(name);
}

uint32_t StringHashTimes33(const char* text, uint32_t tableSize) {
  // Unsigned arithmetic wraps at 32 bits. "ab" gives 97 * 33 + 98 = 3299, which is slot 99 in a
  // table of 100; null or empty text gives 0.
  uint32_t h = 0;
  for (const char* c = text; c && *c; ++c)
    h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
  return tableSize ? h % tableSize : 0;
}

void ZeroFloat4(float* record) {
  if (record) record[0] = record[1] = record[2] = record[3] = 0.0f;
}

void SetCoronaFrameFlag() { g_coronaFrameFlag = true; }
bool GetCoronaFrameFlag() { return g_coronaFrameFlag; }
void ClearCoronaFrameFlag() { g_coronaFrameFlag = false; }
