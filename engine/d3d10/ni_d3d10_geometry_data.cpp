/*
 * Holds what is needed to draw one geometry: vertex streams and strides shared by all its
 * primitives, and an index stream, offsets and a draw range for each primitive. Beside each stream
 * it caches the GPU buffer the stream last handed out, and the Refresh methods bring those caches
 * up to date. SetVertexBufferCount has to come before the slot, stride and offset setters, which
 * check against its count and on a mismatch warn and change nothing. Input layouts are made on
 * first use for each shader signature and kept for later selections.
 */
#include "engine/d3d10/ni_d3d10_geometry_data.h"

#include "engine/d3d10/ni_d3d10_error.h"
#include "engine/d3d10/ni_d3d10_renderer.h"

namespace rt = plat::gpu::rt;

namespace {
constexpr char kBadPrimitive[] = "Attempting to access invalid primitive in NiD3D10GeometryBuffer!";
}

// Each flag has its own bit, so HasVertexAttribute can test them one at a time. Colours and
// normals with two texture sets give 0x400000 | 0x800000 | 0x2000000 = 0x2C00000. The mask keeps
// the set count within the top eight bits.
uint32_t MakeVertexFormat(bool colours, bool normals, bool tangentsAndBinormals,
                          uint32_t textureSets) {
  return (colours ? 1u << 22 : 0u) | (normals ? 1u << 23 : 0u) |
         (tangentsAndBinormals ? 1u << 21 : 0u) | (textureSets & 0xFFu) << 24;
}

NiD3D10GeometryData::NiD3D10GeometryData(uint32_t primitives)
    : NiD3D10GeometryData(nullptr, 1, &primitives) {}

NiD3D10GeometryData::NiD3D10GeometryData(const void* owner, uint32_t partitions,
                                         const uint32_t* primitivesPerPartition)
    : m_pvOwner(owner) {
  // The list holds one more start than there are partitions: counts of 2, 3 and 1 give 0, 2, 5, 6.
  // The last entry is the primitive total, and the leading 0 keeps back() valid even with no
  // partitions. Null counts make every partition empty.
  m_kPartitionStarts.assign(1, 0);
  for (uint32_t i = 0; i < partitions; ++i)
    m_kPartitionStarts.push_back(m_kPartitionStarts.back() +
                                 (primitivesPerPartition ? primitivesPerPartition[i] : 0));
  for (uint32_t i = 0; i < m_kPartitionStarts.back(); ++i)
    m_kPrimitives.push_back(std::make_unique<Primitive>());
}

NiD3D10GeometryData::~NiD3D10GeometryData() {
  // The raw pointer refers to a layout the map owns, so it is dropped before the map releases its
  // layouts.
  m_pkInputLayout = nullptr;
  m_kLayouts.clear();
}

bool NiD3D10GeometryData::HasVertexAttribute(uint32_t kind) const {
  if (kind == 3) return (m_uiVertexFormat & (1u << 23)) != 0;
  if (kind == 4) return (m_uiVertexFormat & (1u << 22)) != 0;
  // Sets count up from kind 5 without gaps: a stored count of 2 answers true for kinds 5 and 6 and
  // false for 7.
  if (kind >= 5 && kind <= 12) return kind - 5 < (m_uiVertexFormat >> 24);
  if (kind == 13 || kind == 14) return (m_uiVertexFormat & (1u << 21)) != 0;
  return false;
}

// Starts afresh even when the count is unchanged: streams, cached buffers, strides and every
// primitive's offsets are dropped, then sized again with null or zero entries. Because these
// arrays keep the same length, one slot check covers them all.
void NiD3D10GeometryData::SetVertexBufferCount(uint32_t count) {
  m_kVertexStreams.clear();
  m_kVertexBuffers.clear();
  m_kStrides.clear();
  for (auto& p : m_kPrimitives) p->vertexOffsets.clear();
  m_uiVertexBufferCount = count;
  if (count == 0) return;
  m_kVertexStreams.resize(count);
  m_kVertexBuffers.resize(count);
  m_kStrides.assign(count, 0);
  for (auto& p : m_kPrimitives) p->vertexOffsets.assign(count, 0);
}

