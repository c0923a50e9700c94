#pragma once
// The renderer over the graphics device: it owns the one device of the
// program, its capabilities, the render-target groups of its windows, the
// texture format tables and the resource managers, and shares the process's
// device system and its display description with every other renderer.
// Creation picks the device kind and presentation with every fallback; what
// stops it leaves one "Creation failed: ..." text for the application.
#include <array>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/support/ni_renderer_manager_interface.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_property_state.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_shader.h"
#include "engine/core/ni_source_texture.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_present_params.h"
#include "engine/dx9/ni_dx9_render_state_manager.h"
#include "engine/dx9/ni_dx9_shader_constant_manager.h"
#include "engine/dx9/ni_dx9_system_desc.h"
#include "engine/dx9/ni_dx9_vertex_buffer_manager.h"
#include "platform/gpu.h"

// Diagnostics of the renderer's code go nowhere, as the engine's debug
// output does; the last one is kept (bounded) for whoever looks.
void NiDX9Diagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* NiDX9GetLastDiagnostic();

class NiMaterialDescriptor;
class NiDX9Renderer;
class NiDX9GeometryPacker;

// An object of the renderer's other files that holds default-pool device
// resources: around a device reset it lets them go and makes them again,
// at its step of the reset's order. It registers with the renderer and
// unregisters before it goes.
class NiDX9DeviceResource {
 public:
  // Lights are let go first and set up last; rendered textures before
  // shaders, and shaders are made again after the textures.
  enum Step : uint32_t { STEP_LIGHTS, STEP_TEXTURES, STEP_SHADERS, STEP_COUNT };
  virtual ~NiDX9DeviceResource() = default;
  // May be told again before a reset succeeds: letting go twice is harmless.
  virtual void OnDeviceLost(NiDX9Renderer& renderer) = 0;
  virtual bool OnDeviceReset(NiDX9Renderer& renderer) = 0;
  // Each drawn frame before its scene begins (the light manager switches
  // off the last frame's lights here).
  virtual void OnFrameBegin(NiDX9Renderer& renderer) { (void)renderer; }
};

class NiDX9DeviceLightManager;
class NiD3DPixelShader;
class NiD3DShaderInterface;
class NiD3DStreamDeclaration;
class NiD3DVertexShader;
class NiFragmentMaterial;
class NiDX9GeometryGroup;
class NiDX9GeometryGroupManager;
class NiMaterial;
class NiDX9RendererTextures;
class NiDX9TexturePreparer;
class NiDynamicTexture;
class NiRenderedCubeMap;
class NiSourceCubeMap;

// The renderer's process-wide manager: the base's answers serve it.
class NiDX9RendererManager final : public NiRendererManagerInterface {};

class NiDX9Renderer : public NiRenderer {
  NiDeclareRTTI;

 public:
  // Device kinds of creation: device type and vertex processing.
  enum DeviceDesc : uint32_t {
    DEVDESC_PURE = 0,
    DEVDESC_HAL_HWVERTEX = 1,
    DEVDESC_HAL_MIXEDVERTEX = 2,
    DEVDESC_HAL_SWVERTEX = 3,
    DEVDESC_REF = 4,
    DEVDESC_REF_HWVERTEX = 5,
    DEVDESC_REF_MIXEDVERTEX = 6,
    DEVDESC_NUM = 7,
  };
  // Creation's use flags.
  enum UseFlags : uint32_t {
    USE_NOFLAGS = 0,
    USE_MANUALDEPTHSTENCIL = 1,
    USE_FULLSCREEN = 4,
    USE_STENCIL = 8,
    USE_16BITBUFFERS = 16,
    USE_MULTITHREADED = 32,
    USE_FPU_PRESERVE = 64,
  };
  // Behaviour flags of device creation.
  static constexpr uint32_t CREATE_FPU_PRESERVE = 0x2, CREATE_MULTITHREADED = 0x4,
                            CREATE_PUREDEVICE = 0x10, CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
                            CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
                            CREATE_MIXED_VERTEXPROCESSING = 0x80;
  // Renderer capability flags.
  static constexpr uint32_t CAPS_HARDWARESKINNING = 2, CAPS_NONPOW2_CONDITIONAL_TEXT = 4,
                            CAPS_NONPOW2_TEXT = 8;
  // Frame-buffer modes beyond a multisample code in the high 16 bits.
  static constexpr uint32_t FBMODE_DEFAULT = 0, FBMODE_LOCKABLE = 1,
                            FBMODE_MULTISAMPLES_NONMASKABLE = 0x80000000u;
  static constexpr uint32_t TEXTURE_FORMAT_SLOTS = NI_DX9_TEXTURE_FORMAT_SLOTS;
  static constexpr uint32_t TEXTURE_FORMAT_TABLES = 4;
  static constexpr uint32_t CREATION_ARGS = 14;

