/*
 * Turns geometry data, skin partitions and screen textures into vertex and index buffers, and
 * keeps one buffer data object for each source that no geometry group holds. For drawing, Pack
 * finds the buffer data and PackData rewrites what the revision bits mark as changed. For
 * precaching, buffers are created empty and their streams queued by vertex buffer block, then
 * FlushPrecacheQueue fills them and lets static data drop its source arrays. Queue entries hold
 * plain pointers, so buffer data has to leave the queue before it is freed.
 */
#include "engine/dx9/ni_dx9_geometry_packer.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_skin_data.h"
#include "engine/core/ni_2d_buffer.h"
#include "engine/core/ni_screen_texture.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_texturing_property.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/dx9/ni_dx9_geometry_group.h"
#include "engine/dx9/ni_dx9_renderer.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"
#include "engine/dx9/ni_dx9_vertex_buffer_manager.h"
#include "platform/log.h"

namespace {
// Every packer alive: buffer data a group deletes may wait in any of their
// queues. Never destroyed, so a renderer that outlives static destruction
// can still let its packer go.
std::vector<NiDX9GeometryPacker*>& LivePackers() {
  static auto* live = new std::vector<NiDX9GeometryPacker*>;
  return *live;
}
}  // namespace

NiDX9GeometryPacker::NiDX9GeometryPacker(NiDX9Renderer& renderer) : m_kRenderer(renderer) {
  LivePackers().push_back(this);
}

NiDX9GeometryPacker::~NiDX9GeometryPacker() { std::erase(LivePackers(), this); }

// A lookup that makes nothing: null means neither a group nor this packer has buffer data for the
// geometry.
NiDX9GeometryRendererData* NiDX9GeometryPacker::FindBufferData(const NiGeometryData* data) const {
  // Data a geometry group holds is packed where that group places it.
  if (NiDX9GroupRendererData* grouped = NiDX9GeometryGroup::GetRendererData(data)) return grouped;
  auto it = m_kBuffers.find(data);
  return it == m_kBuffers.end() ? nullptr : it->second.get();
}

NiDX9GeometryRendererData* NiDX9GeometryPacker::GetBufferData(const NiGeometryData* data) {
  if (!data) return nullptr;
  if (NiDX9GroupRendererData* grouped = NiDX9GeometryGroup::GetRendererData(data)) return grouped;
  // The map owns the object through a unique_ptr, so the returned pointer stays good while other
  // entries come and go, until this entry is purged.
  auto& slot = m_kBuffers[data];
  if (!slot)
    slot = std::make_unique<NiDX9GeometryRendererData>(m_kRenderer.GetD3DDevice(),
                                                       m_kRenderer.GetVertexBufferManager());
  return slot.get();
}

NiDX9GeometryRendererData* NiDX9GeometryPacker::GetPartitionBufferData(
    NiSkinPartition::Partition* partition) {
  if (!partition) return nullptr;
  // The packer's own map comes first because m_pkBuffData is set for its own buffer data as well,
  // and alone would not tell the two owners apart.
  auto it = m_kPartitionBuffers.find(partition);
  if (it != m_kPartitionBuffers.end()) return it->second.get();
  // Buffer data the packer did not make is a geometry group's.
  if (partition->m_pkBuffData) return NiDX9GeometryGroup::GetRendererData(partition);
  auto& slot = m_kPartitionBuffers[partition];
  slot = std::make_unique<NiDX9GeometryRendererData>(m_kRenderer.GetD3DDevice(),
                                                     m_kRenderer.GetVertexBufferManager());
  // The partition keeps a plain pointer to data the map owns; PurgeSkinPartitionBuffers clears it
  // when the entry is erased.
  partition->m_pkBuffData = slot.get();
  return slot.get();
}

// Removes the queued entries the predicate picks, under the precache lock.
template <typename Pick>
void NiDX9GeometryPacker::DropQueued(Pick drop) {
  m_kRenderer.LockPrecache();
  for (auto block = m_kPrecache.begin(); block != m_kPrecache.end();) {
    std::erase_if(block->second, drop);
    // A block left without entries is erased too, since the flush reads the last entry of a
    // block's list. Both branches yield the next iterator, so the loop header does not advance.
    block = block->second.empty() ? m_kPrecache.erase(block) : std::next(block);
  }
  m_kRenderer.UnlockPrecache();
}

// The address is compared and not followed. This has to run before the buffer data is freed, or a
// later flush would read through the stale pointer.
void NiDX9GeometryPacker::ForgetBufferData(const NiDX9GeometryRendererData* buffer) {
  if (!buffer) return;
  for (NiDX9GeometryPacker* packer : LivePackers())
    packer->DropQueued([buffer](const PrecacheEntry& e) { return e.buffer == buffer; });
}

void NiDX9GeometryPacker::PurgeGeometryBuffers(const NiGeometryData* data) {
  if (!FindBufferData(data)) return;
  // Entries for this geometry point at the buffer data erased below, so they leave the queue
  // first.
  DropQueued([data](const PrecacheEntry& e) { return e.data == data; });
  // A group's data goes with its group's removal.
  m_kBuffers.erase(data);
}

