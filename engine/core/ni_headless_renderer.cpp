/*
 * Stands in for a device by turning renderer operations into entries in an ordered call list, plus
 * a few running counters. The draw, bind and display counters advance even while recording is off,
 * so they can be read without the list. Camera values are stored and handed back on request.
 * Texture and cube map requests attach renderer data that describes only size, levels and format,
 * and two switches make frame starts or cube map creation fail on demand.
 */
#include "engine/core/ni_headless_renderer.h"

#include "engine/core/ni_dynamic_texture.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_texturing_property.h"

NiImplementRTTI(NiHeadlessRenderer, NiRenderer);

// Both surfaces are created and given their renderer data before the default group is built from
// them.
NiHeadlessRenderer::NiHeadlessRenderer(uint32_t width, uint32_t height)
    : m_spBackBuffer(new Ni2DBuffer(width, height)),
      m_spDepthBuffer(new NiDepthStencilBuffer(width, height)) {
  // Without a device the surfaces only name their formats.
  m_spBackBuffer->SetRendererData(new Ni2DBufferData(&NiPixelFormat::RGBA32));
  m_spDepthBuffer->SetRendererData(new Ni2DBufferData);
  m_spDefaultGroup = NiRenderTargetGroup::Create(m_spBackBuffer, this, m_spDepthBuffer.Get());
  // Up to 256 calls can be recorded without reallocating, and ClearCalls keeps that storage.
  m_kCalls.reserve(256);
  // An existing factory is left in charge, in which case m_spShaderFactory stays null.
  if (!NiShaderFactory::GetInstance()) m_spShaderFactory = new NiShaderFactory;
  // It stands in for a shader-model 3 device, and says so as a device would.
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
    shadows->SetShaderVersions(3, 0, 0, 0, 3, 0);
}

// An active group is ended here, while this class's overrides and call list still exist; from the
// base destructor a virtual call would no longer reach them.
NiHeadlessRenderer::~NiHeadlessRenderer() {
  if (m_bRenderTargetGroupActive) EndUsingRenderTargetGroup();
}

// The call is recorded even when the answer is set to false, so a failed start still shows in the
// list.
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

// A null port leaves the last one in place; the other camera values are untouched either way.
void NiHeadlessRenderer::Do_SetScreenSpaceCameraData(const NiRect* port) {
  Record(CALL_SET_SCREEN_CAMERA, 0, nullptr);
  if (port) m_kCamPort = *port;
}

// Returns the last values set, or the member defaults before any camera was set. Reading leaves no
// entry in the list.
void NiHeadlessRenderer::Do_GetCameraData(NiPoint3& location, NiPoint3& dir, NiPoint3& up,
                                          NiPoint3& right, NiFrustum& frustum, NiRect& port) {
  location = m_kCamLoc;
  dir = m_kCamDir;
  up = m_kCamUp;
  right = m_kCamRight;
  frustum = m_kCamFrustum;
  port = m_kCamPort;
}

// Counts map slots, not distinct textures: one texture used by two maps adds 2. Empty slots and
// maps without a texture add nothing, and neither does a draw with no current property state or no
// texturing property.
void NiHeadlessRenderer::CountTextureBinds() {
  if (!m_pkCurrProp) return;
  const auto* texturing =
      NiDynamicCast<NiTexturingProperty>((*m_pkCurrProp)[NiProperty::TEXTURING]);
  if (!texturing) return;
  for (uint32_t i = 0; i < texturing->GetMapCount(); ++i)
    if (const NiTexturingProperty::Map* m = texturing->GetMap(i); m && m->GetTexture())
      ++m_uiTextureBinds;
  for (uint32_t i = 0; i < texturing->GetShaderMapCount(); ++i)
    if (const NiTexturingProperty::Map* m = texturing->GetShaderMap(i); m && m->GetTexture())
      ++m_uiTextureBinds;
}

// The counters move before Record and don't depend on it, so switching recording off loses only
// the list entry.
void NiHeadlessRenderer::Do_RenderShape(NiTriShape* shape) {
  ++m_uiDraws;
  CountTextureBinds();
  Record(CALL_DRAW_SHAPE, 0, shape);
}

void NiHeadlessRenderer::Do_RenderTristrips(NiTriStrips* strips) {
  ++m_uiDraws;
  CountTextureBinds();
  Record(CALL_DRAW_STRIPS, 0, strips);
}

// Sizes must match exactly, and a missing buffer on either side is incompatible. Formats aren't
// compared.
bool NiHeadlessRenderer::IsDepthBufferCompatible(Ni2DBuffer* buffer,
                                                 NiDepthStencilBuffer* depthBuffer) {
  return buffer && depthBuffer && buffer->GetWidth() == depthBuffer->GetWidth() &&
         buffer->GetHeight() == depthBuffer->GetHeight();
}

void NiHeadlessRenderer::Do_RenderPoints(NiParticles* particles) {
  ++m_uiDraws;
  CountTextureBinds();
  Record(CALL_DRAW_POINTS, 0, particles);
}

