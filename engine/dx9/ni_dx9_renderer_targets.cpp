// The renderer's output side: binding a render-target group as the device's
// output and unbinding it, checking a group first, clearing the bound
// target, presenting the on-screen buffers drawn into, reading a target back
// and copying rectangles between buffers.
#include <algorithm>
#include <cstring>

#include "engine/dx9/ni_dx9_2d_buffer_data.h"
#include "engine/dx9/ni_dx9_cast.h"
#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Result;

namespace {

// Binds groups of buffers as the device's output and moves pixels between their surfaces.
// Beginning a group binds its colour and depth surfaces, records it as current and clears it;
// ending it queues its displayable buffers, and Do_DisplayFrame presents that queue. The bound
// surfaces are remembered so that repeated binds cost no device call. Most of the entry points
// test m_bDeviceLost first: the frame calls then report success without touching the device, while
// the screenshot and copy calls fail.
NiDX92DBufferData* DataOf(Ni2DBufferData* data) {
  return NiDX9CastLikely<NiDX92DBufferData, NiDX9TextureBufferData, NiDX9ImplicitBufferData,
                         NiDX9OnscreenBufferData, NiDX9DepthStencilBufferData>(data);
}
NiDX92DBufferData* DataOf(const Ni2DBuffer* buffer) {
  return buffer ? DataOf(buffer->GetRendererData()) : nullptr;
}
// A group's depth surface is the device's own or one made beside it.
NiDX9DepthStencilBufferData* DepthDataOf(Ni2DBufferData* data) {
  return NiDX9CastLikely<NiDX9DepthStencilBufferData, NiDX9ImplicitDepthStencilBufferData,
                         NiDX9AdditionalDepthStencilBufferData, NiDX9DepthStencilBufferData>(data);
}
// A texture's target, bound by every off-screen pass, is no on-screen
// buffer: known by its exact type, as the other kinds are.
bool IsOnscreenData(Ni2DBufferData* data) {
  if (data && typeid(*data) == typeid(NiDX9TextureBufferData)) return false;
  return NiDX9CastLikely<NiDX9OnscreenBufferData, NiDX9ImplicitBufferData, NiDX9OnscreenBufferData>(
             data) != nullptr;
}

// Truncated toward zero; negative or not a number gives 0.
int32_t Truncated(float v) {
  // Written as a negated test because comparisons with NaN are false, which sends NaN down this
  // path too.
  if (!(v > 0.0f)) return 0;
  // 2147483520 is the largest float below 2 to the 31st; converting anything larger to int32_t
  // would be undefined.
  return v < 2147483520.0f ? int32_t(v) : 2147483520;
}

plat::gpu::Rect ToRect(const NiPixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Remembers a surface only after the device has accepted it, so a failed call does not make a
// later retry look redundant.
bool NiDX9Renderer::BindRenderTarget(uint32_t index, plat::gpu::Handle surface) {
  if (!m_spDevice || index >= NiRenderTargetGroup::MAX_BUFFERS) return false;
  // A null surface is passed on to the device even when the slot is already recorded as empty.
  if (m_auiBoundTargets[index] == surface && surface) return true;
  if (m_spDevice->SetRenderTarget(index, surface) != Result::kOk) return false;
  m_auiBoundTargets[index] = surface;
  return true;
}

bool NiDX9Renderer::BindDepthStencil(plat::gpu::Handle surface) {
  if (!m_spDevice) return false;
  // Here null counts as a value like the others, so unbinding twice reaches the device once.
  if (m_uiBoundDepthStencil == surface) return true;
  if (m_spDevice->SetDepthStencil(surface) != Result::kOk) return false;
  m_uiBoundDepthStencil = surface;
  return true;
}

// Makes the group the device's output, then clears it as clearFlags asks. A failure leaves the
// default group bound where that is possible, and still returns false.
bool NiDX9Renderer::Do_BeginUsingRenderTargetGroup(NiRenderTargetGroup* group,
                                                   uint32_t clearFlags) {
  if (m_bDeviceLost) return true;
  if (!m_spDevice || !group) return false;
  auto fail = [&](const char* why) {
    // The test ends the recursion: if the default group itself cannot be bound, there is nothing
    // further to fall back to.
    if (group != m_spDefaultGroup) Do_BeginUsingRenderTargetGroup(m_spDefaultGroup, clearFlags);
    NiDX9Diagnostic("NiDX9Renderer::BeginUsingRenderTargetGroup> Failed - %s", why);
    return false;
  };
  // Slots the new group does not fill must not keep the last group's targets. After a group of 3
  // buffers, a group of 1 would otherwise still write to slots 1 and 2.
  for (uint32_t index = 1; index <= 3; ++index) NiDX92DBufferData::ClearRenderTarget(this, index);
  for (uint32_t i = 0; i < group->GetBufferCount(); ++i) {
    NiDX92DBufferData* data = DataOf(group->GetBufferRendererData(i));
    if (data && !data->SetRenderTarget(this, i))
      return fail("Setting an output target failed. Resetting to default target.");
  }
  auto* depth = DepthDataOf(group->GetDepthStencilBufferRendererData());
  // A group without a depth surface has the old one unbound explicitly, since it would otherwise
  // stay attached to the new target.
  if (depth) {
    if (!depth->SetDepthTarget(this))
      return fail("Setting the depth/stencil buffer failed. Resetting to default target.");
  } else if (!NiDX92DBufferData::ClearDepthStencil(this)) {
    return fail("Setting the depth/stencil buffer to NULL failed. Resetting to default target.");
  }
  // Recorded only once every bind has worked, and before ClearBuffer, which takes its size and
  // depth surface from the current group.
  m_pkCurrentGroup = group;
  m_pkCurrOnscreenGroup = IsOnscreenData(group->GetBufferRendererData(0)) ? group : nullptr;
  // The viewport follows the new target even when nothing is cleared (a
  // clear sets it itself): a group bound to be drawn over would otherwise
  // keep the last one's size.
  if (clearFlags == 0) {
    m_auiViewport[2] = group->GetWidth(0);
    m_auiViewport[3] = group->GetHeight(0);
    m_spDevice->SetViewport(m_auiViewport[0], m_auiViewport[1], m_auiViewport[2], m_auiViewport[3]);
  }
  ClearBuffer(nullptr, clearFlags);
  return true;
}

// Only queues buffers for presenting; nothing is shown until Do_DisplayFrame. Without a current
// group it does nothing and still succeeds.
bool NiDX9Renderer::Do_EndUsingRenderTargetGroup() {
  if (m_bDeviceLost) return true;
  if (NiRenderTargetGroup* group = m_pkCurrentGroup) {
    for (uint32_t i = 0; i < group->GetBufferCount(); ++i) {
      NiDX92DBufferData* data = DataOf(group->GetBufferRendererData(i));
      // Buffers that cannot be displayed, such as those without renderer data, are left out of the
      // queue.
      if (!data || !data->CanDisplayFrame()) continue;
      // Each on-screen buffer once, in the order its groups ended.
      const bool listed = std::any_of(m_kPresentList.begin(), m_kPresentList.end(),
                                      [data](const auto& held) { return held.Get() == data; });
      if (!listed) m_kPresentList.emplace_back(data);
    }
  }
  m_pkCurrentGroup = nullptr;
  m_pkCurrOnscreenGroup = nullptr;
  return true;
}

bool NiDX9Renderer::Do_DisplayFrame() {
  if (m_bDeviceLost) return true;
  // The two lists trade places, so each keeps its room across frames.
  m_kPresenting.swap(m_kPresentList);
  for (auto& held : m_kPresenting)
    if (NiDX92DBufferData* data = DataOf(held.Get())) data->DisplayFrame();
  // Emptied after presenting so that the next swap hands back an empty list for new entries.
  m_kPresenting.clear();
  return true;
}

// Clears the current group, or the default one when none is bound. The rectangle is given in
// fractions of the target with y pointing up, and null means the whole target.
void NiDX9Renderer::ClearBuffer(const NiRect* rect, uint32_t clearFlags) {
  if (clearFlags == 0 || m_bDeviceLost || !m_spDevice) return;
  const NiRenderTargetGroup* group = m_pkCurrentGroup ? m_pkCurrentGroup : m_spDefaultGroup.Get();
  if (!group) return;
  const uint32_t w = group->GetWidth(0), h = group->GetHeight(0);
  uint32_t flags = 0;
  if (clearFlags & CLEAR_BACKBUFFER) flags |= plat::gpu::clear::kTarget;
  // Depth and stencil only where the target's depth surface has them.
  if (auto* depth = DepthDataOf(group->GetDepthStencilBufferRendererData())) {
    if ((clearFlags & CLEAR_ZBUFFER) && depth->HasDepth()) flags |= plat::gpu::clear::kZBuffer;
    if ((clearFlags & CLEAR_STENCIL) && depth->HasStencil()) flags |= plat::gpu::clear::kStencil;
  }
  // Direct3D 9 confines a clear to the viewport, so the viewport must cover the new target first.
  // Its origin is kept, and it is set even if no clear flag survives.
  m_auiViewport[2] = w;
  m_auiViewport[3] = h;
  m_spDevice->SetViewport(m_auiViewport[0], m_auiViewport[1], w, h);
  if (!flags) return;
  if (!rect) {
    m_spDevice->Clear(flags, m_uiBackground, m_fZClear, m_uiStencilClear);
    return;
  }
  // Top and bottom are flipped because pixel rows count downward. On an 800 x 600 target, left
  // 0.25, top 0.75, right 0.75, bottom 0.25 becomes 200, 150, 600, 450.
  const float fw = float(w), fh = float(h);
  const plat::gpu::Rect area = {Truncated(rect->m_left * fw), Truncated((1.0f - rect->m_top) * fh),
                                Truncated(rect->m_right * fw),
                                Truncated((1.0f - rect->m_bottom) * fh)};
  m_spDevice->ClearRect(area, flags, m_uiBackground, m_fZClear, m_uiStencilClear);
}

// Tells whether the two buffers may be bound together. Having no depth buffer is always
// acceptable, having no colour buffer never.
bool NiDX9Renderer::IsDepthBufferCompatible(Ni2DBuffer* buffer, NiDepthStencilBuffer* depth) {
  if (!buffer) return false;
  if (!depth) return true;
  // The depth buffer may be larger than the colour buffer but not smaller on either side: 1024 x
  // 1024 depth passes the size test for 800 x 600 colour.
  if (buffer->GetWidth() > depth->GetWidth() || buffer->GetHeight() > depth->GetHeight())
    return false;
  const NiDX92DBufferData* colour = DataOf(buffer);
  const NiDX92DBufferData* zdata = DataOf(depth);
  if (!colour || !zdata || !m_spDevice) return false;
  plat::gpu::SurfaceDesc a, b;
  m_spDevice->GetSurfaceDesc(colour->GetSurface(), &a);
  m_spDevice->GetSurfaceDesc(zdata->GetSurface(), &b);
  // Direct3D 9 needs the colour and depth surfaces to use the same multisampling.
  if (a.multiSample != b.multiSample) return false;
  const plat::gpu::System* system = GetSystem();
  return system && system->CheckDepthStencilMatch(m_uiAdapter, m_eDeviceType, m_uiAdapterFormat,
                                                  a.format, b.format) == Result::kOk;
}

// Checks a group without binding it. Each buffer needs a surface and must agree with those before
// it, and the depth buffer must suit them all.
bool NiDX9Renderer::ValidateRenderTargetGroup(NiRenderTargetGroup* group) {
  if (!group || !m_spDevice) return false;
  const uint32_t count = group->GetBufferCount();
  if (count > m_uiMaxBuffersPerGroup) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const NiDX92DBufferData* data = DataOf(group->GetBufferRendererData(i));
    if (!data || !data->GetSurface()) return false;
    // With 3 buffers the pairs compared are 1 with 0, 2 with 0 and 2 with 1. A lone buffer has no
    // pair, so it may be multisampled.
    for (uint32_t j = 0; j < i; ++j) {
      // Needs no null test, as the outer loop has already accepted this buffer.
      const NiDX92DBufferData* earlier = DataOf(group->GetBufferRendererData(j));
      plat::gpu::SurfaceDesc desc;
      if (m_spDevice->GetSurfaceDesc(earlier->GetSurface(), &desc) != Result::kOk) return false;
      if (desc.multiSample != 0) return false;
      if (group->GetWidth(i) != desc.width || group->GetHeight(i) != desc.height) return false;
      const NiPixelFormat* format = data->GetPixelFormat();
      const uint32_t bits = format ? format->GetBitsPerPixel() : 0;
      // Without independent bit depths, a 32-bit target beside a 16-bit one is refused. A buffer
      // with no format counts as 0 bits.
      if (!m_bIndependentBitDepths && GetFormatBitsPerPixel(desc.format) != bits) return false;
    }
  }
  if (NiDepthStencilBuffer* depth = group->GetDepthStencilBuffer())
    for (uint32_t i = 0; i < count; ++i)
      if (!IsDepthBufferCompatible(group->GetBuffer(i), depth)) return false;
  if (auto* depth = NiDX9CastLikely<NiDX9DepthStencilBufferData, NiDX9DepthStencilBufferData>(
          group->GetDepthStencilBufferRendererData()))
    if (!depth->GetSurface()) return false;
  return true;
}

// Copies part or all of the group's first buffer into new pixel data, and returns null when that
// cannot be done. A null group means the default one.
NiPixelData* NiDX9Renderer::TakeScreenShot(const NiPixelRect* rect,
                                           const NiRenderTargetGroup* group) {
  if (m_bDeviceLost || !m_spDevice) return nullptr;
  if (!group) group = m_spDefaultGroup;
  if (!group) return nullptr;
  const uint32_t w = group->GetWidth(0), h = group->GetHeight(0);
  int32_t left = 0, top = 0, right = int32_t(w), bottom = int32_t(h);
  if (rect) {
    // The corner must lie inside the target, while the far edges are clipped. On 800 x 600, a
    // rectangle of 700, 500, 900, 700 yields a 100 x 100 picture.
    if (rect->left < 0 || rect->top < 0 || rect->left >= int32_t(w) || rect->top >= int32_t(h))
      return nullptr;
    left = rect->left;
    top = rect->top;
    right = std::min(rect->right, int32_t(w));
    bottom = std::min(rect->bottom, int32_t(h));
    if (right <= left || bottom <= top) return nullptr;
  }
  const NiDX92DBufferData* data = DataOf(group->GetBufferRendererData(0));
  const NiPixelFormat* format = group->GetPixelFormat(0);
  if (!data || !data->GetSurface() || !format) return nullptr;
  // The device reads surfaces back as 8-bit R, G, B, A; the picture is
  // stored in the target's own layout where that is a 32-bit colour one.
  const uint32_t d3d = NiDX9PixelFormatToD3DFormat(*format);
  if (d3d != d3dfmt::A8R8G8B8 && d3d != d3dfmt::X8R8G8B8) return nullptr;
  plat::gpu::Image image;
  // The loop below uses w as the row length of the image, so an image of another size cannot be
  // indexed correctly.
  if (m_spDevice->ReadBack(data->GetSurface(), &image) != Result::kOk || image.width != w ||
      image.height != h)
    return nullptr;
  auto* pixels = new NiPixelData(uint32_t(right - left), uint32_t(bottom - top), *format, 1, 1);
  uint8_t* out = pixels->GetPixels();
  if (!out) {
    // The smart pointer takes the only reference, so leaving the block frees the object.
    NiPixelDataPtr drop = pixels;
    return nullptr;
  }
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      // The source steps by full target rows and the output by cropped rows. With w 800, left 700
      // and top 500, the first pixel is read at byte 1602800 and written at byte 0.
      const uint8_t* in = &image.rgba[(size_t(y) * w + size_t(x)) * 4];
      uint8_t* put = out + (size_t(y - top) * size_t(right - left) + size_t(x - left)) * 4;
      // These 32-bit formats lie in memory as B, G, R, A, so red and blue trade places. The fourth
      // byte is copied as read, for X8R8G8B8 too.
      put[0] = in[2];
      put[1] = in[1];
      put[2] = in[0];
      put[3] = in[3];
    }
  return pixels;
}