void NiDX9GeometryPacker::PurgeSkinPartitionBuffers(NiSkinPartition* partitions) {
  if (!partitions) return;
  for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i) {
    NiSkinPartition::Partition* p = &partitions->GetPartitions()[i];
    if (!p->m_pkBuffData) continue;
    DropQueued([p](const PrecacheEntry& e) { return e.partition == p; });
    // The erase returns 1 when the packer owned the buffer data, which is then gone, so the
    // partition's pointer is cleared. A return of 0 means a group owns it.
    if (m_kPartitionBuffers.erase(p)) {
      p->m_pkBuffData = nullptr;
    } else if (NiDX9GeometryGroup* group = NiDX9GeometryGroup::GetRendererData(p)->GetGroup()) {
      // A group's member goes with its partition, which it would otherwise
      // outlive.
      group->RemovePartitionData(p);
      if (!group->GetMemberCount()) group->Purge();
    }
  }
}

// Packs the vertex format into one number: the texture set count in the top byte, component flags
// below. Two usable sets give 0x02000000 before the flags are added. The count is held to the
// texture stages and to 255, and binormals and tangents are flagged only together with normals.
uint32_t NiDX9GeometryPacker::VertexFormatKey(const NiGeometryData& data) {
  const uint32_t sets =
      std::min<uint32_t>(data.GetTextureSets(), NiDX9Renderer::GetTextureStageCount());
  uint32_t key = std::min(sets, 0xFFu) << 24;
  if (data.GetColors()) key |= NiDX9GeometryRendererData::VERTEX_COLORS;
  if (data.GetNormals()) {
    key |= NiDX9GeometryRendererData::VERTEX_NORMALS;
    if (data.GetNormalBinormalTangentMethod())
      key |= NiDX9GeometryRendererData::VERTEX_BINORMALS_TANGENTS;
  }
  return key;
}

namespace {

// What a pack writes of the counts and indices of a geometry data.
struct Topology {
  // Borrowed from the geometry data or partition, not copied, so it is good only while that source
  // keeps its list.
  const uint16_t* indices = nullptr;
  // The plain counts are what is drawn now; the capacities are what the buffers must have room
  // for.
  uint32_t triangles = 0, triangleCapacity = 0;
  uint32_t indexCount = 0, indexCapacity = 0;
  // Index count of each strip; empty for a triangle list.
  std::vector<uint16_t> strips;
  plat::gpu::Primitive primitive = plat::gpu::Primitive::kTriangleList;
};

// The object as T: its own class record answers for the classes every
// draw meets, the run-time type walk only for the rest.
template <typename T, typename From>
T* As(From* object) {
  if (!object) return nullptr;
  if (object->GetClassRecord() == &std::remove_const_t<T>::ms_RTTI) return static_cast<T*>(object);
  return dynamic_cast<T*>(object);
}

Topology TopologyOf(const NiGeometryData& d) {
  Topology t;
  const NiClassRecord* record = d.GetClassRecord();
  // Strip data is ruled out by its class record first, which spares it a failed run-time type walk
  // before the strip branch.
  const auto* list = record == &NiTriStripsData::ms_RTTI ? nullptr : As<const NiTriShapeData>(&d);
  if (list) {
    t.triangles = list->GetActiveTriangleCount();
    t.triangleCapacity = list->GetTriangleCount();
    t.indices = list->GetTriList();
    // Never past the list the data holds.
    t.indexCapacity = std::min(3u * list->GetTriangleCount(), list->GetTriListLength());
    // With 10 triangles, 6 of them active, and a list of 30 indices, the capacity is 30 and the
    // count 18. A list of only 12 would hold both to 12.
    t.indexCount = std::min(3u * list->GetActiveTriangleCount(), t.indexCapacity);
  } else if (const auto* strip = As<const NiTriStripsData>(&d)) {
    t.triangles = strip->GetActiveTriangleCount();
    t.triangleCapacity = strip->GetTriangleCount();
    t.indices = strip->GetStripLists();
    t.primitive = plat::gpu::Primitive::kTriangleStrip;
    if (strip->GetStripLengths())
      t.strips.assign(strip->GetStripLengths(), strip->GetStripLengths() + strip->GetStripCount());
    // Strips of 5 and 4 indices need 9 in all; the count equals the capacity, since the lengths do
    // not tell active strips from the rest.
    for (uint16_t length : t.strips) t.indexCapacity += length;
    t.indexCount = t.indexCapacity;
  }
  // Data of neither class comes back with no indices and zero counts, and PackData then writes no
  // index buffer.
  return t;
}

// A partition's counts: strips when it has them, else a triangle list.
Topology TopologyOf(const NiSkinPartition::Partition& p) {
  Topology t;
  // A partition has a single triangle count, so count and capacity are the same.
  t.triangles = t.triangleCapacity = p.m_usTriangles;
  const std::vector<uint16_t>& list = p.m_pusTriList.values;
  // Fewer lengths than strips means the strips cannot be read, and the indices are taken as a
  // triangle list.
  if (p.m_usStrips && p.m_pusStripLengths.size() >= p.m_usStrips) {
    t.primitive = plat::gpu::Primitive::kTriangleStrip;
    t.strips.assign(p.m_pusStripLengths.begin(), p.m_pusStripLengths.begin() + p.m_usStrips);
    for (uint16_t length : t.strips) t.indexCapacity += length;
  } else {
    t.indexCapacity = 3u * p.m_usTriangles;
  }
  // Never past the indices the partition holds.
  if (!p.m_pusTriList.present || list.size() < t.indexCapacity) {
    // A short list is dropped whole, not trimmed: 10 triangles need 30 indices, and 29 leave a
    // capacity of 0 and a null index pointer.
    t.indexCapacity = 0;
    t.strips.clear();
  }
  t.indexCount = t.indexCapacity;
  t.indices = t.indexCapacity ? list.data() : nullptr;
  return t;
}

// Moves the strip lengths out of the topology, so the caller must not read them from it
// afterwards; the counts and the index pointer stay.
void ApplyTopology(NiDX9GeometryRendererData& b, Topology& t) {
  b.SetTriangleCount(t.triangles);
  b.SetTriangleCapacity(t.triangleCapacity);
  b.SetPrimitiveType(t.primitive);
  b.SetIndexArray(t.indices, t.indexCapacity);
  b.SetStripLengths(std::move(t.strips));
}

// The same twelve bits PackData takes from the dirty flags, all set: vertices and indices are both
// written again.
constexpr uint32_t kAllRevisions = 0xFFF;
// Precached buffers start without contents, so a flush writes every component whatever the dirty
// flags say.
constexpr uint32_t kAllComponents =
    NiDX9VertexBufferManager::PACK_POSITIONS | NiDX9VertexBufferManager::PACK_NORMALS |
    NiDX9VertexBufferManager::PACK_COLORS | NiDX9VertexBufferManager::PACK_TEXTURES;

// Valid streams are kept unless their count changes; true when they were
// made afresh, so everything must be packed again.
bool StreamsRemade(NiDX9GeometryRendererData& b, uint32_t streams) {
  if (b.AllStreamsValid()) {
    if (b.GetStreamCount() == streams) return false;
    b.SetStreamCount(streams);
    return true;
  }
  // Passing through zero makes the streams start from none even when the new count equals the old
  // one.
  b.SetStreamCount(0);
  b.SetStreamCount(streams);
  b.SetBaseVertexIndex(0);
  return true;
}

// Each stream in the declared layout; false at the first that fails.
bool PackDeclaredStreams(NiDX9ShaderDeclaration& declaration, NiGeometryData* d,
                         const NiSkinInstance* skin, const NiSkinPartition::Partition* p,
                         uint32_t flags, NiDX9GeometryRendererData* b, uint32_t streams) {
  // Streams before the failing one have already been written; the caller treats the whole pack as
  // failed.
  for (uint32_t i = 0; i < streams; ++i)
    if (!declaration.PackUntransformedVB(d, skin, p, flags, b, i)) return false;
  return true;
}

}  // namespace

