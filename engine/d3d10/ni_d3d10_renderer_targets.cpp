// Swap chains, render-target groups, clears, presentation and screenshots.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/d3d10/ni_d3d10_2d_buffer_data.h"
#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_renderer.h"
#include "engine/d3d10/ni_d3d10_resource_creator.h"
#include "engine/dx9/ni_d3d_screen_shot.h"

namespace rt = plat::gpu::rt;

namespace {

// Null stands for no buffer, no renderer data or data of another type alike, so callers can pass
// GetBuffer(i) straight in, even for an empty slot.
NiD3D102DBufferData* DataOf(const Ni2DBuffer* buffer) {
  return buffer ? dynamic_cast<NiD3D102DBufferData*>(buffer->GetRendererData()) : nullptr;
}

// Puts plain and array views of one kind together, so that a group can mix them. Whether a view is
// an array is asked separately, through IsArray.
enum class Family { kBuffer, k1D, k2D, k2DMS, k3D, kOther };
Family FamilyOf(uint32_t d) {
  switch (d) {
    case 1:
      return Family::kBuffer;
    case 2:
    case 3:
      return Family::k1D;
    case rt::dim::kRtTexture2D:
    case rt::dim::kRtTexture2DArray:
      return Family::k2D;
    case rt::dim::kRtTexture2DMS:
    case rt::dim::kRtTexture2DMSArray:
      return Family::k2DMS;
    case 8:
      return Family::k3D;
    default:
      return Family::kOther;
  }
}
bool IsArray(uint32_t d) {
  return d == 3 || d == rt::dim::kRtTexture2DArray || d == rt::dim::kRtTexture2DMSArray;
}
// Depth views: the plain and array dimension of each colour family.
bool DepthMatches(Family family, bool colourArray, uint32_t colourSlices, uint32_t depthDim,
                  uint32_t depthSlices) {
  uint32_t plain = 0, array = 0;
  switch (family) {
    case Family::k1D:
      // Depth views are numbered from 1 for the plain one-dimensional kind, while colour views
      // have buffers at 1 and start that kind at 2. The two sets of numbers must not be compared
      // directly.
      plain = 1, array = 2;
      break;
    case Family::k2D:
      plain = rt::dim::kDsTexture2D, array = rt::dim::kDsTexture2DArray;
      break;
    case Family::k2DMS:
      plain = rt::dim::kDsTexture2DMS, array = rt::dim::kDsTexture2DMSArray;
      break;
    default:
      return false;
  }
  // An array of one slice counts as equal to a plain view, on either side. A plain colour view
  // accepts a plain depth view or an array of 1; a colour array of 6 needs a depth array of 6.
  if (!colourArray) return depthDim == plain || (depthDim == array && depthSlices == 1);
  return (depthDim == plain && colourSlices == 1) ||
         (depthDim == array && depthSlices == colourSlices);
}

}  // namespace

std::shared_ptr<rt::SwapChain> NiD3D10Renderer::CreateSwapChain(const rt::SwapChainDesc& desc,
                                                                uint32_t outputIndex) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call CreateSwapChain without a valid device.");
    return nullptr;
  }
  // The caller's description is const, and the display mode may be replaced below, so the work is
  // done on a copy.
  rt::SwapChainDesc copy = desc;
  // -1 means that no adapter was chosen; the requested mode is then used unchanged.
  if (m_iAdapterIndex != -1 && m_spSystemDesc) {
    if (const NiD3D10AdapterDesc* adapter = m_spSystemDesc->GetAdapter(uint32_t(m_iAdapterIndex))) {
      // An output the adapter doesn't have falls back to the first one.
      if (outputIndex >= adapter->GetOutputCount()) outputIndex = 0;
      if (const NiD3D10OutputDesc* output = adapter->GetOutput(outputIndex)) {
        // Starts out as the requested mode, which is what remains if the search writes nothing.
        // The status of the search is not looked at.
        rt::ModeDesc closest = copy.mode;
        output->GetOutput()->FindClosestMatchingMode(desc.mode, &closest);
        copy.mode = closest;
      }
    }
  }
  rt::Factory* factory = m_spSystemDesc ? m_spSystemDesc->GetFactory() : nullptr;
  std::shared_ptr<rt::SwapChain> chain;
  // Having no factory is turned into an error status, so that it is reported the same way as a
  // failed call.
  const rt::Status s =
      factory ? factory->CreateSwapChain(*m_spDevice, copy, &chain) : rt::Status::kInvalidArg;
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_SWAP_CHAIN_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return nullptr;
  }
  // Success without a swap chain has no status worth printing, so it gets a message of its own;
  // the caller receives null in both cases.
  if (!chain)
    NiD3D10ReportError(NID3D10ERROR_SWAP_CHAIN_CREATION_FAILED,
                       "No error message from D3D10, but swap chain is NULL.");
  return chain;
}

