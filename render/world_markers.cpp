#include "render/world_markers.h"

#include <algorithm>
#include <cmath>

#include "platform/crand.h"
#include "render/draw_2d.h"
#include "render/im3d.h"
#include "render/im3d_scratch.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/rw_camera.h"

namespace {
struct Arrows {
  MarkerArrow queue[CWorldMarkers::kArrowCapacity];
  int32_t count = 0;
};
Arrows g_arrows;

constexpr uint16_t kHexagonTriangles[12] = {0, 1, 5, 1, 2, 3, 1, 3, 4, 1, 4, 5};
constexpr float kFlatHexagon[6][2] = {{0.162f, -0.09f}, {0.162f, 0.09f},   {0.0f, 0.162f},
                                      {-0.162f, 0.09f}, {-0.162f, -0.09f}, {0.0f, -0.162f}};
constexpr float kFacingHexagon[6][2] = {{-0.04f, 0.06f}, {0.04f, 0.06f},   {0.06f, 0.0f},
                                        {0.04f, -0.06f}, {-0.04f, -0.06f}, {-0.06f, 0.0f}};
constexpr uint16_t kBoxTriangles[36] = {0, 2, 1, 1, 2, 3, 3, 5, 1, 3, 7, 5, 2, 7, 3, 2, 6, 7,
                                        4, 0, 1, 4, 1, 5, 6, 0, 4, 6, 2, 0, 6, 5, 7, 6, 4, 5};

// The box kinds' half sizes along the arrow's three axes.
CVector BoxHalfSizes(uint8_t kind) {
  switch (kind) {
    case 4:
    case 8:
      return CVector(0.1f, 0.2f, 0.1f);
    case 5:
    case 9:
      return CVector(0.08f, 0.08f, 0.08f);
    case 6:
    case 10:
      return CVector(0.15f, 0.15f, 0.15f);
    default:
      return CVector(0.2f, 0.08f, 0.08f);
  }
}

// The camera's screen right and up directions: its frame's first two
// rotation columns.
void CameraScreenAxes(CVector& right, CVector& up) {
  RwTransformFrame* frame = g_pMainCamera ? RwCamera::GetFrame(g_pMainCamera) : nullptr;
  if (!frame) {
    right = CVector(1, 0, 0);
    up = CVector(0, 0, 1);
    return;
  }
  const RwTransform& m = RwTransformFrame::GetMatrix(frame);
  right = CVector(m.rotation[0][0], m.rotation[1][0], m.rotation[2][0]);
  up = CVector(m.rotation[0][1], m.rotation[1][1], m.rotation[2][1]);
}

bool ArrowColour(const MarkerArrow& a, uint8_t out[3]) {
  const auto k = static_cast<uint8_t>(static_cast<float>(plat::CRand() % 256) * 0.2f);
  switch (a.kind) {
    case 1:
      out[0] = k, out[1] = 255, out[2] = k;
      return true;
    case 2:
      out[0] = 255, out[1] = 128, out[2] = k;
      return true;
    case 3:
    case 8:
    case 9:
    case 10:
    case 11:
      out[0] = 255, out[1] = k, out[2] = k;
      return true;
    case 4:
    case 5:
    case 6:
    case 7:
      out[0] = out[1] = out[2] = 255;
      return true;
    case 12:
      out[0] = a.red, out[1] = a.green, out[2] = a.blue;
      return true;
    default:
      return false;
  }
}

uint8_t ArrowAlpha(const MarkerArrow& a) {
  const float d = a.distance;
  float alpha = 255.0f;
  if (d > 45.0f) alpha = (1.0f - (d - 45.0f) / 15.0f) * 255.0f;
  if (a.kind >= 4 && a.kind <= 11 && d < 40.0f) alpha = (d / 40.0f) * (d / 40.0f) * 254.0f + 1.0f;
  return static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
}

void SetVertex(RwIm3DVertex& v, const CVector& at, const uint8_t rgb[3], uint8_t alpha) {
  v = RwIm3DVertex{};
  v.x = at.x, v.y = at.y, v.z = at.z;
  v.nz = 1.0f;
  v.colour[0] = rgb[2], v.colour[1] = rgb[1], v.colour[2] = rgb[0], v.colour[3] = alpha;
}

void DrawHexagon(const MarkerArrow& a, const CVector& x, const CVector& y, const float (*shape)[2],
                 const uint8_t rgb[3], uint8_t alpha) {
  uint16_t* indices = nullptr;
  RwIm3DVertex* vertices = nullptr;
  uint32_t base = 0;
  if (!ReserveIm3DScratch(12, 6, &indices, &vertices, &base)) return;
  for (int i = 0; i < 6; ++i)
    SetVertex(vertices[i], a.position + x * shape[i][0] + y * shape[i][1], rgb, alpha);
  for (int i = 0; i < 12; ++i) indices[i] = static_cast<uint16_t>(kHexagonTriangles[i] + base);
}

float Jitter() { return static_cast<float>(plat::CRand()) / 32767.0f * 0.02f - 0.01f; }

void DrawBox(const MarkerArrow& a, const uint8_t rgb[3], uint8_t alpha) {
  uint16_t* indices = nullptr;
  RwIm3DVertex* vertices = nullptr;
  uint32_t base = 0;
  if (!ReserveIm3DScratch(36, 8, &indices, &vertices, &base)) return;
  const CVector h = BoxHalfSizes(a.kind);
  for (int c = 0; c < 8; ++c) {
    const float s1 = c < 4 ? 1.0f : -1.0f;
    const float s2 = c % 2 == 0 ? -1.0f : 1.0f;
    const float s3 = c % 4 < 2 ? 1.0f : -1.0f;
    CVector p =
        a.position + a.axes[0] * (s1 * h.x) + a.axes[1] * (s2 * h.y) + a.axes[2] * (s3 * h.z);
    p.x += Jitter();
    p.y += Jitter();
    p.z += Jitter();
    SetVertex(vertices[c], p, rgb, alpha);
  }
  for (int i = 0; i < 36; ++i) indices[i] = static_cast<uint16_t>(kBoxTriangles[i] + base);
}

// One state saved and set, put back by Restore.
struct SavedState {
  int state;
  int value;
};

void RenderArrows() {
  if (g_arrows.count == 0) return;
  SavedState saved[] = {
      {kRsVertexAlpha, 0}, {kRsZWrite, 0}, {kRsZTest, 0}, {kRsSrcBlend, 0}, {kRsDestBlend, 0}};
  for (SavedState& s : saved) RwGetRenderState(s.state, &s.value);
  RwRasterImage* raster = RwGetRenderStateRaster();
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderStateRaster(nullptr);
  ResetIm3DScratch();
  CVector screenRight, screenUp;
  CameraScreenAxes(screenRight, screenUp);
  for (int32_t i = 0; i < g_arrows.count; ++i) {
    const MarkerArrow& a = g_arrows.queue[i];
    uint8_t rgb[3];
    if (!ArrowColour(a, rgb)) continue;
    const uint8_t alpha = ArrowAlpha(a);
    if (a.kind <= 3)
      DrawHexagon(a, a.axes[0], a.axes[1], kFlatHexagon, rgb, alpha);
    else if (a.kind == 12)
      DrawHexagon(a, screenRight, screenUp, kFacingHexagon, rgb, alpha);
    else
      DrawBox(a, rgb, alpha);
  }
  FlushIm3DScratch();
  for (const SavedState& s : saved) RwSetRenderState(s.state, s.value);
  RwSetRenderStateRaster(raster);
  g_arrows.count = 0;
}
}  // namespace

bool CWorldMarkers::AddArrow(const MarkerArrow& arrow) {
  if (g_arrows.count >= kArrowCapacity) return false;
  const float d = (arrow.position - MainCameraPosition()).Magnitude();
  if (!(d < kArrowRange)) return false;
  MarkerArrow& slot = g_arrows.queue[g_arrows.count++];
  slot = arrow;
  slot.distance = d;
  return true;
}

void CWorldMarkers::Render(bool /*arrowsOnly*/) { RenderArrows(); }

int32_t CWorldMarkers::GetArrowCount() { return g_arrows.count; }

void CWorldMarkers::Reset() { g_arrows.count = 0; }