bool NiDX9GeometryPacker::PackIndices(NiDX9GeometryRendererData* b, const uint16_t* indices,
                                      uint32_t count, uint32_t capacity) {
  NiDX9IndexBufferManager* indexManager = m_kRenderer.GetIndexBufferManager();
  // Goes in as the size of the present buffer and comes back as the size of the one returned, to
  // be stored with it.
  uint32_t bytes = b->GetIndexBufferBytes();
  const uint32_t usage = b->GetSoftwareVertexProcessing() ? USAGE_SOFTWAREPROCESSING : 0;
  const plat::gpu::Handle ib =
      indexManager ? indexManager->PackBuffer(indices, count, capacity, b->GetIndexBuffer(), &bytes,
                                              plat::gpu::Pool::kManaged, usage)
                   : 0;
  // The manager may return the buffer it was given, which must then not be released. Another
  // handle, or 0 on failure, means the old buffer is let go before the new one is recorded.
  if (ib != b->GetIndexBuffer()) b->ReleaseIndexBuffer();
  // A failed pack leaves no buffer and a count of 0, so the buffer data does not claim indices it
  // lacks.
  b->SetIndexBuffer(ib, ib ? count : 0, indexManager);
  b->SetIndexBufferBytes(ib ? bytes : 0);
  return ib != 0;
}

bool NiDX9GeometryPacker::PackGeometryData(NiDX9GeometryRendererData* b, NiGeometryData* d,
                                           const NiSkinInstance* skin,
                                           NiDX9ShaderDeclaration* declaration, bool force) {
  if (!b || !d) return false;
  return PackData(b, d, skin, nullptr, declaration, force);
}

bool NiDX9GeometryPacker::PackSkinPartitionData(NiDX9GeometryRendererData* b, NiGeometryData* d,
                                                const NiSkinInstance* skin,
                                                const NiSkinPartition::Partition* p,
                                                NiDX9ShaderDeclaration* declaration, bool force) {
  if (!b || !d || !p) return false;
  // The fixed-function blend takes at most four matrices.
  if (!declaration && p->m_usBones > 4) return false;
  return PackData(b, d, skin, p, declaration, force);
}

