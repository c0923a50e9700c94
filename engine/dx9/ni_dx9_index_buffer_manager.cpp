/*
 * Tracks the GPU buffers behind drawn geometry and builds 16-bit index buffers for it. The
 * geometry data holds handles to streams, a declaration and an index buffer, and gives each back
 * by its own route: streams through their owner, the others through the device. The manager
 * records a description for each buffer it creates, and that record decides whether a later
 * request may reuse the buffer. Releasing a buffer must therefore be paired with Forget, which
 * ReleaseIndexBuffer does through the maker stored by SetIndexBuffer. The two scratch buffers
 * belong to the manager itself and last until replaced, a failed lock or ReleaseAll.
 */
#include "engine/dx9/ni_dx9_index_buffer_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/dx9/ni_dx9_pixel_format.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Handle;
using plat::gpu::Pool;
using plat::gpu::Result;

// --- geometry renderer data ---

NiDX9GeometryRendererData::~NiDX9GeometryRendererData() {
  for (Handle stream : m_kStreams)
    if (stream && m_pkStreamOwner) m_pkStreamOwner->ReleaseStream(stream);
  ReleaseIndexBuffer();
  SetDeclaration(0);
}

// The top byte of the flags is the number of texture-coordinate sets. With flags 0x02000000 the
// count is 2, so semantics 5 and 6 are present and 7 is not.
bool NiDX9GeometryRendererData::HasVertexComponent(int32_t semantic) const {
  if (semantic == 3) return (m_uiVertexFlags & VERTEX_NORMALS) != 0;
  if (semantic == 4) return (m_uiVertexFlags & VERTEX_COLORS) != 0;
  if (semantic >= 5 && semantic <= 12) return uint32_t(semantic - 5) < (m_uiVertexFlags >> 24);
  if (semantic == 13 || semantic == 14) return (m_uiVertexFlags & VERTEX_BINORMALS_TANGENTS) != 0;
  return false;
}

void NiDX9GeometryRendererData::SetFVF(uint32_t fvf) {
  m_uiFVF = fvf;
  // Passing 0 drops the declaration but leaves the FVF just stored, since only a non-zero
  // declaration clears it. The two are alternatives.
  SetDeclaration(0);
}

void NiDX9GeometryRendererData::SetDeclaration(Handle declaration) {
  if (declaration != m_uiDeclaration) {
    // A shared declaration is only let go, because its maker releases it. Setting the same handle
    // again skips this block and keeps its shared mark.
    if (m_uiDeclaration && m_pkDevice && !m_bSharedDeclaration)
      m_pkDevice->Release(m_uiDeclaration);
    m_uiDeclaration = declaration;
    m_bSharedDeclaration = false;
  }
  if (declaration) m_uiFVF = 0;
}

void NiDX9GeometryRendererData::SetStreamCount(uint32_t count) {
  const uint32_t old = uint32_t(m_kStreams.size());
  if (count == old) return;
  // Streams beyond the new count are released before the resize, which would lose their handles.
  // The three arrays must keep equal lengths, as SetStream checks its index against just one of
  // them.
  for (uint32_t i = count; i < old; ++i)
    if (m_kStreams[i] && m_pkStreamOwner) m_pkStreamOwner->ReleaseStream(m_kStreams[i]);
  m_kStreams.resize(count, 0);
  m_kStrides.resize(count, 0);
  m_kRecords.resize(count);
}

// Stores the handle without releasing the one it replaces; an index past the stream count is
// ignored.
void NiDX9GeometryRendererData::SetStream(uint32_t i, Handle buffer, uint32_t stride) {
  if (i >= m_kStreams.size()) return;
  // Another buffer is another place: whoever made it records where.
  if (buffer != m_kStreams[i]) m_kRecords[i] = {};
  m_kStreams[i] = buffer;
  m_kStrides[i] = stride;
}

bool NiDX9GeometryRendererData::AllStreamsValid() const {
  if (m_kStreams.empty()) return false;
  return std::all_of(m_kStreams.begin(), m_kStreams.end(), [](Handle h) { return h != 0; });
}

void NiDX9GeometryRendererData::SetIndexBuffer(Handle buffer, uint32_t count,
                                               NiDX9IndexBufferManager* maker) {
  // Setting the same buffer again without a maker, for instance to change just the count, keeps
  // the maker already known. A different buffer without one clears it, so the old manager is not
  // told about a handle it did not make.
  if (buffer != m_uiIndexBuffer || maker) m_spIndexMaker = buffer ? maker : nullptr;
  m_uiIndexBuffer = buffer;
  m_uiIndexCount = count;
}

