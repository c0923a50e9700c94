// The renderer's camera: the device's view and projection transforms and its
// viewport from a camera's place, axes, frustum and viewport rectangle, or a
// fixed camera for drawing in normalised screen coordinates.
#include <bit>
#include <cstring>
#include <initializer_list>

#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Transform;

namespace {

float Dot(const NiPoint3& a, const NiPoint3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void Rows(float m[16], std::initializer_list<float> values) {
  int i = 0;
  for (float v : values) m[i++] = v;
}

// Truncated toward zero; what no integer holds gives 0.
uint32_t Pixels(float v) {
  if (!(v > 0.0f)) return 0;
  return v < 4294967040.0f ? uint32_t(v) : 0;
}

// The screen camera's projection and frustum for one target size.
struct ScreenCamera {
  // The size's two floats as one word (0 = none kept: no target is 0 wide).
  uint64_t size = 0;
  float projection[16] = {};
  NiFrustum frustum;
  uint32_t pixels[2] = {};  // the whole-target viewport's width and height
};

uint64_t SizeKey(float w, float h) {
  return uint64_t(std::bit_cast<uint32_t>(w)) | uint64_t(std::bit_cast<uint32_t>(h)) << 32;
}

ScreenCamera g_screenCamera;

}  // namespace

void NiDX9Renderer::GetTargetSize(float& width, float& height) const {
  const NiRenderTargetGroup* group = m_pkCurrentGroup ? m_pkCurrentGroup : m_spDefaultGroup.Get();
  // A group's size is its first buffer's, which nothing overrides: the
  // buffer is asked for once, not once for each side.
  const Ni2DBuffer* buffer = group ? group->GetBuffer(0) : nullptr;
  width = buffer ? float(buffer->GetWidth()) : 0.0f;
  height = buffer ? float(buffer->GetHeight()) : 0.0f;
}

void NiDX9Renderer::SetViewport(const NiRect& port, float width, float height) {
  const float x = port.m_left * width, y = (1.0f - port.m_top) * height;
  const float w = (port.m_right - port.m_left) * width, h = (port.m_top - port.m_bottom) * height;
  const uint32_t port4[4] = {Pixels(x), Pixels(y), Pixels(w), Pixels(h)};
  for (int i = 0; i < 4; ++i) m_auiViewport[i] = port4[i];
  m_spDevice->SetViewport(port4[0], port4[1], port4[2], port4[3]);
}

void NiDX9Renderer::Do_SetCameraData(const NiPoint3& location, const NiPoint3& dir,
                                     const NiPoint3& up, const NiPoint3& right,
                                     const NiFrustum& frustum, const NiRect& port) {
  if (m_bDeviceLost || !m_spDevice) return;
  const NiPoint3 &L = location, &D = dir, &U = up, &R = right;
  Rows(m_afViewMatrix, {R.x, U.x, D.x, 0, R.y, U.y, D.y, 0, R.z, U.z, D.z, 0, -Dot(L, R),
                        -Dot(L, U), -Dot(L, D), 1});
  Rows(m_afInvViewMatrix, {R.x, R.y, R.z, 0, U.x, U.y, U.z, 0, D.x, D.y, D.z, 0, L.x, L.y, L.z, 1});
  m_spDevice->SetTransform(Transform::kView, m_afViewMatrix);
  m_kWorldRight = m_kModelRight = R;
  m_kWorldUp = m_kModelUp = U;
  m_fNearDepth = frustum.m_fNear;
  m_fDepthRange = frustum.m_fFar - frustum.m_fNear;

  const NiFrustum& F = frustum;
  const float rl = F.m_fRight - F.m_fLeft, rpl = F.m_fRight + F.m_fLeft;
  const float tb = F.m_fTop - F.m_fBottom, tpb = F.m_fTop + F.m_fBottom;
  const float q = 1.0f / (F.m_fFar - F.m_fNear);
  const float s = GetLeftRightSwap() ? -1.0f : 1.0f;
  float* m = m_afProjMatrix;
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = 2.0f * s / rl;
  m[5] = 2.0f / tb;
  if (F.m_bOrtho) {
    m[10] = q;
    m[12] = -s * rpl / rl;
    m[13] = -tpb / tb;
    m[14] = -F.m_fNear * q;
    m[15] = 1.0f;
  } else {
    m[8] = -s * rpl / rl;
    m[9] = -tpb / tb;
    m[10] = F.m_fFar * q;
    m[11] = 1.0f;
    m[14] = -F.m_fFar * F.m_fNear * q;
  }
  m_spDevice->SetTransform(Transform::kProjection, m);

  float width = 0, height = 0;
  GetTargetSize(width, height);
  SetViewport(port, width, height);
  if (m_spRenderState) m_spRenderState->SetCameraNearAndFar(F.m_fNear, F.m_fFar);
  m_kCamFrustum = frustum;
  m_kCamPort = port;
}

void NiDX9Renderer::Do_SetScreenSpaceCameraData(const NiRect* port) {
  if (m_bDeviceLost || !m_spDevice) return;
  float w = 0, h = 0;
  GetTargetSize(w, h);
  // The screen camera's view is fixed: copied whole, as every 2D draw sets it.
  static constexpr float kView[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -0.5f, 0.5f, 1, 1};
  static constexpr float kInvView[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, -1, 1};
  std::memcpy(m_afViewMatrix, kView, sizeof kView);
  std::memcpy(m_afInvViewMatrix, kInvView, sizeof kInvView);
  m_spDevice->SetTransform(Transform::kView, m_afViewMatrix);
  m_kWorldRight = m_kModelRight = NiPoint3(1, 0, 0);
  m_kWorldUp = m_kModelUp = NiPoint3(0, -1, 0);
  m_fNearDepth = 1.0f;
  m_fDepthRange = 9999.0f;

  // The projection and frustum follow from the target's size alone; every 2D
  // draw sets them again for a target that seldom changes, so the last
  // size's are kept.
  ScreenCamera& kept = g_screenCamera;
  const uint64_t size = SizeKey(w, h);
  if (kept.size != size || size == 0) {
    // Shifted half a pixel, so a pixel's centre is sampled where the device
    // samples it.
    const float k = 1.0f / 9999.0f;
    const float dx = w > 0.0f ? -1.0f / w : 0.0f, dy = h > 0.0f ? 1.0f / h : 0.0f;
    Rows(kept.projection, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, k, 0, dx, dy, -k, 1});
    const float hx = w > 0.0f ? 1.0f / (2.0f * w) : 0.0f, hy = h > 0.0f ? 1.0f / (2.0f * h) : 0.0f;
    kept.frustum = NiFrustum(-0.5f + hx, 0.5f + hx, 0.5f - hy, -0.5f - hy, 1.0f, 10000.0f, true);
    kept.pixels[0] = Pixels(w);
    kept.pixels[1] = Pixels(h);
    kept.size = size;
  }
  std::memcpy(m_afProjMatrix, kept.projection, sizeof kept.projection);
  m_spDevice->SetTransform(Transform::kProjection, m_afProjMatrix);

  if (port) {
    SetViewport(*port, w, h);
    m_kCamPort = *port;
  } else {
    const uint32_t port4[4] = {0, 0, kept.pixels[0], kept.pixels[1]};
    for (int i = 0; i < 4; ++i) m_auiViewport[i] = port4[i];
    m_spDevice->SetViewport(0, 0, port4[2], port4[3]);
    m_kCamPort = NiRect{0.0f, 1.0f, 1.0f, 0.0f};
  }
  if (m_spRenderState) m_spRenderState->SetCameraNearAndFar(1.0f, 10000.0f);
  m_kCamFrustum = kept.frustum;
}

void NiDX9Renderer::Do_GetCameraData(NiPoint3& location, NiPoint3& dir, NiPoint3& up,
                                     NiPoint3& right, NiFrustum& frustum, NiRect& port) {
  if (m_bDeviceLost) return;
  const float* m = m_afInvViewMatrix;
  right = NiPoint3(m[0], m[1], m[2]);
  up = NiPoint3(m[4], m[5], m[6]);
  dir = NiPoint3(m[8], m[9], m[10]);
  location = NiPoint3(m[12], m[13], m[14]);
  frustum = m_kCamFrustum;
  port = m_kCamPort;
}