bool NiDX9GeometryPacker::PackData(NiDX9GeometryRendererData* b, NiGeometryData* d,
                                   const NiSkinInstance* skin, const NiSkinPartition::Partition* p,
                                   NiDX9ShaderDeclaration* declaration, bool force) {
  // Without a declaration the vertices use one fixed-function stream.
  const uint32_t streams = declaration ? declaration->GetStreamCount() : 1;
  // Complete means every stream of the layout asked for now: static data
  // given a declaration of another stream count is packed again.
  if (!force && b->AllStreamsValid() && b->GetStreamCount() == streams &&
      d->GetConsistency() == NiGeometryData::STATIC)
    return true;
  b->SetVertexFlags(VertexFormatKey(*d));
  Topology topology = p ? TopologyOf(*p) : TopologyOf(*d);

  // The revision bits decide the work below: the low four go to the vertex packers as component
  // flags, and 0x10 and 0x20 call for the indices.
  uint32_t revision = d->GetDirtyFlags() & 0x0FFFu;
  NiDX9VertexBufferManager* manager = m_kRenderer.GetVertexBufferManager();
  if (skin && !p && manager) {
    // Skinned positions and normals follow the bones once per frame.
    uint32_t& frame = skin->GetRendererPalette().m_uiPackFrame;
    // The frame stamp sits in the skin's palette, so a second pack in the same frame adds nothing:
    // stamp 7 at frame 8 sets bits 1 and 2 and becomes 8, and the next call in frame 8 finds them
    // equal.
    if (frame != manager->GetFrameCount()) {
      frame = manager->GetFrameCount();
      revision |= 3;
    }
  }
  // StreamsRemade must stay first in the condition because it also sets up the streams; after a
  // true test it would be skipped. New streams, volatile data and a forced pack have no earlier
  // contents to rely on, so everything is written.
  if (StreamsRemade(*b, streams) || d->GetConsistency() == NiGeometryData::VOLATILE || force)
    revision = kAllRevisions;
  // A geometry draws its active vertices but reserves room for all of them; a partition has one
  // count for both.
  b->SetVertexCount(p ? p->m_usVertices : d->GetActiveVertexCount());
  b->SetVertexCapacity(p ? p->m_usVertices : d->GetVertexCount());
  const uint16_t* indices = topology.indices;
  const uint32_t indexCount = topology.indexCount, indexCapacity = topology.indexCapacity;
  ApplyTopology(*b, topology);

  // Bit 0x10 alone means the indices changed and the vertices are left as they are. Any other bit
  // runs the vertex packer: 0x11 rewrites component 1 here and the indices below, while 0x20 alone
  // passes flags of 0.
  if (revision & ~0x10u) {
    const uint32_t flags = revision & 0xF;
    bool packed = false;
    // A declaration sets the layout whenever there is one; otherwise a partition is packed with
    // its blend data and a plain geometry in the fixed-function format. Without a vertex buffer
    // manager neither of the last two can run, and the pack fails.
    if (declaration)
      packed = PackDeclaredStreams(*declaration, d, skin, p, flags, b, streams);
    else if (p && manager)
      packed = manager->PackSkinnedVB(d, skin, p, flags, b) != nullptr;
    else if (manager)
      packed = manager->PackUntransformedFVF(d, skin, flags, b) != nullptr;
    // Returning here leaves the revision bits set, so the change is still on record.
    if (!packed) return false;
  }
  // Geometry without indices is complete once its vertices are packed, so their absence is no
  // failure.
  if (indices && indexCapacity && (revision & 0x30) &&
      !PackIndices(b, indices, indexCount, indexCapacity))
    return false;
  // A partition's changes are forgotten by the skinned draw, after every
  // partition.
  if (!p) d->ClearRevisionBits();
  return true;
}

// Makes vertex buffers of the right size without filling them; the flush writes the contents
// later. The caller has to set counts and topology itself.
bool NiDX9GeometryPacker::CreateBufferDataStreams(NiDX9GeometryRendererData* b,
                                                  const NiGeometryData* d,
                                                  const NiSkinPartition::Partition* partition,
                                                  NiDX9ShaderDeclaration* declaration) {
  NiDX9VertexBufferManager* manager = m_kRenderer.GetVertexBufferManager();
  if (!b || !d || !manager) return false;
  // Room is made for all vertices of a geometry, not just the active ones, so the active count can
  // grow without a new buffer.
  const uint32_t vertices = partition ? partition->m_usVertices : d->GetVertexCount();
  plat::gpu::Handle layout = 0;
  if (declaration) layout = declaration->GenerateVertexDeclaration();
  // A declaration that yields no vertex layout falls back to the fixed-function format, and its
  // limit of four bones then applies.
  if (layout) {
    const uint32_t streams = declaration->GetStreamCount();
    b->SetStreamCount(0);
    b->SetStreamCount(streams);
    b->SetSharedDeclaration(layout);
    // The handle is 0 for now, but the stride has to be in place, because the buffer sizes below
    // are computed from it.
    for (uint32_t i = 0; i < streams; ++i) b->SetStream(i, 0, declaration->GetVertexStride(i));
    if (m_kRenderer.GetSWVertexCapable())
      b->SetSoftwareVertexProcessing(declaration->GetSoftwareVertexProcessing());
  } else {
    if (partition && partition->m_usBones > 4) return false;
    const NiDX9FVFLayout fvf = NiDX9VertexBufferManager::ComputeFVFLayout(*d, partition);
    b->SetStreamCount(0);
    b->SetStreamCount(1);
    b->SetFVF(fvf.fvf);
    b->SetStream(0, 0, fvf.stride);
  }
  b->SetVertexFlags(VertexFormatKey(*d));
  for (uint32_t i = 0; i < b->GetStreamCount(); ++i) {
    // The size is stride times vertices: 100 vertices of 32 bytes take 3,200.
    if (!manager->CreateVertexBuffer(b, i, b->GetStride(i) * vertices)) {
      // One failure undoes the whole set: the streams go back to none and then to the expected
      // number, so no mixture of made and missing buffers is left.
      b->SetStreamCount(0);
      b->SetStreamCount(layout ? declaration->GetStreamCount() : 1);
      return false;
    }
  }
  return true;
}