void NiDX9GeometryRendererData::ReleaseIndexBuffer() {
  if (m_uiIndexBuffer && m_pkDevice) m_pkDevice->Release(m_uiIndexBuffer);
  // Else its description stays, and the list grows with every repack.
  if (m_spIndexMaker) m_spIndexMaker->Forget(m_uiIndexBuffer);
  m_spIndexMaker = nullptr;
  m_uiIndexBuffer = 0;
  m_uiIndexCount = 0;
}

// --- index buffer manager ---

NiDX9IndexBufferManager::~NiDX9IndexBufferManager() { ReleaseAll(); }

Handle NiDX9IndexBufferManager::CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format,
                                                  Pool pool, BufferDesc* desc) {
  Handle buffer = 0;
  if (!m_pkDevice ||
      m_pkDevice->CreateIndexBuffer(bytes, usage, format, pool, &buffer) != Result::kOk) {
    NiDX9Diagnostic("NiDX9IndexBufferManager::CreateIndexBuffer FAILED");
    return 0;
  }
  const BufferDesc made{bytes, usage, format, pool};
  // Recorded only after the device succeeds, so a failed creation leaves no description behind.
  m_kDescs.emplace_back(buffer, made);
  if (desc) *desc = made;
  return buffer;
}

bool NiDX9IndexBufferManager::GetDesc(Handle buffer, BufferDesc* desc) const {
  for (const auto& [h, d] : m_kDescs)
    if (h == buffer) {
      if (desc) *desc = d;
      return true;
    }
  return false;
}

// Usage and pool must match exactly, while size may be larger than asked. A handle with no
// description here is refused, even if it is a live buffer.
bool NiDX9IndexBufferManager::Reusable(Handle buffer, uint32_t bytes, uint32_t usage,
                                       Pool pool) const {
  BufferDesc d;
  return buffer && GetDesc(buffer, &d) && d.format == d3dfmt::INDEX16 && d.usage == usage &&
         d.pool == pool && d.bytes >= bytes;
}

void NiDX9IndexBufferManager::Forget(Handle buffer) {
  m_kDescs.erase(std::remove_if(m_kDescs.begin(), m_kDescs.end(),
                                [buffer](const auto& e) { return e.first == buffer; }),
                 m_kDescs.end());
}

Handle NiDX9IndexBufferManager::PackBuffer(const uint16_t* indices, uint32_t count,
                                           uint32_t capacity, Handle existing, uint32_t* bytesOut,
                                           Pool pool, uint32_t usage) {
  // The capacity limit keeps the doubling to bytes within 32 bits.
  if (!m_pkDevice || !indices || capacity > UINT32_MAX / 2 || count > capacity) return 0;
  Handle buffer = existing;
  // The buffer is sized for the capacity, not the count, so later packs with more indices can
  // reuse it. `bytesOut` is written only when a new buffer is made, and an `existing` one that
  // does not fit is not released here.
  if (!Reusable(existing, capacity * 2, usage, pool)) {
    buffer = CreateIndexBuffer(capacity * 2, usage, d3dfmt::INDEX16, pool);
    if (!buffer) {
      NiDX9Diagnostic("NiDX9IndexBufferManager::PackBuffer> Failed to create index buffer\n");
      return 0;
    }
    if (bytesOut) *bytesOut = capacity * 2;
  }
  if (count == 0) return buffer;
  void* bits = nullptr;
  if (m_pkDevice->LockBuffer(buffer, 0, count * 2, 0, &bits) != Result::kOk) {
    NiDX9Diagnostic("NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n");
    m_pkDevice->UnlockBuffer(buffer);
    m_pkDevice->Release(buffer);
    Forget(buffer);
    return 0;
  }
  std::memcpy(bits, indices, size_t(count) * 2);
  m_pkDevice->UnlockBuffer(buffer);
  return buffer;
}

