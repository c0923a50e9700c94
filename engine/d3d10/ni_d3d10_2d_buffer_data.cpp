/*
 * Ties D3D10 textures and their views to engine 2D buffers, for render targets, swap chain back
 * buffers and depth-stencil surfaces. Each Create makes the view first, then the data object, then
 * calls Attach, which reads the texture's format and sampling and links data and engine buffer
 * both ways. Before the data object exists, a failure needs no clean-up beyond the shared
 * pointers; when Attach fails, the new object is unreferenced and Create deletes it.
 */
#include "engine/d3d10/ni_d3d10_2d_buffer_data.h"

#include <algorithm>

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"
#include "engine/d3d10/ni_d3d10_renderer.h"

namespace rt = plat::gpu::rt;

// The second argument links a record to that of its base class here, so swap-chain data leads
// through the render-target record to this one, where the links end.
NiClassRecord NiD3D102DBufferData::ms_RTTI("NiD3D102DBufferData", nullptr);
NiClassRecord NiD3D10RenderTargetBufferData::ms_RTTI("NiD3D10RenderTargetBufferData",
                                                     &NiD3D102DBufferData::ms_RTTI);
NiClassRecord NiD3D10SwapChainBufferData::ms_RTTI("NiD3D10SwapChainBufferData",
                                                  &NiD3D10RenderTargetBufferData::ms_RTTI);
NiClassRecord NiD3D10DepthStencilBufferData::ms_RTTI("NiD3D10DepthStencilBufferData",
                                                     &NiD3D102DBufferData::ms_RTTI);

namespace {

std::shared_ptr<rt::View> MakeView(rt::ViewKind kind, const std::shared_ptr<rt::Texture2D>& texture,
                                   const rt::ViewDesc* desc) {
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  rt::Device* device = renderer ? renderer->GetD3D10Device() : nullptr;
  const bool depth = kind == rt::ViewKind::kDepthStencil;
  const uint32_t code = depth ? NID3D10ERROR_DEPTH_STENCIL_VIEW_CREATION_FAILED
                              : NID3D10ERROR_RENDER_TARGET_VIEW_CREATION_FAILED;
  std::shared_ptr<rt::View> view;
  // Without a renderer or device the status is kInvalidArg, so that case is reported like a failed
  // call.
  const rt::Status s =
      device ? device->CreateView(kind, texture, desc, &view) : rt::Status::kInvalidArg;
  if (rt::Failed(s)) {
    NiD3D10ReportError(code, kNiD3D10HResultFormat, rt::StatusCode(s));
    return nullptr;
  }
  // A call can succeed and still give no view; that gets its own message, and the caller sees null
  // just as after a failure.
  if (!view)
    NiD3D10ReportError(code, depth
                                 ? "No error message from D3D10, but depth stencil view is NULL."
                                 : "No error message from D3D10, but render target view is NULL.");
  return view;
}

}  // namespace

NiD3D102DBufferData::~NiD3D102DBufferData() {
  // The view goes before the texture it looks at. Implicit destruction runs in reverse order of
  // declaration and would drop the texture reference first.
  m_spView.reset();
  m_spTexture.reset();
}

// Needs m_spTexture to be set already. The depth argument only picks the class of a newly made
// buffer; a buffer passed in is kept, and false can only come from making a new one.
bool NiD3D102DBufferData::Attach(Ni2DBuffer*& bufferRef, bool depth) {
  const rt::Texture2DDesc desc = m_spTexture->GetDesc();
  SetPixelFormat(NiD3D10GetPixelFormat(desc.format));
  // For example, 4 samples at quality 2 give 0x0402; a count of 0 is raised to 1, which gives
  // 0x0100 at quality 0.
  m_usMultiSample = uint16_t(std::max(desc.sample.count, 1u) << 8 | (desc.sample.quality & 0xFF));
  if (!bufferRef) {
    bufferRef = depth ? NiDepthStencilBuffer::CreateFromRendererData(desc.width, desc.height, this)
                      : Ni2DBuffer::CreateWithRendererData(desc.width, desc.height, this);
  } else {
    bufferRef->SetRendererData(this);
  }
  m_pkBuffer = bufferRef;
  return m_pkBuffer != nullptr;
}

NiD3D10RenderTargetBufferData* NiD3D10RenderTargetBufferData::Create(
    std::shared_ptr<rt::Texture2D> texture, Ni2DBuffer*& bufferRef, const rt::ViewDesc* viewDesc) {
  if (!texture) return nullptr;
  std::shared_ptr<rt::View> view = MakeView(rt::ViewKind::kRenderTarget, texture, viewDesc);
  if (!view) return nullptr;
  auto* data = new NiD3D10RenderTargetBufferData;
  data->m_spView = std::move(view);
  data->m_spTexture = std::move(texture);
  if (!data->Attach(bufferRef, false)) {
    delete data;  // nobody took a reference
    return nullptr;
  }
  return data;
}

NiD3D10SwapChainBufferData::~NiD3D10SwapChainBufferData() {
  // A chain let go while full-screen would leave the display in its mode.
  if (m_spSwapChain) m_spSwapChain->SetFullscreenState(false, nullptr);
  m_spSwapChain.reset();
}

rt::Status NiD3D10SwapChainBufferData::Present(uint32_t syncInterval, bool test) {
  // Without a chain the answer is kOk, not the base class's kNotImplemented.
  if (!m_spSwapChain) return rt::Status::kOk;
  return m_spSwapChain->Present(syncInterval, test ? rt::present::kTest : 0);
}

NiD3D10SwapChainBufferData* NiD3D10SwapChainBufferData::Create(
    std::shared_ptr<rt::SwapChain> swapChain, Ni2DBuffer*& bufferRef) {
  if (!swapChain) return nullptr;
  std::shared_ptr<rt::Texture2D> texture;
  // Buffer 0 is the back buffer; the texture and view made from it are kept beside the chain in
  // the same data object.
  const rt::Status s = swapChain->GetBuffer(0, &texture);
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_SWAP_CHAIN_GET_BUFFER_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return nullptr;
  }
  if (!texture) {
    NiD3D10ReportError(NID3D10ERROR_SWAP_CHAIN_GET_BUFFER_FAILED,
                       "No error message from D3D10, but buffer is NULL.");
    return nullptr;
  }
  std::shared_ptr<rt::View> view = MakeView(rt::ViewKind::kRenderTarget, texture, nullptr);
  if (!view) return nullptr;
  auto* data = new NiD3D10SwapChainBufferData;
  data->m_spSwapChain = std::move(swapChain);
  data->m_spView = std::move(view);
  data->m_spTexture = std::move(texture);
  if (!data->Attach(bufferRef, false)) {
    delete data;  // nobody took a reference
    return nullptr;
  }
  return data;
}

NiD3D10DepthStencilBufferData* NiD3D10DepthStencilBufferData::Create(
    std::shared_ptr<rt::Texture2D> texture, Ni2DBuffer*& bufferRef) {
  if (!texture) return nullptr;
  std::shared_ptr<rt::View> view = MakeView(rt::ViewKind::kDepthStencil, texture, nullptr);
  if (!view) return nullptr;
  auto* data = new NiD3D10DepthStencilBufferData;
  data->m_spView = std::move(view);
  data->m_spTexture = std::move(texture);
  // Passing true makes Attach create a NiDepthStencilBuffer, not a plain Ni2DBuffer, when
  // bufferRef is empty.
  if (!data->Attach(bufferRef, true)) {
    delete data;  // nobody took a reference
    return nullptr;
  }
  return data;
}