// --- screen textures ---

NiDX9GeometryRendererData* NiDX9GeometryPacker::GetScreenTextureBufferData(
    NiScreenTexture* texture) {
  if (!texture) return nullptr;
  auto& slot = m_kScreenBuffers[texture];
  if (!slot)
    slot = std::make_unique<NiDX9GeometryRendererData>(m_kRenderer.GetD3DDevice(),
                                                       m_kRenderer.GetVertexBufferManager());
  // Set on each call, so the texture refers to this packer's buffer data even if it held another
  // pointer before.
  texture->SetRendererData(slot.get());
  return slot.get();
}

void NiDX9GeometryPacker::PurgeScreenTextureBuffers(NiScreenTexture* texture) {
  if (!texture || !texture->GetRendererData()) return;
  // The map owns the buffer data, so erasing the entry frees it, and the texture's pointer is
  // cleared straight after.
  m_kScreenBuffers.erase(texture);
  texture->SetRendererData(nullptr);
}

void NiDX9GeometryPacker::PackScreenTexture(NiScreenTexture* texture, uint32_t marks) {
  NiDX9GeometryRendererData* b = GetScreenTextureBufferData(texture);
  NiDX9VertexBufferManager* manager = m_kRenderer.GetVertexBufferManager();
  if (!b || !manager) return;
  // Four vertices a rectangle, counted and indexed in 16 bits: the
  // rectangles past the first 16,383 are not drawn.
  constexpr uint16_t kMaxRects = 0xFFFF / 4;
  uint16_t rects = texture->GetNumScreenRects();
  if (rects > kMaxRects) {
    if (!m_bScreenRectsClipped)
      plat::Log("screen textures: %u rectangles; only the first %u are drawn", rects, kMaxRects);
    // Remembered for the packer's lifetime, so the message is logged once and not at every draw.
    m_bScreenRectsClipped = true;
    rects = kMaxRects;
  }
  // The limit keeps this within 16 bits: 16,383 rectangles make 65,532 vertices.
  const uint16_t n = uint16_t(4u * rects);
  b->SetTriangleCount(2u * rects);
  b->SetTriangleCapacity(2u * rects);
  b->SetVertexCount(n);
  b->SetVertexCapacity(n);
  b->SetPrimitiveType(plat::gpu::Primitive::kTriangleList);
  b->SetStripLengths({});
  // The indices come from the packer's own quad pattern, so there is no source array to refer to.
  b->SetIndexArray(nullptr, 0);
  if (marks & NiScreenTexture::RECTANGLE_COUNT_MASK) {
    // The work arrays grow and are never shrunk here, so textures of different sizes share them
    // without reallocating each time.
    if (m_kScreenPositions.size() < n) {
      m_kScreenPositions.resize(n);
      m_kScreenColors.resize(n);
      m_kScreenTextures.resize(n);
    }
    uint32_t bytes = 0;
    const uint32_t stride = b->GetStride(0);
    // A missing buffer, one whose size cannot be read, or one too small has all its components
    // written anew. At 24 bytes a vertex, 2,400 bytes hold 100 vertices, too few for the 104 of 26
    // rectangles.
    if (!b->GetStream(0) || !manager->GetDesc(b->GetStream(0), &bytes, nullptr) || !stride ||
        bytes / stride < n)
      marks = NiScreenTexture::EVERYTHING_MASK;
  }
  float w = 0, h = 0;
  const NiRenderTargetGroup* group = m_kRenderer.GetCurrentRenderTargetGroup();
  // The default target stands in when none is current. With neither, width and height stay 0 and
  // the positions are not wrapped.
  if (!group) group = m_kRenderer.GetDefaultRenderTargetGroup();
  if (group) {
    w = float(group->GetWidth(0));
    h = float(group->GetHeight(0));
  }
  float tw = 1.0f, th = 1.0f;
  const NiTexturingProperty* texturing = texture->GetTexturingProperty();
  if (const NiTexture* base = texturing ? texturing->GetBaseTexture() : nullptr) {
    tw = float(base->GetWidth());
    th = float(base->GetHeight());
  }
  // A texture without size leaves the coordinates in texels.
  if (tw <= 0.0f) tw = 1.0f;
  if (th <= 0.0f) th = 1.0f;
  // The arrays are enlarged only when the rectangle count is marked; without that they may be too
  // short for the loop below, which would write past their end.
  if (m_kScreenPositions.size() < n) return;
  for (uint16_t i = 0; i < rects; ++i) {
    const NiScreenTexture::ScreenRect& r = texture->GetScreenRects()[i];
    // Places off the target wrap back onto it.
    float x0 = r.m_sPixLeft, y0 = r.m_sPixTop;
    // On a target 800 wide, -10 becomes 790 and 810 becomes 10. The size test matters, because
    // adding a width of 0 would never end the loop.
    if (w > 0.0f) {
      while (x0 < 0.0f) x0 += w;
      while (x0 >= w) x0 -= w;
    }
    if (h > 0.0f) {
      while (y0 < 0.0f) y0 += h;
      while (y0 >= h) y0 -= h;
    }
    for (uint32_t j = 0; j < 4; ++j) {
      const uint32_t v = 4u * i + j;
      // The corners run top left, bottom left, top right, bottom right, the order the index
      // pattern below relies on.
      const bool right = j >= 2, bottom = j == 1 || j == 3;
      // Direct3D 9 puts pixel centres on whole coordinates, so a shift of half a pixel lines the
      // texels up with the pixels.
      m_kScreenPositions[v] = {(right ? x0 + r.m_usPixWidth : x0) - 0.5f,
                               (bottom ? y0 + r.m_usPixHeight : y0) - 0.5f};
      // The rectangle's pixel size serves as its texel size too, so the image is shown unscaled.
      // Texel 64 of a texture 256 wide becomes 0.25.
      m_kScreenTextures[v] = {(right ? float(r.m_usTexLeft) + r.m_usPixWidth : r.m_usTexLeft) / tw,
                              (bottom ? float(r.m_usTexTop) + r.m_usPixHeight : r.m_usTexTop) / th};
      m_kScreenColors[v] = r.m_kColor;
    }
  }
  if (!manager->PackScreenSpaceVB(b, n, m_kScreenPositions.data(), m_kScreenColors.data(),
                                  m_kScreenTextures.data(), marks & 7, b))
    return;
  // The index pattern depends on the number of rectangles alone, so moved or recoloured ones keep
  // their index buffer.
  if (!(marks & NiScreenTexture::RECTANGLE_COUNT_MASK)) return;
  const uint32_t indices = 6u * rects;
  // Each quad's indices follow from its position, so a longer array built earlier serves a smaller
  // count as it is.
  if (m_kScreenIndices.size() < indices) {
    m_kScreenIndices.resize(indices);
    for (uint32_t k = 0; k < rects; ++k) {
      const uint16_t base = uint16_t(4 * k);
      // Two triangles sharing the edge between corners 1 and 2: rectangle 1 gets 4, 5, 6 and 6, 5,
      // 7.
      const uint16_t quad[6] = {base,
                                uint16_t(base + 1),
                                uint16_t(base + 2),
                                uint16_t(base + 2),
                                uint16_t(base + 1),
                                uint16_t(base + 3)};
      std::copy(quad, quad + 6, m_kScreenIndices.begin() + 6 * k);
    }
  }
  PackIndices(b, m_kScreenIndices.data(), indices, indices);
}