  // The device library: a function that makes the device system, or null
  // when the library is missing. Without one installed there is none.
  using SystemLoader = std::unique_ptr<plat::gpu::System> (*)();
  static void SetSystemLoader(SystemLoader loader);

  static NiDX9Renderer* Create(uint32_t width, uint32_t height, uint32_t useFlags,
                               uintptr_t deviceWindow, uintptr_t focusWindow, uint32_t adapter = 0,
                               uint32_t deviceKind = DEVDESC_PURE, uint32_t framebufferFormat = 0,
                               uint32_t depthStencilFormat = 0, uint32_t presentationInterval = 0,
                               uint32_t swapEffect = 0, uint32_t framebufferMode = FBMODE_DEFAULT,
                               uint32_t backBufferCount = 1, uint32_t refreshRate = 0);
  // 0 when the device system exists (made now if needed), -1 when it cannot
  // be made.
  static int GetDirect3D();
  static void ReleaseDirect3D();
  static plat::gpu::System* GetSystem();
  // The display description, made on first request (null without a system).
  static const NiDX9DisplaySystemInfo* GetSystemDesc();
  static const char* GetLastErrorString();
  // The live renderer of this kind, if any.
  static NiDX9Renderer* GetCurrent() { return ms_pkCurrent; }

  static const char* GetD3DFormatName(uint32_t d3dFormat);
  static int32_t GetD3DFormatBitDepth(uint32_t d3dFormat);
  static uint8_t GetFormatBitsPerPixel(uint32_t d3dFormat);

  static bool SetMipmapSkipLevel(uint32_t levels);
  static uint32_t GetMipmapSkipLevel();
  static void SetShadowWriteCullFlag(bool on);
  static bool GetShadowWriteCullFlag();
  // What the caps step set for the texture-stage code.
  static uint32_t GetTextureStageCount();
  static uint32_t GetSimultaneousTextureCount();
  static uint32_t GetSamplerCount();
  static uint32_t GetProjectedTextureFlags();
  // Three coordinates and the divide where the device projects, else two.
  static uint32_t ProjectedTextureFlagsFor(const plat::gpu::Caps& caps) {
    return caps.projectedTextures ? 0x103u : 0x2u;
  }

  ~NiDX9Renderer() override;

  // Creation's steps.
  bool Initialize(const uint32_t args[CREATION_ARGS]);
  bool InitializePresentationParameters(uintptr_t deviceWindow, uint32_t width, uint32_t height,
                                        uint32_t useFlags, uint32_t framebufferMode,
                                        uint32_t framebufferFormat, uint32_t depthStencilFormat,
                                        uint32_t backBufferCount, uint32_t swapEffect,
                                        uint32_t refreshRate, uint32_t presentationInterval,
                                        NiDX9PresentParams& out);
  bool InitializeDeviceCaps(const NiDX9PresentParams& params);
  void InitializeTextureFormats(uint32_t table);
  bool InitializeDefaultTextureFormats();
  bool InitializeTextureDefaults();

  // The data model.
  plat::gpu::Device* GetD3DDevice() const { return m_spDevice.get(); }
  const plat::gpu::Caps& GetDeviceCaps() const { return m_kCaps; }
  uint32_t GetAdapter() const { return m_uiAdapter; }
  plat::gpu::DeviceKind GetDeviceKind() const { return m_eDeviceType; }
  uint32_t GetBehaviorFlags() const { return m_uiBehaviorFlags; }
  uint32_t GetAdapterFormat() const { return m_uiAdapterFormat; }
  bool GetSWVertexCapable() const { return m_bSWVertexCapable; }
  bool GetMixedVertexCapable() const { return m_bMixedVertexCapable; }
  const NiDX9AdapterInfo* GetAdapterDesc() const { return m_pkAdapterDesc; }
  const NiDX9DeviceTypeInfo* GetDeviceDesc() const { return m_pkDeviceDesc; }
  uintptr_t GetDeviceWindow() const { return m_uiDeviceWindow; }
  uintptr_t GetFocusWindow() const { return m_uiFocusWindow; }
  // "PURE", " MT", " HWVP", " MIXVP", " SWVP" from the behaviour flags.
  std::string GetDeviceDescription() const;
  uint32_t GetCreationArg(uint32_t i) const { return i < CREATION_ARGS ? m_auiCreateArgs[i] : 0; }
  uint32_t GetMaxVertexBlendMatrices() const { return m_uiMaxNumBlendMatrices; }
  uint32_t GetMaxStreams() const { return m_uiMaxStreams; }
  uint32_t GetPixelShaderVersion() const { return m_uiPixelShaderVersion; }
  uint32_t GetVertexShaderVersion() const { return m_uiVertexShaderVersion; }
  bool GetMipmapCubeMaps() const { return m_bMipmapCubeMaps; }
  bool GetDynamicTexturesCapable() const { return m_bDynamicTexturesCapable; }
  uint32_t GetResetCounter() const { return m_uiResetCounter; }
  bool IsDeviceLost() const { return m_bDeviceLost; }
  bool GetIndependentBufferBitDepths() const { return m_bIndependentBitDepths; }
  const NiDX9PresentParams* GetPresentParams() const;

