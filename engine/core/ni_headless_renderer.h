#pragma once
// A renderer without a device: it keeps a back buffer size, answers every
// device operation with success and records each call in order, so tests
// and headless runs can see what a frame asked for.
#include <cstdint>
#include <vector>

#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shader_factory.h"

class NiHeadlessRenderer : public NiRenderer {
  NiDeclareRTTI;

 public:
  enum CallKind : uint8_t {
    CALL_BEGIN_FRAME,
    CALL_END_FRAME,
    CALL_DISPLAY_FRAME,
    CALL_SET_CAMERA,
    CALL_SET_SCREEN_CAMERA,
    CALL_BIND_GROUP,
    CALL_UNBIND_GROUP,
    CALL_CLEAR,
    CALL_DRAW_SHAPE,
    CALL_DRAW_LINES,
    CALL_PURGE_DATA,
    CALL_PURGE_MATERIAL,
    CALL_DRAW_STRIPS,
    CALL_PURGE_EFFECT,
    CALL_PURGE_SCREEN_TEXTURE,
    CALL_PURGE_SKIN_PARTITION,
    CALL_PURGE_PALETTE,
    CALL_MAKE_RENDERED_TEXTURE_DATA,  // value: the flags
    CALL_FIND_DEPTH_FORMAT,           // value: depth bits << 8 | stencil bits
    CALL_MAKE_SOURCE_TEXTURE_DATA,    // object: the texture
    CALL_MAKE_DYNAMIC_TEXTURE_DATA,   // value: the creation flag; object: the texture
    CALL_FAST_COPY,                   // object: the source buffer
    CALL_COPY,                        // value: the filter; object: the source buffer
    CALL_MAKE_RENDERED_CUBE_DATA,     // object: the cube map
    CALL_MAKE_SOURCE_CUBE_DATA,       // object: the cube map
    CALL_MAKE_PALETTE_DATA,           // object: the palette
    CALL_DRAW_POINTS,
  };
  struct Call {
    CallKind kind;
    uint32_t value;      // clear flags, for binds and clears; see the kinds
    const void* object;  // the geometry, group or data concerned
  };

  NiHeadlessRenderer(uint32_t width = 640, uint32_t height = 480);
  ~NiHeadlessRenderer() override;

  const std::vector<Call>& GetCalls() const { return m_kCalls; }
  // Empties the record, keeping its storage.
  void ClearCalls() { m_kCalls.clear(); }
  void SetRecording(bool on) { m_bRecording = on; }
  uint32_t GetDrawCount() const { return m_uiDraws; }
  void ResetDrawCount() { m_uiDraws = 0; }
  uint32_t GetDisplayedFrames() const { return m_uiDisplayed; }
  // Textures the draws bound: each textured map of each drawn object's
  // texturing property.
  uint64_t GetTextureBindCount() const { return m_uiTextureBinds; }
  // The answer the next BeginFrame gives (for failure paths).
  void SetBeginFrameResult(bool ok) { m_bBeginFrameResult = ok; }