// --- precaching ---

void NiDX9GeometryPacker::Queue(PrecacheEntry entry) {
  // Entries are grouped by the block their stream lies in, so the flush can lock each block once.
  // Those without a stream record go under 0 and are packed one geometry at a time. Callers hold
  // the precache lock.
  const NiDX9GeometryRendererData::StreamRecord* record =
      entry.buffer->GetStreamRecord(entry.stream);
  m_kPrecache[record ? record->block : 0].push_back(std::move(entry));
}

// Counts queued streams, not geometries: one geometry with three streams adds three.
uint32_t NiDX9GeometryPacker::GetPrecacheEntryCount() const {
  uint32_t count = 0;
  for (const auto& [block, entries] : m_kPrecache) count += uint32_t(entries.size());
  return count;
}

bool NiDX9GeometryPacker::PrecacheTriangles(NiGeometry* geometry, NiGeometryData* d,
                                            uint32_t triangles, uint32_t triangleCapacity,
                                            const uint16_t* indices, const uint16_t* stripLengths,
                                            uint32_t strips, NiDX9ShaderDeclaration* declaration) {
  (void)geometry;
  NiDX9GeometryRendererData* b = GetBufferData(d);
  if (!b) return false;
  // Buffers that are already valid need no precaching, and this counts as success.
  if (b->AllStreamsValid()) return true;
  b->SetVertexCount(d->GetActiveVertexCount());
  b->SetVertexCapacity(d->GetVertexCount());
  b->SetTriangleCount(triangles);
  b->SetTriangleCapacity(triangleCapacity);
  const Topology held = TopologyOf(*d);
  // The length is known only when the caller passes the data's own index array. For any other
  // array it is 0, and the flush then copies no indices from it.
  b->SetIndexArray(indices, indices == held.indices ? held.indexCapacity : 0);
  b->SetPrimitiveType(stripLengths ? plat::gpu::Primitive::kTriangleStrip
                                   : plat::gpu::Primitive::kTriangleList);
  b->SetStripLengths(stripLengths ? std::vector<uint16_t>(stripLengths, stripLengths + strips)
                                  : std::vector<uint16_t>{});
  if (!CreateBufferDataStreams(b, d, nullptr, declaration)) return false;
  m_kRenderer.LockPrecache();
  // One entry per stream, since the streams of a geometry may lie in different blocks.
  for (uint32_t i = 0; i < b->GetStreamCount(); ++i)
    Queue({d, nullptr, nullptr, declaration, 0, 0, b, i});
  m_kRenderer.UnlockPrecache();
  return true;
}

