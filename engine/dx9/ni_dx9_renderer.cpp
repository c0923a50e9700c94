/*
 * Brings a Direct3D 9 renderer up, runs its frames and takes it down. Create loads the
 * process-wide device system, then Finish runs Initialize under the shared lock: it finds a device
 * kind that works, reads the capabilities and builds the back-buffer group, texture defaults,
 * state cache and geometry managers in that order, as later steps use earlier ones. The Direct3D
 * struct holds what outlives one renderer, and ms_pkCurrent lets factories without a renderer
 * argument find one. Do_BeginFrame restores a lost device or marks the frame skipped, and
 * Do_EndFrame obeys that mark.
 */
#include "engine/dx9/ni_dx9_renderer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_stream.h"
#include "engine/dx9/ni_d3d_default_shader.h"
#include "engine/dx9/ni_d3d_render_state_set.h"
#include "engine/dx9/ni_d3d_shader_program_factory.h"
#include "engine/dx9/ni_d3d_texture_stage.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_cast.h"
#include "engine/dx9/ni_dx9_fragment_shader.h"
#include "engine/dx9/ni_dx9_geometry_group_manager.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_persistent_src_texture_renderer_data.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"
#include "engine/dx9/ni_dx9_library.h"
#include "engine/material/ni_shadow_write_material.h"
#include "engine/material/ni_standard_material.h"

using plat::gpu::DeviceKind;
using plat::gpu::Result;
using plat::gpu::VertexProcessing;

NiImplementRTTI(NiDX9Renderer, NiRenderer);

// The renderer constructed last. The destructor clears it only if it still names the renderer
// being destroyed, so an older one going does not unhook a newer one.
NiDX9Renderer* NiDX9Renderer::ms_pkCurrent = nullptr;

namespace {

// The process-wide device state every renderer shares, under one lock.
struct Direct3D {
  // Finish holds it across Initialize, which lets go of it only while the display description is
  // fetched.
  NiCriticalSection lock;
  NiDX9Renderer::SystemLoader loader = nullptr;
  // Made by the loader at the first successful GetDirect3D and kept until ReleaseDirect3D, so
  // later renderers share it.
  std::unique_ptr<plat::gpu::System> system;
  std::unique_ptr<NiDX9DisplaySystemInfo> desc;
  char lastError[256] = {};
  uint32_t mipmapSkip = 0;
  bool shadowWriteCull = true;
  // The unit counts and projection flags are those of the device whose capabilities were read
  // last; a later renderer overwrites them.
  uint32_t textureStages = 0;
  uint32_t simultaneousTextures = 0;
  uint32_t samplers = 0;
  uint32_t projectedFlags = 0;
  uint32_t stageArgTable[6][3] = {};
  uint32_t stageOpTable[4][2] = {};
  // Bits per pixel by Direct3D format number, 0 to 117. Larger numbers, such as the four-character
  // codes of compressed formats, fall outside it and GetFormatBitsPerPixel answers 0 for them.
  uint8_t formatBits[118] = {};
};
Direct3D& D3D() {
  // A function-local static is built on first use, so a call made during static initialisation
  // elsewhere still finds it constructed.
  static Direct3D state;
  return state;
}

// The display formats the adapters are enumerated in, in this order.
const std::vector<uint32_t>& DisplayFormats() {
  static const std::vector<uint32_t> formats = {d3dfmt::A8R8G8B8, d3dfmt::X8R8G8B8,
                                                d3dfmt::A1R5G5B5, d3dfmt::X1R5G5B5, d3dfmt::R5G6B5};
  return formats;
}

VertexProcessing ProcessingOf(uint32_t behavior) {
  // Hardware is tested first, and the pure flag counts only beside it. Flags that name neither
  // hardware nor mixed processing mean software.
  if (behavior & NiDX9Renderer::CREATE_HARDWARE_VERTEXPROCESSING)
    return (behavior & NiDX9Renderer::CREATE_PUREDEVICE) ? VertexProcessing::kPureHardware
                                                         : VertexProcessing::kHardware;
  if (behavior & NiDX9Renderer::CREATE_MIXED_VERTEXPROCESSING) return VertexProcessing::kMixed;
  return VertexProcessing::kSoftware;
}

// x 255, truncated to 8 bits; below 0 (or not a number) gives 0.
uint8_t ToByte(float v) {
  // 0.5 gives 127 (127.5 cut down) and 1.0 gives 255. Values above 1 wrap and are not clamped: 1.5
  // gives 382, whose low 8 bits are 126.
  const float scaled = v * 255.0f;
  // The comparison is negated so that NaN, which is not greater than anything, leaves here too.
  if (!(scaled > 0.0f)) return 0;
  // Converting a float outside the integer's range is undefined in C++, so huge values and
  // infinity are held at 1.0e18, which fits in 64 bits, before the low byte is taken.
  return uint8_t(uint64_t(scaled < 1.0e18f ? scaled : 1.0e18f) & 0xFF);
}

}  // namespace

namespace {
char g_acLastDiagnostic[512] = {};
}

void NiDX9Diagnostic(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Only the latest message is kept. Each call overwrites the buffer, and vsnprintf cuts the text
  // at 511 characters and terminates it.
  std::vsnprintf(g_acLastDiagnostic, sizeof g_acLastDiagnostic, format, args);
  va_end(args);
}

// The pointer stays valid, but the text under it changes with the next diagnostic.
const char* NiDX9GetLastDiagnostic() { return g_acLastDiagnostic; }

// --- the process-wide device system ---

void NiDX9Renderer::SetSystemLoader(SystemLoader loader) {
  NiCriticalSectionLock lock(D3D().lock);
  // Takes effect at the next GetDirect3D that finds no system; one already loaded stays until
  // ReleaseDirect3D.
  D3D().loader = loader;
}

// Returns 0 when the system is there or could be loaded, and -1 otherwise, also when no loader was
// set. A failure is not remembered, so a later call tries again.
int NiDX9Renderer::GetDirect3D() {
  Direct3D& d = D3D();
  NiCriticalSectionLock lock(d.lock);
  if (d.system) return 0;
  if (d.loader) d.system = d.loader();
  if (!d.system) {
    NiDX9Diagnostic("Create D3D9 instance...FAILED\n");
    return -1;
  }
  NiDX9Diagnostic("Create D3D9 instance...SUCCESSFUL\n");
  return 0;
}

void NiDX9Renderer::ReleaseDirect3D() {
  Direct3D& d = D3D();
  NiCriticalSectionLock lock(d.lock);
  // The description was built from the system, so it goes first. Pointers handed out by GetSystem
  // and GetSystemDesc end here.
  d.desc.reset();
  d.system.reset();
}

plat::gpu::System* NiDX9Renderer::GetSystem() { return D3D().system.get(); }

