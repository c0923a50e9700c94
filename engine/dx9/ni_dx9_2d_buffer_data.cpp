/*
 * Connects the engine's 2D buffers to device surfaces: render-target textures and cube faces, the
 * device's own depth surface and back buffer, and extra depth surfaces made on request. Each
 * Create obtains a surface, reads its description, derives the pixel format and multisample code,
 * and attaches itself to a Ni2DBuffer. Surfaces are borrowed unless m_pkSurfaceDevice is set, and
 * that field decides whether ReleaseReferences gives the handle back. Across a device reset the
 * objects stay: Shutdown drops the old surface and Recreate fetches or makes a new one for the
 * same buffer.
 */
#include "engine/dx9/ni_dx9_2d_buffer_data.h"

#include <algorithm>
#include <vector>

#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Result;

NiClassRecord NiDX92DBufferData::ms_RTTI("NiDX92DBufferData", nullptr);
// The second argument is the base class's record, so NiDX9ImplicitBufferData leads through
// NiDX9OnscreenBufferData to NiDX92DBufferData, whose null ends the chain.
NiClassRecord NiDX9TextureBufferData::ms_RTTI("NiDX9TextureBufferData",
                                              &NiDX92DBufferData::ms_RTTI);
NiClassRecord NiDX9DepthStencilBufferData::ms_RTTI("NiDX9DepthStencilBufferData",
                                                   &NiDX92DBufferData::ms_RTTI);
NiClassRecord NiDX9ImplicitDepthStencilBufferData::ms_RTTI("NiDX9ImplicitDepthStencilBufferData",
                                                           &NiDX9DepthStencilBufferData::ms_RTTI);
NiClassRecord NiDX9AdditionalDepthStencilBufferData::ms_RTTI(
    "NiDX9AdditionalDepthStencilBufferData", &NiDX9DepthStencilBufferData::ms_RTTI);
NiClassRecord NiDX9OnscreenBufferData::ms_RTTI("NiDX9OnscreenBufferData",
                                               &NiDX92DBufferData::ms_RTTI);
NiClassRecord NiDX9ImplicitBufferData::ms_RTTI("NiDX9ImplicitBufferData",
                                               &NiDX9OnscreenBufferData::ms_RTTI);

// Named with its class because a virtual call in a destructor cannot reach derived overrides;
// their parts are already gone.
NiDX92DBufferData::~NiDX92DBufferData() { NiDX92DBufferData::ReleaseReferences(); }

void NiDX92DBufferData::ReleaseReferences() {
  // Releases the handle only when a device was recorded as its owner. Borrowed surfaces leave
  // m_pkSurfaceDevice null and are merely forgotten. Clearing both fields makes a second call
  // harmless.
  if (m_uiSurface && m_pkSurfaceDevice) m_pkSurfaceDevice->Release(m_uiSurface);
  m_uiSurface = 0;
  m_pkSurfaceDevice = nullptr;
  m_spFormat.reset();
  // The base holds a plain pointer to the format freed just above, so it must be cleared as well.
  SetPixelFormat(nullptr);
}

// Goes straight to the device and leaves the renderer's record of bound targets alone;
// SetRenderTarget goes through the renderer.
bool NiDX92DBufferData::BindAsRenderTarget(plat::gpu::Device* device, uint32_t index) {
  return device && m_uiSurface && device->SetRenderTarget(index, m_uiSurface) == Result::kOk;
}

bool NiDX92DBufferData::SetRenderTarget(NiDX9Renderer* renderer, uint32_t index) {
  // Only the colour targets the device can bind at once.
  return renderer && m_uiSurface && index < renderer->GetMaxBuffersPerRenderTargetGroup() &&
         renderer->BindRenderTarget(index, m_uiSurface);
}

void NiDX92DBufferData::ClearRenderTarget(NiDX9Renderer* renderer, uint32_t index) {
  // Index 0 is skipped because Direct3D 9 does not accept an empty first render target. An index
  // with nothing bound needs no device call.
  if (renderer && index >= 1 && index <= 3 && renderer->GetBoundRenderTarget(index))
    renderer->BindRenderTarget(index, 0);
}

bool NiDX92DBufferData::ClearDepthStencil(NiDX9Renderer* renderer) {
  // Nothing to unbind counts as success, and so does a missing renderer.
  if (!renderer || !renderer->GetBoundDepthStencil()) return true;
  return renderer->BindDepthStencil(0);
}

