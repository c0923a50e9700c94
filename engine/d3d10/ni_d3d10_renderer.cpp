/*
 * Brings a D3D10 device up and down and manages the renderer data attached to engine objects.
 * Create makes the object and Initialize does the work in order: the device, the helpers built on
 * it, an optional swap chain with its render target group, then shader versions, materials and the
 * error shader. The destructor drops what depends on the device before its own reference to the
 * device. The texture methods attach renderer data on first need and PurgeTexture detaches it,
 * while the default-buffer getters rely on the group that Initialize may have stored.
 */
#include "engine/d3d10/ni_d3d10_renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ni_av_object.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_screen_elements.h"
#include "engine/core/ni_shadow_manager.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/d3d10/ni_d3d10_2d_buffer_data.h"
#include "engine/d3d10/ni_d3d10_device_state.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_error_shader.h"
#include "engine/d3d10/ni_d3d10_geometry_data.h"
#include "engine/d3d10/ni_d3d10_library.h"
#include "engine/d3d10/ni_d3d10_render_state_manager.h"
#include "engine/d3d10/ni_d3d10_resource_creator.h"
#include "engine/d3d10/ni_d3d10_texture_data.h"
#include "engine/d3d10/ni_d3d10_vertex_packing.h"
#include "engine/core/ni_rendered_cube_map.h"
#include "engine/core/ni_source_cube_map.h"
#include "engine/core/ni_source_texture.h"
#include "platform/log.h"

namespace rt = plat::gpu::rt;

NiImplementRTTI(NiD3D10Renderer, NiRenderer);

namespace {

// Elements 0, 5, 10 and 15 are the diagonal, so row and column order make no difference.
void Identity(float m[16]) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

}  // namespace

// --- Settings ---------------------------------------------------------------------------------

NiD3D10RendererSettings::NiD3D10RendererSettings() {
  // Full screen unless the window constructor, which runs this one first, turns it round.
  m_kSwapChain.windowed = false;
  m_kSwapChain.flags = 2;  // the mode may switch
}

NiD3D10RendererSettings::NiD3D10RendererSettings(uintptr_t window, uint32_t clientWidth,
                                                 uint32_t clientHeight)
    : NiD3D10RendererSettings() {
  m_kSwapChain.window = window;
  m_kSwapChain.windowed = true;
  m_kSwapChain.mode.width = clientWidth;
  m_kSwapChain.mode.height = clientHeight;
  // A window to draw in calls for a swap chain, so Initialize will also build the default render
  // target group.
  m_bCreateSwapChain = true;
  m_bAssociateWindow = true;
}

// --- Creation and shutdown --------------------------------------------------------------------

NiD3D10Renderer::NiD3D10Renderer() : m_kFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 1.0f, false) {
  // Gives the matrices a defined value before anyone sets a camera. No device exists yet; that is
  // left to Initialize.
  Identity(m_afView);
  Identity(m_afInvView);
  Identity(m_afProj);
  Identity(m_afModel);
}

NiD3D10Renderer::~NiD3D10Renderer() {
  m_spScreenTextureShape = nullptr;
  // The views go before the device: buffers of the window groups first.
  for (auto& [window, group] : m_kWindowMap) {
    // The map may hold a window without a group.
    if (!group) continue;
    for (uint32_t i = 0; i < group->GetBufferCount(); ++i)
      if (Ni2DBuffer* buffer = group->GetBuffer(i)) buffer->SetRendererData(nullptr);
    if (NiDepthStencilBuffer* depth = group->GetDepthStencilBuffer())
      depth->SetRendererData(nullptr);
  }
  m_kWindowMap.clear();
  TearDownMaterials();
  PurgeAllTextures();
  // Each owner is handed this renderer to purge itself, so this must run while the helpers
  // released below still exist.
  PurgeRendererDataOwners();
  m_kPresentList.clear();
  m_spErrorShader = nullptr;
  m_kGeometryData.clear();
  // The constant buffers and the render state were both given a raw pointer to the device state,
  // so they must go before it.
  m_pkConstantBuffers.reset();
  m_pkRenderState.reset();
  m_pkDeviceState.reset();
  m_pkResourceCreator.reset();
  m_spDefaultGroup = nullptr;
  m_spDevice.reset();
  m_spSystemDesc = nullptr;
}