// Builds the display description at the first request, loading the system if need be, and returns
// null when no system can be had. The pointer belongs to the shared state and lasts until
// ReleaseDirect3D.
const NiDX9DisplaySystemInfo* NiDX9Renderer::GetSystemDesc() {
  Direct3D& d = D3D();
  d.lock.Lock();
  if (!d.desc) {
    // GetDirect3D takes the same lock, so it is given up for that call. Another thread may make
    // the description in the gap, hence the second test of d.desc after relocking.
    d.lock.Unlock();
    GetDirect3D();
    d.lock.Lock();
    if (!d.desc && d.system)
      d.desc = std::make_unique<NiDX9DisplaySystemInfo>(*d.system, DisplayFormats());
  }
  const NiDX9DisplaySystemInfo* desc = d.desc.get();
  d.lock.Unlock();
  return desc;
}

const char* NiDX9Renderer::GetLastErrorString() { return D3D().lastError; }

void NiDX9Renderer::SetLastError(const char* text) {
  // The text goes through %s so that a percent sign in it is copied and not read as a conversion.
  // Anything beyond 255 characters is cut.
  std::snprintf(D3D().lastError, sizeof D3D().lastError, "%s", text);
}

const char* NiDX9Renderer::GetD3DFormatName(uint32_t f) { return NiDX9GetD3DFormatName(f); }
int32_t NiDX9Renderer::GetD3DFormatBitDepth(uint32_t f) { return NiDX9GetD3DFormatBitDepth(f); }
uint8_t NiDX9Renderer::GetFormatBitsPerPixel(uint32_t f) {
  return f < 118 ? D3D().formatBits[f] : 0;
}

bool NiDX9Renderer::SetMipmapSkipLevel(uint32_t levels) {
  D3D().mipmapSkip = levels;
  return true;
}
uint32_t NiDX9Renderer::GetMipmapSkipLevel() { return D3D().mipmapSkip; }
void NiDX9Renderer::SetShadowWriteCullFlag(bool on) { D3D().shadowWriteCull = on; }
bool NiDX9Renderer::GetShadowWriteCullFlag() { return D3D().shadowWriteCull; }
uint32_t NiDX9Renderer::GetTextureStageCount() { return D3D().textureStages; }
uint32_t NiDX9Renderer::GetSimultaneousTextureCount() { return D3D().simultaneousTextures; }
uint32_t NiDX9Renderer::GetSamplerCount() { return D3D().samplers; }
uint32_t NiDX9Renderer::GetProjectedTextureFlags() { return D3D().projectedFlags; }

// --- creation and destruction ---

NiDX9Renderer* NiDX9Renderer::Create(uint32_t width, uint32_t height, uint32_t useFlags,
                                     uintptr_t deviceWindow, uintptr_t focusWindow,
                                     uint32_t adapter, uint32_t deviceKind,
                                     uint32_t framebufferFormat, uint32_t depthStencilFormat,
                                     uint32_t presentationInterval, uint32_t swapEffect,
                                     uint32_t framebufferMode, uint32_t backBufferCount,
                                     uint32_t refreshRate) {
  // Nothing is constructed until the device system is there, so this failure needs no clean-up.
  if (GetDirect3D() == -1) {
    SetLastError("Creation failed: Could not initialize DirectX9");
    return nullptr;
  }
  // The engine's own constant-manager factory, until the library start-up
  // installs it.
  if (!NiDX9ShaderConstantManagerFactory::GetFactory())
    NiDX9ShaderConstantManagerFactory::SetFactory(new NiDX9ShaderConstantManagerFactory);
  // Finish owns the new renderer from here: it comes back initialised, or it is deleted and null
  // is returned.
  return Finish(new NiDX9Renderer, width, height, useFlags, deviceWindow, focusWindow, adapter,
                deviceKind, framebufferFormat, depthStencilFormat, presentationInterval, swapEffect,
                framebufferMode, backBufferCount, refreshRate);
}

NiDX9Renderer* NiDX9Renderer::Finish(NiDX9Renderer* renderer, uint32_t width, uint32_t height,
                                     uint32_t useFlags, uintptr_t deviceWindow,
                                     uintptr_t focusWindow, uint32_t adapter, uint32_t deviceKind,
                                     uint32_t framebufferFormat, uint32_t depthStencilFormat,
                                     uint32_t presentationInterval, uint32_t swapEffect,
                                     uint32_t framebufferMode, uint32_t backBufferCount,
                                     uint32_t refreshRate) {
  if (!renderer) return nullptr;
  // The order is a contract with Initialize, which reads the array by index: 5 is the adapter, 6
  // the device kind, 7 and 8 the formats, 9 the interval, 10 the swap effect, 11 the framebuffer
  // mode, 12 the back-buffer count and 13 the refresh rate.
  const uint32_t args[CREATION_ARGS] = {width,
                                        height,
                                        useFlags,
                                        uint32_t(deviceWindow),
                                        uint32_t(focusWindow),
                                        adapter,
                                        deviceKind,
                                        framebufferFormat,
                                        depthStencilFormat,
                                        presentationInterval,
                                        swapEffect,
                                        framebufferMode,
                                        backBufferCount,
                                        refreshRate};
  D3D().lock.Lock();
  // The array above cuts window handles to 32 bits, so the full values are kept here. Initialize
  // reads m_uiDeviceWindow and not args[3], which is why these are set before it runs.
  renderer->m_uiDeviceWindow = deviceWindow;
  renderer->m_uiFocusWindow = focusWindow;
  const bool ok = renderer->Initialize(args);
  D3D().lock.Unlock();
  if (!ok) {
    delete renderer;
    return nullptr;
  }
  // Scene files make this renderer's persistent texture data while it lives.
  NiStream::UnregisterLoader("NiPersistentSrcTextureRendererData");
  // Unregistering the name first lets this renderer's loader take the place of whichever was
  // registered before.
  NiStream::RegisterLoader("NiPersistentSrcTextureRendererData",
                           &NiDX9PersistentSrcTextureRendererData::CreateObject);
  return renderer;
}

NiShader* NiDX9Renderer::CreateFragmentShader(const NiMaterialDescriptor& descriptor) {
  auto* shader = new NiDX9FragmentShader(descriptor);
  // The shader is bound to this renderer before it is handed out. The material factory installed
  // by the constructor gets here through ms_pkCurrent.
  shader->SetD3DRenderer(this);
  return shader;
}

NiShader* NiDX9Renderer::CreateShadowWriteShader(const NiMaterialDescriptor& descriptor) {
  auto* shader = new NiDX9ShadowWriteShader(descriptor);
  shader->SetD3DRenderer(this);
  return shader;
}

NiDX9Renderer::NiDX9Renderer() {
  Direct3D& d = D3D();
  // GetFormatBitsPerPixel reads this shared table, so it answers 0 for every format until a first
  // renderer has been constructed.
  for (uint32_t f = 0; f < 118; ++f) d.formatBits[f] = NiDX9GetFormatBitsTableEntry(f);
  ms_pkCurrent = this;
  // The standard material asks the current renderer for its shaders.
  NiStandardMaterial::SetShaderFactory([](const NiMaterialDescriptor& d) -> NiShader* {
    // The lambda captures nothing and looks up ms_pkCurrent at each call. The factory can
    // therefore stay installed after the renderer has gone, and then yields null.
    return ms_pkCurrent ? ms_pkCurrent->CreateFragmentShader(d) : nullptr;
  });
  NiShadowWriteMaterial::SetShadowWriteShaderFactory(
      [](const NiMaterialDescriptor& d) -> NiShader* {
        return ms_pkCurrent ? ms_pkCurrent->CreateShadowWriteShader(d) : nullptr;
      });
}