// Null empties the slot. A stream is accepted only if it already has a buffer and its usage
// includes vertices; otherwise the slot keeps what it held.
void NiD3D10GeometryData::SetVertexBuffer(uint32_t slot, NiD3D10DataStream* stream) {
  if (slot >= m_uiVertexBufferCount) {
    NiD3D10Warning(
        "Attempting to set vertex buffer index %d in a NiD3D10GeometryData object that expects "
        "%d vertex buffers.",
        int(slot), int(m_uiVertexBufferCount));
    return;
  }
  if (stream && !stream->GetBuffer()) {
    NiD3D10Warning(
        "Attempting to set an NiD3D10DataStream with no buffer as a vertex buffer on an "
        "NiD3D10GeometryData object.");
    return;
  }
  if (stream && !(stream->GetUsageMask() & NiD3D10DataStream::USAGE_VERTEX)) {
    NiD3D10Warning(
        "Attempting to set a non-vertex buffer NiD3D10DataStream object as a vertex buffer on an "
        "NiD3D10GeometryData object.");
    return;
  }
  // Setting the same stream again leaves the cached buffer alone, so a buffer replaced in the
  // meantime is picked up only by RefreshVertexBuffers.
  if (m_kVertexStreams[slot] == stream) return;
  m_kVertexStreams[slot] = stream;
  m_kVertexBuffers[slot] = stream ? stream->GetSharedBuffer() : nullptr;
}

NiD3D10DataStream* NiD3D10GeometryData::GetVertexBuffer(uint32_t slot) const {
  if (slot >= m_uiVertexBufferCount) {
    NiD3D10Warning("Attempting to access invalid VB in NiD3D10GeometryBuffer!");
    return nullptr;
  }
  return m_kVertexStreams[slot];
}

void NiD3D10GeometryData::SetStrides(const uint32_t* strides, uint32_t count) {
  if (count != m_uiVertexBufferCount) {
    NiD3D10Warning(
        "Attempting to set %d vertex buffer strides in a NiD3D10GeometryData object that "
        "expects %d vertex buffers.",
        int(count), int(m_uiVertexBufferCount));
    return;
  }
  if (strides) m_kStrides.assign(strides, strides + count);
}

void NiD3D10GeometryData::SetVertexBufferOffsets(uint32_t primitive, const uint32_t* offsets,
                                                 uint32_t count) {
  if (count != m_uiVertexBufferCount) {
    NiD3D10Warning(
        "Attempting to set %d VB offsets in a NiD3D10GeometryData object that expects %d VB "
        "offsets",
        int(count), int(m_uiVertexBufferCount));
    return;
  }
  Primitive* p = PrimitiveAt(primitive);
  if (p && offsets) p->vertexOffsets.assign(offsets, offsets + count);
}

// The pointer leads straight into the primitive's own vector, one offset per slot, so it must not
// be kept across a later change of the count or offsets. A bad primitive or a zero buffer count
// gives null.
const uint32_t* NiD3D10GeometryData::GetVertexBufferOffsets(uint32_t primitive) const {
  const Primitive* p = PrimitiveAt(primitive);
  return p && !p->vertexOffsets.empty() ? p->vertexOffsets.data() : nullptr;
}

// The one bounds check behind the per-primitive accessors. It is const yet returns a writable
// primitive, which the unique_ptr elements allow, so getters and setters can share it.
NiD3D10GeometryData::Primitive* NiD3D10GeometryData::PrimitiveAt(uint32_t primitive) const {
  if (primitive >= m_kPrimitives.size()) {
    NiD3D10Warning(kBadPrimitive);
    return nullptr;
  }
  return m_kPrimitives[primitive].get();
}

void NiD3D10GeometryData::SetIndexBuffer(uint32_t primitive, NiD3D10DataStream* stream) {
  Primitive* p = PrimitiveAt(primitive);
  if (!p) return;
  if (stream && !stream->GetBuffer()) {
    NiD3D10Warning(
        "Attempting to set an NiD3D10DataStream with no buffer as a index buffer on an "
        "NiD3D10GeometryData object.");
    return;
  }
  if (stream && !(stream->GetUsageMask() & NiD3D10DataStream::USAGE_INDEX)) {
    NiD3D10Warning(
        "Attempting to set a non-index buffer NiD3D10DataStream object as a index buffer on an "
        "NiD3D10GeometryData object.");
    return;
  }
  if (p->indexStream == stream) return;
  p->indexStream = stream;
  p->indexBuffer = stream ? stream->GetSharedBuffer() : nullptr;
}

NiD3D10DataStream* NiD3D10GeometryData::GetIndexBuffer(uint32_t primitive) const {
  const Primitive* p = PrimitiveAt(primitive);
  return p ? p->indexStream.Get() : nullptr;
}
rt::Buffer* NiD3D10GeometryData::GetCachedIndexBuffer(uint32_t primitive) const {
  const Primitive* p = PrimitiveAt(primitive);
  return p ? p->indexBuffer.get() : nullptr;
}