bool NiD3D10Renderer::Create(const NiD3D10RendererSettings& settings,
                             NiPointer<NiD3D10Renderer>& slot) {
  // Clearing the slot first lets go of a previous renderer before the new one is constructed. The
  // slot holds the new renderer even when this returns false, so callers must check the result and
  // not the pointer.
  slot = nullptr;
  slot = new NiD3D10Renderer;
  return slot->Initialize(settings);
}

NiD3D10Renderer* NiD3D10Renderer::GetRenderer() {
  // The class record is checked before the cast, so the result is null both when there is no
  // renderer and when the current one is of another kind.
  return static_cast<NiD3D10Renderer*>(
      NiRenderer::GetRenderer() &&
              NiRenderer::GetRenderer()->GetClassRecord()->IsKindOf(&NiD3D10Renderer::ms_RTTI)
          ? NiRenderer::GetRenderer()
          : nullptr);
}

bool NiD3D10Renderer::Initialize(const NiD3D10RendererSettings& settings) {
  if (m_bInitialized) {
    NiD3D10Warning("Attempting to initialize renderer that is already initialized.");
    return false;
  }
  if (CreateDevice(settings)) {
    // The device state comes first because the render state and the constant buffers take its
    // pointer.
    m_pkDeviceState = std::make_unique<NiD3D10DeviceState>(m_spDevice);
    m_pkRenderState =
        std::make_unique<NiD3D10RenderStateManager>(m_spDevice, m_pkDeviceState.get());
    m_pkResourceCreator = std::make_unique<NiD3D10ResourceCreator>(m_spDevice);
    m_pkConstantBuffers = std::make_unique<NiD3D10ConstantBufferBindings>(m_pkDeviceState.get());
    // Without a swap chain the renderer is complete but has no default group, and the
    // default-buffer getters return null. In the chain of conditions below, each declared variable
    // stays in scope for the later branches, which is how the group's creation can use the swap
    // chain.
    if (!m_kSettings.m_bCreateSwapChain) {
      m_bInitialized = true;
    } else if (std::shared_ptr<rt::SwapChain> chain =
                   CreateSwapChain(m_kSettings.m_kSwapChain, m_kSettings.m_uiOutputIndex);
               !chain) {
      NiD3D10Warning(
          "Initialization failed because default swap chain could not be created; destroying "
          "D3D10 Device.");
    } else if (NiRenderTargetGroup* group = CreateRenderTargetGroupFromSwapChain(
                   chain, m_kSettings.m_bCreateDepthStencilBuffer,
                   m_kSettings.m_eDepthStencilFormat);
               !group) {
      NiD3D10Warning(
          "Initialization failed because NiRenderTargetGroup for default swap chain could not be "
          "created; destroying D3D10 Device.");
    } else {
      m_spDefaultGroup = group;
      // Filed under its window too, because the destructor finds the buffers to release by walking
      // this map.
      m_kWindowMap[m_kSettings.m_kSwapChain.window] = group;
      m_bInitialized = true;
    }
  }
  // The flag is set in just two branches above, so a failure of the device, the swap chain or the
  // group ends here.
  if (!m_bInitialized) {
    m_spDevice.reset();
    return false;
  }
  if (m_kSettings.m_bAssociateWindow && m_spSystemDesc && m_spSystemDesc->GetFactory())
    m_spSystemDesc->GetFactory()->MakeWindowAssociation(m_kSettings.m_kSwapChain.window,
                                                        m_kSettings.m_uiWindowAssociationFlags);
  SetShaderVersions();
  SetUpMaterials();
  // The library's start makes it; a renderer made without the library
  // started (tests) makes it itself.
  NiD3D10CreateConverterTable();
  m_spErrorShader = new NiD3D10ErrorShader;
  m_spErrorShader->Initialize();
  m_bOccluded = false;
  m_bDeviceLost = false;
  return true;
}

namespace {
// The high word marks the shader kind and the low word holds major and minor in a byte each:
// version 4.0 gives 0xFFFE0400 and 1.1 gives 0xFFFE0101. The shift binds tighter than the bitwise
// or, so no brackets are needed.
uint32_t VertexVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }
uint32_t GeometryVersion(uint32_t major, uint32_t minor) {
  return 0xFFFD0000u | major << 8 | minor;
}
uint32_t PixelVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }
constexpr uint32_t kPlatformWord = 32;
}  // namespace