bool NiDX9GeometryPacker::PrecacheSkinPartitions(NiGeometry* geometry, NiGeometryData* d,
                                                 NiSkinInstance* skin,
                                                 NiDX9ShaderDeclaration* declaration,
                                                 uint32_t first, uint32_t second) {
  (void)geometry;
  NiSkinPartition* partitions = skin ? skin->GetSkinPartition() : nullptr;
  if (!d || !partitions) return false;
  bool result = true;
  for (uint32_t n = 0; n < partitions->GetPartitionCount(); ++n) {
    NiSkinPartition::Partition* p = &partitions->GetPartitions()[n];
    NiDX9GeometryRendererData* b = GetPartitionBufferData(p);
    if (b->AllStreamsValid()) continue;
    Topology topology = TopologyOf(*p);
    b->SetVertexCount(p->m_usVertices);
    b->SetVertexCapacity(p->m_usVertices);
    ApplyTopology(*b, topology);
    if (!CreateBufferDataStreams(b, d, p, declaration)) {
      // A partition that fails is not queued, but the rest still are; the result reports that at
      // least one failed.
      result = false;
      continue;
    }
    m_kRenderer.LockPrecache();
    for (uint32_t i = 0; i < b->GetStreamCount(); ++i)
      Queue({d, skin, p, declaration, first, second, b, i});
    m_kRenderer.UnlockPrecache();
  }
  return result;
}

// Works out the index count and capacity from what precaching stored in the buffer data, as the
// flush has no topology at hand.
bool NiDX9GeometryPacker::PackReservedIndices(NiDX9GeometryRendererData* b) {
  const std::vector<uint16_t>& strips = b->GetStripLengths();
  uint32_t count = 0, capacity = 0;
  if (!strips.empty()) {
    for (uint16_t length : strips) count += length;
    capacity = count;
  } else if (b->GetPrimitiveType() == plat::gpu::Primitive::kTriangleList) {
    // With 12 active triangles of 20, the count is 36 and the capacity 60.
    count = 3u * b->GetTriangleCount();
    capacity = 3u * b->GetTriangleCapacity();
  } else if (b->GetPrimitiveType() == plat::gpu::Primitive::kTriangleStrip) {
    // A strip without lengths is taken as one strip, where n triangles need n + 2 indices.
    count = b->GetTriangleCount() + 2u;
    capacity = b->GetTriangleCapacity() + 2u;
  }
  // The copy stops at the end of the source array while the capacity stays: if the array holds 30
  // of 36 indices, 30 are copied into room for 60.
  count = std::min(count, b->GetIndexArrayLength());
  return PackIndices(b, b->GetIndexArray(), count, std::max(count, capacity));
}

// Holds the precache lock from start to end, so no entry is added or dropped while the lists are
// walked. Source arrays are freed in a second pass, after the blocks are done.
void NiDX9GeometryPacker::FlushPrecacheQueue() {
  m_kRenderer.LockPrecache();
  NiDX9VertexBufferManager* manager = m_kRenderer.GetVertexBufferManager();
  // A geometry's streams may be spread over several blocks, so its arrays must last until the last
  // block is filled; the entries are gathered here for that second pass.
  std::vector<PrecacheEntry> finished;
  for (auto& [block, entries] : m_kPrecache) {
    if (block && manager) {
      // Finds the smallest range covering all queued streams of the block. Streams at 256 with 128
      // bytes and at 512 with 64 give 256 to 576, a single lock of 320 bytes.
      uint32_t start = UINT32_MAX, end = 0;
      for (const PrecacheEntry& e : entries) {
        const auto* record = e.buffer->GetStreamRecord(e.stream);
        start = std::min(start, record->offset);
        end = std::max(end, record->offset + record->size);
      }
      const uint32_t flags =
          entries.back().buffer->GetStreamRecord(entries.back().stream)->lockFlags;
      auto* locked = start < end
                         ? static_cast<uint8_t*>(manager->LockVB(block, start, end - start, flags))
                         : nullptr;
      if (locked) {
        for (const PrecacheEntry& e : entries) {
          // The lock begins at the lowest offset, not at the block's start, so each record's
          // offset is taken relative to it: the stream at 512 is written 256 bytes in.
          void* dest = locked + (e.buffer->GetStreamRecord(e.stream)->offset - start);
          if (e.declaration)
            e.declaration->PackUntransformedVB(e.data, e.skin, e.partition, kAllComponents,
                                               e.buffer, e.stream, dest);
          else if (e.partition)
            manager->PackSkinnedVB(e.data, e.skin, e.partition, kAllComponents, e.buffer, dest);
          else
            manager->PackUntransformedFVF(e.data, nullptr, kAllComponents, e.buffer, dest);
          // The indices belong to the geometry as a whole, so they are packed with its first
          // stream and not again for the others.
          if (e.stream == 0 && e.buffer->GetIndexArray()) PackReservedIndices(e.buffer);
        }
        manager->UnlockVB(block);
      }
    } else {
      for (const PrecacheEntry& e : entries) {
        // A forced pack writes all streams of the geometry at once, so its other entries have
        // nothing left to do.
        if (e.stream != 0) continue;
        if (e.partition)
          PackSkinPartitionData(e.buffer, e.data, e.skin, e.partition, e.declaration, true);
        else
          PackGeometryData(e.buffer, e.data, nullptr, e.declaration, true);
      }
    }
    for (PrecacheEntry& e : entries) finished.push_back(std::move(e));
  }
  m_kPrecache.clear();
  for (const PrecacheEntry& e : finished) {
    // The first stream's entry stands for the geometry, so its arrays are let go once and not per
    // stream. Data that is not static keeps them for later packs.
    if (e.stream != 0 || e.data->GetConsistency() != NiGeometryData::STATIC) continue;
    e.data->ClearRevisionBits();
    FinishPrecache(e.data, e.skin, e.partition);
    // The buffer data never points at a list the data let go.
    if (!e.partition) {
      const Topology held = TopologyOf(*e.data);
      e.buffer->SetIndexArray(held.indices, held.indexCapacity);
    }
  }
  m_kRenderer.UnlockPrecache();
}