// Takes the renderer apart from its users inward: shaders, declarations and textures, then target
// groups and geometry managers, then the state cache, then the device. Finish also deletes a
// renderer whose Initialize stopped part way, so members such as the device and the state cache
// are tested before use.
NiDX9Renderer::~NiDX9Renderer() {
  // Detached only if it still points at this renderer, since a newer one may have attached itself
  // meanwhile.
  if (NiD3DProgramCreator::GetRenderer() == this) NiDX9AttachShaderSystem(nullptr);
  // Units bound to this renderer on their own must not keep it past its end.
  if (NiD3DTextureUnit::GetRenderer() == this) NiD3DTextureUnit::SetRenderer(nullptr);
  // A group still in use is ended while the device and the group's buffers exist.
  if (m_bRenderTargetGroupActive) EndUsingRenderTargetGroup();
  ClearResetNotifications();
  ClearLostDeviceNotifications();
  PurgeAllD3DShaders();
  m_spDefaultShaderMaterial = nullptr;
  while (!m_kDeclarations.empty()) m_kDeclarations.back()->ForgetRenderer();
  ShutdownDeviceTextures();
  // Direct3D 9 keeps references to bound textures, streams and indices, so they are unbound before
  // the buffer managers and the device go.
  if (m_spDevice) {
    // Only the stages the cache records as bound.
    for (uint32_t stage = 0; stage < D3D().textureStages && stage < plat::gpu::kSamplerCount;
         ++stage)
      if (m_spRenderState && m_spRenderState->GetTexture(stage))
        m_spRenderState->SetTexture(stage, 0);
    for (uint32_t stream = 0; stream < m_uiMaxStreams && stream < plat::gpu::kStreamCount; ++stream)
      m_spDevice->SetStreamSource(stream, 0, 0, 0);
    m_spDevice->SetIndices(0);
  }
  for (auto& table : m_aaspTextureFormats)
    for (auto& slot : table) slot.reset();
  for (auto& data : m_aspDefaultTextureData) data = nullptr;
  m_spTwoTexelTexture = nullptr;
  // The depth surfaces and the groups that hold device buffers are dropped here, while m_spDevice
  // still exists; its reset has to stay below them.
  NiDX9AdditionalDepthStencilBufferData::ShutdownAll();
  m_pkCurrOnscreenGroup = nullptr;
  m_kWindowGroups.clear();
  m_spDefaultGroup = nullptr;
  m_kDepthStencilFormats.clear();
  // Geometry buffers give their streams back to the managers first.
  m_spGeometryPacking.reset();
  // These two name groups the manager created and are not owned here, so they are cleared before
  // the manager is destroyed.
  m_pkPrivateGroup = m_pkDynamicGroup = nullptr;
  m_spGeometryGroups.reset();
  m_spIndexBufferManager = nullptr;
  m_spVertexBufferManager = nullptr;
  if (NiD3DRenderStateSet::GetRenderer() == this) NiD3DRenderStateSet::SetRenderer(nullptr);
  // The state cache is reference counted and may be held elsewhere, so it is told to drop the
  // device before this renderer's reference goes.
  if (m_spRenderState) m_spRenderState->ForgetDevice();
  m_spRenderState = nullptr;
  m_spDevice.reset();
  ReleaseBatch();
  if (ms_pkCurrent == this) {
    ms_pkCurrent = nullptr;
    // Scene loading goes back to the base class's own loader in place of the one Finish
    // registered.
    NiPersistentSrcTextureRendererData::RegisterLoader();
    // The batch nodes go with the last renderer.
    while (ms_pkFreeBatchNodes) {
      // The link is read before the node that holds it is deleted.
      BatchNode* next = ms_pkFreeBatchNodes->m_pkNext;
      delete ms_pkFreeBatchNodes;
      ms_pkFreeBatchNodes = next;
    }
  }
}

// A device kind is an index into this table, which gives its device type and processing flags.
// Initialize moves down the rows when creation fails. A kind past the end returns false and
// changes nothing.
bool NiDX9Renderer::SelectDevice(uint32_t kind) {
  static const struct {
    DeviceKind type;
    uint32_t flags;
  } kKinds[DEVDESC_NUM] = {
      {DeviceKind::kHardware, CREATE_PUREDEVICE | CREATE_HARDWARE_VERTEXPROCESSING},
      {DeviceKind::kHardware, CREATE_HARDWARE_VERTEXPROCESSING},
      {DeviceKind::kHardware, CREATE_MIXED_VERTEXPROCESSING},
      {DeviceKind::kHardware, CREATE_SOFTWARE_VERTEXPROCESSING},
      {DeviceKind::kReference, CREATE_SOFTWARE_VERTEXPROCESSING},
      {DeviceKind::kReference, CREATE_HARDWARE_VERTEXPROCESSING},
      {DeviceKind::kReference, CREATE_MIXED_VERTEXPROCESSING},
  };
  if (kind >= DEVDESC_NUM) return false;
  m_eDeviceType = kKinds[kind].type;
  // Only bits 0xF0 are replaced, where Direct3D 9 keeps the pure, software, hardware and mixed
  // flags. The FPU-preserve and multithreaded flags that Initialize adds afterwards thus survive a
  // fallback to another kind.
  m_uiBehaviorFlags = (m_uiBehaviorFlags & ~0xF0u) | kKinds[kind].flags;
  return true;
}