void NiD3D10Renderer::SetShaderVersions() {
  m_uiVertexShaderVersion = VertexVersion(4, 0);
  m_uiGeometryShaderVersion = GeometryVersion(4, 0);
  m_uiPixelShaderVersion = PixelVersion(4, 0);
  // There may be no shadow manager, and then only the renderer's own versions are set.
  if (NiShadowManager* shadows = NiShadowManager::GetShadowManager())
    shadows->SetShaderVersions(4, 0, 4, 0, 4, 0);
  // Three words each for vertex, geometry and pixel, three zeros and the platform word make
  // thirteen. With a smaller SHADER_VERSION_WORDS this would not compile, and with a larger one
  // the tail would be zero.
  const uint32_t record[SHADER_VERSION_WORDS] = {VertexVersion(4, 0),
                                                 VertexVersion(1, 1),
                                                 VertexVersion(4, 0),
                                                 GeometryVersion(4, 0),
                                                 GeometryVersion(4, 0),
                                                 GeometryVersion(4, 0),
                                                 PixelVersion(4, 0),
                                                 PixelVersion(1, 1),
                                                 PixelVersion(4, 0),
                                                 0,
                                                 0,
                                                 0,
                                                 kPlatformWord};
  std::copy(std::begin(record), std::end(record), m_auiShaderVersions);
}

bool NiD3D10Renderer::CreateDevice(const NiD3D10RendererSettings& settings) {
  // The corrections below go into this copy, so the caller's settings stay as passed and
  // m_kSettings shows what was really used.
  m_kSettings = settings;
  NiD3D10SystemDesc::GetSystemDesc(m_spSystemDesc);
  // Enumeration runs only if the system description has not been through it already.
  if (!m_spSystemDesc->IsEnumerated() && !m_spSystemDesc->Enumerate()) {
    NiD3D10Warning("System enumeration failed; device cannot be created.");
    return false;
  }
  // Adapter -1 is the request for the reference driver, whatever driver type was set.
  if (m_kSettings.m_iAdapterIndex == -1) m_kSettings.m_eDriverType = rt::DriverType::kReference;
  // An index past the end falls back to adapter 0. The cast makes other negative values huge, so
  // -2 also ends up as 0; -1 has to be excluded or it would too.
  if (m_kSettings.m_iAdapterIndex != -1 &&
      uint32_t(m_kSettings.m_iAdapterIndex) >= m_spSystemDesc->GetAdapterCount())
    m_kSettings.m_iAdapterIndex = 0;
  const rt::Adapter* adapter = nullptr;
  // The reference driver runs without an adapter, so the index becomes -1 even if a valid one was
  // given with that driver type.
  if (m_kSettings.m_eDriverType == rt::DriverType::kReference) {
    m_kSettings.m_iAdapterIndex = -1;
  } else {
    const NiD3D10AdapterDesc* desc =
        m_spSystemDesc->GetAdapter(uint32_t(m_kSettings.m_iAdapterIndex));
    adapter = desc ? desc->GetAdapter() : nullptr;
  }
  std::shared_ptr<rt::Device> device;
  rt::Status s;
  {
    // One lock covers both loading the library and the creation call, and it is released before
    // errors are reported.
    const std::lock_guard<std::recursive_mutex> hold(NiD3D10GetD3D10Lock());
    if (!NiD3D10EnsureLibrary()) {
      NiD3D10Warning("D3D10 library failed loading; device cannot be created.");
      return false;
    }
    s = NiD3D10CallCreateDevice(adapter, m_kSettings.m_eDriverType, m_kSettings.m_uiCreateFlags,
                                &device);
  }
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return false;
  }
  // A success status alone is not enough; the pointer is checked separately.
  if (!device) {
    NiD3D10ReportError(NID3D10ERROR_DEVICE_CREATION_FAILED,
                       "No error message from D3D10, but device is NULL.");
    return false;
  }
  // Stored only after both checks, so a failed attempt leaves the member as it was.
  // CheckFormatSupport reads the member and must come afterwards.
  m_spDevice = std::move(device);
  m_iAdapterIndex = m_kSettings.m_iAdapterIndex;
  CheckFormatSupport();
  return true;
}

// --- Formats ----------------------------------------------------------------------------------

void NiD3D10Renderer::CheckFormatSupport() {
  // Without a device the table keeps its previous contents.
  if (m_spDevice) NiD3D10CheckFormatSupport(*m_spDevice, m_auiFormatSupport);
}