// Frees the system memory copies of static data once the buffers hold them, except those the keep
// flags ask for.
void NiDX9GeometryPacker::FinishPrecache(NiGeometryData* d, const NiSkinInstance* skin,
                                         const NiSkinPartition::Partition* partition) {
  if (!d || d->GetConsistency() != NiGeometryData::STATIC) return;
  // Bits 1, 2, 4 and 8 keep positions, normals, colors and texture coordinates, 0x10 the triangle
  // indices and 0x20 the bone vertex data. A value of 3 keeps positions and normals and gives up
  // the rest.
  const uint8_t keep = d->GetKeepFlags();
  const bool textures = keep & 8;
  // Passing an array back to its owner keeps it and passing null gives it up; the vertex count
  // stays the same either way.
  d->ReplaceAndFree(d->GetVertexCount(), keep & 1 ? d->GetVertices() : nullptr,
                    keep & 2 ? d->GetNormals() : nullptr, keep & 4 ? d->GetColors() : nullptr,
                    textures ? d->GetTextures() : nullptr, textures ? d->GetTextureSets() : 0,
                    d->GetNormalBinormalTangentMethod());
  // A partition has its own index list, so here the skin's bone vertex data is given up and the
  // geometry's triangles are left alone.
  if (partition) {
    if (!(keep & 0x20) && skin && skin->GetSkinData()) skin->GetSkinData()->FreeBoneVertexData();
  } else if (!(keep & 0x10)) {
    // Only the indices go: the triangle count, or the strip count and lengths, are passed back
    // unchanged.
    if (auto* list = As<NiTriShapeData>(d))
      list->ReplaceTrianglesAndFree(list->GetTriangleCount(), nullptr);
    else if (auto* strip = As<NiTriStripsData>(d))
      strip->ReplaceStrips(strip->GetStripCount(), const_cast<uint16_t*>(strip->GetStripLengths()),
                           nullptr);
  }
}

NiDX9GeometryRendererData* NiDX9GeometryPacker::Pack(NiDX9Renderer& renderer, NiGeometry& geometry,
                                                     bool volatileData, bool hardwareSkinning) {
  (void)volatileData;  // the data's own consistency decides
  NiDX9GeometryPacker* packer = renderer.GetGeometryPacking();
  NiGeometryData* data = geometry.GetModelData();
  if (!packer || !data) return nullptr;
  // A shader declaration of another class, or none, leaves this null and selects the
  // fixed-function layout.
  auto* declaration = As<NiDX9ShaderDeclaration>(geometry.GetShaderDecl());
  NiSkinInstance* skin = geometry.GetSkinInstance();
  if (hardwareSkinning && skin && skin->GetSkinPartition()) {
    // One buffer data per partition, the bones blended on the device. The
    // shader packs each on its first pass: packed here as well, volatile
    // data would be written twice a frame.
    NiSkinPartition* partitions = skin->GetSkinPartition();
    NiDX9GeometryRendererData* first = nullptr;
    for (uint32_t i = 0; i < partitions->GetPartitionCount(); ++i) {
      NiDX9GeometryRendererData* b =
          packer->GetPartitionBufferData(&partitions->GetPartitions()[i]);
      // The first partition's buffer data stands for the geometry in the result; a skin without
      // partitions in its list gives null.
      if (!first) first = b;
    }
    return first;
  }
  NiDX9GeometryRendererData* buffer = packer->GetBufferData(data);
  // With hardware skinning asked for but no partitions to use, the skin is withheld and the
  // vertices are packed unblended. Otherwise PackData gets the skin and blends them on the
  // processor.
  return packer->PackGeometryData(buffer, data, hardwareSkinning ? nullptr : skin, declaration,
                                  false)
             ? buffer
             : nullptr;
}