  const NiPixelFormat* GetTextureFormat(uint32_t table, uint32_t slot) const {
    return table < TEXTURE_FORMAT_TABLES && slot < TEXTURE_FORMAT_SLOTS
               ? m_aaspTextureFormats[table][slot].get()
               : nullptr;
  }
  const NiPixelFormat* GetDefaultTextureFormat(uint32_t table) const {
    return table < TEXTURE_FORMAT_TABLES ? m_apkDefaultTextureFormat[table] : nullptr;
  }
  NiPixelData* GetDefaultTextureData(uint32_t table) const {
    return table < TEXTURE_FORMAT_TABLES ? m_aspDefaultTextureData[table].Get() : nullptr;
  }
  uint32_t GetDefaultFormatSlot() const { return m_uiDefaultFormatSlot; }
  NiSourceTexture* GetDefaultTwoTexelTexture() const { return m_spTwoTexelTexture; }
  NiRenderTargetGroup* GetWindowGroup(uintptr_t window) const;
  NiDX9IndexBufferManager* GetIndexBufferManager() const { return m_spIndexBufferManager; }
  NiDX9VertexBufferManager* GetVertexBufferManager() const { return m_spVertexBufferManager; }
  // The device's constant registers, as the draws upload them.
  NiDX9ShaderConstantManager* GetShaderConstantManager() const {
    return m_spRenderState ? m_spRenderState->GetShaderConstantManager() : nullptr;
  }
  // The cached device state every draw goes through.
  NiDX9RenderStateManager* GetRenderState() const { return m_spRenderState; }

  // The surfaces bound on the device, as the buffer data track them.
  plat::gpu::Handle GetBoundDepthStencil() const { return m_uiBoundDepthStencil; }
  void SetBoundDepthStencil(plat::gpu::Handle surface) { m_uiBoundDepthStencil = surface; }
  plat::gpu::Handle GetBoundRenderTarget(uint32_t index) const {
    return index < NiRenderTargetGroup::MAX_BUFFERS ? m_auiBoundTargets[index] : 0;
  }
  void SetBoundRenderTarget(uint32_t index, plat::gpu::Handle surface) {
    if (index < NiRenderTargetGroup::MAX_BUFFERS) m_auiBoundTargets[index] = surface;
  }
  // Binds on the device unless the record already holds the surface there.
  bool BindRenderTarget(uint32_t index, plat::gpu::Handle surface);
  bool BindDepthStencil(plat::gpu::Handle surface);

  // Checks a group against this device before it is bound.
  bool ValidateRenderTargetGroup(NiRenderTargetGroup* group);
  // Copies between buffers on the device: FastCopy keeps the size and needs
  // equal formats; Copy scales, with filter 0 none, 1 point, 2 linear.
  bool FastCopy(const Ni2DBuffer* source, Ni2DBuffer* destination, const NiPixelRect* sourceRect,
                int32_t destX, int32_t destY) override;
  bool Copy(const Ni2DBuffer* source, Ni2DBuffer* destination, const NiPixelRect* sourceRect,
            const NiPixelRect* destRect, uint32_t filter) override;
  // Buffer 0 of a group (the default one when null) read back into new pixel
  // data, over a rectangle clamped to the target; null when nothing can be.
  NiPixelData* TakeScreenShot(const NiPixelRect* rect, const NiRenderTargetGroup* group);
  // The on-screen buffers waiting to be presented.
  uint32_t GetPresentListCount() const { return uint32_t(m_kPresentList.size()); }
  // Device loss and reset. Each frame begins by asking the device: a lost
  // one skips frames until it can be reset, then everything made in the
  // default pool is let go, the device reset and all of it made again.
  using ResetNotifyFunction = bool (*)(bool beforeReset, void* data);
  using LostDeviceNotifyFunction = bool (*)(void* data);
  bool LostDeviceRestore();
  bool ResetDevice();
  // New presentation settings on the same device: 2 reset with them, 1 they
  // failed and the old ones came back, 0 invalid (nothing reset) or neither
  // reset worked.
  uint32_t Recreate(uint32_t width, uint32_t height, uint32_t useFlags, uintptr_t deviceWindow,
                    uint32_t framebufferFormat, uint32_t depthStencilFormat,
                    uint32_t presentationInterval, uint32_t swapEffect, uint32_t framebufferMode,
                    uint32_t backBufferCount, uint32_t refreshRate);
  // Called in the order added; a null function is skipped. Removing takes
  // out every entry of that function and data.
  void AddResetNotificationFunc(ResetNotifyFunction function, void* data);
  bool RemoveResetNotificationFunc(ResetNotifyFunction function, void* data);
  uint32_t GetResetNotificationFuncCount() const { return uint32_t(m_kResetFuncs.size()); }
  void AddLostDeviceNotificationFunc(LostDeviceNotifyFunction function, void* data);
  bool RemoveLostDeviceNotificationFunc(LostDeviceNotifyFunction function, void* data);
  uint32_t GetLostDeviceNotificationFuncCount() const { return uint32_t(m_kLostFuncs.size()); }
  void RegisterDeviceResource(NiDX9DeviceResource* resource, NiDX9DeviceResource::Step step);
  void UnregisterDeviceResource(NiDX9DeviceResource* resource);