NiRenderTargetGroup* NiD3D10Renderer::CreateRenderTargetGroupFromSwapChain(
    std::shared_ptr<rt::SwapChain> swapChain, bool createDepthStencil, rt::Format depthFormat) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call CreateRenderTargetGroupFromSwapChain without a valid device.");
    return nullptr;
  }
  if (!swapChain) {
    NiD3D10Warning("Can't call CreateRenderTargetGroupFromSwapChain without a valid swap chain.");
    return nullptr;
  }
  Ni2DBuffer* raw = nullptr;
  if (!NiD3D10SwapChainBufferData::Create(std::move(swapChain), raw)) return nullptr;
  // The raw pointer goes into a counted one at once, so the buffer is owned while the depth buffer
  // is being made.
  const Ni2DBufferPtr colour = raw;
  NiDepthStencilBufferPtr depth;
  if (createDepthStencil) {
    // The requested depth format is used only if the device supports it for depth; otherwise a
    // buffer compatible with the colour buffer is made instead.
    if (IsFormatSupported(depthFormat, rt::support::kDepthStencil)) {
      const Ni2DBufferData* data = colour->GetRendererData();
      // 256 stands for one sample at quality 0 in the packed form that
      // CreateDepthStencilRendererData takes apart.
      depth = NiDepthStencilBuffer::Create(colour->GetWidth(), colour->GetHeight(), this,
                                           NiD3D10GetPixelFormat(depthFormat),
                                           data ? data->GetMultiSample() : 256);
    } else {
      depth = NiDepthStencilBuffer::CreateCompatible(colour, this);
    }
    // Failing to make the depth buffer is not fatal: the group is still created, with a null depth
    // buffer.
    if (!depth)
      NiD3D10Warning(
          "Compatible depth/stencil buffer could not be created; render target group will have "
          "no depth/stencil buffer.");
  }
  return NiRenderTargetGroup::Create(colour, this, depth);
}

bool NiD3D10Renderer::CreateDepthStencilRendererData(Ni2DBuffer* buffer,
                                                     const NiPixelFormat* format,
                                                     uint16_t multiSample) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call CreateDepthStencilRendererData without a valid device.");
    return false;
  }
  if (!buffer) return false;
  const rt::Format dxgi = format ? NiD3D10GetDXGIFormat(*format) : 45;
  // The sample count sits above the low eight bits and the quality within them: 1026 is 4 * 256 +
  // 2, so 4 samples at quality 2. Values up to 511 mean a single sample.
  const uint32_t samples = multiSample > 511 ? multiSample >> 8 : 1;
  std::shared_ptr<rt::Texture2D> texture = m_pkResourceCreator->CreateTexture2D(
      buffer->GetWidth(), buffer->GetHeight(), 1, 1, dxgi, samples, multiSample & 255,
      rt::Usage::kDefault, rt::bind::kDepthStencil, 0, 0, {});
  if (!texture) {
    NiD3D10Warning(
        "CreateDepthStencilRendererData failed because depth/stencil texture could not be "
        "created.");
    return false;
  }
  if (!NiD3D10DepthStencilBufferData::Create(std::move(texture), buffer)) {
    NiD3D10Warning(
        "CreateDepthStencilRendererData failed because NiD3D10DepthStencilBufferData could not be "
        "created; destroying depth/stencil texture.");
    return false;
  }
  return true;
}

