/*
 * Keeps the engine's side of drawing surfaces: a buffer is a size plus a reference to the
 * renderer's data, and a group binds up to eight colour buffers with an optional depth/stencil
 * buffer. Making surfaces and copying pixels is passed on to the renderer, and a refusal comes
 * back as null or false. A group shares its buffers through NiPointer but is sole owner of its own
 * renderer data, which it drops whenever an attachment changes.
 */
#include "engine/core/ni_2d_buffer.h"

#include "engine/core/ni_renderer.h"

NiImplementRTTI(Ni2DBuffer, NiObject);
NiImplementRTTI(NiDepthStencilBuffer, Ni2DBuffer);
NiImplementRTTI(NiRenderTargetGroup, NiObject);

bool Ni2DBuffer::RegisterForSave(NiStream& stream) { return NiObject::RegisterForSave(stream); }

Ni2DBuffer* Ni2DBuffer::Create(uint32_t width, uint32_t height) {
  return new Ni2DBuffer(width, height);
}

Ni2DBuffer* Ni2DBuffer::CreateWithRendererData(uint32_t width, uint32_t height,
                                               Ni2DBufferData* data) {
  // Tested before the allocation, so a refused call leaves nothing to free.
  if (!data || !data->GetPixelFormat()) return nullptr;
  auto* buffer = new Ni2DBuffer(width, height);
  buffer->SetRendererData(data);
  return buffer;
}

bool Ni2DBuffer::CreateRendererData(const NiPixelFormat*, uint32_t) { return false; }

// The renderer argument is unnamed and unused: the surface comes from the current renderer, by way
// of CreateRendererData. With no current renderer the call still succeeds, and the buffer has no
// renderer data.
NiDepthStencilBuffer* NiDepthStencilBuffer::Create(uint32_t width, uint32_t height, NiRenderer*,
                                                   const NiPixelFormat* format,
                                                   uint16_t multiSample) {
  if (!format || format->GetFormat() != NiPixelFormat::FORMAT_DEPTH_STENCIL) return nullptr;
  auto* buffer = new NiDepthStencilBuffer(width, height);
  if (!buffer->CreateRendererData(format, multiSample)) {
    // No NiPointer here holds the new buffer yet, so it is deleted by hand.
    delete buffer;
    return nullptr;
  }
  return buffer;
}

NiDepthStencilBuffer* NiDepthStencilBuffer::CreateCompatible(Ni2DBuffer* buffer,
                                                             NiRenderer* renderer) {
  if (!buffer || !renderer) return nullptr;
  const Ni2DBufferData* data = buffer->GetRendererData();
  // A colour buffer without renderer data has no format to match, so the renderer is asked with
  // null.
  const NiPixelFormat* format =
      renderer->GetDefaultDepthStencilFormat(data ? data->GetPixelFormat() : nullptr);
  if (!format) return nullptr;
  // 256 is 0x0100: one sample in the high byte, quality 0 in the low byte, the same value
  // Ni2DBufferData gives by default.
  return Create(buffer->GetWidth(), buffer->GetHeight(), renderer, format,
                data ? data->GetMultiSample() : uint16_t(256));
}

NiDepthStencilBuffer* NiDepthStencilBuffer::CreateFromRendererData(uint32_t width, uint32_t height,
                                                                   Ni2DBufferData* data) {
  // The data is stored as given, null included. A caller that needs a depth/stencil format must
  // check it first, as Create does.
  auto* buffer = new NiDepthStencilBuffer(width, height);
  buffer->SetRendererData(data);
  return buffer;
}

bool NiDepthStencilBuffer::CreateRendererData(const NiPixelFormat* format, uint32_t multiSample) {
  // Existing data is kept and counts as success; the format and sample count asked for are then
  // ignored.
  if (GetRendererData()) return true;
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!renderer) return true;
  return renderer->CreateDepthStencilRendererData(this, format, uint16_t(multiSample));
}

void Ni2DBuffer::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("Ni2DBuffer"));
}

// The target is given as a corner without a size; Copy takes a whole destination rectangle and a
// filter.
bool Ni2DBuffer::FastCopy(Ni2DBuffer* destination, const NiPixelRect* sourceRect, int32_t destX,
                          int32_t destY) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!m_spRendererData || !renderer || !destination || !destination->m_spRendererData)
    return false;
  return renderer->FastCopy(this, destination, sourceRect, destX, destY);
}

bool Ni2DBuffer::Copy(Ni2DBuffer* destination, const NiPixelRect* sourceRect,
                      const NiPixelRect* destRect, uint32_t filter) {
  NiRenderer* renderer = NiRenderer::GetRenderer();
  if (!m_spRendererData || !renderer || !destination || !destination->m_spRendererData)
    return false;
  return renderer->Copy(this, destination, sourceRect, destRect, filter);
}

// The renderer data is a plain pointer and needs the delete; the buffers are released by their
// NiPointer members.
NiRenderTargetGroup::~NiRenderTargetGroup() { delete m_pkRendererData; }