  uint32_t GetFlags() const override { return 0x4 | 0x8; }
  // A depth buffer suits a colour buffer of its own size.
  bool IsDepthBufferCompatible(Ni2DBuffer* buffer, NiDepthStencilBuffer* depthBuffer) override;
  NiRenderTargetGroup* GetDefaultRenderTargetGroup() const override { return m_spDefaultGroup; }
  NiDepthStencilBuffer* GetDefaultDepthStencilBuffer() const override { return m_spDepthBuffer; }
  Ni2DBuffer* GetDefaultBackBuffer() const override { return m_spBackBuffer; }
  uint32_t GetMaxBuffersPerRenderTargetGroup() const override { return 1; }
  // No pixel formats without a device: records the bits asked for.
  const NiPixelFormat* FindClosestDepthStencilFormat(const NiPixelFormat* colorFormat,
                                                     uint32_t depthBits,
                                                     uint32_t stencilBits) override {
    Record(CALL_FIND_DEPTH_FORMAT, depthBits << 8 | stencilBits, colorFormat);
    return nullptr;
  }
  void PurgeGeometryDataImpl(NiGeometryData* data) override { Record(CALL_PURGE_DATA, 0, data); }
  void PurgeMaterialImpl(NiProperty* material) override {
    Record(CALL_PURGE_MATERIAL, 0, material);
  }
  void PurgeEffectImpl(NiDynamicEffect* effect) override { Record(CALL_PURGE_EFFECT, 0, effect); }
  void PurgeScreenTextureImpl(NiScreenTexture* texture) override {
    Record(CALL_PURGE_SCREEN_TEXTURE, 0, texture);
  }
  void PurgeSkinPartitionImpl(NiSkinPartition* partition) override {
    Record(CALL_PURGE_SKIN_PARTITION, 0, partition);
  }
  void PurgePaletteImpl(NiPalette* palette) override { Record(CALL_PURGE_PALETTE, 0, palette); }
  // A plain declaration: there is no device one to build.
  NiShaderDeclaration* CreateShaderDeclaration(uint32_t maxElementsPerStream,
                                               uint32_t streams) override;
  bool CreateRenderedTextureRendererData(NiRenderedTexture* texture, uint32_t flags) override {
    Record(CALL_MAKE_RENDERED_TEXTURE_DATA, flags, texture);
    return texture != nullptr;
  }
  // The image's size, levels and format from the texture's pixels, else a
  // placeholder's; nothing is uploaded.
  bool CreateSourceTextureRendererData(NiSourceTexture* texture) override;
  // Every face gets a surface of the renderer's colour format; a refusal
  // switch serves failure paths.
  bool CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) override;
  bool CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) override;
  void SetCubeMapResult(bool ok) { m_bCubeMapResult = ok; }
  void CreatePaletteRendererData(NiPalette* palette) override {
    Record(CALL_MAKE_PALETTE_DATA, 0, palette);
  }
  bool CreateDynamicTextureRendererData(NiDynamicTexture* texture) override;
  bool FastCopy(const Ni2DBuffer* source, Ni2DBuffer*, const NiPixelRect*, int32_t,
                int32_t) override {
    Record(CALL_FAST_COPY, 0, source);
    return true;
  }
  bool Copy(const Ni2DBuffer* source, Ni2DBuffer*, const NiPixelRect*, const NiPixelRect*,
            uint32_t filter) override {
    Record(CALL_COPY, filter, source);
    return true;
  }
  bool Do_BeginFrame() override;
  bool Do_EndFrame() override;
  bool Do_DisplayFrame() override;
  void Do_SetCameraData(const NiPoint3& location, const NiPoint3& dir, const NiPoint3& up,
                        const NiPoint3& right, const NiFrustum& frustum,
                        const NiRect& port) override;
  void Do_SetScreenSpaceCameraData(const NiRect* port) override;
  void Do_GetCameraData(NiPoint3& location, NiPoint3& dir, NiPoint3& up, NiPoint3& right,
                        NiFrustum& frustum, NiRect& port) override;
  void Do_RenderShape(NiTriShape* shape) override;
  void Do_RenderTristrips(NiTriStrips* strips) override;
  void Do_RenderLines(NiLines* lines) override;
  void Do_RenderPoints(NiParticles* particles) override;
  bool Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group, uint32_t clearFlags) override;
  bool Do_EndUsingRenderTargetGroup() override;
  void ClearBuffer(const NiRect* rect, uint32_t clearFlags) override;
  void SetBackgroundColor(const NiColorA& color) override { m_kBackground = color; }
  void GetBackgroundColor(NiColorA& color) const override { color = m_kBackground; }

 private:
  void CountTextureBinds();
  void Record(CallKind kind, uint32_t value, const void* object) {
    if (m_bRecording) m_kCalls.push_back({kind, value, object});
  }

  std::vector<Call> m_kCalls;
  bool m_bRecording = true;
  bool m_bBeginFrameResult = true;
  bool m_bCubeMapResult = true;
  uint32_t m_uiDraws = 0;
  uint32_t m_uiDisplayed = 0;
  uint64_t m_uiTextureBinds = 0;
  NiPointer<Ni2DBuffer> m_spBackBuffer;
  NiDepthStencilBufferPtr m_spDepthBuffer;
  NiRenderTargetGroupPtr m_spDefaultGroup;
  NiColorA m_kBackground;
  // The renderer library's factory: no shader libraries.
  NiPointer<NiShaderFactory> m_spShaderFactory;
  NiPoint3 m_kCamLoc, m_kCamDir{1, 0, 0}, m_kCamUp{0, 1, 0}, m_kCamRight{0, 0, 1};
  NiFrustum m_kCamFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 2.0f, false};
  NiRect m_kCamPort;
};
