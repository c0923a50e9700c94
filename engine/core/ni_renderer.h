#pragma once
// The renderer the scene graph, render clicks and textures talk to. The base
// keeps the frame state, the default material and the render-target lock;
// every device operation is virtual and supplied by a back end.
#include <cstdint>

#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_camera.h"
#include "engine/core/ni_material.h"
#include "engine/core/ni_object.h"
#include "engine/core/ni_system.h"
#include "engine/core/ni_texture.h"

class NiGeometry;
class NiGeometryData;
class NiLines;
class NiParticles;
class NiTriShape;
class NiTriStrips;
class NiProperty;
class NiDynamicEffect;
class NiScreenTexture;
class NiSkinPartition;
class NiPalette;
class NiRenderedCubeMap;
class NiSourceCubeMap;
class NiPixelFormat;
class NiRenderedTexture;
class NiSourceTexture;
class NiDynamicTexture;
class NiShaderDeclaration;

struct NiColorA {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  bool operator==(const NiColorA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

class NiRenderer : public NiObject {
  NiDeclareRTTI;

 public:
  enum FrameState : uint32_t {
    FRAMESTATE_OUTSIDE_FRAME = 0,
    FRAMESTATE_INSIDE_FRAME = 1,
    FRAMESTATE_INSIDE_OFFSCREEN_FRAME = 2,
    FRAMESTATE_WAITING_FOR_DISPLAY = 3,
    FRAMESTATE_INTERNAL_FRAME = 4,
  };
  enum ClearFlags : uint32_t {
    CLEAR_BACKBUFFER = 1,
    CLEAR_STENCIL = 2,
    CLEAR_ZBUFFER = 4,
    CLEAR_ALL = 7
  };

  NiRenderer();
  ~NiRenderer() override;
  static NiRenderer* GetRenderer() { return ms_pkRenderer; }
  // Clears the process-wide renderer without destroying it (library shutdown).
  static void ClearRenderer() { ms_pkRenderer = nullptr; }

  uint32_t GetFrameState() const { return m_eFrameState; }
  void SetFrameState(uint32_t state) { m_eFrameState = state; }
  uint32_t GetFrameID() const { return m_uiFrameID; }
  void IncrementFrameID() { ++m_uiFrameID; }

  void SetDefaultMaterial(NiMaterial* material);
  NiMaterial* GetDefaultMaterial() const { return m_spCurrentDefaultMaterial; }
  NiMaterial* GetInitialDefaultMaterial() const { return m_spInitialDefaultMaterial; }
  virtual void ApplyDefaultMaterial(NiGeometry* geometry);
  // Gives a material this renderer's program caches with their default
  // settings; nothing where the renderer generates no programs.
  virtual void SetupDefaultGPUProgramCaches(NiMaterial*) {}
  // A vertex declaration of the renderer's kind with room for the given
  // elements per stream and streams; null when it cannot make one.
  virtual NiShaderDeclaration* CreateShaderDeclaration(uint32_t maxElementsPerStream,
                                                       uint32_t streams);

  void ConvertPixelsToNormalized(uint32_t x, uint32_t y, float& fx, float& fy);
  void ConvertNormalizedToPixels(float fx, float fy, uint32_t& x, uint32_t& y);
  void SetCameraData(const NiCamera* camera);
  void GetCameraData(NiCamera* camera);

  // Each hands the object to the current renderer, if any, so it drops the
  // data it made for it; the objects' destructors call them.
  static void PurgeGeometryData(NiGeometryData* data);
  static void PurgeMaterial(NiProperty* material);
  static void PurgeEffect(NiDynamicEffect* effect);
  static void PurgeScreenTexture(NiScreenTexture* texture);
  static void PurgeSkinPartition(NiSkinPartition* partition);
  static void PurgePalette(NiPalette* palette);

  virtual void SetStates(NiPropertyState* props, NiDynamicEffectState* effects) {
    m_pkCurrProp = props;
    m_pkCurrEffects = effects;
  }
  NiPropertyState* GetCurrentPropertyState() const { return m_pkCurrProp; }
  NiDynamicEffectState* GetCurrentEffectState() const { return m_pkCurrEffects; }
  virtual void RenderShape(NiTriShape* shape);
  virtual void RenderTristrips(NiTriStrips* strips);
  void RenderLines(NiLines* lines);
  void RenderPoints(NiParticles* particles);

  // The depth/stencil format that suits a colour format best, with the
  // engine's usual 32 depth and 8 stencil bits.
  virtual const NiPixelFormat* GetDefaultDepthStencilFormat(const NiPixelFormat* colorFormat) {
    return FindClosestDepthStencilFormat(colorFormat, 32, 8);
  }

  // The frame lock, then the precache lock: precaching from any thread waits
  // for the frame code. Released in the opposite order.
  void LockPrecache();
  void UnlockPrecache();
  // The frame lock alone: whoever holds it keeps other threads off the device.
  void LockRenderer() { m_kRenderTargetLock.Lock(); }
  void UnlockRenderer() { m_kRenderTargetLock.Unlock(); }
  // Guards the making of texture renderer data, which any thread may ask for.
  void LockSourceDataCriticalSection() { m_kSourceDataLock.Lock(); }
  void UnlockSourceDataCriticalSection() { m_kSourceDataLock.Unlock(); }
  const NiCriticalSection& GetFrameLock() const { return m_kRenderTargetLock; }
  const NiCriticalSection& GetPrecacheLock() const { return m_kPrecacheLock; }
  const NiCriticalSection& GetSourceDataLock() const { return m_kSourceDataLock; }

  // Binding and clearing render-target groups.
  bool BeginUsingRenderTargetGroup(NiRenderTargetGroup* group, uint32_t clearFlags);
  bool EndUsingRenderTargetGroup();
  bool IsRenderTargetGroupActive() const { return m_bRenderTargetGroupActive; }
  NiRenderTargetGroup* GetCurrentRenderTargetGroup() const { return m_pkCurrentGroup; }

  // Device operations of the back end.
  virtual uint32_t GetFlags() const = 0;
  virtual bool IsDepthBufferCompatible(Ni2DBuffer* buffer, NiDepthStencilBuffer* depthBuffer) = 0;
  virtual NiRenderTargetGroup* GetDefaultRenderTargetGroup() const = 0;
  virtual NiDepthStencilBuffer* GetDefaultDepthStencilBuffer() const = 0;
  virtual Ni2DBuffer* GetDefaultBackBuffer() const = 0;
  virtual uint32_t GetMaxBuffersPerRenderTargetGroup() const = 0;
  virtual const NiPixelFormat* FindClosestDepthStencilFormat(const NiPixelFormat* colorFormat,
                                                             uint32_t depthBits,
                                                             uint32_t stencilBits) = 0;
  virtual void PurgeGeometryDataImpl(NiGeometryData* data) = 0;
  virtual void PurgeMaterialImpl(NiProperty* material) = 0;
  virtual void PurgeEffectImpl(NiDynamicEffect* effect) = 0;
  virtual void PurgeScreenTextureImpl(NiScreenTexture* texture) = 0;
  virtual void PurgeSkinPartitionImpl(NiSkinPartition* partition) = 0;
  virtual void PurgePaletteImpl(NiPalette* palette) = 0;
  // Makes and attaches a depth/stencil surface; a back end without such
  // surfaces cannot.
  virtual bool CreateDepthStencilRendererData(Ni2DBuffer* buffer, const NiPixelFormat* format,
                                              uint16_t multiSample) {
    (void)buffer, (void)format, (void)multiSample;
    return false;
  }
  virtual bool CreateRenderedTextureRendererData(NiRenderedTexture* texture, uint32_t flags) = 0;
  // Texture images: the renderer makes each texture's data (the texture
  // owns it). A back end without textures refuses.
  virtual bool CreateSourceTextureRendererData(NiSourceTexture* texture) {
    (void)texture;
    return false;
  }
  virtual bool CreateDynamicTextureRendererData(NiDynamicTexture* texture) {
    (void)texture;
    return false;
  }
  // Cube textures: the device texture and each face buffer's surface.
  virtual bool CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) {
    (void)cubeMap;
    return false;
  }
  virtual bool CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) {
    (void)cubeMap;
    return false;
  }
  // Called whenever a palette gets entries; a back end may keep data for it.
  virtual void CreatePaletteRendererData(NiPalette* palette) { (void)palette; }
  virtual void* LockDynamicTexture(NiTexture::RendererData* data, int32_t& pitch) {
    (void)data;
    pitch = 0;
    return nullptr;
  }
  virtual bool UnLockDynamicTexture(NiTexture::RendererData* data) {
    (void)data;
    return false;
  }
  // The back buffer saved under a file name (format 1 PNG, 2 JPEG); a back
  // end without it refuses.
  virtual bool SaveScreenShot(const char* path, uint32_t format) {
    (void)path, (void)format;
    return false;
  }
  // Surface copies; a back end without them refuses.
  virtual bool FastCopy(const Ni2DBuffer* source, Ni2DBuffer* destination,
                        const NiPixelRect* sourceRect, int32_t destX, int32_t destY) {
    (void)source, (void)destination, (void)sourceRect, (void)destX, (void)destY;
    return false;
  }
  virtual bool Copy(const Ni2DBuffer* source, Ni2DBuffer* destination,
                    const NiPixelRect* sourceRect, const NiPixelRect* destRect, uint32_t filter) {
    (void)source, (void)destination, (void)sourceRect, (void)destRect, (void)filter;
    return false;
  }
  virtual bool Do_BeginFrame() = 0;
  virtual bool Do_EndFrame() = 0;
  virtual bool Do_DisplayFrame() = 0;
  virtual void Do_SetCameraData(const NiPoint3& location, const NiPoint3& dir, const NiPoint3& up,
                                const NiPoint3& right, const NiFrustum& frustum,
                                const NiRect& port) = 0;
  virtual void Do_SetScreenSpaceCameraData(const NiRect* port) = 0;
  virtual void Do_GetCameraData(NiPoint3& location, NiPoint3& dir, NiPoint3& up, NiPoint3& right,
                                NiFrustum& frustum, NiRect& port) = 0;
  virtual void Do_RenderShape(NiTriShape* shape) = 0;
  virtual void Do_RenderTristrips(NiTriStrips* strips) = 0;
  virtual void Do_RenderLines(NiLines* lines) = 0;
  // Camera-facing quads, one per particle; a renderer without them draws none.
  virtual void Do_RenderPoints(NiParticles*) {}
  virtual bool Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group, uint32_t clearFlags) = 0;
  virtual bool Do_EndUsingRenderTargetGroup() = 0;
  virtual void ClearBuffer(const NiRect* rect, uint32_t clearFlags) = 0;
  virtual void SetBackgroundColor(const NiColorA& color) = 0;
  virtual void GetBackgroundColor(NiColorA& color) const = 0;
  virtual void SetScreenSpaceCameraData(const NiRect* port) { Do_SetScreenSpaceCameraData(port); }

 protected:
  NiPropertyState* m_pkCurrProp = nullptr;
  NiDynamicEffectState* m_pkCurrEffects = nullptr;
  NiMaterialPtr m_spInitialDefaultMaterial;
  NiMaterialPtr m_spCurrentDefaultMaterial;
  NiCriticalSection m_kRenderTargetLock;
  NiCriticalSection m_kPrecacheLock;
  NiCriticalSection m_kSourceDataLock;
  bool m_bRenderTargetGroupActive = false;
  NiRenderTargetGroup* m_pkCurrentGroup = nullptr;
  uint32_t m_eFrameState = FRAMESTATE_OUTSIDE_FRAME;
  uint32_t m_uiFrameID = 0;

 private:
  static NiRenderer* ms_pkRenderer;
};