bool NiDX9Renderer::Initialize(const uint32_t args[CREATION_ARGS]) {
  // Once per renderer.
  if (m_spDevice || !args) return false;
  std::memcpy(m_auiCreateArgs, args, sizeof m_auiCreateArgs);
  const uint32_t width = args[0], height = args[1], useFlags = args[2];
  uint32_t kind = args[6];
  uint32_t backBuffers = args[12];

  // The description is made outside the lock Create holds.
  const bool held = D3D().lock.IsOwnedByCaller();
  // GetSystemDesc locks and unlocks for itself, so the caller's hold is given up for the call and
  // taken again straight after it. A caller without the lock is left without it.
  if (held) D3D().lock.Unlock();
  const NiDX9DisplaySystemInfo* system = GetSystemDesc();
  if (held) D3D().lock.Lock();

  m_uiAdapter = args[5];
  if (!SelectDevice(kind)) {
    SetLastError("Creation failed: Invalid 3D device type");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> Invalid device ID specified - FAILING\n");
    return false;
  }
  if (useFlags & USE_FPU_PRESERVE) m_uiBehaviorFlags |= CREATE_FPU_PRESERVE;
  if (useFlags & USE_MULTITHREADED) m_uiBehaviorFlags |= CREATE_MULTITHREADED;

  m_pkAdapterDesc = system ? system->GetAdapter(m_uiAdapter) : nullptr;
  if (!m_pkAdapterDesc) {
    SetLastError("Creation failed: Invalid Adapter");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> Invalid Adapter specified - FAILING\n");
    return false;
  }
  auto descOf = [this](DeviceKind type) -> const NiDX9DeviceTypeInfo* {
    // A description that reports no device type counts as absent, so callers need only test for
    // null.
    const NiDX9DeviceTypeInfo* desc =
        type == DeviceKind::kHardware ? m_pkAdapterDesc->GetHAL() : m_pkAdapterDesc->GetREF();
    return desc && desc->GetCapsDeviceType() != 0 ? desc : nullptr;
  };
  // A type the adapter lacks altogether is refused here, before any fallback is tried.
  m_pkDeviceDesc = descOf(m_eDeviceType);
  if (!m_pkDeviceDesc) {
    SetLastError("Creation failed: Invalid 3D device type");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> Invalid device ID specified - FAILING\n");
    return false;
  }

  NiDX9PresentParams params;
  NiDX9Diagnostic("NiDX9Renderer::Initialize> Attempting to create rendering device\n");
  plat::gpu::System* gpu = GetSystem();
  // Each pass tries one device kind and a failure moves to the next row of SelectDevice's table:
  // hardware vertex processing (row 1) falls to mixed (row 2), then to software (row 3). Reaching
  // DEVDESC_REF ends the search, so that kind is tried only when it was asked for.
  for (;;) {
    // Looked up again on each pass, as SelectDevice may have changed the device type.
    m_pkDeviceDesc = descOf(m_eDeviceType);
    bool tryNext = false;
    if (!m_pkDeviceDesc) {
      SetLastError("Creation failed: Requested device not valid");
      NiDX9Diagnostic("NiDX9Renderer::Initialize> No device of specified type \n");
      tryNext = true;
    } else if (!InitializePresentationParameters(m_uiDeviceWindow, width, height, useFlags,
                                                 args[11], args[7], args[8], backBuffers, args[10],
                                                 args[13], args[9], params)) {
      tryNext = true;
    } else {
      // InitializePresentationParameters limits the count to 1 to 3, and a further pass starts
      // from that limited value.
      backBuffers = params.BackBufferCount;
      std::unique_ptr<plat::gpu::Device> device;
      if (gpu && gpu->CreateDevice(m_uiAdapter, m_eDeviceType, ProcessingOf(m_uiBehaviorFlags),
                                   params.ToDevice(), &device) == Result::kOk) {
        m_spDevice = std::move(device);
        break;
      }
      tryNext = true;
    }
    if (!tryNext) break;
    if (kind == DEVDESC_REF) {
      SetLastError("Creation failed: Could not create reference device");
      NiDX9Diagnostic(
          "NiDX9Renderer::Initialize> Could not create requested reference device - FAILING\n");
      return false;
    }
    ++kind;
    if (kind == DEVDESC_REF) {
      NiDX9Diagnostic(
          "NiDX9Renderer::Initialize> Could not create hardware device of any type - "
          "FAILING\n");
      return false;
    }
    NiDX9Diagnostic(
        "NiDX9Renderer::Initialize> Could not create device of desired type - trying "
        "next-lower device type\n");
    if (!SelectDevice(kind)) {
      SetLastError("Creation failed: Invalid 3D device type");
      NiDX9Diagnostic("NiDX9Renderer::Initialize> Invalid device ID specified - FAILING\n");
      return false;
    }
  }
  if (!m_spDevice) {
    SetLastError("Creation failed: Could not create hardware device");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> Could not create device of any type - FAILING\n");
    return false;
  }
  // Software and mixed devices both set this flag, and the next one tells the mixed ones apart.
  // InitializeDeviceCaps reads the pair, so they are set before it is called.
  m_bSWVertexCapable = !(m_uiBehaviorFlags & CREATE_HARDWARE_VERTEXPROCESSING);
  m_bMixedVertexCapable = (m_uiBehaviorFlags & CREATE_MIXED_VERTEXPROCESSING) != 0;

  if (!InitializeDeviceCaps(params)) return false;

  // The default group: the device's back buffer and its depth surface.
  Ni2DBuffer* backBuffer = nullptr;
  if (!NiDX9ImplicitBufferData::Create(m_spDevice.get(), params, backBuffer)) {
    SetLastError("Creation failed: Could not create hardware device");
    return false;
  }
  // Create hands the buffer out as a raw pointer. This reference keeps it alive to the end of
  // Initialize, as its format is still read below.
  Ni2DBufferPtr holdBack = backBuffer;
  Ni2DBuffer* depthBuffer = nullptr;
  // With USE_MANUALDEPTHSTENCIL the device makes no depth surface, and the default group is left
  // without one.
  if (params.EnableAutoDepthStencil)
    NiDX9ImplicitDepthStencilBufferData::Create(m_spDevice.get(), depthBuffer);
  Ni2DBufferPtr holdDepth = depthBuffer;
  m_spDefaultGroup = NiRenderTargetGroup::Create(1, this);
  if (m_spDefaultGroup) {
    m_spDefaultGroup->AttachBuffer(backBuffer, 0);
    if (depthBuffer)
      m_spDefaultGroup->AttachDepthStencilBuffer(depthBuffer->GetAsDepthStencilBuffer());
    m_kWindowGroups[m_uiDeviceWindow] = m_spDefaultGroup;
  }

  const NiPixelFormat* backFormat =
      backBuffer->GetRendererData() ? backBuffer->GetRendererData()->GetPixelFormat() : nullptr;
  // Works back from the back buffer's format to the adapter's display format. It must be known
  // before InitializeTextureDefaults, whose CheckFormat calls pass it on.
  m_uiAdapterFormat = NiDX9AdapterFormatOf(
      NiDX9D3DToFramebufferFormat(backFormat ? NiDX9PixelFormatToD3DFormat(*backFormat) : 0));

  if (!InitializeTextureDefaults()) {
    NiDX9Diagnostic("NiDX9Renderer::Initialize> Could not initialize texture defaults - FAILING\n");
    return false;
  }

  // The state cache (with its constant registers, from the factory the
  // application chose), every default sent.
  m_spRenderState = NiDX9RenderStateManager::Create(this, m_kCaps, true);
  // The renderer holds its own fog limit and mirroring, so the new cache is given them before its
  // defaults are sent.
  m_spRenderState->SetMaxFogValue(m_fMaxFogValue);
  m_spRenderState->SetLeftRightSwap(m_bLeftRightSwap);
  m_spRenderState->ResetRenderState();
  NiD3DRenderStateSet::SetRenderer(this);
  // Partitions carry this renderer's buffer data; skin instances ask it.
  NiSkinInstance::SetRendererDataQuery([](const void* data, uint32_t kind) {
    // The cast relies on partitions holding this renderer's own data class; a pointer to anything
    // else would be misread.
    return static_cast<const NiDX9GeometryRendererData*>(data)->HasVertexComponent(int32_t(kind));
  });

  // Shadows need shader model 2 on both sides; the manager decides.
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager()) {
    const uint32_t vs = m_kCaps.vertexShaderVersion, ps = m_kCaps.pixelShaderVersion;
    // A version holds its major number in bits 8 to 15 and its minor number in the low 8, so
    // 0x0300 is passed as 3 and 0.
    shadows->SetShaderVersions(ps >> 8 & 0xFF, ps & 0xFF, 0, 0, vs >> 8 & 0xFF, vs & 0xFF);
  }

  // The group manager below is handed the vertex buffer manager, so the buffer managers are made
  // first. The destructor releases them after it.
  m_spIndexBufferManager = new NiDX9IndexBufferManager(m_spDevice.get());
  m_spVertexBufferManager = new NiDX9VertexBufferManager(m_spDevice.get());
  InstallGeometryPacker();
  m_spGeometryGroups =
      std::make_unique<NiDX9GeometryGroupManager>(m_spDevice.get(), m_spVertexBufferManager);
  // The flag comes from InitializeDeviceCaps and is set when at least 4 blend matrices are
  // available.
  m_spGeometryGroups->SetPartitionFlag((m_uiRendFlags & CAPS_HARDWARESKINNING) != 0);
  m_pkPrivateGroup = m_spGeometryGroups->CreateGroup(NiDX9GeometryGroup::KIND_PRIVATE);
  m_pkDynamicGroup = m_spGeometryGroups->CreateGroup(NiDX9GeometryGroup::KIND_DYNAMIC);

  // The camera every renderer starts with.
  m_pkCurrentGroup = m_spDefaultGroup;
  Do_SetCameraData(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1),
                   NiFrustum(-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f, false), NiRect{0, 1, 1, 0});
  // The default group was made current only for the camera call. The renderer starts with no group
  // in use.
  m_pkCurrentGroup = nullptr;
  m_pkCurrOnscreenGroup = nullptr;

  // Shaders and programs work through this renderer until it goes, and let
  // go of their device objects around its resets.
  NiDX9AttachShaderSystem(this);
  // The destructor clears the whole notification list, so this entry needs no removal of its own.
  AddResetNotificationFunc(&NiDX9ShaderSystemResetNotify, nullptr);
  RegisterTextureResetParties();
  SetupDefaultMaterials();
  m_spRendererManager = std::make_unique<NiDX9RendererManager>();
  return true;
}