NiRenderTargetGroup* NiRenderTargetGroup::Create(uint32_t count, NiRenderer* renderer) {
  // Both limits matter: a renderer allowing 4 refuses a count of 5, and one allowing 16 is still
  // held to the eight slots of the array. The slots of a new group are null until AttachBuffer
  // fills them.
  if (!renderer || count > renderer->GetMaxBuffersPerRenderTargetGroup() || count > MAX_BUFFERS)
    return nullptr;
  return new NiRenderTargetGroup(count);
}

NiRenderTargetGroup* NiRenderTargetGroup::Create(Ni2DBuffer* buffer, NiRenderer* renderer,
                                                 NiDepthStencilBuffer* depthBuffer) {
  if (!buffer || !renderer || renderer->GetMaxBuffersPerRenderTargetGroup() == 0) return nullptr;
  // A null depth buffer is accepted and gives a group without depth.
  if (depthBuffer && !renderer->IsDepthBufferCompatible(buffer, depthBuffer)) return nullptr;
  auto* group = new NiRenderTargetGroup(1);
  // Written directly, not through AttachBuffer, because a new group has no renderer data to drop.
  group->m_aspBuffers[0] = buffer;
  group->m_spDepthStencilBuffer = depthBuffer;
  return group;
}

// The default depth buffer is preferred when asked for and compatible. Otherwise createDepth
// decides between a new matching buffer and none.
NiRenderTargetGroup* NiRenderTargetGroup::Create(Ni2DBuffer* buffer, NiRenderer* renderer,
                                                 bool useDefaultDepth, bool createDepth) {
  if (!buffer || !renderer) return nullptr;
  // Held by NiPointer so that a newly made depth buffer is released if the final Create refuses
  // the group.
  NiDepthStencilBufferPtr depth;
  NiDepthStencilBuffer* fallback = renderer->GetDefaultDepthStencilBuffer();
  if (useDefaultDepth && fallback && renderer->IsDepthBufferCompatible(buffer, fallback)) {
    depth = fallback;
  } else if (createDepth) {
    // A bare buffer would have no surface, and the device renderer refuses such a group.
    depth = NiDepthStencilBuffer::CreateCompatible(buffer, renderer);
  }
  // If CreateCompatible failed, depth is null here and the group is made without a depth buffer.
  return Create(buffer, renderer, depth);
}

uint32_t NiRenderTargetGroup::GetWidth(uint32_t i) const {
  const Ni2DBuffer* b = GetBuffer(i);
  return b ? b->GetWidth() : 0;
}

uint32_t NiRenderTargetGroup::GetHeight(uint32_t i) const {
  const Ni2DBuffer* b = GetBuffer(i);
  return b ? b->GetHeight() : 0;
}

uint32_t NiRenderTargetGroup::GetDepthStencilWidth() const {
  return m_spDepthStencilBuffer ? m_spDepthStencilBuffer->GetWidth() : 0;
}

uint32_t NiRenderTargetGroup::GetDepthStencilHeight() const {
  return m_spDepthStencilBuffer ? m_spDepthStencilBuffer->GetHeight() : 0;
}

const NiPixelFormat* NiRenderTargetGroup::GetPixelFormat(uint32_t i) const {
  // Null covers three cases alike: an index past the count, an empty slot, and a buffer without
  // renderer data.
  const Ni2DBufferData* data = GetBufferRendererData(i);
  return data ? data->GetPixelFormat() : nullptr;
}

const NiPixelFormat* NiRenderTargetGroup::GetDepthStencilPixelFormat() const {
  const Ni2DBufferData* data = GetDepthStencilBufferRendererData();
  return data ? data->GetPixelFormat() : nullptr;
}

bool NiRenderTargetGroup::AttachBuffer(Ni2DBuffer* buffer, uint32_t i) {
  // A refused place changes nothing, so the bound data stays good.
  if (i >= m_uiNumBuffers) return false;
  // The data was made for the old set of buffers, so it must go before the set changes.
  SetRendererData(nullptr);
  m_aspBuffers[i] = buffer;
  return true;
}

bool NiRenderTargetGroup::AttachDepthStencilBuffer(NiDepthStencilBuffer* buffer) {
  SetRendererData(nullptr);
  m_spDepthStencilBuffer = buffer;
  return true;
}

Ni2DBuffer* NiRenderTargetGroup::GetBuffer(uint32_t i) const {
  // The bound is the group's own count, not the array size: in a group of two, index 2 answers
  // null. The size, format and data getters for colour buffers rely on this check.
  return i < m_uiNumBuffers ? m_aspBuffers[i].Get() : nullptr;
}

void NiRenderTargetGroup::SetRendererData(NiRenderTargetGroupData* data) {
  // The group takes ownership of the data. Passing the pointer it already holds must not delete
  // it, or the member would be left dangling.
  if (data != m_pkRendererData) delete m_pkRendererData;
  m_pkRendererData = data;
}

Ni2DBufferData* NiRenderTargetGroup::GetBufferRendererData(uint32_t i) const {
  const Ni2DBuffer* b = GetBuffer(i);
  return b ? b->GetRendererData() : nullptr;
}

Ni2DBufferData* NiRenderTargetGroup::GetDepthStencilBufferRendererData() const {
  return m_spDepthStencilBuffer ? m_spDepthStencilBuffer->GetRendererData() : nullptr;
}