// Compares each buffer with the first one found, first by view and then by size, and leaves the
// depth buffer to IsDepthBufferCompatible. Empty slots are passed over, wherever they are.
bool NiD3D10Renderer::ValidateRenderTargetGroup(NiRenderTargetGroup* group) {
  if (!group) return false;
  const Ni2DBuffer* first = nullptr;
  rt::ViewDesc firstDesc;
  std::vector<const Ni2DBufferData*> seen;
  for (uint32_t i = 0; i < NiRenderTargetGroup::MAX_BUFFERS; ++i) {
    const Ni2DBuffer* buffer = group->GetBuffer(i);
    if (!buffer) continue;
    const NiD3D102DBufferData* data = DataOf(buffer);
    if (!data || !data->GetView()) return false;
    // The same buffer data may not be bound in two slots of one group.
    if (std::find(seen.begin(), seen.end(), data) != seen.end()) return false;
    seen.push_back(data);
    const rt::ViewDesc d = data->GetView()->GetDesc();
    // The first buffer only sets the measure for the others; there is nothing to compare it with
    // yet.
    if (!first) {
      first = buffer, firstDesc = d;
      continue;
    }
    const Family family = FamilyOf(firstDesc.dimension);
    // For a first view of an unlisted kind the view checks are skipped, but the width is still
    // compared further down.
    if (family != Family::kOther) {
      if (FamilyOf(d.dimension) != family) return false;
      switch (family) {
        case Family::kBuffer:
          // Buffer views must cover the same range of elements; this takes the place of a size
          // check, which they don't get below.
          if (d.firstElement != firstDesc.firstElement || d.elementCount != firstDesc.elementCount)
            return false;
          break;
        case Family::k1D:
        case Family::k2D:
        case Family::k2DMS: {
          // Multisampled views have no mip level to choose, so the level is compared only for the
          // other kinds.
          if (family != Family::k2DMS && d.mostDetailedMip != firstDesc.mostDetailedMip)
            return false;
          // Two arrays must have the same number of slices, and an array goes with a plain view
          // only if it has a single slice. So 6 with 6 passes, 6 with 4 fails, and 1 with plain
          // passes.
          const bool a = IsArray(firstDesc.dimension), b = IsArray(d.dimension);
          if (a && b && d.arraySize != firstDesc.arraySize) return false;
          if (a != b && (a ? firstDesc.arraySize : d.arraySize) != 1) return false;
          break;
        }
        case Family::k3D:
          if (d.mostDetailedMip != firstDesc.mostDetailedMip || d.arraySize != firstDesc.arraySize)
            return false;
          break;
        case Family::kOther:
          break;
      }
    }
    if (family != Family::kBuffer) {
      if (buffer->GetWidth() != first->GetWidth()) return false;
      // One-dimensional views are compared by width alone.
      if ((family == Family::k2D || family == Family::k2DMS || family == Family::k3D) &&
          buffer->GetHeight() != first->GetHeight())
        return false;
    }
  }
  NiDepthStencilBuffer* depth = group->GetDepthStencilBuffer();
  if (!depth) return true;
  // `first` is null for a group that has only a depth buffer; the call below then answers true.
  return IsDepthBufferCompatible(const_cast<Ni2DBuffer*>(first), depth);
}