// Turns the creation arguments into Direct3D presentation parameters. It returns false when no
// framebuffer format, depth format or fullscreen mode fits, or when the adapter or device
// description is absent. Antialiasing, quality, back-buffer count, refresh rate and interval are
// adjusted to something usable instead. Initialize calls it once for each device kind it tries.
bool NiDX9Renderer::InitializePresentationParameters(
    uintptr_t deviceWindow, uint32_t width, uint32_t height, uint32_t useFlags,
    uint32_t framebufferMode, uint32_t framebufferFormat, uint32_t depthStencilFormat,
    uint32_t backBufferCount, uint32_t swapEffect, uint32_t refreshRate,
    uint32_t presentationInterval, NiDX9PresentParams& out) {
  const bool windowed = !(useFlags & USE_FULLSCREEN);
  const uint32_t colorDepth = (useFlags & USE_16BITBUFFERS) ? 16 : 32;
  if (!m_pkDeviceDesc || !m_pkAdapterDesc) return false;

  // A format of 0 asks for a search; one the caller named is used as it is and only converted.
  if (framebufferFormat == 0)
    framebufferFormat = m_pkDeviceDesc->FindFramebufferFormat(windowed, int32_t(colorDepth));
  const uint32_t backFormat = NiDX9FramebufferFormatToD3D(framebufferFormat);
  if (backFormat == 0) {
    SetLastError("Creation failed: Could not find desired framebuffer format");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> No matching framebuffer format available\n");
    return false;
  }
  // The stencil request is 8 bits or none, and the search uses the same 16 or 32 bit depth as the
  // colour buffer.
  if (depthStencilFormat == 0)
    depthStencilFormat =
        m_pkDeviceDesc->FindDepthStencilFormat(NiDX9AdapterFormatOf(framebufferFormat), backFormat,
                                               colorDepth, (useFlags & USE_STENCIL) ? 8 : 0);
  if (depthStencilFormat == 0) {
    SetLastError("Creation failed: Could not find desired depth/stencil format");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> No matching depth/stencil format available\n");
    return false;
  }

  out = NiDX9PresentParams{};
  out.BackBufferWidth = width;
  out.BackBufferHeight = height;
  out.BackBufferFormat = backFormat;
  out.BackBufferCount = backBufferCount;
  const uint32_t high = framebufferMode >> 16;
  const bool sampled = framebufferMode != FBMODE_DEFAULT && framebufferMode != FBMODE_LOCKABLE;
  // The mode's upper 16 bits give the sample type and the lower 16 the quality. 0x00030002 has 3
  // in the upper half, so it asks for type 4 with quality 2.
  if (sampled && high >= 1 && high <= 15)
    out.MultiSampleType = high + 1;
  else if (sampled && high == 0x8000)
    out.MultiSampleType = d3dpresent::MULTISAMPLE_NONMASKABLE;
  else
    out.MultiSampleType = d3dpresent::MULTISAMPLE_NONE;
  out.MultiSampleQuality = sampled ? (framebufferMode & 0xFFFF) : 0;
  out.SwapEffect = swapEffect == d3dpresent::SWAP_FLIP   ? d3dpresent::SWAP_FLIP
                   : swapEffect == d3dpresent::SWAP_COPY ? d3dpresent::SWAP_COPY
                                                         : d3dpresent::SWAP_DISCARD;
  // Direct3D 9 allows multisampling only with the discard swap effect, so this overrides the
  // caller's choice.
  if (sampled) out.SwapEffect = d3dpresent::SWAP_DISCARD;
  out.hDeviceWindow = deviceWindow;
  out.Windowed = windowed;
  out.EnableAutoDepthStencil = !(useFlags & USE_MANUALDEPTHSTENCIL);
  out.AutoDepthStencilFormat = depthStencilFormat;
  out.Flags = framebufferMode == FBMODE_LOCKABLE ? d3dpresent::FLAG_LOCKABLE_BACKBUFFER : 0;
  out.FullScreen_RefreshRateInHz = refreshRate;
  static const uint32_t kIntervals[5] = {d3dpresent::INTERVAL_IMMEDIATE, d3dpresent::INTERVAL_ONE,
                                         d3dpresent::INTERVAL_TWO, d3dpresent::INTERVAL_THREE,
                                         d3dpresent::INTERVAL_FOUR};
  out.PresentationInterval =
      presentationInterval < 5 ? kIntervals[presentationInterval] : d3dpresent::INTERVAL_DEFAULT;

  uint32_t levels = 0;
  const plat::gpu::System* gpu = GetSystem();
  if (!gpu || gpu->CheckMultiSample(m_uiAdapter, m_eDeviceType, backFormat, windowed,
                                    out.MultiSampleType, &levels) != Result::kOk) {
    NiDX9Diagnostic(
        "NiDX9Renderer::Initialize> Could not support requested antialiasing mode - "
        "disabling\n");
    out.MultiSampleType = d3dpresent::MULTISAMPLE_NONE;
  } else if (levels > 0 && out.MultiSampleQuality >= levels) {
    // Quality levels count from 0, so with 4 levels reported a request for 7 becomes 3.
    out.MultiSampleQuality = levels - 1;
  }

  // Direct3D 9 takes at most 3 back buffers, and a request for 0 is read as 1.
  if (out.BackBufferCount == 0) out.BackBufferCount = 1;
  if (out.BackBufferCount > 3) out.BackBufferCount = 3;

  if (windowed) {
    // Direct3D 9 requires a refresh rate of 0 for a windowed device, which follows the desktop's
    // rate.
    out.FullScreen_RefreshRateInHz = 0;
  } else {
    uint32_t rate = refreshRate;
    // FindMode takes the rate by reference and may put the closest available one in it, so the
    // comparison below tells whether the request was met.
    if (!m_pkAdapterDesc->FindMode(NiDX9AdapterFormatOf(framebufferFormat), width, height, rate)) {
      SetLastError("Creation failed: Could not match desired fullscreen mode");
      NiDX9Diagnostic(
          "NiDX9Renderer::Initialize> Could not find matching fullscreen display mode\n");
      return false;
    }
    if (rate != refreshRate)
      NiDX9Diagnostic(
          "NiDX9Renderer::Initialize> Could not match requested fullscreen refresh rate - using "
          "closest\n");
    out.FullScreen_RefreshRateInHz = rate;
  }

  const uint32_t interval = out.PresentationInterval;
  if (windowed) {
    // A windowed Direct3D 9 device supports only the default, immediate and one-interval settings.
    // A request for two or more intervals therefore becomes immediate presentation.
    if (interval != d3dpresent::INTERVAL_DEFAULT && interval != d3dpresent::INTERVAL_IMMEDIATE &&
        interval != d3dpresent::INTERVAL_ONE)
      out.PresentationInterval = d3dpresent::INTERVAL_IMMEDIATE;
  } else if (!(interval & d3dpresent::DEVICE_INTERVALS)) {
    // In fullscreen an interval that shares no bit with DEVICE_INTERVALS is replaced by one
    // interval.
    out.PresentationInterval = d3dpresent::INTERVAL_ONE;
  }
  return true;
}