// Packs the sample count into the high byte and the quality into the low one: type 4 with quality
// 2 gives 0x0402. Type 0 is stored as one sample, 0x0100, and the nonmaskable type as 255.
uint16_t NiDX92DBufferData::ConvertMultisampleFromD3D(uint32_t type, uint32_t quality) {
  const uint32_t count = type == d3dpresent::MULTISAMPLE_NONMASKABLE ? 255 : type == 0 ? 1 : type;
  return uint16_t((count & 0xFF) << 8 | (quality & 0xFF));
}

void NiDX92DBufferData::ConvertMultisampleToD3D(uint16_t code, uint32_t& type, uint32_t& quality) {
  // Codes below 512 have a count of 0 or 1 in the high byte, and both mean no multisampling.
  const uint32_t count = code >= 512 ? uint32_t(code >> 8) : 1;
  // Counts above 16 have no type of their own and become nonmaskable, which also brings back the
  // 255 written by ConvertMultisampleFromD3D.
  type = count == 1 ? 0 : count >= 2 && count <= 16 ? count : d3dpresent::MULTISAMPLE_NONMASKABLE;
  quality = code & 0xFF;
}

uint16_t NiDX92DBufferData::PackMultisample(uint32_t samples, uint32_t quality) {
  // Held to 1 to 255 so that the count fits its byte: 0 becomes 1 and 300 becomes 255.
  const uint32_t count = samples < 1 ? 1 : samples > 255 ? 255 : samples;
  return uint16_t(count << 8 | (quality & 0xFF));
}

void NiDX92DBufferData::SetFormatFromD3D(uint32_t d3dFormat) {
  m_spFormat.reset(NiDX9CreatePixelFormat(d3dFormat));
  // Passes a plain pointer; m_spFormat keeps the ownership, so the two must change together.
  SetPixelFormat(m_spFormat.get());
}

// Makes a buffer only when the caller has none, and then hands it back through the reference. For
// an existing buffer the width, height and depth arguments are not used.
void NiDX92DBufferData::AttachTo(Ni2DBuffer*& buffer, uint32_t width, uint32_t height, bool depth) {
  if (!buffer)
    buffer = depth ? new NiDepthStencilBuffer(width, height) : new Ni2DBuffer(width, height);
  buffer->SetRendererData(this);
  // The way back to the buffer, which Recreate uses to resize it or to read its size.
  m_pkOwner = buffer;
}

// --- render-target textures ---

NiDX9TextureBufferData* NiDX9TextureBufferData::Create(plat::gpu::Device* device,
                                                       plat::gpu::Handle texture,
                                                       Ni2DBuffer*& buffer) {
  return Make(device, texture, -1, buffer);
}

NiDX9TextureBufferData* NiDX9TextureBufferData::CreateCubeFace(plat::gpu::Device* device,
                                                               plat::gpu::Handle cube,
                                                               uint32_t face, Ni2DBuffer*& buffer) {
  // Checked before the cast to int32_t: a huge value would turn negative there, and Make reads a
  // negative face as a plain texture.
  if (face >= 6) return nullptr;
  return Make(device, cube, int32_t(face), buffer);
}

// Shared by both creators: face -1 takes the top level of a plain texture, 0 to 5 the top level of
// that cube face. The caller's buffer is not touched until every device call has succeeded.
NiDX9TextureBufferData* NiDX9TextureBufferData::Make(plat::gpu::Device* device,
                                                     plat::gpu::Handle texture, int32_t face,
                                                     Ni2DBuffer*& buffer) {
  if (!device) return nullptr;
  auto* data = new NiDX9TextureBufferData;
  data->m_uiTexture = texture;
  plat::gpu::Handle surface = 0;
  const Result r = face < 0 ? device->GetSurfaceLevel(texture, 0, &surface)
                            : device->GetCubeMapSurface(texture, uint32_t(face), 0, &surface);
  if (r != Result::kOk) {
    NiDX9Diagnostic("NiDX9TextureBufferData::Create> FAILED- GetSurfaceLevel - %s",
                    NiDX9GetD3DErrorName(r));
    // No surface has been stored yet, so deleting the object releases nothing on the device.
    delete data;
    return nullptr;
  }
  plat::gpu::SurfaceDesc desc;
  if (device->GetSurfaceDesc(surface, &desc) != Result::kOk) {
    delete data;
    return nullptr;
  }
  data->m_uiSurface = surface;  // the texture's own level: never released here
  data->SetFormatFromD3D(desc.format);
  data->AttachTo(buffer, desc.width, desc.height, false);
  data->m_usMultiSample = ConvertMultisampleFromD3D(desc.multiSample, 0);
  return data;
}

