// Camera data: the view, inverse view and projection matrices (row vectors)
// and the viewport on the current render-target group.
#include "engine/core/ni_transform.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_renderer.h"

namespace rt = plat::gpu::rt;

// Zeros also come back when the group exists but its slot 0 is empty, so callers must be ready to
// divide by nothing.
void NiD3D10Renderer::CurrentTargetSize(uint32_t& width, uint32_t& height) const {
  const Ni2DBuffer* buffer = m_pkCurrentGroup ? m_pkCurrentGroup->GetBuffer(0) : nullptr;
  width = buffer ? buffer->GetWidth() : 0;
  height = buffer ? buffer->GetHeight() : 0;
}

// The port is in fractions of the target with its origin at the bottom left, while the viewport
// counts pixels from the top left, hence 1 - top. On 800 x 600, left 0.5, right 1, top 0.5, bottom
// 0 gives corner (400, 300) and size 400 x 300. Fractions of a pixel are cut off, and right and
// top must not be below left and bottom, since the sizes are unsigned.
void NiD3D10Renderer::SetViewport(const NiRect& port, uint32_t width, uint32_t height) {
  const float w = float(width), h = float(height);
  rt::Viewport vp;
  vp.topLeftX = int32_t(w * port.m_left);
  vp.topLeftY = int32_t(h * (1.0f - port.m_top));
  vp.width = uint32_t(w * (port.m_right - port.m_left));
  vp.height = uint32_t(h * (port.m_top - port.m_bottom));
  vp.minDepth = 0.0f;
  vp.maxDepth = 1.0f;
  m_spDevice->SetViewports({&vp, 1});
}

void NiD3D10Renderer::Do_SetCameraData(const NiPoint3& L, const NiPoint3& D, const NiPoint3& U,
                                       const NiPoint3& R, const NiFrustum& f, const NiRect& port) {
  // Leaving here keeps the previous matrices, frustum and port together.
  if (!m_spDevice) {
    NiD3D10Warning("Can't call SetCameraData without a valid device.");
    return;
  }
  // Minus the location measured along each axis, so that the view matrix takes the camera's own
  // position to the origin.
  const float rl = -R.Dot(L), ul = -U.Dot(L), dl = -D.Dot(L);
  const float view[16] = {R.x, U.x, D.x, 0, R.y, U.y, D.y, 0, R.z, U.z, D.z, 0, rl, ul, dl, 1};
  std::copy(view, view + 16, m_afView);
  // The rotation is transposed, not inverted, which holds only while R, U and D are unit length
  // and at right angles. Do_GetCameraData reads its vectors back from these rows.
  const float inv[16] = {R.x, R.y, R.z, 0, U.x, U.y, U.z, 0, D.x, D.y, D.z, 0, L.x, L.y, L.z, 1};
  std::copy(inv, inv + 16, m_afInvView);

  // All three extents are divisors below, so none may be zero.
  const float width = f.m_fRight - f.m_fLeft, height = f.m_fTop - f.m_fBottom;
  const float depth = f.m_fFar - f.m_fNear;
  float a = 2.0f / width;
  float o = -(f.m_fRight + f.m_fLeft) / width;
  // Scale and offset change sign together, which flips the finished x even for an off-centre
  // frustum.
  if (m_bMirror) a = -(2.0f / width), o = (f.m_fRight + f.m_fLeft) / width;
  const float b = 2.0f / height, ob = -(f.m_fTop + f.m_fBottom) / height;
  if (f.m_bOrtho) {
    const float proj[16] = {
        a, 0, 0, 0, 0, b, 0, 0, 0, 0, 1.0f / depth, 0, o, ob, -f.m_fNear / depth, 1};
    std::copy(proj, proj + 16, m_afProj);
  } else {
    // The 1 in the third row copies view depth into w, so the side planes are slopes at distance
    // one. Depth runs from 0 to 1: with near 1 and far 5, z becomes 1.25z - 1.25, giving 0 at 1
    // and 5 / 5 = 1 at 5.
    const float proj[16] = {
        a, 0, 0, 0, 0, b, 0, 0, o, ob, f.m_fFar / depth, 1, 0, 0, -(f.m_fFar * f.m_fNear) / depth,
        0};
    std::copy(proj, proj + 16, m_afProj);
  }
  uint32_t w = 0, h = 0;
  CurrentTargetSize(w, h);
  SetViewport(port, w, h);
  m_kFrustum = f;
  m_kPort = port;
}