bool NiDX9Renderer::InitializeDeviceCaps(const NiDX9PresentParams&) {
  if (!m_spDevice) {
    SetLastError("Creation failed: Could not query device caps");
    NiDX9Diagnostic("NiDX9Renderer::Initialize> Could not query device caps - FAILING\n");
    return false;
  }
  m_kCaps = m_spDevice->GetCaps();
  // Both counts must be at least 2, as the engine needs two textures in a single pass; a device
  // with less is refused.
  if (m_kCaps.maxTextureStages < 2 || m_kCaps.maxSimultaneousTextures < 2) {
    SetLastError("Creation failed: Device does not support single-pass multi-texture");
    NiDX9Diagnostic(
        "NiDX9Renderer::Initialize> Device does not support single-pass multi-texture - "
        "FAILING\n");
    return false;
  }
  // The device either takes any texture size or powers of two only.
  m_uiRendFlags = m_kCaps.nonPowerOfTwoTextures ? CAPS_NONPOW2_TEXT : 0;
  m_uiMaxNumBlendMatrices = m_kCaps.maxVertexBlendMatrices;
  // A software-only device is given 4 matrices whatever its capabilities say. That meets the test
  // below, so it gets the hardware-skinning flag too.
  if (m_bSWVertexCapable && !m_bMixedVertexCapable) m_uiMaxNumBlendMatrices = 4;
  if (m_uiMaxNumBlendMatrices >= 4) m_uiRendFlags |= CAPS_HARDWARESKINNING;
  m_uiMaxStreams = m_kCaps.maxStreams;
  // Direct3D version tokens have 0xFFFF in the upper half for pixel shaders and 0xFFFE for vertex
  // shaders, so pixel shader 2.0 (0x0200) becomes 0xFFFF0200. Zero is kept as zero and means no
  // shader support.
  m_uiPixelShaderVersion =
      m_kCaps.pixelShaderVersion ? 0xFFFF0000u | m_kCaps.pixelShaderVersion : 0;
  m_uiVertexShaderVersion =
      m_kCaps.vertexShaderVersion ? 0xFFFE0000u | m_kCaps.vertexShaderVersion : 0;
  // Dynamic textures as the device reports them; cube maps without mipmaps.
  m_bMipmapCubeMaps = false;
  m_bDynamicTexturesCapable = m_kCaps.dynamicTextures;
  m_uiMaxBuffersPerGroup = m_kCaps.simultaneousRenderTargets;
  m_bIndependentBitDepths = false;

  Direct3D& d = D3D();
  d.textureStages = m_kCaps.maxTextureStages;
  d.simultaneousTextures = m_kCaps.maxSimultaneousTextures;
  // Version 2.0 and later pixel shaders address 16 samplers. Below that samplers go with texture
  // stages: 0x0104 has major version 1, so the stage count is used.
  d.samplers = (m_kCaps.pixelShaderVersion >> 8) >= 2 ? 16 : m_kCaps.maxTextureStages;
  d.projectedFlags = ProjectedTextureFlagsFor(m_kCaps);
  // The state manager keeps its own copy of the counts and compares against it when it decides
  // whether stages are already off, so it has to be told of every change.
  NiDX9RenderStateManager::SetTextureUnitCounts(d.textureStages, d.simultaneousTextures,
                                                d.samplers);
  static const uint32_t kArgs[6][3] = {{1, 1, 0}, {2, 2, 0}, {2, 2, 2},
                                       {1, 1, 1}, {1, 1, 2}, {2, 2, 1}};
  static const uint32_t kOps[4][2] = {{3, 3}, {3, 1}, {1, 3}, {1, 1}};
  std::memcpy(d.stageArgTable, kArgs, sizeof kArgs);
  std::memcpy(d.stageOpTable, kOps, sizeof kOps);
  return true;
}

void NiDX9Renderer::InitializeTextureFormats(uint32_t table) {
  // A table number out of range is ignored.
  if (table >= TEXTURE_FORMAT_TABLES) return;
  const plat::gpu::System* gpu = GetSystem();
  // Tables 0 and 1 hold plain textures, 2 and 3 cube textures.
  const plat::gpu::ResourceKind kind =
      table < 2 ? plat::gpu::ResourceKind::kTexture : plat::gpu::ResourceKind::kCubeTexture;
  for (uint32_t slot = 0; slot < TEXTURE_FORMAT_SLOTS; ++slot) {
    // These two slots are passed over before the reset, so whatever they hold is left alone.
    if (slot == 6 || slot == 7) continue;
    auto& entry = m_aaspTextureFormats[table][slot];
    // This frees formats that m_apkDefaultTextureFormat may point at, so
    // InitializeDefaultTextureFormats has to run after the tables are refilled. A slot the device
    // refuses stays null.
    entry.reset();
    NiPixelFormat format;
    if (gpu && NiDX9SlotTextureFormat(slot, format) &&
        gpu->CheckFormat(m_uiAdapter, m_eDeviceType, m_uiAdapterFormat, kind,
                         NiDX9SlotD3DFormat(slot)) == Result::kOk)
      entry = std::make_unique<NiPixelFormat>(format);
  }
}

