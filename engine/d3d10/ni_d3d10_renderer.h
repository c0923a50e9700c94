#pragma once
// The engine's second renderer: a device of the graphics run-time
// (platform/gpu_runtime.h), swap chains on windows, render-target groups
// over their back buffers with depth/stencil buffers, clears, presentation
// with occlusion and device-removal handling, and camera data turned into
// matrices and viewports, and shapes drawn through their shaders' passes
// (the error shader when none is usable). Only one renderer exists at a time.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_renderer.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"
#include "engine/d3d10/ni_d3d10_system_desc.h"
#include "platform/gpu_runtime.h"

class NiD3D10ResourceCreator;
namespace plat::gpu {
struct Image;
}
class NiD3D10SwapChainBufferData;
struct NiColor;

struct NiD3D10RendererSettings {
  int32_t m_iAdapterIndex = 0;  // -1: the reference rasteriser
  uint32_t m_uiOutputIndex = 0;
  plat::gpu::rt::DriverType m_eDriverType = plat::gpu::rt::DriverType::kHardware;
  uint32_t m_uiCreateFlags = 0;
  bool m_bCreateSwapChain = false;
  bool m_bCreateDepthStencilBuffer = true;
  bool m_bAssociateWindow = false;
  uint32_t m_uiWindowAssociationFlags = 0;
  plat::gpu::rt::Format m_eDepthStencilFormat = 0;
  plat::gpu::rt::SwapChainDesc m_kSwapChain;

  // No swap chain: the defaults (a full-screen-style 640 x 480 description
  // that lets the mode switch).
  NiD3D10RendererSettings();
  // A windowed swap chain on `window` of its client size, associated with
  // the window.
  NiD3D10RendererSettings(uintptr_t window, uint32_t clientWidth, uint32_t clientHeight);
};

class NiAVObject;
class NiD3D10ConstantBufferBindings;
class NiD3D10ErrorShader;
class NiD3D10GeometryData;
class NiD3D10ShaderDeclaration;
class NiFragmentMaterial;
class NiScreenElements;
class NiMaterialDescriptor;
class NiGeometry;
class NiD3D10DeviceState;
class NiD3D10RenderStateManager;
class NiSkinInstance;
class NiTransform;

// An engine transform as a row-vector matrix (the rotation's columns scaled
// in the first three rows, the translation in the fourth), and transposed
// (the rotation's rows scaled with the translation in the fourth column)
// as shader constants and bone matrices read it.
void NiD3D10MatrixFromTransform(float out[16], const NiTransform& transform);
void NiD3D10TransposedMatrixFromTransform(float out[16], const NiTransform& transform);

class NiD3D10Renderer : public NiRenderer {
  NiDeclareRTTI;

 public:
  ~NiD3D10Renderer() override;

  // A new renderer in `slot` (whatever it held is let go), initialised from
  // the settings; on failure the slot keeps the renderer without a device.
  static bool Create(const NiD3D10RendererSettings& settings, NiPointer<NiD3D10Renderer>& slot);
  bool Initialize(const NiD3D10RendererSettings& settings);
  static NiD3D10Renderer* GetRenderer();

  plat::gpu::rt::Device* GetD3D10Device() const { return m_spDevice.get(); }
  NiD3D10ResourceCreator* GetResourceCreator() const { return m_pkResourceCreator.get(); }
  NiD3D10DeviceState* GetDeviceState() const { return m_pkDeviceState.get(); }
  NiD3D10RenderStateManager* GetRenderStateManager() const { return m_pkRenderState.get(); }
  NiD3D10ConstantBufferBindings* GetConstantBufferBindings() const {
    return m_pkConstantBuffers.get();
  }
  NiD3D10SystemDesc* GetSystemDesc() const { return m_spSystemDesc; }
  int32_t GetAdapterIndex() const { return m_iAdapterIndex; }
  const NiD3D10RendererSettings& GetSettings() const { return m_kSettings; }
  bool IsFormatSupported(plat::gpu::rt::Format format, uint32_t bits) const;
  uint32_t GetFormatSupport(plat::gpu::rt::Format format) const {
    return format < NID3D10_FORMAT_COUNT ? m_auiFormatSupport[format] : 0;
  }