void NiDX9TextureBufferData::ReleaseReferences() {
  // The texture handle is dropped without a release, as this object does not own it.
  m_uiTexture = 0;
  NiDX92DBufferData::ReleaseReferences();
}

// --- depth/stencil ---

NiDX9DepthStencilBufferData::~NiDX9DepthStencilBufferData() {
  // A depth surface still bound is unbound before it goes.
  if (m_pkDevice && m_uiSurface) {
    NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent();
    // The renderer's record is comparable only if it uses the same device, since a handle from
    // another device could have the same value. This runs before the base destructor, which clears
    // the handle and releases an owned surface.
    if (renderer && renderer->GetD3DDevice() == m_pkDevice &&
        renderer->GetBoundDepthStencil() == m_uiSurface) {
      m_pkDevice->SetDepthStencil(0);
      // The device was changed directly, so the renderer's record has to be brought into line by
      // hand.
      renderer->SetBoundDepthStencil(0);
    }
  }
}

bool NiDX9DepthStencilBufferData::BindAsDepthStencil(plat::gpu::Device* device) {
  // Unlike SetDepthTarget this does not refuse an empty handle, so a buffer without a surface
  // unbinds the present depth surface.
  return device && device->SetDepthStencil(m_uiSurface) == Result::kOk;
}

bool NiDX9DepthStencilBufferData::SetDepthTarget(NiDX9Renderer* renderer) {
  return renderer && m_uiSurface && renderer->BindDepthStencil(m_uiSurface);
}

bool NiDX9DepthStencilBufferData::HasDepth() const {
  // The surface is tested too, so a buffer that has been shut down reports no depth.
  return m_uiSurface && m_spFormat && NiDX9FindChannelBits(*m_spFormat, NiPixelFormat::COMP_DEPTH);
}

bool NiDX9DepthStencilBufferData::HasStencil() const {
  return m_uiSurface && m_spFormat &&
         NiDX9FindChannelBits(*m_spFormat, NiPixelFormat::COMP_STENCIL);
}

// Wraps the depth surface the device already has. m_pkSurfaceDevice stays null, so the surface is
// not released from here.
NiDX9ImplicitDepthStencilBufferData* NiDX9ImplicitDepthStencilBufferData::Create(
    plat::gpu::Device* device, Ni2DBuffer*& buffer) {
  if (!device) return nullptr;
  const plat::gpu::Handle surface = device->DepthStencilSurface();
  plat::gpu::SurfaceDesc desc;
  if (!surface || device->GetSurfaceDesc(surface, &desc) != Result::kOk) return nullptr;
  auto* data = new NiDX9ImplicitDepthStencilBufferData;
  data->m_pkDevice = device;
  data->m_uiSurface = surface;
  data->SetFormatFromD3D(desc.format);
  data->AttachTo(buffer, desc.width, desc.height, true);
  data->m_usMultiSample = ConvertMultisampleFromD3D(desc.multiSample, 0);
  // Records the surface as bound without a device call, because it is the one the device reports
  // as its depth surface.
  if (NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent())
    renderer->SetBoundDepthStencil(surface);
  return data;
}

bool NiDX9ImplicitDepthStencilBufferData::Recreate(plat::gpu::Device* device) {
  // The old handle has to go first, since the one fetched below replaces it.
  if (m_uiSurface) Shutdown();
  if (!device) return false;
  m_pkDevice = device;
  const plat::gpu::Handle surface = device->DepthStencilSurface();
  plat::gpu::SurfaceDesc desc;
  if (!surface || device->GetSurfaceDesc(surface, &desc) != Result::kOk) return false;
  m_uiSurface = surface;
  SetFormatFromD3D(desc.format);
  // The buffer object is kept and resized, so pointers to it remain good when the new surface has
  // another size. The multisample code keeps its value from Create.
  if (m_pkOwner) m_pkOwner->Resize(desc.width, desc.height);
  return true;
}