// A missing colour or depth buffer is no conflict and gives true, but a buffer that is there
// without a view gives false.
bool NiD3D10Renderer::IsDepthBufferCompatible(Ni2DBuffer* colour, NiDepthStencilBuffer* depth) {
  if (!colour || !depth) return true;
  const NiD3D102DBufferData* c = DataOf(colour);
  const NiD3D102DBufferData* z = DataOf(depth);
  if (!c || !z || !c->GetView() || !z->GetView()) return false;
  const rt::ViewDesc cd = c->GetView()->GetDesc(), zd = z->GetView()->GetDesc();
  const Family family = FamilyOf(cd.dimension);
  // Colour views on buffers and volumes cannot be paired with a depth buffer here, whatever its
  // size. The unlisted kinds on the next line are accepted without looking at sizes.
  if (family == Family::kBuffer || family == Family::k3D) return false;
  if (family == Family::kOther) return true;
  if (!DepthMatches(family, IsArray(cd.dimension), cd.arraySize, zd.dimension, zd.arraySize))
    return false;
  // The depth buffer may be larger than the colour buffer but not smaller: 1024 by 768 serves a
  // target of 800 by 600, but not the other way round.
  if (depth->GetWidth() < colour->GetWidth()) return false;
  return family == Family::k1D || depth->GetHeight() >= colour->GetHeight();
}

bool NiD3D10Renderer::Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group,
                                                     uint32_t clearFlags) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call BeginUsingRenderTargetGroup without a valid device.");
    return false;
  }
  // Views keep the slot number of their buffer, so an empty slot stays null between used ones.
  // With a null group all of them are null, which unbinds the targets.
  const rt::View* views[NiRenderTargetGroup::MAX_BUFFERS] = {};
  for (uint32_t i = 0; group && i < NiRenderTargetGroup::MAX_BUFFERS; ++i)
    if (const NiD3D102DBufferData* data = DataOf(group->GetBuffer(i))) views[i] = data->GetView();
  const NiD3D102DBufferData* depth = group ? DataOf(group->GetDepthStencilBuffer()) : nullptr;
  m_spDevice->SetRenderTargets(views, depth ? depth->GetView() : nullptr);
  // Must be set before the clear, because ClearBuffer works on the current group.
  m_pkCurrentGroup = group;
  ClearBuffer(nullptr, clearFlags);
  return true;
}

void NiD3D10Renderer::ClearBuffer(const NiRect*, uint32_t clearFlags) {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call ClearBuffer without a valid device.");
    return;
  }
  if (!m_pkCurrentGroup) return;
  // Clears the colour buffer in each slot of the group, not just that of a swap chain.
  if (clearFlags & CLEAR_BACKBUFFER)
    for (uint32_t i = 0; i < NiRenderTargetGroup::MAX_BUFFERS; ++i)
      if (const NiD3D102DBufferData* data = DataOf(m_pkCurrentGroup->GetBuffer(i));
          data && data->GetView())
        m_spDevice->ClearRenderTargetView(*data->GetView(), m_afBackground);
  // Depth and stencil share one view, so their flags are gathered and cleared in a single call,
  // which is left out when neither is asked for.
  uint32_t flags = 0;
  if (clearFlags & CLEAR_ZBUFFER) flags |= rt::clear::kDepth;
  if (clearFlags & CLEAR_STENCIL) flags |= rt::clear::kStencil;
  if (!flags) return;
  if (const NiD3D102DBufferData* depth = DataOf(m_pkCurrentGroup->GetDepthStencilBuffer());
      depth && depth->GetView())
    m_spDevice->ClearDepthStencilView(*depth->GetView(), flags, m_fDepthClear, m_ucStencilClear);
}

bool NiD3D10Renderer::Do_EndUsingRenderTargetGroup() {
  if (!m_spDevice) {
    NiD3D10Warning("Can't call EndUsingRenderTargetGroup without a valid device.");
    return false;
  }
  // Ending a group doesn't present anything. Its swap chains are only noted for Do_DisplayFrame,
  // each once, so a group used three times in a frame is presented once. The group is let go only
  // after this loop has read it.
  for (uint32_t i = 0; m_pkCurrentGroup && i < NiRenderTargetGroup::MAX_BUFFERS; ++i) {
    NiD3D102DBufferData* data = DataOf(m_pkCurrentGroup->GetBuffer(i));
    if (!data || !data->IsSwapChain()) continue;
    auto* chain = static_cast<NiD3D10SwapChainBufferData*>(data);
    if (std::find(m_kPresentList.begin(), m_kPresentList.end(), chain) == m_kPresentList.end())
      m_kPresentList.push_back(chain);
  }
  m_pkCurrentGroup = nullptr;
  return true;
}