// Picks for each table the first usable slot in the order of kOrder: with slot 1 refused and slot
// 0 accepted, slot 0 is the default. Each default also gets a 4 by 4 image with all its bytes set
// to 0xFF. Only table 0 must have a default; the others may be left with null.
bool NiDX9Renderer::InitializeDefaultTextureFormats() {
  static const uint32_t kOrder[6] = {1, 0, 2, 4, 3, 5};
  for (uint32_t t = 0; t < TEXTURE_FORMAT_TABLES; ++t) {
    m_apkDefaultTextureFormat[t] = nullptr;
    for (uint32_t slot : kOrder)
      if (m_aaspTextureFormats[t][slot]) {
        // Points into the table's slot and does not own the format.
        m_apkDefaultTextureFormat[t] = m_aaspTextureFormats[t][slot].get();
        break;
      }
    m_aspDefaultTextureData[t] = nullptr;
    if (!m_apkDefaultTextureFormat[t]) continue;
    auto* pixels = new NiPixelData(4, 4, *m_apkDefaultTextureFormat[t], 1, 1);
    if (uint8_t* bits = pixels->GetPixels()) std::memset(bits, 0xFF, pixels->GetSizeInBytes(0));
    m_aspDefaultTextureData[t] = pixels;
  }
  if (!m_apkDefaultTextureFormat[0]) {
    // One past the last slot index, so it cannot be mistaken for a real slot.
    m_uiDefaultFormatSlot = TEXTURE_FORMAT_SLOTS;
    return false;
  }
  // The engine's default texture format: it copies the record and drops the
  // images it had made in the old one.
  NiTexture::SetPlaceholderPixelFormat(*m_apkDefaultTextureFormat[0]);
  m_uiDefaultFormatSlot = m_apkDefaultTextureFormat[0]->GetExtraData();
  return true;
}

bool NiDX9Renderer::InitializeTextureDefaults() {
  for (uint32_t t = 0; t < TEXTURE_FORMAT_TABLES; ++t) InitializeTextureFormats(t);
  // The defaults are chosen from the tables just filled. Without one in table 0 there is no format
  // for the texture below, and Initialize fails.
  if (!InitializeDefaultTextureFormats()) return false;
  const NiPixelFormat& format = *m_apkDefaultTextureFormat[0];
  NiPixelDataPtr pixels = new NiPixelData(2, 1, format, 1, 1);
  if (uint8_t* bits = pixels->GetPixels()) {
    // One texel's size in bytes. At 32 bits per pixel, bytes 0 to 3 become 0x00 and bytes 4 to 7
    // become 0xFF, so the left texel is all zeros and the right one all ones.
    const uint32_t bytes = format.GetBitsPerPixel() / 8;
    std::memset(bits, 0x00, bytes);
    std::memset(bits + bytes, 0xFF, bytes);
  }
  NiTexture::FormatPrefs prefs;
  prefs.m_ePixelLayout = 6;
  prefs.m_eAlphaFmt = 0;
  prefs.m_eMipMapped = 0;
  m_spTwoTexelTexture = NiSourceTexture::Create(pixels, prefs);
  return true;
}

std::string NiDX9Renderer::GetDeviceDescription() const {
  std::string text;
  auto add = [&text](const char* part) {
    // Keeps the text to 31 characters by leaving out a part that would not fit. A pure,
    // multithreaded hardware device gives PURE MT HWVP, 12 characters.
    if (text.size() + std::strlen(part) < 32) text += part;
  };
  if (m_uiBehaviorFlags & CREATE_PUREDEVICE) add("PURE");
  if (m_uiBehaviorFlags & CREATE_MULTITHREADED) add(" MT");
  if (m_uiBehaviorFlags & CREATE_HARDWARE_VERTEXPROCESSING) add(" HWVP");
  if (m_uiBehaviorFlags & CREATE_MIXED_VERTEXPROCESSING) add(" MIXVP");
  if (m_uiBehaviorFlags & CREATE_SOFTWARE_VERTEXPROCESSING) add(" SWVP");
  return text;
}

const NiDX9PresentParams* NiDX9Renderer::GetPresentParams() const {
  Ni2DBuffer* back = GetDefaultBackBuffer();
  // The parameters live in the back buffer's renderer data, where Initialize had them stored. The
  // result is null when there is no default group or the data is of another class.
  auto* data = back ? dynamic_cast<NiDX9ImplicitBufferData*>(back->GetRendererData()) : nullptr;
  return data ? &data->GetPresentParams() : nullptr;
}

NiRenderTargetGroup* NiDX9Renderer::GetWindowGroup(uintptr_t window) const {
  // Uses find because operator[] would add an empty entry for an unknown window and cannot be
  // called on a const map.
  auto it = m_kWindowGroups.find(window);
  return it == m_kWindowGroups.end() ? nullptr : it->second.Get();
}

bool NiDX9Renderer::CreateDepthStencilRendererData(Ni2DBuffer* buffer, const NiPixelFormat* format,
                                                   uint16_t multiSample) {
  if (!buffer) return false;
  Ni2DBuffer* target = buffer;
  return NiDX9AdditionalDepthStencilBufferData::Create(this, target, format, multiSample) !=
         nullptr;
}

void NiDX9Renderer::SetErrorShader(NiShader* shader) {
  // Null is ignored, so an error shader once set can be replaced but not removed through this
  // method.
  if (!shader || shader == m_spErrorShader) return;
  m_spErrorShader = shader;
}

void NiDX9Renderer::SetMaxFogValue(float value) {
  // Zero, negative and NaN values become a tiny positive one, which keeps the division below
  // finite.
  if (!(value > 0.0f)) value = 0.00001f;
  m_fMaxFogValue = value;
  // A limit of 1 gives a factor of 0, and 0.5 gives 1.
  m_fMaxFogFactor = 1.0f / value - 1.0f;
  if (m_spRenderState) m_spRenderState->SetMaxFogValue(value);
}

void NiDX9Renderer::PurgeMaterialImpl(NiProperty* material) {
  auto* property = NiDynamicCast<NiMaterialProperty>(material);
  // The cast gives null for a property of another kind, and then nothing is released.
  if (property && m_spRenderState) m_spRenderState->GetMaterialCache().ReleaseRecord(property);
}

bool NiDX9Renderer::PurgeAllTextures() {
  // The list stays locked for the whole walk so that no texture joins or leaves it meanwhile. The
  // textures themselves remain and only lose their device data.
  NiCriticalSectionLock lock(NiTexture::GetListLock());
  for (NiTexture* t = NiTexture::GetListHead(); t; t = t->GetListNext())
    t->SetRendererData(nullptr);
  return true;
}

NiShaderDeclaration* NiDX9Renderer::CreateShaderDeclaration(uint32_t maxElementsPerStream,
                                                            uint32_t streams) {
  // More streams than the device reported cannot be bound, so such a declaration is refused.
  if (streams > m_uiMaxStreams) return nullptr;
  auto* declaration = new NiDX9ShaderDeclaration(maxElementsPerStream, streams);
  declaration->Initialize(this, maxElementsPerStream, streams);
  return declaration;
}