Handle NiDX9IndexBufferManager::ResizeTempPointConnectivity(uint32_t quads, bool refill,
                                                            uint32_t usage, Pool pool) {
  if (!m_pkDevice || quads == 0 || quads > UINT32_MAX / 12) return 0;
  const uint32_t bytes = quads * 12;
  if (Reusable(m_uiPointBuffer, bytes, usage, pool)) {
    // The pattern depends only on the quad number, so a large enough buffer already holds it and
    // needs no rewrite unless asked.
    if (!refill) return m_uiPointBuffer;
  } else {
    if (m_uiPointBuffer) {
      m_pkDevice->Release(m_uiPointBuffer);
      Forget(m_uiPointBuffer);
    }
    m_uiPointBuffer = CreateIndexBuffer(bytes, usage, d3dfmt::INDEX16, pool);
    m_uiPointBytes = m_uiPointBuffer ? bytes : 0;
    if (!m_uiPointBuffer) {
      NiDX9Diagnostic(
          "NiDX9IndexBufferManager::ResizeTempPointConnectivity> Failed to create index "
          "buffer\n");
      return 0;
    }
  }
  void* bits = nullptr;
  if (m_pkDevice->LockBuffer(m_uiPointBuffer, 0, bytes, 0, &bits) != Result::kOk) {
    NiDX9Diagnostic("NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n");
    m_pkDevice->Release(m_uiPointBuffer);
    Forget(m_uiPointBuffer);
    m_uiPointBuffer = 0;
    m_uiPointBytes = 0;
    return 0;
  }
  auto* out = static_cast<uint16_t*>(bits);
  for (uint32_t i = 0; i < quads; ++i) {
    const uint16_t v = uint16_t(4 * i);
    // Two triangles share the quad's first and third corners. Quad 1 starts at vertex 4 and gives
    // 4, 5, 6 and 4, 6, 7: six indices, or 12 bytes.
    const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2),
                              v, uint16_t(v + 2), uint16_t(v + 3)};
    std::memcpy(out + 6 * i, quad, sizeof quad);
  }
  m_pkDevice->UnlockBuffer(m_uiPointBuffer);
  return m_uiPointBuffer;
}

Handle NiDX9IndexBufferManager::ResizeTempLineConnectivity(uint32_t vertices, const uint8_t* flags,
                                                           uint32_t* indexCount, uint32_t usage,
                                                           Pool pool) {
  if (!m_pkDevice || vertices == 0 || !flags || vertices > UINT32_MAX / 4 - 1) return 0;
  // Each vertex can start one segment of two 16-bit indices, with room for one more pair. Three
  // vertices get 16 bytes and use at most 12.
  const uint32_t bytes = vertices * 4 + 4;
  if (!Reusable(m_uiLineBuffer, bytes, usage, pool)) {
    if (m_uiLineBuffer) {
      m_pkDevice->Release(m_uiLineBuffer);
      Forget(m_uiLineBuffer);
    }
    m_uiLineBuffer = CreateIndexBuffer(bytes, usage, d3dfmt::INDEX16, pool);
    m_uiLineBytes = m_uiLineBuffer ? bytes : 0;
    if (!m_uiLineBuffer) {
      NiDX9Diagnostic(
          "NiDX9IndexBufferManager::ResizeTempLineConnectivity> Failed to create index "
          "buffer\n");
      return 0;
    }
  }
  void* bits = nullptr;
  // Locked and rewritten on every call, even when reused, because the segments depend on the flags
  // passed in.
  if (m_pkDevice->LockBuffer(m_uiLineBuffer, 0, bytes, 0, &bits) != Result::kOk) {
    NiDX9Diagnostic("NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n");
    m_pkDevice->Release(m_uiLineBuffer);
    Forget(m_uiLineBuffer);
    m_uiLineBuffer = 0;
    m_uiLineBytes = 0;
    return 0;
  }
  auto* out = static_cast<uint16_t*>(bits);
  uint32_t n = 0;
  for (uint32_t i = 0; i + 1 < vertices; ++i)
    if (flags[i]) {
      out[n++] = uint16_t(i);
      out[n++] = uint16_t(i + 1);
    }
  // The last vertex joins back to index 0, outside the loop because it has no successor. Flags 1,
  // 0, 1 give 0, 1, 2, 0 and a count of 4.
  if (flags[vertices - 1]) {
    out[n++] = uint16_t(vertices - 1);
    out[n++] = 0;
  }
  m_pkDevice->UnlockBuffer(m_uiLineBuffer);
  if (indexCount) *indexCount = n;
  return m_uiLineBuffer;
}

// Frees just the scratch buffers; packed buffers stay with whoever holds their handles. Zeroing
// the handles lets the next resize create new ones and makes a repeated call harmless.
void NiDX9IndexBufferManager::ReleaseAll() {
  if (m_pkDevice) {
    if (m_uiPointBuffer) m_pkDevice->Release(m_uiPointBuffer);
    if (m_uiLineBuffer) m_pkDevice->Release(m_uiLineBuffer);
  }
  Forget(m_uiPointBuffer);
  Forget(m_uiLineBuffer);
  m_uiPointBuffer = m_uiLineBuffer = 0;
  m_uiPointBytes = m_uiLineBytes = 0;
}