bool NiD3D10Renderer::Do_BeginFrame() {
  if (m_bDeviceLost) return false;
  // While the window is covered, a test present finds out whether it can be seen again.
  // HandlePresentResult clears m_bOccluded on success; if the flag is still set, the frame is
  // refused.
  if (m_bOccluded) {
    NiD3D102DBufferData* data = DataOf(GetDefaultBackBuffer());
    if (!m_spDefaultGroup || !data) return false;
    HandlePresentResult(data->Present(0, true));
    if (m_bOccluded) return false;
  }
  // Drops what a failed Do_DisplayFrame left behind, so old entries aren't presented with the new
  // frame.
  m_kPresentList.clear();
  return true;
}

bool NiD3D10Renderer::Do_DisplayFrame() {
  while (!m_kPresentList.empty()) {
    NiD3D10SwapChainBufferData* data = m_kPresentList.front();
    // An entry is removed only after its present went well. On failure it stays in the list with
    // those behind it, until the next Do_BeginFrame empties the list.
    if (!HandlePresentResult(data->Present(m_uiSyncInterval, false))) return false;
    m_kPresentList.erase(m_kPresentList.begin());
  }
  return true;
}

void NiD3D10Renderer::AddOcclusionNotificationFunction(OcclusionFunction function, void* data) {
  m_kOcclusionFunctions.emplace_back(function, data);
}

void NiD3D10Renderer::AddDeviceLostNotificationFunction(DeviceLostFunction function, void* data) {
  m_kDeviceLostFunctions.emplace_back(function, data);
}

// Turns the outcome of a present into the renderer's state and tells the registered functions when
// that state changes. True means rendering can go on, which includes being covered; false means a
// lost device or a function that refused.
bool NiD3D10Renderer::HandlePresentResult(rt::Status result) {
  // Tested ahead of the general failure check, as being covered is a state of its own and not an
  // error.
  if (result == rt::Status::kOccluded) {
    // The functions are called only on the change from visible to covered. If one returns false,
    // the flag stays unset and the functions are called again at the next covered present.
    if (!m_bOccluded) {
      for (const auto& [function, data] : m_kOcclusionFunctions)
        if (function && !function(true, data)) return false;
      m_bOccluded = true;
    }
    return true;
  }
  if (!rt::Failed(result)) {
    // The same on the way back: a function that returns false leaves m_bOccluded set, so
    // Do_BeginFrame goes on refusing frames and testing.
    if (m_bOccluded) {
      for (const auto& [function, data] : m_kOcclusionFunctions)
        if (function && !function(false, data)) return false;
    }
    m_bOccluded = false;
    return true;
  }
  if (result == rt::Status::kDeviceRemoved) {
    // Only selects the message. Without a device the reason counts as kOk, which matches no case
    // and prints nothing.
    switch (m_spDevice ? m_spDevice->GetDeviceRemovedReason() : rt::Status::kOk) {
      case rt::Status::kDeviceRemoved:
        NiD3D10Warning(
            "ID3D10Device::GetDeviceRemovedReason reports the device has been removed. The D3D10 "
            "device must be shut down and recreated, though the original adapter may be "
            "missing.");
        break;
      case rt::Status::kDeviceHung:
        NiD3D10Warning(
            "ID3D10Device::GetDeviceRemovedReason reports the device has hung. The D3D10 device "
            "must be shut down and recreated. The application can continue as usual, but it is "
            "recommended that the graphics usage be scaled back.");
        break;
      case rt::Status::kDeviceReset:
        NiD3D10Warning(
            "ID3D10Device::GetDeviceRemovedReason reports the device has crashed and been reset "
            "by another application. The D3D10 device must be shut down and recreated.");
        break;
      default:
        break;
    }
  } else {
    // Other failures are reported with their status code, but from here on they are handled as a
    // lost device too.
    NiD3D10ReportError(NID3D10ERROR_PRESENT_FAILED, kNiD3D10HResultFormat, rt::StatusCode(result));
  }
  // Functions are told of the loss once. m_bDeviceLost is set after all of them have agreed, and
  // from then on Do_BeginFrame refuses to start a frame.
  if (!m_bDeviceLost) {
    for (const auto& [function, data] : m_kDeviceLostFunctions)
      if (function && !function(data)) return false;
    m_bDeviceLost = true;
  }
  return false;
}

