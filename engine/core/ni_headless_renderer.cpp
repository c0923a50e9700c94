#include "engine/core/ni_headless_renderer.h"

NiImplementRTTI(NiHeadlessRenderer, NiRenderer);

NiHeadlessRenderer::NiHeadlessRenderer(uint32_t width, uint32_t height)
    : m_spBackBuffer(new Ni2DBuffer(width, height)),
      m_spDepthBuffer(new NiDepthStencilBuffer(width, height)) {
  // Without a device the surfaces only name their formats.
  m_spBackBuffer->SetRendererData(new Ni2DBufferData(&NiPixelFormat::RGBA32));
  m_spDepthBuffer->SetRendererData(new Ni2DBufferData);
  m_spDefaultGroup = NiRenderTargetGroup::Create(m_spBackBuffer, this, m_spDepthBuffer.Get());
  m_kCalls.reserve(256);
  if (!NiShaderFactory::GetInstance()) m_spShaderFactory = new NiShaderFactory;
}

NiHeadlessRenderer::~NiHeadlessRenderer() {
  if (m_bRenderTargetGroupActive) EndUsingRenderTargetGroup();
}

bool NiHeadlessRenderer::Do_BeginFrame() {
  Record(CALL_BEGIN_FRAME, 0, nullptr);
  return m_bBeginFrameResult;
}

bool NiHeadlessRenderer::Do_EndFrame() {
  Record(CALL_END_FRAME, 0, nullptr);
  return true;
}

bool NiHeadlessRenderer::Do_DisplayFrame() {
  Record(CALL_DISPLAY_FRAME, 0, nullptr);
  ++m_uiDisplayed;
  return true;
}

void NiHeadlessRenderer::Do_SetCameraData(const NiPoint3& location, const NiPoint3& dir,
                                          const NiPoint3& up, const NiPoint3& right,
                                          const NiFrustum& frustum, const NiRect& port) {
  Record(CALL_SET_CAMERA, 0, nullptr);
  m_kCamLoc = location;
  m_kCamDir = dir;
  m_kCamUp = up;
  m_kCamRight = right;
  m_kCamFrustum = frustum;
  m_kCamPort = port;
}

void NiHeadlessRenderer::Do_SetScreenSpaceCameraData(const NiRect* port) {
  Record(CALL_SET_SCREEN_CAMERA, 0, nullptr);
  if (port) m_kCamPort = *port;
}

void NiHeadlessRenderer::Do_GetCameraData(NiPoint3& location, NiPoint3& dir, NiPoint3& up,
                                          NiPoint3& right, NiFrustum& frustum, NiRect& port) {
  location = m_kCamLoc;
  dir = m_kCamDir;
  up = m_kCamUp;
  right = m_kCamRight;
  frustum = m_kCamFrustum;
  port = m_kCamPort;
}

void NiHeadlessRenderer::Do_RenderShape(NiTriShape* shape) {
  ++m_uiDraws;
  Record(CALL_DRAW_SHAPE, 0, shape);
}

void NiHeadlessRenderer::Do_RenderTristrips(NiTriStrips* strips) {
  ++m_uiDraws;
  Record(CALL_DRAW_STRIPS, 0, strips);
}

bool NiHeadlessRenderer::IsDepthBufferCompatible(Ni2DBuffer* buffer,
                                                 NiDepthStencilBuffer* depthBuffer) {
  return buffer && depthBuffer && buffer->GetWidth() == depthBuffer->GetWidth() &&
         buffer->GetHeight() == depthBuffer->GetHeight();
}

void NiHeadlessRenderer::Do_RenderLines(NiLines* lines) {
  ++m_uiDraws;
  Record(CALL_DRAW_LINES, 0, lines);
}

bool NiHeadlessRenderer::Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group,
                                                        uint32_t clearFlags) {
  Record(CALL_BIND_GROUP, clearFlags, group);
  return true;
}

bool NiHeadlessRenderer::Do_EndUsingRenderTargetGroup() {
  Record(CALL_UNBIND_GROUP, 0, m_pkCurrentGroup);
  return true;
}

void NiHeadlessRenderer::ClearBuffer(const NiRect*, uint32_t clearFlags) {
  Record(CALL_CLEAR, clearFlags, m_pkCurrentGroup);
}