bool NiD3D10Renderer::IsFormatSupported(rt::Format format, uint32_t bits) const {
  // One matching bit is enough: asking for 0x6 succeeds for a format that has only 0x2. Asking for
  // 0 gives false.
  return (GetFormatSupport(format) & bits) != 0;
}

// The colour format is ignored; the choice rests on the device's format table and the two bit
// counts.
const NiPixelFormat* NiD3D10Renderer::FindDepthStencilFormat(const NiPixelFormat*,
                                                             uint32_t depthBits,
                                                             uint32_t stencilBits) {
  return NiD3D10FindDepthStencilFormat(m_auiFormatSupport, depthBits, stencilBits);
}

const NiPixelFormat* NiD3D10Renderer::FindClosestDepthStencilFormat(const NiPixelFormat* color,
                                                                    uint32_t depthBits,
                                                                    uint32_t stencilBits) {
  return FindDepthStencilFormat(color, depthBits, stencilBits);
}

NiShaderDeclaration* NiD3D10Renderer::CreateShaderDeclaration(uint32_t maxEntriesPerStream,
                                                              uint32_t streams) {
  // The leading colons reach the free function of the same name; without them the method would
  // call itself.
  return ::CreateShaderDeclaration(maxEntriesPerStream, streams);
}

// --- Simple values ----------------------------------------------------------------------------

void NiD3D10Renderer::SetBackgroundColor(const NiColorA& color) {
  m_afBackground[0] = color.r;
  m_afBackground[1] = color.g;
  m_afBackground[2] = color.b;
  m_afBackground[3] = color.a;
}

void NiD3D10Renderer::SetBackgroundColor(const NiColor& color) {
  // A colour without alpha is taken as fully opaque.
  SetBackgroundColor(NiColorA{color.r, color.g, color.b, 1.0f});
}

void NiD3D10Renderer::GetBackgroundColor(NiColorA& color) const {
  color = NiColorA{m_afBackground[0], m_afBackground[1], m_afBackground[2], m_afBackground[3]};
}

bool NiD3D10Renderer::PurgeAllTextures() {
  // The list lock is held for the whole walk. PurgeTexture detaches renderer data but does not
  // unlink the texture, so moving on to the next one still works.
  NiTexture::GetListLock().Lock();
  for (NiTexture* texture = NiTexture::GetListHead(); texture; texture = texture->GetListNext())
    if (texture->GetRendererData()) PurgeTexture(texture);
  NiTexture::GetListLock().Unlock();
  return true;
}

void NiD3D10Renderer::PurgeSkinInstanceData(NiSkinInstance* skin) {
  if (!skin) return;
  NiSkinInstance::RendererPalette& palette = skin->GetRendererPalette();
  palette.m_kPalette.clear();
  // Clearing a vector keeps its memory; shrinking asks for it to be given back. The counts below
  // must drop to 0 as well, or they would promise room that is gone.
  palette.m_kPalette.shrink_to_fit();
  palette.m_kSkinWorld.clear();
  palette.m_kSkinWorld.shrink_to_fit();
  palette.m_uiCapacity = 0;
  palette.m_uiBones = 0;
}

void NiD3D10Renderer::AddRendererDataOwner(NiAVObject* object) {
  // Raw pointers are stored and duplicates are kept, so an object added twice is purged twice.
  if (object) m_kRendererDataOwners.push_back(object);
}

bool NiD3D10Renderer::FindRendererDataOwner(const NiAVObject* object) const {
  return std::find(m_kRendererDataOwners.begin(), m_kRendererDataOwners.end(), object) !=
         m_kRendererDataOwners.end();
}

void NiD3D10Renderer::PurgeRendererDataOwners() {
  while (!m_kRendererDataOwners.empty()) {
    // The entry is removed before the object is called, and the loop tests the list afresh each
    // time, so owners added during a purge are handled too and no iterator can go stale.
    NiAVObject* object = m_kRendererDataOwners.back();
    m_kRendererDataOwners.pop_back();
    object->PurgeRendererData(this);
  }
}

bool NiD3D10Renderer::SetHorizontalMirror(bool mirror) {
  m_bMirror = mirror;
  // The render state exists only after Initialize has made it. It flips the winding when states
  // are next committed.
  if (m_pkRenderState) m_pkRenderState->SetMirror(mirror);
  return true;
}