// --- Screenshots ---------------------------------------------------------------------

bool NiD3D10Renderer::ReadBackBuffer(plat::gpu::Image* out) {
  // The back buffer can't be mapped for reading by the CPU, so it is copied into a staging texture
  // of the same size and format, and that copy is mapped instead.
  NiD3D102DBufferData* data = DataOf(GetDefaultBackBuffer());
  rt::Texture2D* back = data ? data->GetTexture() : nullptr;
  if (!out || !back || !m_spDevice) return false;
  rt::Texture2DDesc desc = back->GetDesc();
  // 8-bit colour only (the wider display formats are not turned down);
  // multisampled buffers would need a resolve first.
  const bool rgba = desc.format >= 27 && desc.format <= 29;
  if (!rgba || desc.sample.count != 1 || desc.arraySize != 1) {
    NiD3D10Warning("NiD3D10Renderer::SaveScreenShot> Cannot read a back buffer of format %u",
                   desc.format);
    return false;
  }
  desc.mipLevels = 1;
  // A staging texture may have no bind flags and needs CPU read access, so these fields can't be
  // kept from the back buffer's description.
  desc.usage = rt::Usage::kStaging;
  desc.bindFlags = 0;
  desc.cpuAccessFlags = rt::cpu::kRead;
  desc.miscFlags = 0;
  std::shared_ptr<rt::Texture2D> copy;
  rt::Mapped mapped;
  // The steps depend on one another, and the first failure ends the chain: no copy without a
  // texture, no mapping without a copy.
  if (rt::Failed(m_spDevice->CreateTexture2D(desc, {}, &copy)) || !copy ||
      rt::Failed(m_spDevice->CopyResource(*copy, *back)) ||
      rt::Failed(m_spDevice->Map(*copy, 0, rt::MapKind::kRead, &mapped)) || !mapped.bytes)
    return false;
  out->width = desc.width;
  out->height = desc.height;
  out->rgba.resize(size_t(desc.width) * desc.height * 4);
  // Copied row by row, because rowPitch may be larger than the pixels need. A row of 1366 pixels
  // holds 5464 bytes, and any padding after them must not reach the image, whose rows are packed
  // tightly.
  for (uint32_t y = 0; y < desc.height; ++y) {
    const auto* from = static_cast<const uint8_t*>(mapped.bytes) + size_t(y) * mapped.rowPitch;
    uint8_t* to = out->rgba.data() + size_t(y) * desc.width * 4;
    std::memcpy(to, from, size_t(desc.width) * 4);
  }
  m_spDevice->Unmap(*copy, 0);
  return true;
}

bool NiD3D10Renderer::SaveScreenShot(const char* path, uint32_t format) {
  std::string name, why;
  const bool ready = NiPrepareScreenShot(path, format, m_spDevice != nullptr, &name, &why);
  // The reason is printed whenever there is one, even if the preparation succeeded, so it is
  // tested apart from `ready`.
  if (!why.empty()) NiD3D10Warning("NiD3D10Renderer::SaveScreenShot> %s", why.c_str());
  if (!ready) return false;
  plat::gpu::Image image;
  // Nothing is written unless the back buffer could be read.
  return ReadBackBuffer(&image) && NiWriteScreenShot(image, name, format);
}