void NiHeadlessRenderer::Do_RenderLines(NiLines* lines) {
  ++m_uiDraws;
  Record(CALL_DRAW_LINES, 0, lines);
}

// Clear flags travel in the bind entry itself; no separate CALL_CLEAR is recorded here.
bool NiHeadlessRenderer::Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group,
                                                        uint32_t clearFlags) {
  Record(CALL_BIND_GROUP, clearFlags, group);
  return true;
}

// No group is passed in, so the entry names m_pkCurrentGroup, which must still be set at this
// point.
bool NiHeadlessRenderer::Do_EndUsingRenderTargetGroup() {
  Record(CALL_UNBIND_GROUP, 0, m_pkCurrentGroup);
  return true;
}

// The rectangle is ignored, so the list can't tell a partial clear from a full one.
void NiHeadlessRenderer::ClearBuffer(const NiRect*, uint32_t clearFlags) {
  Record(CALL_CLEAR, clearFlags, m_pkCurrentGroup);
}

// Recorded before the checks, so refused and null requests appear in the list as well.
bool NiHeadlessRenderer::CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) {
  Record(CALL_MAKE_RENDERED_CUBE_DATA, 0, cubeMap);
  if (!cubeMap || !m_bCubeMapResult) return false;
  // Must stay a reference: its address is passed to each face's data, and a local copy would be
  // gone after the return.
  const NiPixelFormat& format = NiPixelFormat::BGRA32;
  for (uint32_t i = 0; i < NiRenderedCubeMap::FACE_NUM; ++i)
    if (Ni2DBuffer* face = cubeMap->GetFaceBuffer(i))
      face->SetRendererData(new Ni2DBufferData(&format));
  cubeMap->SetRendererData(
      new NiTexture::RendererData(cubeMap->GetWidth(), cubeMap->GetHeight(), 1, format));
  return true;
}

// The refusal switch is tested first, so it also fails a cube map that already has renderer data.
// Otherwise existing data is kept and the pixels aren't loaded again.
bool NiHeadlessRenderer::CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) {
  Record(CALL_MAKE_SOURCE_CUBE_DATA, 0, cubeMap);
  if (!cubeMap || !m_bCubeMapResult) return false;
  if (cubeMap->GetRendererData()) return true;
  cubeMap->LoadPixelDataFromFile();
  const NiPixelData* pixels = cubeMap->GetSourcePixelData();
  // The pixels must cover every cube face and hold at least one level; there is no placeholder to
  // fall back on.
  if (!pixels || pixels->GetNumFaces() != NiRenderedCubeMap::FACE_NUM ||
      !pixels->GetNumMipmapLevels())
    return false;
  cubeMap->SetRendererData(new NiTexture::RendererData(pixels->GetWidth(0), pixels->GetHeight(0),
                                                       pixels->GetNumMipmapLevels(),
                                                       pixels->GetPixelFormat()));
  return true;
}

// Existing renderer data isn't checked for, so each call with a texture asks for its pixels again
// and, on success, sets new data.
bool NiHeadlessRenderer::CreateSourceTextureRendererData(NiSourceTexture* texture) {
  Record(CALL_MAKE_SOURCE_TEXTURE_DATA, 0, texture);
  if (!texture) return false;
  texture->LoadPixelDataFromFile();
  const NiPixelData* pixels = texture->GetSourcePixelData();
  // Missing pixels or an image without levels is replaced by the placeholder, so the request fails
  // only when that is missing too.
  if (!pixels || !pixels->GetNumMipmapLevels())
    pixels = NiTexture::GetPlaceholderPixelData(this, NiTexture::PLACEHOLDER_KIND);
  if (!pixels) return false;
  texture->SetRendererData(new NiTexture::RendererData(pixels->GetWidth(0), pixels->GetHeight(0),
                                                       pixels->GetNumMipmapLevels(),
                                                       pixels->GetPixelFormat()));
  return true;
}

// A null texture is recorded with value 0 before the call returns false. The creation flag only
// reaches the list; the data is described as single-level RGBA32 whatever the flag says.
bool NiHeadlessRenderer::CreateDynamicTextureRendererData(NiDynamicTexture* texture) {
  Record(CALL_MAKE_DYNAMIC_TEXTURE_DATA, texture ? texture->GetCreationFlag() : 0, texture);
  if (!texture) return false;
  texture->SetRendererData(new NiTexture::RendererData(texture->GetWidth(), texture->GetHeight(), 1,
                                                       NiPixelFormat::RGBA32));
  return true;
}

// Each call makes a new declaration, and the renderer keeps no pointer to it.
NiShaderDeclaration* NiHeadlessRenderer::CreateShaderDeclaration(uint32_t maxElementsPerStream,
                                                                 uint32_t streams) {
  return new NiShaderDeclaration(maxElementsPerStream, streams);
}