  // Device creation from the settings (adapter choice, the library under
  // its lock, the format-support table).
  bool CreateDevice(const NiD3D10RendererSettings& settings);
  void CheckFormatSupport();
  const NiPixelFormat* FindDepthStencilFormat(const NiPixelFormat* colorFormat, uint32_t depthBits,
                                              uint32_t stencilBits);

  // Swap chains and the groups around them.
  std::shared_ptr<plat::gpu::rt::SwapChain> CreateSwapChain(
      const plat::gpu::rt::SwapChainDesc& desc, uint32_t outputIndex);
  NiRenderTargetGroup* CreateRenderTargetGroupFromSwapChain(
      std::shared_ptr<plat::gpu::rt::SwapChain> swapChain, bool createDepthStencil,
      plat::gpu::rt::Format depthStencilFormat);
  bool ValidateRenderTargetGroup(NiRenderTargetGroup* group);
  bool HandlePresentResult(plat::gpu::rt::Status result);
  bool IsOccluded() const { return m_bOccluded; }
  bool IsDeviceLost() const { return m_bDeviceLost; }
  uint32_t GetPresentListLength() const { return uint32_t(m_kPresentList.size()); }
  // Called with true when the window becomes hidden and false when it shows
  // again; a false answer keeps the state unchanged.
  using OcclusionFunction = bool (*)(bool occluded, void* data);
  using DeviceLostFunction = bool (*)(void* data);
  void AddOcclusionNotificationFunction(OcclusionFunction function, void* data);
  void AddDeviceLostNotificationFunction(DeviceLostFunction function, void* data);

  // Background, depth and stencil clear values.
  void SetBackgroundColor(const NiColorA& color) override;
  void SetBackgroundColor(const NiColor& color);
  void GetBackgroundColor(NiColorA& color) const override;
  void SetDepthClear(float depth) { m_fDepthClear = depth; }
  float GetDepthClear() const { return m_fDepthClear; }
  void SetStencilClear(uint8_t stencil) { m_ucStencilClear = stencil; }
  uint8_t GetStencilClear() const { return m_ucStencilClear; }
  bool GetHorizontalMirror() const { return m_bMirror; }
  bool SetHorizontalMirror(bool mirror);
  float GetFogMaximum() const { return m_fFogMax; }
  void SetFogMaximum(float value);
  float GetFogScale() const { return m_fFogScale; }
  uint32_t GetSwapInterval() const { return m_uiSyncInterval; }
  void SetSwapInterval(uint32_t interval) { m_uiSyncInterval = interval; }

  // Camera data as the shaders read it: row-vector matrices.
  const float* GetViewMatrix() const { return m_afView; }
  const float* GetInverseViewMatrix() const { return m_afInvView; }
  const float* GetProjectionMatrix() const { return m_afProj; }
  const float* GetModelMatrix() const { return m_afModel; }
  void SetModelTransform(const NiTransform& transform);
  void GetNearFar(float& nearPlane, float& farPlane) const {
    nearPlane = m_kFrustum.m_fNear;
    farPlane = m_kFrustum.m_fFar;
  }