void NiD3D10Renderer::SetFogMaximum(float value) {
  // Keeps the division below away from zero and negative values.
  if (value <= 0.0f) value = 0.00001f;
  m_fFogMax = value;
  // A maximum of 1 gives scale 0, 0.5 gives 1, and a maximum above 1 gives a negative scale, such
  // as -0.5 for 2.
  m_fFogScale = 1.0f / value - 1.0f;
}

NiRenderTargetGroup* NiD3D10Renderer::GetDefaultRenderTargetGroup() const {
  return m_spDefaultGroup;
}
NiDepthStencilBuffer* NiD3D10Renderer::GetDefaultDepthStencilBuffer() const {
  return m_spDefaultGroup ? m_spDefaultGroup->GetDepthStencilBuffer() : nullptr;
}
Ni2DBuffer* NiD3D10Renderer::GetDefaultBackBuffer() const {
  return m_spDefaultGroup ? m_spDefaultGroup->GetBuffer(0) : nullptr;
}

// --- Textures ---------------------------------------------------------------------------------

bool NiD3D10Renderer::CreateSourceTextureRendererData(NiSourceTexture* texture) {
  if (!texture) return false;
  LockSourceDataCriticalSection();
  // The test is made inside the critical section, so two threads asking for the same texture do
  // not both create its data. Data that already exists counts as success.
  if (!texture->GetRendererData()) NiD3D10SourceTextureData::Create(texture);
  // Success is read from the texture itself, and before the lock is released.
  const bool made = texture->GetRendererData() != nullptr;
  UnlockSourceDataCriticalSection();
  return made;
}

// A cube map takes the same locked path as a flat source texture, and null gives false there.
bool NiD3D10Renderer::CreateSourceCubeMapRendererData(NiSourceCubeMap* cubeMap) {
  return CreateSourceTextureRendererData(cubeMap);
}

bool NiD3D10Renderer::PrecacheTexture(NiTexture* texture) {
  auto* source = NiDynamicCast<NiSourceTexture>(texture);
  // Only source textures are created on demand here. Another kind succeeds only if it already has
  // its data, and null fails.
  if (!source) return texture && texture->GetRendererData();
  return CreateSourceTextureRendererData(source);
}

bool NiD3D10Renderer::CreateRenderedTextureRendererData(NiRenderedTexture* texture,
                                                        uint32_t multiSample) {
  if (!texture) return false;
  // Cube maps take their own path, and the multisample argument is not passed on to it.
  if (auto* cube = NiDynamicCast<NiRenderedCubeMap>(texture))
    return CreateRenderedCubeMapRendererData(cube);
  // Existing data is kept even if it was made with another multisample value. Only the low 16 bits
  // of the argument are used.
  return texture->GetRendererData() ||
         NiD3D10RenderedTextureData::Create(texture, uint16_t(multiSample));
}

bool NiD3D10Renderer::CreateRenderedCubeMapRendererData(NiRenderedCubeMap* cubeMap) {
  if (!cubeMap) return false;
  return cubeMap->GetRendererData() || NiD3D10RenderedTextureData::Create(cubeMap, 256);
}

bool NiD3D10Renderer::PurgeTexture(NiTexture* texture) {
  // The cast gives null for a missing texture, for one without data and for data of another class;
  // all three are left alone and reported as success.
  auto* data = texture ? dynamic_cast<NiD3D10TextureData*>(texture->GetRendererData()) : nullptr;
  if (!data) return true;
  if (data->IsRenderedTexture()) {
    // The cube map is tested first because it has six face buffers to release, where the other
    // branch clears a single one.
    if (auto* cube = NiDynamicCast<NiRenderedCubeMap>(texture)) {
      for (uint32_t face = 0; face < 6; ++face)
        if (Ni2DBuffer* buffer = cube->GetFaceBuffer(face)) buffer->SetRendererData(nullptr);
    } else if (auto* rendered = NiDynamicCast<NiRenderedTexture>(texture)) {
      if (Ni2DBuffer* buffer = rendered->GetBuffer()) buffer->SetRendererData(nullptr);
    }
  }
  // The texture's own data goes last, since the branch above still asks it whether the texture is
  // a rendered one.
  texture->SetRendererData(nullptr);
  return true;
}