void NiDX9Renderer::TrackShaderDeclaration(NiD3DStreamDeclaration* declaration) {
  // The list holds plain pointers and does not keep declarations alive, so each has to be taken
  // out before it is destroyed. The destructor calls ForgetRenderer on the last entry until the
  // list is empty, which ends only if that call removes the entry.
  if (declaration) m_kDeclarations.push_back(declaration);
}

void NiDX9Renderer::ForgetShaderDeclaration(NiD3DStreamDeclaration* declaration) {
  for (size_t i = 0; i < m_kDeclarations.size(); ++i) {
    if (m_kDeclarations[i] != declaration) continue;
    // The last entry fills the gap, so removal needs no shifting but the list's order is not kept.
    // An unknown declaration changes nothing.
    m_kDeclarations[i] = m_kDeclarations.back();
    m_kDeclarations.pop_back();
    return;
  }
}

// --- the renderer interface ---

NiDepthStencilBuffer* NiDX9Renderer::GetDefaultDepthStencilBuffer() const {
  return m_spDefaultGroup ? m_spDefaultGroup->GetDepthStencilBuffer() : nullptr;
}

Ni2DBuffer* NiDX9Renderer::GetDefaultBackBuffer() const {
  return m_spDefaultGroup ? m_spDefaultGroup->GetBuffer(0) : nullptr;
}

const NiPixelFormat* NiDX9Renderer::FindClosestDepthStencilFormat(const NiPixelFormat* colorFormat,
                                                                  uint32_t depthBits,
                                                                  uint32_t stencilBits) {
  if (!m_pkDeviceDesc) return nullptr;
  // 0 is passed on when the caller names no colour format.
  const uint32_t target = colorFormat ? NiDX9PixelFormatToD3DFormat(*colorFormat) : 0;
  const NiDX9DisplayFormatInfo* display = m_pkDeviceDesc->GetFormatInfo(m_uiAdapterFormat);
  const uint32_t depth =
      display ? display->FindDepthStencilFormat(target, depthBits, stencilBits) : 0;
  if (!depth) return nullptr;
  // Each depth format is converted once and then kept in the map. The returned pointer belongs to
  // the renderer and must not be deleted by the caller.
  auto& cached = m_kDepthStencilFormats[depth];
  if (!cached) cached.reset(NiDX9CreatePixelFormat(depth));
  return cached.get();
}

bool NiDX9Renderer::CreateSourceTextureRendererData(NiSourceTexture* texture) {
  return MakeSourceTextureData(texture);
}

bool NiDX9Renderer::Do_BeginFrame() {
  if (!m_spDevice) return false;
  // A lost device (or one whose reset failed) skips the frame; that is not
  // a failure.
  m_bFrameSkipped = !LostDeviceRestore();
  // The caller carries on as if the frame had begun. Do_EndFrame sees the flag and makes no
  // EndScene call for a scene that was never opened.
  if (m_bFrameSkipped) return true;
  // Precached geometry is written now, a lock per shared vertex buffer.
  if (m_spGeometryPacking) m_spGeometryPacking->FlushPrecacheQueue();
  {
    // A copy (one that keeps its room, so frames do not allocate): a
    // party may leave the list while it is told.
    m_kFrameResources = m_kDeviceResources;
    for (const auto& entry : m_kFrameResources) entry.first->OnFrameBegin(*this);
  }
  // Texture effects gathered last frame may be gone.
  if (auto* shader =
          NiDX9CastLikely<NiD3DDefaultShader, NiD3DDefaultShader>(m_spDefaultShader.Get()))
    shader->ClearEffects();
  // The scene is opened only after precached geometry is written and the registered parties are
  // told. m_bInScene is set only once this has succeeded.
  if (m_spDevice->BeginScene() != Result::kOk) return false;
  m_bInScene = true;
  // What the last frame left unpresented is dropped.
  m_kPresentList.clear();
  return true;
}

bool NiDX9Renderer::Do_EndFrame() {
  // No scene was begun for a skipped frame, lost or not.
  if (m_bDeviceLost || m_bFrameSkipped) return true;
  if (!m_spDevice) return false;
  // Cleared before EndScene is called, so it is false even when that call fails.
  m_bInScene = false;
  // Skinned data repacks its positions once per counted frame.
  if (m_spVertexBufferManager) m_spVertexBufferManager->IncrementFrameCount();
  return m_spDevice->EndScene() == Result::kOk;
}

void NiDX9Renderer::SetBackgroundColor(const NiColorA& c) {
  // Packed as alpha, red, green, blue from the top byte down: opaque with red 1, green 0.5 and
  // blue 0 gives 0xFFFF7F00.
  m_uiBackground = uint32_t(ToByte(c.a)) << 24 | uint32_t(ToByte(c.r)) << 16 |
                   uint32_t(ToByte(c.g)) << 8 | ToByte(c.b);
}

void NiDX9Renderer::SetBackgroundColor(float r, float g, float b) {
  SetBackgroundColor(NiColorA{r, g, b, 1.0f});
}

void NiDX9Renderer::GetBackgroundColor(NiColorA& c) const {
  const float k = 1.0f / 255.0f;
  // Colours come back in steps of 1/255: 0.5 was stored as 127 and returns as about 0.498.
  c.a = float((m_uiBackground >> 24) & 0xFF) * k;
  c.r = float((m_uiBackground >> 16) & 0xFF) * k;
  c.g = float((m_uiBackground >> 8) & 0xFF) * k;
  c.b = float(m_uiBackground & 0xFF) * k;
}

NiDX9GeometryPacker* NiDX9Renderer::GetGeometryPacking() {
  // Made at the first request, and only while there is a device; otherwise the result is null. The
  // purge methods test the member directly, so a purge does not create a packer.
  if (!m_spGeometryPacking && m_spDevice)
    m_spGeometryPacking = std::make_unique<NiDX9GeometryPacker>(*this);
  return m_spGeometryPacking.get();
}

// Initialize calls this after the buffer managers are made.
void NiDX9Renderer::InstallGeometryPacker() { SetGeometryPacker(&NiDX9GeometryPacker::Pack); }

void NiDX9Renderer::PurgeGeometryDataImpl(NiGeometryData* data) {
  // The geometry has to go from both places: the packer's buffers and the geometry groups.
  if (m_spGeometryPacking) m_spGeometryPacking->PurgeGeometryBuffers(data);
  if (m_spGeometryGroups) m_spGeometryGroups->RemoveGeometry(data, nullptr);
}

void NiDX9Renderer::PurgeScreenTextureImpl(NiScreenTexture* texture) {
  // If no packer was ever made, it holds no buffers for the texture and there is nothing to free.
  if (m_spGeometryPacking) m_spGeometryPacking->PurgeScreenTextureBuffers(texture);
}

void NiDX9Renderer::PurgeSkinPartitionImpl(NiSkinPartition* partitions) {
  if (m_spGeometryPacking) m_spGeometryPacking->PurgeSkinPartitionBuffers(partitions);
}