// Generates a setter and a getter per field. For a primitive out of range the setter stores
// nothing and the getter returns zero, which a caller cannot tell from a stored zero.
#define NI_D3D10_PRIMITIVE_FIELD(Name, Type, field)                     \
  void NiD3D10GeometryData::Set##Name(uint32_t primitive, Type value) { \
    if (Primitive* p = PrimitiveAt(primitive)) p->field = value;        \
  }                                                                     \
  Type NiD3D10GeometryData::Get##Name(uint32_t primitive) const {       \
    const Primitive* p = PrimitiveAt(primitive);                        \
    return p ? p->field : Type{};                                       \
  }
NI_D3D10_PRIMITIVE_FIELD(IndexFormat, rt::Format, indexFormat)
NI_D3D10_PRIMITIVE_FIELD(IndexOffset, uint32_t, indexOffset)
NI_D3D10_PRIMITIVE_FIELD(IndexCount, uint32_t, indexCount)
NI_D3D10_PRIMITIVE_FIELD(StartIndex, uint32_t, startIndex)
NI_D3D10_PRIMITIVE_FIELD(BaseVertex, int32_t, baseVertex)
#undef NI_D3D10_PRIMITIVE_FIELD

uint32_t NiD3D10GeometryData::GetPartitionStart(uint32_t partition) const {
  return partition < GetPartitionCount() ? m_kPartitionStarts[partition] : 0;
}

// A partition's size is the gap between its start and the next: starts 0, 2, 5, 6 give partition 1
// three primitives. The extra last start makes partition + 1 valid for the final partition too.
uint32_t NiD3D10GeometryData::GetPartitionPrimitiveCount(uint32_t partition) const {
  return partition < GetPartitionCount()
             ? m_kPartitionStarts[partition + 1] - m_kPartitionStarts[partition]
             : 0;
}

void NiD3D10GeometryData::SetInputElements(const rt::InputElementDesc* elements, uint32_t count) {
  // A different count empties the list first, so null with a count of 0 clears it, while null with
  // the present count changes nothing.
  if (count != m_kElements.size()) m_kElements.clear();
  if (elements && count) m_kElements.assign(elements, elements + count);
}

// The lookup compares the signature's address, not its bytes, so an address must stand for the
// same signature as long as this object lives. When no layout can be made, the earlier selection
// stays in force.
void NiD3D10GeometryData::SelectInputLayout(const void* signature, size_t length) {
  if (auto it = m_kLayouts.find(signature); it != m_kLayouts.end() && it->second) {
    m_pkInputLayout = it->second.get();
    return;
  }
  NiD3D10Renderer* renderer = NiD3D10Renderer::GetRenderer();
  rt::Device* device = renderer ? renderer->GetD3D10Device() : nullptr;
  if (!device) return;
  std::shared_ptr<rt::InputLayout> layout;
  const rt::Status s = device->CreateInputLayout(m_kElements, signature, length, &layout);
  if (rt::Failed(s)) {
    NiD3D10ReportError(NID3D10ERROR_INPUT_LAYOUT_CREATION_FAILED, kNiD3D10HResultFormat,
                       rt::StatusCode(s));
    return;
  }
  if (!layout) {
    NiD3D10ReportError(NID3D10ERROR_INPUT_LAYOUT_CREATION_FAILED,
                       "No error message from D3D10, but input layout is NULL.");
    return;
  }
  // Taken before the move below, which leaves the local pointer empty.
  m_pkInputLayout = layout.get();
  m_kLayouts[signature] = std::move(layout);
}

// The selection is a raw pointer, so its owning reference is found by searching the map. With
// nothing selected no entry matches, because null layouts are not stored.
std::shared_ptr<rt::InputLayout> NiD3D10GeometryData::GetSharedInputLayout() const {
  for (const auto& [signature, layout] : m_kLayouts)
    if (layout.get() == m_pkInputLayout) return layout;
  return nullptr;
}

void NiD3D10GeometryData::RefreshVertexBuffers() {
  for (uint32_t slot = 0; slot < m_uiVertexBufferCount; ++slot)
    if (m_kVertexStreams[slot] &&
        m_kVertexStreams[slot]->GetSharedBuffer() != m_kVertexBuffers[slot])
      m_kVertexBuffers[slot] = m_kVertexStreams[slot]->GetSharedBuffer();
}

// Each primitive caches its own reference, so a stream shared by several primitives has to be read
// again for each of them.
void NiD3D10GeometryData::RefreshIndexBuffers() {
  for (auto& p : m_kPrimitives)
    if (p->indexStream && p->indexStream->GetSharedBuffer() != p->indexBuffer)
      p->indexBuffer = p->indexStream->GetSharedBuffer();
}