namespace {
// The lock and the list are function-local statics, so they are built at first use and do not
// depend on the order in which static objects are initialised.
NiCriticalSection& AdditionalLock() {
  static NiCriticalSection lock;
  return lock;
}
std::vector<NiDX9AdditionalDepthStencilBufferData*>& AdditionalList() {
  static std::vector<NiDX9AdditionalDepthStencilBufferData*> list;
  return list;
}
}  // namespace

NiDX9AdditionalDepthStencilBufferData::NiDX9AdditionalDepthStencilBufferData() {
  // Registers from the constructor, so an object is listed before it has a surface. If Create then
  // fails, its delete takes the entry out again.
  NiCriticalSectionLock lock(AdditionalLock());
  // Newest first, as the reset walks them.
  AdditionalList().insert(AdditionalList().begin(), this);
}

NiDX9AdditionalDepthStencilBufferData::~NiDX9AdditionalDepthStencilBufferData() {
  NiCriticalSectionLock lock(AdditionalLock());
  auto& list = AdditionalList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Needs m_pkOwner, m_uiD3DFormat and m_usMultiSample to be set, because size, format and samples
// come from them. The fields for the surface are written only after every step has succeeded.
bool NiDX9AdditionalDepthStencilBufferData::MakeSurface(plat::gpu::Device* device,
                                                        const char* label) {
  const plat::gpu::System* system = NiDX9Renderer::GetSystem();
  // Starts as a failure so that a missing system or renderer takes the same path as an unsupported
  // format.
  Result r = Result::kInvalidCall;
  if (system && m_pkRenderer)
    r = system->CheckFormat(m_pkRenderer->GetAdapter(), m_pkRenderer->GetDeviceKind(),
                            m_pkRenderer->GetAdapterFormat(),
                            plat::gpu::ResourceKind::kDepthStencil, m_uiD3DFormat);
  if (r != Result::kOk) {
    NiDX9Diagnostic("%s FAILED %s", label, NiDX9GetD3DErrorName(r));
    return false;
  }
  uint32_t type = 0, quality = 0;
  ConvertMultisampleToD3D(m_usMultiSample, type, quality);
  plat::gpu::Handle surface = 0;
  r = device->CreateDepthStencil(m_pkOwner->GetWidth(), m_pkOwner->GetHeight(), m_uiD3DFormat, type,
                                 &surface);
  if (r != Result::kOk) {
    NiDX9Diagnostic("%s FAILED %s", label, NiDX9GetD3DErrorName(r));
    return false;
  }
  plat::gpu::SurfaceDesc desc;
  if (device->GetSurfaceDesc(surface, &desc) != Result::kOk) {
    // The handle is not stored in the object yet, so no later clean-up would find it.
    device->Release(surface);
    return false;
  }
  m_uiSurface = surface;
  // Marks the surface as owned, so ReleaseReferences will hand it back to this device.
  m_pkSurfaceDevice = device;
  m_pkDevice = device;
  SetFormatFromD3D(desc.format);
  return true;
}

NiDX9AdditionalDepthStencilBufferData* NiDX9AdditionalDepthStencilBufferData::Create(
    NiDX9Renderer* renderer, Ni2DBuffer*& buffer, const NiPixelFormat* format,
    uint16_t multiSample) {
  // A buffer must be given here, because its width and height decide the size of the new surface.
  if (!format || !buffer || !renderer || !renderer->GetD3DDevice()) return nullptr;
  const uint32_t d3d = NiDX9PixelFormatToD3DFormat(*format);
  if (d3d == 0) return nullptr;
  auto* data = new NiDX9AdditionalDepthStencilBufferData;
  data->m_pkRenderer = renderer;
  data->m_uiD3DFormat = d3d;
  data->m_usMultiSample = multiSample;
  // Set ahead of AttachTo because MakeSurface reads the size through it. Attaching waits for
  // success, so a failure leaves the caller's buffer without a link to the deleted object.
  data->m_pkOwner = buffer;
  if (!data->MakeSurface(renderer->GetD3DDevice(),
                         "NiDX9AdditionalDepthStencilBufferData::Create>")) {
    delete data;
    return nullptr;
  }
  data->AttachTo(buffer, buffer->GetWidth(), buffer->GetHeight(), true);
  return data;
}

bool NiDX9AdditionalDepthStencilBufferData::Recreate(plat::gpu::Device* device) {
  if (m_uiSurface) Shutdown();
  // An object whose first creation did not get as far as a format or owner has nothing to rebuild
  // from.
  if (!m_uiD3DFormat || !device || !m_pkOwner) return false;
  return MakeSurface(device, "NiDX9AdditionalDepthStencilBufferData::Recreate>");
}

void NiDX9AdditionalDepthStencilBufferData::ReleaseReferences() {
  NiDX92DBufferData::ReleaseReferences();
}

uint32_t NiDX9AdditionalDepthStencilBufferData::GetLiveCount() {
  NiCriticalSectionLock lock(AdditionalLock());
  return uint32_t(AdditionalList().size());
}

// Direct3D 9 refuses to reset a device while surfaces like these exist, so this runs before the
// reset and RecreateAll after it. The objects stay listed, which is how RecreateAll finds them.
// Nothing called in the loop may create or destroy such an object, as that would change the list
// during the walk.
void NiDX9AdditionalDepthStencilBufferData::ShutdownAll() {
  NiCriticalSectionLock lock(AdditionalLock());
  for (auto* data : AdditionalList()) data->Shutdown();
}

void NiDX9AdditionalDepthStencilBufferData::RecreateAll(plat::gpu::Device* device) {
  NiCriticalSectionLock lock(AdditionalLock());
  // Results are not collected, so one failure does not stop the rest; that buffer simply stays
  // without a surface.
  for (auto* data : AdditionalList()) data->Recreate(device);
}

// --- the back buffer ---

NiDX9ImplicitBufferData* NiDX9ImplicitBufferData::Create(plat::gpu::Device* device,
                                                         const NiDX9PresentParams& params,
                                                         Ni2DBuffer*& buffer) {
  if (!device) return nullptr;
  const plat::gpu::Handle surface = device->BackBuffer();
  plat::gpu::SurfaceDesc desc;
  if (!surface || device->GetSurfaceDesc(surface, &desc) != Result::kOk) return nullptr;
  auto* data = new NiDX9ImplicitBufferData;
  // Keeps a copy of the presentation parameters with the buffer.
  data->m_kParams = params;
  data->m_pkDevice = device;
  data->m_uiSurface = surface;
  data->SetFormatFromD3D(desc.format);
  NiDX9Diagnostic("NiDX9Renderer::Create> Using %s backbuffer format\n",
                  NiDX9GetD3DFormatName(desc.format));
  data->AttachTo(buffer, desc.width, desc.height, false);
  data->m_usMultiSample =
      ConvertMultisampleFromD3D(params.MultiSampleType, params.MultiSampleQuality);
  return data;
}

bool NiDX9ImplicitBufferData::DisplayFrame() {
  // Gives false when there is no device, as after ReleaseReferences, or when presenting fails.
  return m_pkDevice && m_pkDevice->Present() == Result::kOk;
}

bool NiDX9ImplicitBufferData::Recreate(plat::gpu::Device* device) {
  if (m_uiSurface) Shutdown();
  if (NiDX9Renderer* renderer = NiDX9Renderer::GetCurrent()) {
    // Both records are cleared even if no new device follows, so that handles from before the
    // reset are not taken for current bindings.
    renderer->SetBoundRenderTarget(0, 0);
    renderer->SetBoundDepthStencil(0);
  }
  // Set after the Shutdown above, because ReleaseReferences in this class nulls the pointer.
  m_pkDevice = device;
  if (!device) return false;
  const plat::gpu::Handle surface = device->BackBuffer();
  plat::gpu::SurfaceDesc desc;
  if (!surface || device->GetSurfaceDesc(surface, &desc) != Result::kOk) return false;
  m_uiSurface = surface;
  if (m_pkOwner) m_pkOwner->Resize(desc.width, desc.height);
  SetFormatFromD3D(desc.format);
  NiDX9Diagnostic("NiDX9Renderer::Recreate> Using %s backbuffer format\n",
                  NiDX9GetD3DFormatName(desc.format));
  return true;
}

void NiDX9ImplicitBufferData::ReleaseReferences() {
  NiDX92DBufferData::ReleaseReferences();
  // The base does not know this pointer; clearing it makes DisplayFrame fail until Recreate
  // supplies a device.
  m_pkDevice = nullptr;
}