  // The renderer base's operations.
  uint32_t GetFlags() const override { return 26; }
  bool IsDepthBufferCompatible(Ni2DBuffer* buffer, NiDepthStencilBuffer* depthBuffer) override;
  NiRenderTargetGroup* GetDefaultRenderTargetGroup() const override;
  NiDepthStencilBuffer* GetDefaultDepthStencilBuffer() const override;
  Ni2DBuffer* GetDefaultBackBuffer() const override;
  uint32_t GetMaxBuffersPerRenderTargetGroup() const override { return 8; }
  NiShaderDeclaration* CreateShaderDeclaration(uint32_t maxEntriesPerStream,
                                               uint32_t streams) override;
  const NiPixelFormat* FindClosestDepthStencilFormat(const NiPixelFormat* colorFormat,
                                                     uint32_t depthBits,
                                                     uint32_t stencilBits) override;
  void PurgeGeometryDataImpl(NiGeometryData* data) override;
  void PurgeMaterialImpl(NiProperty*) override {}
  void PurgeEffectImpl(NiDynamicEffect*) override {}
  void PurgeScreenTextureImpl(NiScreenTexture*) override {}
  void PurgeSkinPartitionImpl(NiSkinPartition*) override {}
  void PurgePaletteImpl(NiPalette*) override {}
  bool CreateDepthStencilRendererData(Ni2DBuffer* buffer, const NiPixelFormat* format,
                                      uint16_t multiSample) override;
  bool CreateRenderedTextureRendererData(NiRenderedTexture* texture, uint32_t multiSample) override;
  bool CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) override;
  // Drops a texture's data (and its buffers' data for a rendered one).
  bool PurgeTexture(NiTexture* texture);
  // Every live texture's data; true.
  bool PurgeAllTextures();
  // A skin's bone palette goes with it.
  void PurgeSkinInstanceData(NiSkinInstance* skin);
  // Objects whose renderer data must go before the device does: the last
  // added goes first.
  void AddRendererDataOwner(NiAVObject* object);
  bool FindRendererDataOwner(const NiAVObject* object) const;
  void PurgeRendererDataOwners();
  // The back buffer saved under a file name (format 1 PNG, 2 JPEG) with the
  // first renderer's name rules.
  bool SaveScreenShot(const char* path, uint32_t format) override;
  // The default back buffer's pixels as 8-bit RGBA, top row first; false
  // (with a warning for a format it cannot turn into that) when there is
  // none to read.
  bool ReadBackBuffer(plat::gpu::Image* out);
  // Whether shadow-write shaders swap front and back culling (one setting
  // for the process). Set from the start, as the first renderer's: a
  // generator draws the faces turned away from its light by default, so
  // the two renderers write the same maps.
  void SetShadowCullReversal(bool reverse) { ms_bShadowCullReversal = reverse; }
  static bool GetShadowCullReversal() { return ms_bShadowCullReversal; }
  // Shaders the generated materials fill, and a material's three program
  // caches (vertex, geometry, pixel; the renderer's program folder when
  // none is given).
  NiShader* CreateFragmentShader(const NiMaterialDescriptor& descriptor);
  NiShader* CreateShadowWriteShader(const NiMaterialDescriptor& descriptor);
  void CreateProgramCaches(NiFragmentMaterial* material, bool autoWrite, bool writeProgramFiles,
                           bool loadNow, bool locked, const char* folder);
  void CreateDefaultProgramCaches(NiMaterial* material);
  void SetupDefaultGPUProgramCaches(NiMaterial* material) override {
    CreateDefaultProgramCaches(material);
  }
  // At the end of initialisation: the shader factory made the process's,
  // the materials' shader makers and the default and shadow-write
  // materials' caches; undone as the renderer goes.
  void SetUpMaterials();
  void TearDownMaterials();
  // Under the renderer's lock: the texture's data when it has none.
  bool CreateSourceTextureRendererData(NiSourceTexture* texture) override;
  bool CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) override;
  // True when a source texture has renderer data afterwards.
  bool PrecacheTexture(NiTexture* texture);
  bool Do_BeginFrame() override;
  bool Do_EndFrame() override { return true; }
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
  // The texture's rectangles as screen quads over everything, blended.
  void Do_RenderScreenTexture(NiScreenTexture* texture);
  NiGeometry* GetScreenTextureShape() const;

  // Draws one geometry of a kind (0 triangle shape, 1 strips, 2 points, 3
  // lines) through its shader's passes.
  using NiRenderer::RenderShape;
  void RenderShape(NiGeometry* geometry, uint32_t kind);
  // The geometry's data for its skin instance, made on first use.
  NiD3D10GeometryData* FindOrCreateGeometryData(NiGeometry* geometry);
  // Shapes of one batch share one material: the first shape's (or the
  // renderer's when it has none) until the batch ends.
  void Do_BatchRenderShape(NiTriShape* shape);
  void Do_BatchRenderStrips(NiTriStrips* strips);
  void EndBatch() { m_spBatchMaterial = nullptr; }
  NiMaterial* GetBatchMaterial() const { return m_spBatchMaterial; }
  // Packs the geometry's data without drawing it; false when it cannot be.
  bool PrecacheGeometry(NiGeometry* geometry);
  // The geometry's declaration, made by the engine when it has none (points
  // are described with their own colours, normals, tangents and one texture
  // set while it is made); null when none can be.
  static NiD3D10ShaderDeclaration* EnsureShaderDeclaration(NiGeometry& geometry,
                                                           NiD3D10GeometryData& data, bool points);
  NiD3D10ErrorShader* GetErrorShader() const;
  // Shapes drawn with the error shader so far.
  uint32_t GetErrorShaderDraws() const { return m_uiErrorDraws; }

  // The shader versions the device offers, in the shader factory's words
  // (0xFFFE0000 vertex, 0xFFFD0000 geometry, 0xFFFF0000 pixel, major << 8 |
  // minor), and the record of every version kind: vertex, geometry and pixel
  // three each, three empty, then the platform word.
  static constexpr uint32_t SHADER_VERSION_WORDS = 13;
  uint32_t GetVertexShaderVersion() const { return m_uiVertexShaderVersion; }
  uint32_t GetGeometryShaderVersion() const { return m_uiGeometryShaderVersion; }
  uint32_t GetPixelShaderVersion() const { return m_uiPixelShaderVersion; }
  const uint32_t* GetShaderVersionRecord() const { return m_auiShaderVersions; }

 private:
  NiD3D10Renderer();
  void DrawKind(NiGeometry* geometry, uint32_t kind);
  void SetShaderVersions();
  // The size of buffer 0 of the current group (0 x 0 without one).
  void CurrentTargetSize(uint32_t& width, uint32_t& height) const;
  void SetViewport(const NiRect& port, uint32_t width, uint32_t height);

  NiD3D10RendererSettings m_kSettings;
  NiD3D10SystemDescPtr m_spSystemDesc;
  std::shared_ptr<plat::gpu::rt::Device> m_spDevice;
  int32_t m_iAdapterIndex = -1;
  bool m_bInitialized = false;
  uint32_t m_auiFormatSupport[NID3D10_FORMAT_COUNT] = {};
  NiPointer<NiRenderTargetGroup> m_spDefaultGroup;
  std::vector<NiD3D10SwapChainBufferData*> m_kPresentList;
  float m_afBackground[4] = {0, 0, 0, 0};
  float m_fDepthClear = 1.0f;
  uint8_t m_ucStencilClear = 0;
  bool m_bMirror = false;
  NiFrustum m_kFrustum;
  NiRect m_kPort;
  std::unordered_map<uintptr_t, NiPointer<NiRenderTargetGroup>> m_kWindowMap;
  float m_fFogScale = 0.0f;
  float m_fFogMax = 1.0f;
  float m_afView[16] = {};
  float m_afInvView[16] = {};
  float m_afProj[16] = {};
  float m_afModel[16] = {};
  uint32_t m_uiSyncInterval = 1;
  std::unique_ptr<NiD3D10ResourceCreator> m_pkResourceCreator;
  std::unique_ptr<NiD3D10DeviceState> m_pkDeviceState;
  std::unique_ptr<NiD3D10RenderStateManager> m_pkRenderState;
  std::unique_ptr<NiD3D10ConstantBufferBindings> m_pkConstantBuffers;
  bool m_bOccluded = false;
  bool m_bDeviceLost = false;
  std::vector<std::pair<OcclusionFunction, void*>> m_kOcclusionFunctions;
  std::vector<std::pair<DeviceLostFunction, void*>> m_kDeviceLostFunctions;
  uint32_t m_uiErrorDraws = 0;
  NiPointer<NiD3D10ErrorShader> m_spErrorShader;
  NiPointer<NiMaterial> m_spBatchMaterial;
  NiPointer<NiScreenElements> m_spScreenTextureShape;
  // The generated materials' shader makers this renderer replaced, put back
  // when it goes.
  NiShader* (*m_pfnPreviousFragmentFactory)(const NiMaterialDescriptor&) = nullptr;
  NiShader* (*m_pfnPreviousShadowWriteFactory)(const NiMaterialDescriptor&) = nullptr;
  bool m_bOwnsMaterialFactories = false;
  std::unordered_map<const NiGeometryData*, std::unique_ptr<NiD3D10GeometryData>> m_kGeometryData;
  std::vector<NiAVObject*> m_kRendererDataOwners;
  static inline bool ms_bShadowCullReversal = true;
  uint32_t m_uiVertexShaderVersion = 0, m_uiGeometryShaderVersion = 0, m_uiPixelShaderVersion = 0;
  uint32_t m_auiShaderVersions[SHADER_VERSION_WORDS] = {};
};
using NiD3D10RendererPtr = NiPointer<NiD3D10Renderer>;