void NiD3D10Renderer::Do_SetScreenSpaceCameraData(const NiRect* port) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call SetScreenSpaceCameraData without a valid device.");
    return;
  }
  uint32_t w = 0, h = 0;
  CurrentTargetSize(w, h);
  // Takes screen coordinates of 0 to 1, y downwards, to a square centred on the origin, y upwards,
  // one unit in front of the camera: (0, 0, 0) becomes (-0.5, 0.5, 1).
  const float view[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -0.5f, 0.5f, 1, 1};
  std::copy(view, view + 16, m_afView);
  const float inv[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, -1, 1};
  std::copy(inv, inv + 16, m_afInvView);
  // A target of no size shifts by nothing rather than by an infinite half pixel.
  const float fw = w ? float(w) : 1.0f, fh = h ? float(h) : 1.0f;
  // Clip space is 2 wide, so 1 / fw is half a pixel: the picture moves that far left and up.
  const float proj[16] = {
      2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.0f / 9999.0f, 0, -1.0f / fw, 1.0f / fh, -1.0f / 9999.0f, 1};
  std::copy(proj, proj + 16, m_afProj);
  if (port) {
    SetViewport(*port, w, h);
    m_kPort = *port;
  } else {
    rt::Viewport vp;
    vp.width = w;
    vp.height = h;
    m_spDevice->SetViewports({&vp, 1});
    m_kPort = NiRect{0.0f, 1.0f, 1.0f, 0.0f};
  }
  // The same projection as a frustum: at 800 wide, left + right is 1 / 800, the negated x offset
  // above. Keep the two in step.
  m_kFrustum =
      NiFrustum(1.0f / (2.0f * fw) - 0.5f, 1.0f / (2.0f * fw) + 0.5f, 0.5f - 1.0f / (2.0f * fh),
                -0.5f - 1.0f / (2.0f * fh), 1.0f, 10000.0f, true);
}

void NiD3D10Renderer::Do_GetCameraData(NiPoint3& location, NiPoint3& dir, NiPoint3& up,
                                       NiPoint3& right, NiFrustum& frustum, NiRect& port) {
  right = NiPoint3(m_afInvView[0], m_afInvView[1], m_afInvView[2]);
  up = NiPoint3(m_afInvView[4], m_afInvView[5], m_afInvView[6]);
  dir = NiPoint3(m_afInvView[8], m_afInvView[9], m_afInvView[10]);
  location = NiPoint3(m_afInvView[12], m_afInvView[13], m_afInvView[14]);
  frustum = m_kFrustum;
  port = m_kPort;
}

// The swapped indices transpose the rotation, so a row vector times the result is rotated, scaled,
// then moved. With no rotation, scale 2 and translation (5, 0, 0), (1, 0, 0) goes to (7, 0, 0).
void NiD3D10MatrixFromTransform(float out[16], const NiTransform& t) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col)
      out[row * 4 + col] = t.m_Rotate.GetEntry(col, row) * t.m_fScale;
    out[row * 4 + 3] = 0.0f;
  }
  out[12] = t.m_Translate.x;
  out[13] = t.m_Translate.y;
  out[14] = t.m_Translate.z;
  out[15] = 1.0f;
}

// Exactly the transpose of NiD3D10MatrixFromTransform's result; the last row is constant, so the
// first twelve floats carry the whole transform.
void NiD3D10TransposedMatrixFromTransform(float out[16], const NiTransform& t) {
  const float translate[3] = {t.m_Translate.x, t.m_Translate.y, t.m_Translate.z};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col)
      out[row * 4 + col] = t.m_Rotate.GetEntry(row, col) * t.m_fScale;
    out[row * 4 + 3] = translate[row];
  }
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}

void NiD3D10Renderer::SetModelTransform(const NiTransform& transform) {
  NiD3D10MatrixFromTransform(m_afModel, transform);
}