// Copies between buffers of equal pixel format, with no filter. destX and destY matter only when a
// source rectangle is given.
bool NiDX9Renderer::FastCopy(const Ni2DBuffer* source, Ni2DBuffer* destination,
                             const NiPixelRect* sourceRect, int32_t destX, int32_t destY) {
  if (m_bDeviceLost) return false;
  const NiDX92DBufferData* from = DataOf(source);
  const NiDX92DBufferData* to = DataOf(destination);
  if (!from || !to) {
    NiDX9Diagnostic("NiDX9Renderer::FastCopy> Failed - %s", "No RendererData found");
    return false;
  }
  const NiPixelFormat* a = from->GetPixelFormat();
  const NiPixelFormat* b = to->GetPixelFormat();
  if (!a || !b || a->Differs(*b)) {
    NiDX9Diagnostic("NiDX9Renderer::FastCopy> Failed - %s", "Pixel formats do not match");
    return false;
  }
  if (!from->GetSurface() || !to->GetSurface() || !m_spDevice) {
    NiDX9Diagnostic("NiDX9Renderer::FastCopy> Failed - %s", "NULL Surface found");
    return false;
  }
  Result r;
  if (sourceRect) {
    const plat::gpu::Rect s = ToRect(*sourceRect);
    // The destination takes the source's size, so nothing is scaled: 10, 20, 110, 70 copied to 5,
    // 5 fills 5, 5, 105, 55.
    const plat::gpu::Rect d = {destX, destY, destX + (s.right - s.left),
                               destY + (s.bottom - s.top)};
    r = m_spDevice->StretchRect(from->GetSurface(), &s, to->GetSurface(), &d, 0);
  } else {
    // Null rectangles stand for the entire surfaces, so differing sizes make this a stretch.
    r = m_spDevice->StretchRect(from->GetSurface(), nullptr, to->GetSurface(), nullptr, 0);
  }
  if (r != Result::kOk) {
    NiDX9Diagnostic("NiDX9Renderer::FastCopy> Failed StretchRect - %s", NiDX9GetD3DErrorName(r));
    return false;
  }
  return true;
}