  void SetDepthClear(float z) { m_fZClear = z; }
  float GetDepthClear() const { return m_fZClear; }
  void SetStencilClear(uint32_t value) { m_uiStencilClear = value; }
  uint32_t GetStencilClear() const { return m_uiStencilClear; }
  uint32_t GetBackgroundColorARGB() const { return m_uiBackground; }

  // The shader drawn in place of one that fails; null and the current one
  // are ignored.
  NiShader* GetErrorShader() const { return m_spErrorShader; }
  void SetErrorShader(NiShader* shader);
  // The fog's far value; one not above 0 becomes 0.00001. The fog end is
  // derived from it as 1/x - 1.
  float GetMaxFogValue() const { return m_fMaxFogValue; }
  float GetMaxFogFactor() const { return m_fMaxFogFactor; }
  void SetMaxFogValue(float value);
  bool GetLeftRightSwap() const { return m_bLeftRightSwap; }
  bool SetLeftRightSwap(bool swap) {
    m_bLeftRightSwap = swap;
    if (m_spRenderState) m_spRenderState->SetLeftRightSwap(swap);
    return true;
  }
  // Drops the renderer data of every live texture; true.
  bool PurgeAllTextures();
  // A declaration with the device behind it; none past the stream limit.
  // The shaders the generated materials configure.
  NiShader* CreateFragmentShader(const NiMaterialDescriptor& descriptor);
  NiShader* CreateShadowWriteShader(const NiMaterialDescriptor& descriptor);
  NiShaderDeclaration* CreateShaderDeclaration(uint32_t maxElementsPerStream,
                                               uint32_t streams) override;
  // Declarations bound to this renderer; at its end each lets go of its
  // device declaration and forgets the renderer, so one freed later is safe.
  void TrackShaderDeclaration(NiD3DStreamDeclaration* declaration);
  void ForgetShaderDeclaration(NiD3DStreamDeclaration* declaration);
  uint32_t GetShaderDeclarationCount() const { return uint32_t(m_kDeclarations.size()); }

  // An additional depth/stencil surface for a buffer; false for none.
  bool CreateDepthStencilRendererData(Ni2DBuffer* buffer, const NiPixelFormat* format,
                                      uint16_t multiSample) override;

  // The renderer interface.
  uint32_t GetFlags() const override { return m_uiRendFlags; }
  bool IsDepthBufferCompatible(Ni2DBuffer* buffer, NiDepthStencilBuffer* depthBuffer) override;
  NiRenderTargetGroup* GetDefaultRenderTargetGroup() const override { return m_spDefaultGroup; }
  NiDepthStencilBuffer* GetDefaultDepthStencilBuffer() const override;
  Ni2DBuffer* GetDefaultBackBuffer() const override;
  uint32_t GetMaxBuffersPerRenderTargetGroup() const override { return m_uiMaxBuffersPerGroup; }
  const NiPixelFormat* FindClosestDepthStencilFormat(const NiPixelFormat* colorFormat,
                                                     uint32_t depthBits,
                                                     uint32_t stencilBits) override;
  void PurgeGeometryDataImpl(NiGeometryData* data) override;
  // The material record the cache made for the property goes with it.
  void PurgeMaterialImpl(NiProperty* material) override;
  void PurgeEffectImpl(NiDynamicEffect* effect) override { PurgeLightData(effect); }
  void PurgeScreenTextureImpl(NiScreenTexture* texture) override;
  void PurgeSkinPartitionImpl(NiSkinPartition* partitions) override;
  void PurgePaletteImpl(NiPalette*) override {}
  bool CreateRenderedTextureRendererData(NiRenderedTexture* texture, uint32_t flags) override;
  bool CreateSourceTextureRendererData(NiSourceTexture* texture) override;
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
  // The line set rebuilt into its data's buffer and drawn as a line list
  // with the default shader's material.
  void Do_RenderLines(NiLines* lines) override;
  bool Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group, uint32_t clearFlags) override;
  bool Do_EndUsingRenderTargetGroup() override;
  void ClearBuffer(const NiRect* rect, uint32_t clearFlags) override;
  void SetBackgroundColor(const NiColorA& color) override;
  void GetBackgroundColor(NiColorA& color) const override;
  // Alpha taken as 1.
  void SetBackgroundColor(float r, float g, float b);

  // --- drawing ---
  // Packs a geometry's data into buffer data the device can draw, with the
  // volatile packer or the static one, for hardware skinning or not; the
  // geometry path installs it. Without one nothing is packed or drawn.
  using GeometryPacker = NiDX9GeometryRendererData* (*)(NiDX9Renderer& renderer,
                                                        NiGeometry& geometry, bool volatileData,
                                                        bool hardwareSkinning);
  void SetGeometryPacker(GeometryPacker packer) { m_pfnGeometryPacker = packer; }
  // The buffer data of the geometry this renderer packed (made on first
  // request); InstallGeometryPacker makes it the draws' packer.
  NiDX9GeometryPacker* GetGeometryPacking();
  void InstallGeometryPacker();
  // Drawn for a missing geometry (screen textures).
  NiShader* GetDefaultShader() const { return m_spDefaultShader; }
  void SetDefaultShader(NiShader* shader) { m_spDefaultShader = shader; }
  // The shader of the geometry's active material, else of the renderer's
  // default material; null when neither has one.
  NiShader* FindShaderFor(NiGeometry* geometry);
  // The shader the default shader's material gives the geometry (its own
  // active material is given back); null when there is none.
  NiShader* FindDefaultShaderFor(NiGeometry* geometry);
  // Every pass of the geometry's shader (the error shader when it has none),
  // each ending in one draw per primitive group.
  void DrawPrimitive(NiGeometry* geometry, NiGeometryData* data, const NiSkinInstance* skin,
                     const NiTransform& world, const NiBound& bound,
                     NiDX9GeometryRendererData* buffer);
  void Do_RenderTriangles(NiTriBasedGeom* geometry);
  // The screen texture's rectangles over the target, blended by their
  // alpha, with no depth test; only what changed is written again.
  void Do_RenderScreenTexture(NiScreenTexture* texture);
  // The batch: every geometry added draws with the first one's shader.
  void Do_BeginBatch(NiPropertyState* properties, NiDynamicEffectState* effects);
  void Do_BatchRenderShape(NiTriShape* shape);
  void Do_BatchRenderStrips(NiTriStrips* strips);
  void ReleaseBatch();
  uint32_t GetBatchNodeCount() const;
  NiShader* GetBatchShader() const { return m_spBatchShader; }
  bool PrecacheGeometry(NiGeometry* geometry, uint32_t bonesPerPartition, uint32_t bonesPerVertex);

  // --- skinned drawing and the batch flush (ni_dx9_renderer_skinning.cpp) ---
  // Whether a skinned geometry is drawn partition by partition with the
  // bones blended on the device (the shader given, else its own).
  bool IsHardwareSkinned(NiGeometry* geometry, NiShader* shader);
  // Draws every queued node pass by pass with the batch shader, then ends
  // the batch.
  virtual void EndBatch();
  // Every pass of the geometry's shader over each of its partitions.
  virtual void DrawSkinnedPrimitive(NiGeometry* geometry, NiGeometryData* data,
                                    const NiSkinInstance* skin);
  // The world matrix of a draw (onto the device when pushed), the normals'
  // renormalisation for its scale and the camera axes in model space.
  void ApplyWorldTransform(const NiTransform& world, bool push);
  // The skin's bone matrices for this frame in 3 or 4 rows a bone, each
  // taken into the world transform unless the skin's own matrix is kept
  // apart. Computed at most once a frame per row count.
  void ComputeBonePalette(const NiSkinInstance* skin, const NiTransform& world, bool transpose,
                          uint32_t rows, bool keepWorldApart);
  // The partition's bones as the fixed-function blend matrices (4-row
  // palette, not transposed); nothing for more than 4 bones.
  void ApplyPartitionBlendMatrices(const NiSkinInstance* skin,
                                   const NiSkinPartition::Partition* partition,
                                   const NiTransform& world);
  virtual void PurgeSkinPalette(const NiSkinInstance* skin);
  const float* GetWorldMatrix() const { return m_afWorldMatrix; }
  // The back buffer as a file: format 1 PNG, 2 JPEG.
  bool SaveScreenShot(const char* path, uint32_t format) override;
  // Rotation (row-major), translation and uniform scale as a row-major 4x4.
  static void TransformToMatrix(const NiMatrix3& rotate, const NiPoint3& translate, float scale,
                                float out[16]);

  // What the camera operations left.
  const float* GetViewMatrix() const { return m_afViewMatrix; }
  const float* GetProjectionMatrix() const { return m_afProjMatrix; }
  const float* GetInverseViewMatrix() const { return m_afInvViewMatrix; }
  const NiPoint3& GetWorldRight() const { return m_kWorldRight; }
  const NiPoint3& GetWorldUp() const { return m_kWorldUp; }
  const NiPoint3& GetModelRight() const { return m_kModelRight; }
  const NiPoint3& GetModelUp() const { return m_kModelUp; }
  float GetNearDepth() const { return m_fNearDepth; }
  float GetDepthRange() const { return m_fDepthRange; }

  // Device textures and fixed-function lights (ni_dx9_renderer_textures.cpp).
  // The rendered, rendered-cube and dynamic textures' data are kept in
  // three lists, in the order they were made, so a device reset can drop
  // and remake them.
  enum TextureMap : uint32_t {
    TEXTURE_MAP_RENDERED = 1,
    TEXTURE_MAP_RENDERED_CUBE = 2,
    TEXTURE_MAP_DYNAMIC = 4,
  };
  bool MakeSourceTextureData(NiSourceTexture* texture);
  bool MakeRenderedTextureData(NiRenderedTexture* texture);
  bool MakeSourceCubeMapData(NiSourceCubeMap* cubeMap);
  bool MakeRenderedCubeMapData(NiRenderedCubeMap* cubeMap);
  bool MakeDynamicTextureData(NiDynamicTexture* texture);
  // The texture lets go of its data (not deleted) and leaves the list.
  void ForgetRenderedTextureData(NiRenderedTexture* texture);
  void ForgetRenderedCubeMapData(NiRenderedCubeMap* cubeMap);
  void ForgetDynamicTextureData(NiDynamicTexture* texture);
  void ForgetTextureData(NiTexture* texture, uint32_t maps);
  bool PurgeTexture(NiTexture* texture);
  void PurgeLightData(NiDynamicEffect* effect);
  bool CreateDynamicTextureRendererData(NiDynamicTexture* texture) override;
  bool CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) override;
  bool CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) override;
  void* LockDynamicTexture(NiTexture::RendererData* data, int32_t& pitch) override;
  bool UnLockDynamicTexture(NiTexture::RendererData* data) override;
  // The entry of one of the four format tables the preferences pick.
  const NiPixelFormat* ChooseTextureFormat(const NiTexture::FormatPrefs& prefs,
                                           uint32_t table) const;
  uint32_t GetTextureMapCount(uint32_t map) const;
  NiDX9DeviceLightManager* GetLightManager();
  NiDX9TexturePreparer* GetTexturePreparer();
  // Around a device reset: the default-pool textures' data go before it
  // and are made again after it; the lights leave the device first and
  // reset their states once the render-state defaults are back.
  void ReleaseDefaultPoolTextures();
  bool RecreateDefaultPoolTextures();
  void RemoveAllDeviceLights();
  void ResetLightRenderStates();
  // Enters the textures and lights in the device reset's order.
  void RegisterTextureResetParties();
  // "<adapter> (<HAL|REF|SW|???>-<device description>)"; empty when the
  // adapter cannot be asked.
  const char* GetDriverInfo();

  // Queries, program caches and the shader list (ni_dx9_renderer_queries.cpp).
  // The display description under the process lock (made once, whichever
  // thread asks first).
  static const NiDX9DisplaySystemInfo* AcquireSystemDesc();
  // The single-shader material around the default shader (made for the
  // shader set now; null without one); Use... makes it the current default
  // material.
  NiMaterial* GetDefaultShaderMaterial();
  void UseDefaultShaderMaterial();
  // The best vertex and pixel profiles of the device's shader versions
  // ("vs_3_0"; a minor version of 0xA or 0xB reads "a" or "b"); false
  // when either stage has none.
  static bool GetBestProgramProfiles(const plat::gpu::Caps& caps, char vertex[8], char pixel[8]);
  // Gives the material a vertex and a pixel program cache for the device's
  // profiles; nothing without them.
  void SetupGPUProgramCaches(NiFragmentMaterial* material, const char* directory, bool autoWrite,
                             bool writeSource, bool locked, bool loadNow);
  // With the cache folder unset (the generated-shader folder), written as
  // programs are made, no source dumps, unlocked, the file read now.
  void SetupDefaultGPUProgramCaches(NiMaterial* material) override;
  // Creation's last material step: below shader model 2 on either stage the
  // default-shader material becomes the default; otherwise the shadow
  // manager's shadow-write materials get their program caches.
  void SetupDefaultMaterials();
  // The device program goes; the stage's current program is unset first.
  void DropVertexShader(NiD3DVertexShader* program);
  void DropPixelShader(NiD3DPixelShader* program);
  void ClearResetNotifications();
  void ClearLostDeviceNotifications();
  // The shaders made on this renderer, newest first.
  struct ShaderListNode {
    NiD3DShaderInterface* m_pkShader = nullptr;
    ShaderListNode* m_pkNext = nullptr;
    ShaderListNode* m_pkPrev = nullptr;
  };
  ShaderListNode* LinkShaderAtHead(NiD3DShaderInterface* shader);
  // The shader leaves the list (its destructor's call); false when absent.
  bool ReleaseD3DShader(NiD3DShaderInterface* shader);
  // Every listed shader lets go of its device objects, is unbound and leaves.
  void PurgeAllD3DShaders();
  // The geometry groups, made with the device; the private and dynamic
  // groups are asked for at once and kept.
  NiDX9GeometryGroupManager* GetGeometryGroupManager() const { return m_spGeometryGroups.get(); }
  NiDX9GeometryGroup* GetPrivateGeometryGroup() const { return m_pkPrivateGroup; }
  NiDX9GeometryGroup* GetDynamicGeometryGroup() const { return m_pkDynamicGroup; }
  const ShaderListNode* GetShaderListHead() const { return m_pkShaderHead; }
  const ShaderListNode* GetShaderListTail() const { return m_pkShaderTail; }
  uint32_t GetShaderListCount() const { return m_uiShaderCount; }

 protected:
  NiDX9Renderer();
  // Creation's common end for a renderer of this class or a derived one,
  // already allocated: initialised under the device lock, deleted (null) on
  // failure, and the persistent texture loader registered on success.
  static NiDX9Renderer* Finish(NiDX9Renderer* renderer, uint32_t width, uint32_t height,
                               uint32_t useFlags, uintptr_t deviceWindow, uintptr_t focusWindow,
                               uint32_t adapter, uint32_t deviceKind, uint32_t framebufferFormat,
                               uint32_t depthStencilFormat, uint32_t presentationInterval,
                               uint32_t swapEffect, uint32_t framebufferMode,
                               uint32_t backBufferCount, uint32_t refreshRate);

 private:
  static void SetLastError(const char* text);
  // Device type and vertex-processing bits of a device kind; false past 6.
  bool SelectDevice(uint32_t kind);

  std::unique_ptr<plat::gpu::Device> m_spDevice;
  plat::gpu::Caps m_kCaps{};
  uintptr_t m_uiDeviceWindow = 0;
  uintptr_t m_uiFocusWindow = 0;
  uint32_t m_uiAdapter = 0;
  plat::gpu::DeviceKind m_eDeviceType = plat::gpu::DeviceKind::kHardware;
  uint32_t m_uiBehaviorFlags = 0;
  uint32_t m_uiAdapterFormat = 0;
  bool m_bSWVertexCapable = false;
  bool m_bMixedVertexCapable = false;
  const NiDX9AdapterInfo* m_pkAdapterDesc = nullptr;
  const NiDX9DeviceTypeInfo* m_pkDeviceDesc = nullptr;
  uint32_t m_uiBackground = 0xFF808080u;
  float m_fZClear = 1.0f;
  uint32_t m_uiStencilClear = 0;
  uint32_t m_uiRendFlags = 0;
  uint32_t m_uiMaxNumBlendMatrices = 0;
  uint32_t m_uiMaxStreams = 0;
  uint32_t m_uiPixelShaderVersion = 0;
  uint32_t m_uiVertexShaderVersion = 0;
  bool m_bMipmapCubeMaps = false;
  bool m_bDynamicTexturesCapable = false;
  uint32_t m_uiResetCounter = 0;
  bool m_bDeviceLost = false;
  std::unique_ptr<NiPixelFormat> m_aaspTextureFormats[TEXTURE_FORMAT_TABLES][TEXTURE_FORMAT_SLOTS];
  const NiPixelFormat* m_apkDefaultTextureFormat[TEXTURE_FORMAT_TABLES] = {};
  NiPixelDataPtr m_aspDefaultTextureData[TEXTURE_FORMAT_TABLES];
  uint32_t m_uiDefaultFormatSlot = TEXTURE_FORMAT_SLOTS;
  NiRenderTargetGroupPtr m_spDefaultGroup;
  NiRenderTargetGroup* m_pkCurrOnscreenGroup = nullptr;
  std::map<uintptr_t, NiRenderTargetGroupPtr> m_kWindowGroups;
  uint32_t m_uiMaxBuffersPerGroup = 0;
  bool m_bIndependentBitDepths = false;
  NiPointer<NiDX9IndexBufferManager> m_spIndexBufferManager;
  NiPointer<NiDX9VertexBufferManager> m_spVertexBufferManager;
  NiDX9RenderStateManagerPtr m_spRenderState;
  NiPointer<NiSourceTexture> m_spTwoTexelTexture;
  std::map<uint32_t, std::unique_ptr<NiPixelFormat>> m_kDepthStencilFormats;
  uint32_t m_auiCreateArgs[CREATION_ARGS] = {};
  plat::gpu::Handle m_uiBoundDepthStencil = 0;
  plat::gpu::Handle m_auiBoundTargets[NiRenderTargetGroup::MAX_BUFFERS] = {};
  // The device viewport: x, y, width, height; every clear rewrites the size.
  uint32_t m_auiViewport[4] = {0, 0, 1, 1};
  std::vector<NiPointer<Ni2DBufferData>> m_kPresentList;
  std::vector<NiPointer<Ni2DBufferData>> m_kPresenting;  // the list being presented
  bool m_bInScene = false;
  NiShaderPtr m_spErrorShader;
  float m_fMaxFogValue = 1.0f;
  float m_fMaxFogFactor = 0.0f;
  bool m_bLeftRightSwap = false;

  // Camera data: the device's view and projection, the inverse view the
  // camera query reads back, the axes point sprites face along, and the
  // frustum and viewport in effect.
  float m_afViewMatrix[16] = {};
  float m_afProjMatrix[16] = {};
  float m_afInvViewMatrix[16] = {};
  NiPoint3 m_kWorldRight{1, 0, 0}, m_kWorldUp{0, 1, 0};
  NiPoint3 m_kModelRight{1, 0, 0}, m_kModelUp{0, 1, 0};
  float m_afWorldMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float m_fNearDepth = 0.1f;
  float m_fDepthRange = 100.0f;
  NiFrustum m_kCamFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 2.0f, false};
  NiRect m_kCamPort{0.0f, 1.0f, 1.0f, 0.0f};
  // The size of buffer 0 of the bound group (the default one when none is).
  void GetTargetSize(float& width, float& height) const;
  // A viewport rectangle on a target of that size, truncated.
  void SetViewport(const NiRect& port, float width, float height);

  struct BatchNode {
    NiGeometry* m_pkGeometry = nullptr;
    const void* m_pvPartition = nullptr;
    NiDX9GeometryRendererData* m_pkBuffer = nullptr;
    BatchNode* m_pkNext = nullptr;
  };
  void AddToBatch(NiTriBasedGeom* geometry);
  NiShader* FindShaderWith(NiGeometry* geometry, const NiPropertyState* properties,
                           const NiDynamicEffectState* effects);
  GeometryPacker m_pfnGeometryPacker = nullptr;
  std::unique_ptr<NiDX9GeometryPacker> m_spGeometryPacking;
  NiShaderPtr m_spDefaultShader;
  BatchNode* m_pkBatchHead = nullptr;
  BatchNode* m_pkBatchTail = nullptr;
  NiPointer<NiPropertyState> m_spBatchProperties;
  NiPointer<NiDynamicEffectState> m_spBatchEffects;
  // Emissive vertex colours, alpha blending and no depth test, made on the
  // first screen-texture draw (ni_dx9_renderer_screen.cpp).
  NiPointer<NiPropertyState> m_spScreenTextureProperties;
  NiShaderPtr m_spBatchShader;
  // Nodes of every renderer's batches; freed with the last renderer.
  static BatchNode* ms_pkFreeBatchNodes;

  // Reset's two halves around the device call.
  void ReleaseDeviceObjects();
  bool RecreateDeviceObjects();
  bool NotifyReset(bool beforeReset, size_t count);

  std::vector<std::pair<ResetNotifyFunction, void*>> m_kResetFuncs;
  std::vector<std::pair<LostDeviceNotifyFunction, void*>> m_kLostFuncs;
  std::vector<std::pair<NiDX9DeviceResource*, NiDX9DeviceResource::Step>> m_kDeviceResources;
  std::vector<std::pair<NiDX9DeviceResource*, NiDX9DeviceResource::Step>> m_kFrameResources;
  // Set when Do_BeginFrame skipped the frame, so its end leaves the device
  // alone too.
  bool m_bFrameSkipped = false;

  static NiDX9Renderer* ms_pkCurrent;

  // Deletes every texture's data and the lights before the device goes.
  void ShutdownDeviceTextures();
  NiDX9RendererTextures* m_pkTextures = nullptr;
  friend class NiDX9TextureResetParty;
  char m_acDriverInfo[512] = {};
  NiMaterialPtr m_spDefaultShaderMaterial;
  ShaderListNode* m_pkShaderHead = nullptr;
  ShaderListNode* m_pkShaderTail = nullptr;
  uint32_t m_uiShaderCount = 0;
  std::vector<NiD3DStreamDeclaration*> m_kDeclarations;
  std::unique_ptr<NiDX9GeometryGroupManager> m_spGeometryGroups;
  // The process-wide manager this renderer makes at its start.
  std::unique_ptr<NiRendererManagerInterface> m_spRendererManager;
  NiDX9GeometryGroup* m_pkPrivateGroup = nullptr;
  NiDX9GeometryGroup* m_pkDynamicGroup = nullptr;
};
using NiDX9RendererPtr = NiPointer<NiDX9Renderer>;