// The general form of FastCopy: both rectangles are free, so the picture may be scaled, and the
// pixel formats are not compared here but left to the device.
bool NiDX9Renderer::Copy(const Ni2DBuffer* source, Ni2DBuffer* destination,
                         const NiPixelRect* sourceRect, const NiPixelRect* destRect,
                         uint32_t filter) {
  if (m_bDeviceLost) return false;
  const NiDX92DBufferData* from = DataOf(source);
  const NiDX92DBufferData* to = DataOf(destination);
  if (!from || !to) {
    NiDX9Diagnostic("NiDX9Renderer::Copy> Failed - %s", "No RendererData found");
    return false;
  }
  if (!from->GetSurface() || !to->GetSurface() || !m_spDevice) {
    NiDX9Diagnostic("NiDX9Renderer::Copy> Failed - %s", "NULL Surface found");
    return false;
  }
  // A missing rectangle becomes the buffer's full size, separately for each side, so a part can be
  // stretched over a whole buffer or the reverse.
  const plat::gpu::Rect s =
      sourceRect ? ToRect(*sourceRect)
                 : plat::gpu::Rect{0, 0, int32_t(source->GetWidth()), int32_t(source->GetHeight())};
  const plat::gpu::Rect d = destRect ? ToRect(*destRect)
                                     : plat::gpu::Rect{0, 0, int32_t(destination->GetWidth()),
                                                       int32_t(destination->GetHeight())};
  // Values other than 1 and 2 select no filter.
  const uint32_t mode = filter == 1   ? plat::gpu::filter::kPoint
                        : filter == 2 ? plat::gpu::filter::kLinear
                                      : plat::gpu::filter::kNone;
  const Result r = m_spDevice->StretchRect(from->GetSurface(), &s, to->GetSurface(), &d, mode);
  if (r != Result::kOk) {
    NiDX9Diagnostic("NiDX9Renderer::Copy> Failed StretchRect - %s", NiDX9GetD3DErrorName(r));
    return false;
  }
  return true;
}
