/*
 * Places the vertex streams of renderer data into GPU buffers in one of three ways: ranges cut
 * from pooled blocks, one buffer per stream, or pieces of ring buffers. CreateRendererData or
 * AddObject makes the data, links it into its group and ties it to its holder; AllocateStream then
 * sizes a stream from its stride and vertex count and stores the buffer, record and base vertex.
 * The Remove methods undo this. Spare records and the holder map are process-wide, so all groups
 * share them. Each derived destructor releases its members first, while its own ReleaseStream can
 * still be reached.
 */
#include "engine/dx9/ni_dx9_geometry_group.h"

#include <algorithm>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_tri_strips.h"
#include "engine/dx9/ni_dx9_geometry_packer.h"
#include "engine/dx9/ni_dx9_renderer.h"

using plat::gpu::Handle;
using plat::gpu::Result;

namespace {

constexpr uint32_t kSpareRefill = 32;
// Added to a shared pool's key under software processing, because a pool's usage is fixed when it
// is made and the two kinds of stream cannot share one.
constexpr uint32_t kSharedSoftwareKey = 0x40000000u;
constexpr uint32_t kStrideKey = 0x80000000u;
// Usages: write-only (software processing adds 16); dynamic rings also
// dynamic.
constexpr uint32_t kUsageWriteOnly = 8, kUsageSoftware = 16, kUsageDynamic = 0x200;

// Two free lists of cleared records, and the map from an object or geometry data to its renderer
// data. Partitions are not in the map; they carry their own pointer.
struct Spares {
  NiDX9VertexBufferRange* ranges = nullptr;
  NiDX9VertexBufferBlock* blocks = nullptr;
  uint32_t rangeCount = 0;
  uint32_t blockCount = 0;
  std::unordered_map<const NiObject*, NiDX9GroupRendererData*> holders;
};
// Never destroyed, like the managers' list: a renderer alive at program exit
// still returns its spares here.
Spares& Spare() {
  static auto* spares = new Spares;
  return *spares;
}

// A stream holds every vertex the data was made for, not only those in
// use: a pack writes them all, and a range sized by fewer would let it
// write into its neighbour's.
uint64_t StreamBytes(const NiDX9GeometryRendererData& data, uint32_t stream) {
  // Multiplied in 64 bits so that callers can compare with UINT32_MAX before narrowing. Stride 32
  // with 500 vertices and a capacity of 800 gives 25600 bytes, not 16000.
  return uint64_t(data.GetStride(stream)) *
         std::max(data.GetVertexCount(), data.GetVertexCapacity());
}

// The index of the first empty slot, the array grown by one when none is.
template <typename T>
uint32_t FirstFreeSlot(std::vector<T*>& slots) {
  // Emptied slots are reused and not erased, because records store their own slot number and
  // erasing would shift those behind.
  const auto it = std::find(slots.begin(), slots.end(), nullptr);
  if (it != slots.end()) return uint32_t(it - slots.begin());
  slots.push_back(nullptr);
  return uint32_t(slots.size() - 1);
}

// A spare list of ranges or blocks, linked through their next pointers.
template <typename T>
void GiveSpare(T*& head, uint32_t& count, T* record) {
  // The pool destructor passes empty slots too, so null is accepted.
  if (!record) return;
  *record = T{};
  // Linked after the reset, which would wipe the link. For a block the reset also empties
  // m_kRanges, so its ranges must be given back before it.
  record->m_pkNext = head;
  head = record;
  ++count;
}

// A cleared record from the list, refilled first when it is empty.
template <typename T>
T* TakeSpare(T*& head, uint32_t& count) {
  if (!head) {
    // An empty list gains 32 records, and the take below leaves 31.
    for (uint32_t i = 0; i < kSpareRefill; ++i) GiveSpare(head, count, new T);
  }
  T* record = head;
  // The link is read before the reset below clears it.
  head = record->m_pkNext;
  --count;
  *record = T{};
  return record;
}

template <typename T>
void FreeSpares(T*& head, uint32_t& count) {
  while (head) {
    T* next = head->m_pkNext;
    delete head;
    head = next;
  }
  count = 0;
}

}  // namespace

// --- spare lists and holders ---

NiDX9VertexBufferRange* NiDX9GeometryGroup::TakeSpareRange() {
  return TakeSpare(Spare().ranges, Spare().rangeCount);
}

void NiDX9GeometryGroup::GiveSpareRange(NiDX9VertexBufferRange* range) {
  GiveSpare(Spare().ranges, Spare().rangeCount, range);
}

NiDX9VertexBufferBlock* NiDX9GeometryGroup::TakeSpareBlock() {
  return TakeSpare(Spare().blocks, Spare().blockCount);
}

void NiDX9GeometryGroup::GiveSpareBlock(NiDX9VertexBufferBlock* block) {
  GiveSpare(Spare().blocks, Spare().blockCount, block);
}

// Frees only waiting records; those still held by pools can be given back later, and the next take
// refills an empty list.
void NiDX9GeometryGroup::DestroySpareLists() {
  Spares& s = Spare();
  FreeSpares(s.ranges, s.rangeCount);
  FreeSpares(s.blocks, s.blockCount);
}

uint32_t NiDX9GeometryGroup::GetSpareRangeCount() { return Spare().rangeCount; }
uint32_t NiDX9GeometryGroup::GetSpareBlockCount() { return Spare().blockCount; }

NiDX9GroupRendererData* NiDX9GeometryGroup::GetRendererData(const NiObject* holder) {
  // Searched with find so that asking about an unknown holder adds no entry. The data found may
  // belong to any group.
  const auto& holders = Spare().holders;
  const auto it = holders.find(holder);
  return it == holders.end() ? nullptr : it->second;
}

NiDX9GroupRendererData* NiDX9GeometryGroup::GetRendererData(
    const NiSkinPartition::Partition* partition) {
  // The packer hangs its own, smaller renderer data on partitions too.
  if (!partition || !partition->m_pkBuffData) return nullptr;
  // The dynamic cast gives null for data that no group made, so such a partition counts as having
  // none.
  return dynamic_cast<NiDX9GroupRendererData*>(
      static_cast<NiDX9GeometryRendererData*>(partition->m_pkBuffData));
}

void NiDX9GeometryGroup::SetHolderData(const NiObject* holder, NiDX9GroupRendererData* data) {
  if (data)
    Spare().holders[holder] = data;
  else
    Spare().holders.erase(holder);
}

uint32_t NiDX9GeometryGroup::GetLayoutKey(const NiDX9GeometryRendererData& data, uint32_t stream) {
  // Without an FVF the stride is the key, marked by the high bit: stride 32 gives 0x80000020.
  return data.GetFVF() ? data.GetFVF() : (data.GetStride(stream) | kStrideKey);
}

void NiDX9GroupRendererData::SetStreamRecord(uint32_t i, NiDX9VertexBufferRange* record) {
  // The array grows to the full stream count on first use. A stream past the current count is
  // ignored.
  if (i >= GetStreamCount()) return;
  if (m_kRecords.size() < GetStreamCount()) m_kRecords.resize(GetStreamCount(), nullptr);
  m_kRecords[i] = record;
}

// --- the common group operations ---

NiDX9GroupRendererData* NiDX9GeometryGroup::MakeData(plat::gpu::Primitive primitive,
                                                     uint32_t layoutFlags) {
  // The caller must still set the holder, through which ReleaseAllMembers finds the reference to
  // clear.
  auto* data = new NiDX9GroupRendererData(m_pkDevice, this);
  data->SetPrimitiveType(primitive);
  data->SetVertexFlags(layoutFlags);
  data->SetSoftwareVertexProcessing(m_bSoftwareVP);
  ++m_uiRefCount;
  data->m_pkPrevMember = m_pkLastMember;
  (m_pkLastMember ? m_pkLastMember->m_pkNextMember : m_pkFirstMember) = data;
  m_pkLastMember = data;
  return data;
}

void NiDX9GeometryGroup::ReleaseAllMembers() {
  while (m_pkLastMember) {
    // The loop ends because ReleaseData unlinks this member. The holder's reference is cleared
    // first, as the data is deleted below.
    NiDX9GroupRendererData* data = m_pkLastMember;
    if (data->GetPartition())
      data->GetPartition()->m_pkBuffData = nullptr;
    else
      SetHolderData(data->GetHolder(), nullptr);
    // Dynamic records are shared by members of one layout, so they are dropped here; ReleaseStream
    // would zero the buffer handle in a record others may still use.
    if (IsDynamic()) data->ClearStreamRecords();
    ReleaseData(data);
  }
}

void NiDX9GeometryGroup::ReleaseData(NiDX9GroupRendererData* data) {
  if (!data) return;
  if (m_uiRefCount) --m_uiRefCount;
  // A linked member has a predecessor or is the first; with neither, there is nothing to unlink.
  if (data->m_pkPrevMember || m_pkFirstMember == data) {
    (data->m_pkPrevMember ? data->m_pkPrevMember->m_pkNextMember : m_pkFirstMember) =
        data->m_pkNextMember;
    (data->m_pkNextMember ? data->m_pkNextMember->m_pkPrevMember : m_pkLastMember) =
        data->m_pkPrevMember;
    data->m_pkPrevMember = data->m_pkNextMember = nullptr;
  }
  data->SetGroup(nullptr);
  // Work queued for it must not outlive it.
  NiDX9GeometryPacker::ForgetBufferData(data);
  // The larger count also reaches records left from a time when the data had more streams.
  const uint32_t streams = std::max(data->GetStreamCount(), data->GetStreamRecordCount());
  // ReleaseStream is virtual and pure in the base, so the derived group must still exist here.
  for (uint32_t i = 0; i < streams; ++i) ReleaseStream(data, i);
  data->ReleaseIndexBuffer();
  delete data;
}

void NiDX9GeometryGroup::AddObject(NiObject* object) {
  if (!object || GetRendererData(object)) return;
  // The top byte of the flags carries the number of texture sets, so 1u << 24 means one set.
  NiDX9GroupRendererData* data = MakeData(plat::gpu::Primitive::kTriangleList,
                                          NiDX9GeometryRendererData::VERTEX_COLORS | 1u << 24);
  data->SetHolder(object, nullptr);
  SetHolderData(object, data);
}

void NiDX9GeometryGroup::CreateRendererData(NiGeometryData* data,
                                            NiSkinPartition::Partition* partition) {
  // Existing data is kept, even when another group made it, so moving geometry between groups
  // takes a Remove call first.
  if (!data ||
      (partition ? GetRendererData(partition) != nullptr : GetRendererData(data) != nullptr))
    return;
  plat::gpu::Primitive primitive = plat::gpu::Primitive::kTriangleList;
  // A partition decides by its own strip count, whatever kind of geometry data it belongs to.
  if (partition ? partition->m_usStrips != 0 : data->IsKindOf(&NiTriStripsData::ms_RTTI))
    primitive = plat::gpu::Primitive::kTriangleStrip;
  uint32_t flags = 0;
  if (data->GetColors()) flags |= NiDX9GeometryRendererData::VERTEX_COLORS;
  if (data->GetNormals()) {
    flags |= NiDX9GeometryRendererData::VERTEX_NORMALS;
    if (data->GetNormalBinormalTangentMethod())
      flags |= NiDX9GeometryRendererData::VERTEX_BINORMALS_TANGENTS;
  }
  const uint32_t sets =
      std::min<uint32_t>(data->GetTextureSets(), NiDX9Renderer::GetTextureStageCount());
  // Two texture sets give 0x02000000. The cap at 0xFF keeps the count within its byte.
  flags |= std::min<uint32_t>(sets, 0xFF) << 24;
  NiDX9GroupRendererData* made = MakeData(primitive, flags);
  made->SetHolder(partition ? nullptr : data, partition);
  // Stored as a NiDX9GeometryRendererData pointer, the type GetRendererData casts back to.
  if (partition)
    partition->m_pkBuffData = static_cast<NiDX9GeometryRendererData*>(made);
  else
    SetHolderData(data, made);
}

void NiDX9GeometryGroup::RemoveObject(NiObject* object) {
  NiDX9GroupRendererData* data = GetRendererData(object);
  if (!data) return;
  // This deletes the data, so the map entry must go as well, or a later lookup would return a
  // dangling pointer.
  ReleaseData(data);
  SetHolderData(object, nullptr);
}

void NiDX9GeometryGroup::RemovePartitionData(NiSkinPartition::Partition* partition) {
  NiDX9GroupRendererData* data = GetRendererData(partition);
  if (!data) return;
  ReleaseData(data);
  partition->m_pkBuffData = nullptr;
}

void NiDX9GeometryGroup::RemoveGeometryData(NiGeometryData* data) {
  NiDX9GroupRendererData* rendererData = GetRendererData(data);
  if (!rendererData) return;
  ReleaseData(rendererData);
  SetHolderData(data, nullptr);
}

// --- vertex-buffer pools ---

NiDX9VertexBufferPool::NiDX9VertexBufferPool(uint32_t fvf, uint32_t flags,
                                             plat::gpu::Device* device, uint32_t blockSize)
    : m_uiFVF(fvf),
      m_uiFlags(flags),
      m_uiBlockSize(blockSize),
      m_pkDevice(device),
      m_uiUsage(flags & SOFTWARE_VP ? kUsageWriteOnly | kUsageSoftware : kUsageWriteOnly) {}

NiDX9VertexBufferPool::~NiDX9VertexBufferPool() {
  for (NiDX9VertexBufferBlock* block : m_kBlocks) {
    if (!block) continue;
    // Ranges go back before their block, whose reset forgets them.
    for (NiDX9VertexBufferRange* range : block->m_kRanges)
      NiDX9GeometryGroup::GiveSpareRange(range);
    if (block->m_uiVB && m_pkDevice) m_pkDevice->Release(block->m_uiVB);
    NiDX9GeometryGroup::GiveSpareBlock(block);
  }
}

uint32_t NiDX9VertexBufferPool::GetBlockCount() const {
  return uint32_t(std::count_if(m_kBlocks.begin(), m_kBlocks.end(),
                                [](const NiDX9VertexBufferBlock* b) { return b != nullptr; }));
}

void NiDX9VertexBufferPool::InsertFree(NiDX9VertexBufferBlock* block) {
  NiDX9VertexBufferBlock* before = nullptr;
  NiDX9VertexBufferBlock* at = m_pkFreeHead;
  // Keeps the list in ascending order of free space, so that the first block that fits is also the
  // tightest. Equal blocks keep their order of arrival.
  while (at && at->m_uiFreeSpace <= block->m_uiFreeSpace) {
    before = at;
    at = at->m_pkNext;
  }
  block->m_pkPrev = before;
  block->m_pkNext = at;
  (before ? before->m_pkNext : m_pkFreeHead) = block;
  if (at) at->m_pkPrev = block;
}

// Relies on both links being null in unlisted blocks, so each unlink clears them. Free may
// therefore call this on a block that was too full to be listed.
void NiDX9VertexBufferPool::UnlinkFree(NiDX9VertexBufferBlock* block) {
  if (block != m_pkFreeHead && !block->m_pkPrev) return;  // not listed
  (block->m_pkPrev ? block->m_pkPrev->m_pkNext : m_pkFreeHead) = block->m_pkNext;
  if (block->m_pkNext) block->m_pkNext->m_pkPrev = block->m_pkPrev;
  block->m_pkNext = block->m_pkPrev = nullptr;
}

NiDX9VertexBufferRange* NiDX9VertexBufferPool::Allocate(uint32_t size, bool forceNewBlock) {
  if (!size) return nullptr;
  NiDX9VertexBufferBlock* block = nullptr;
  if (!forceNewBlock) {
    // With 200, 1000 and 5000 bytes free, a request for 600 takes the block with 1000. It leaves
    // the list because its free space is about to change.
    for (NiDX9VertexBufferBlock* at = m_pkFreeHead; at; at = at->m_pkNext)
      if (at->m_uiFreeSpace >= size) {
        block = at;
        UnlinkFree(block);
        break;
      }
  }
  if (!block) {
    // By default a request for 3200 bytes opens a 65536-byte block, and one for 100000 gets a
    // block of just that size.
    const uint32_t bytes = (m_uiFlags & EXACT_BLOCKS) ? size : std::max(size, m_uiBlockSize);
    Handle vb = 0;
    if (!m_pkDevice ||
        m_pkDevice->CreateVertexBuffer(bytes, m_uiUsage, m_ePool, &vb) != Result::kOk)
      return nullptr;
    // Taken only once the buffer exists, so a failed creation leaves nothing to undo.
    block = NiDX9GeometryGroup::TakeSpareBlock();
    block->m_pkPool = this;
    block->m_uiVB = vb;
    block->m_uiSize = bytes;
    block->m_uiFVF = m_uiFVF;
    block->m_uiFlags = m_uiFlags;
    block->m_uiUsage = m_uiUsage;
    block->m_ePool = m_ePool;
    block->m_uiFreeSpace = block->m_uiTotalFree = bytes;
    block->m_uiIndex = FirstFreeSlot(m_kBlocks);
    m_kBlocks[block->m_uiIndex] = block;
  }
  NiDX9VertexBufferRange* range = NiDX9GeometryGroup::TakeSpareRange();
  range->m_pkBlock = block;
  range->m_uiVB = block->m_uiVB;
  // Ranges are added only at the used end; holes between live ranges are not searched.
  range->m_uiOffset = block->m_uiUsedEnd;
  range->m_uiSize = size;
  block->m_uiUsedEnd += size;
  block->m_uiFreeSpace -= size;
  block->m_uiTotalFree -= size;
  range->m_uiIndex = FirstFreeSlot(block->m_kRanges);
  block->m_kRanges[range->m_uiIndex] = range;
  // A block with 128 bytes or less left stays off the list, which keeps searches short; Free can
  // list it again.
  if (block->m_uiFreeSpace > m_uiThreshold) InsertFree(block);
  return range;
}

void NiDX9VertexBufferPool::Free(NiDX9VertexBufferBlock* block, uint32_t rangeIndex) {
  // A block of another pool, or one already given back and so without a pool, is ignored.
  if (!block || block->m_pkPool != this || rangeIndex >= block->m_kRanges.size()) return;
  NiDX9VertexBufferRange* range = block->m_kRanges[rangeIndex];
  if (!range) return;
  const uint32_t oldFree = block->m_uiFreeSpace;
  block->m_kRanges[rangeIndex] = nullptr;
  // Take ranges at 0-1000, 1000-3000 and 3000-3500. Freeing the middle one leaves the used end at
  // 3500; freeing the last then lowers it to 1000, which wins back the hole too.
  if (range->m_uiOffset + range->m_uiSize == block->m_uiUsedEnd) {
    uint32_t end = 0;
    for (const NiDX9VertexBufferRange* other : block->m_kRanges)
      if (other) end = std::max(end, other->m_uiOffset + other->m_uiSize);
    block->m_uiUsedEnd = end;
  }
  block->m_uiFreeSpace = block->m_uiSize - block->m_uiUsedEnd;
  // The size is read before the range is given back, which clears it.
  block->m_uiTotalFree += range->m_uiSize;
  NiDX9GeometryGroup::GiveSpareRange(range);
  // Only a hole was made, so the block's place in the list still holds. The block cannot be empty
  // here: its last live range is also its furthest, and freeing that moves the used end.
  if (block->m_uiFreeSpace == oldFree) return;
  UnlinkFree(block);
  if (block->m_uiTotalFree == block->m_uiSize) {
    // The slot is emptied first, since giving the block back clears its index.
    m_kBlocks[block->m_uiIndex] = nullptr;
    if (block->m_uiVB && m_pkDevice) m_pkDevice->Release(block->m_uiVB);
    NiDX9GeometryGroup::GiveSpareBlock(block);
  } else {
    InsertFree(block);
  }
}

// --- ring buffers ---

Handle NiDX9RingVertexBuffer::Allocate(uint32_t size, bool restart, bool software, uint32_t& offset,
                                       uint32_t& lockFlags) {
  // The larger capacity is kept, so a buffer made again after Release has the grown size.
  if (m_uiCapacity < size) {
    Release();
    // A size that is no multiple of 16 is rounded down and given 32 more: 100 becomes 96 + 32 =
    // 128.
    m_uiCapacity = size % 16 == 0 ? size : (size & ~15u) + 32;
  }
  if (!m_uiVB) {
    // Direct3D 9 refuses dynamic buffers in the managed pool, hence the default pool below.
    const uint32_t usage = kUsageDynamic | kUsageWriteOnly | (software ? kUsageSoftware : 0);
    if (!m_pkDevice ||
        m_pkDevice->CreateVertexBuffer(m_uiCapacity, usage, plat::gpu::Pool::kDefault, &m_uiVB) !=
            Result::kOk) {
      m_uiVB = 0;
      return 0;
    }
    m_uiPosition = 0;
  }
  // With a capacity of 2048, requests of 900 bytes land at 0, 900 and again at 0, since only 248
  // bytes remain after the second. No-overwrite promises to leave earlier pieces alone; discard
  // asks for fresh memory, so the GPU can go on reading the old.
  if (!restart && m_uiCapacity - m_uiPosition >= size) {
    offset = m_uiPosition;
    m_uiPosition += size;
    lockFlags = plat::gpu::lock::kNoOverwrite;
  } else {
    offset = 0;
    m_uiPosition = size;
    lockFlags = plat::gpu::lock::kDiscard;
  }
  // Covers the first piece of a new buffer, which fits without a restart but also begins at 0.
  if (offset == 0) lockFlags = plat::gpu::lock::kDiscard;
  return m_uiVB;
}

// Capacity and position stay as they are; Allocate resets the position when it makes the next
// buffer.
void NiDX9RingVertexBuffer::Release() {
  if (m_uiVB && m_pkDevice) m_pkDevice->Release(m_uiVB);
  m_uiVB = 0;
}

// --- the shared group ---

NiDX9SharedGeometryGroup::~NiDX9SharedGeometryGroup() {
  // Members go first, because releasing a stream reaches through its range into the block and pool
  // that Purge deletes.
  ReleaseAllMembers();
  Purge();
}

// Each pool's destructor releases its buffers and returns its records to the spare lists. Later
// allocations make new pools.
void NiDX9SharedGeometryGroup::Purge() {
  for (auto& [key, pool] : m_kPools) delete pool;
  m_kPools.clear();
}

NiDX9VertexBufferPool* NiDX9SharedGeometryGroup::GetPool(uint32_t key) const {
  const auto it = m_kPools.find(key);
  return it == m_kPools.end() ? nullptr : it->second;
}

NiDX9VertexBufferRange* NiDX9SharedGeometryGroup::AllocateStream(NiDX9GroupRendererData* data,
                                                                 uint32_t stream) {
  if (!data || stream >= data->GetStreamCount()) return nullptr;
  // A stream placed again gives its old range back first.
  ReleaseStream(data, stream);
  const uint32_t stride = data->GetStride(stream);
  uint32_t key = GetLayoutKey(*data, stream);
  if (m_bSoftwareVP) key |= kSharedSoftwareKey;
  NiDX9VertexBufferPool*& pool = m_kPools[key];
  // The pool's m_uiFVF receives the whole key, so it may hold a marked stride or the software bit.
  if (!pool)
    pool = new NiDX9VertexBufferPool(key, m_bSoftwareVP ? NiDX9VertexBufferPool::SOFTWARE_VP : 0,
                                     m_pkDevice);
  const uint64_t size = StreamBytes(*data, stream);
  if (size > UINT32_MAX) return nullptr;
  // With several streams each one opens a new block and so starts at offset 0, because one base
  // vertex index has to serve them all.
  NiDX9VertexBufferRange* range = pool->Allocate(uint32_t(size), data->GetStreamCount() > 1);
  if (!range) return nullptr;
  // A range behind 100 vertices of stride 32 starts at byte 3200, which gives base vertex 100.
  data->SetBaseVertexIndex(stride ? range->m_uiOffset / stride : 0);
  data->SetStreamRecord(stream, range);
  data->SetStream(stream, range->m_uiVB, stride);
  return range;
}

void NiDX9SharedGeometryGroup::ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) {
  NiDX9VertexBufferRange* range = data ? data->GetStreamRecord(stream) : nullptr;
  if (!range) return;
  NiDX9VertexBufferBlock* block = range->m_pkBlock;
  if (block && block->m_pkPool) block->m_pkPool->Free(block, range->m_uiIndex);
  data->SetStreamRecord(stream, nullptr);
  // The handle is cleared so that draws do not use the old place. The stride is kept, as
  // AllocateStream reads it right after this call.
  data->SetStream(stream, 0, data->GetStride(stream));
}

// --- the private group ---

NiDX9PrivateGeometryGroup* NiDX9PrivateGeometryGroup::ms_pkInstance = nullptr;

// Once the group exists the device argument is ignored. After the group is deleted, the next call
// makes a new one.
NiDX9PrivateGeometryGroup* NiDX9PrivateGeometryGroup::Get(plat::gpu::Device* device) {
  if (!ms_pkInstance) ms_pkInstance = new NiDX9PrivateGeometryGroup(device);
  return ms_pkInstance;
}

NiDX9PrivateGeometryGroup::~NiDX9PrivateGeometryGroup() {
  ReleaseAllMembers();
  if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

NiDX9VertexBufferRange* NiDX9PrivateGeometryGroup::AllocateStream(NiDX9GroupRendererData* data,
                                                                  uint32_t stream) {
  if (!data || stream >= data->GetStreamCount()) return nullptr;
  ReleaseStream(data, stream);
  const uint32_t stride = data->GetStride(stream);
  const uint64_t size = StreamBytes(*data, stream);
  Handle vb = 0;
  // A stream without a buffer stays empty: the data's streams are then not
  // all valid and nothing of it is drawn.
  if (!m_pkDevice || size == 0 || size > UINT32_MAX ||
      m_pkDevice->CreateVertexBuffer(
          uint32_t(size), m_bSoftwareVP ? kUsageWriteOnly | kUsageSoftware : kUsageWriteOnly,
          plat::gpu::Pool::kManaged, &vb) != Result::kOk)
    return nullptr;
  // The record owns its buffer and has neither block nor ring; ReleaseStream deletes it instead of
  // putting it on a spare list.
  auto* record = new NiDX9VertexBufferRange;
  record->m_uiVB = vb;
  record->m_uiSize = uint32_t(size);
  // The stream has the buffer to itself, so its vertices start at 0.
  data->SetBaseVertexIndex(0);
  data->SetStreamRecord(stream, record);
  data->SetStream(stream, vb, stride);
  return record;
}

void NiDX9PrivateGeometryGroup::ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) {
  NiDX9VertexBufferRange* record = data ? data->GetStreamRecord(stream) : nullptr;
  if (!record) return;
  if (record->m_uiVB && m_pkDevice) m_pkDevice->Release(record->m_uiVB);
  delete record;
  data->SetStreamRecord(stream, nullptr);
  data->SetStream(stream, 0, data->GetStride(stream));
}

// --- the dynamic group ---

NiDX9DynamicGeometryGroup* NiDX9DynamicGeometryGroup::ms_pkInstance = nullptr;

NiDX9DynamicGeometryGroup* NiDX9DynamicGeometryGroup::Get(plat::gpu::Device* device) {
  if (!ms_pkInstance) ms_pkInstance = new NiDX9DynamicGeometryGroup(device);
  return ms_pkInstance;
}

NiDX9DynamicGeometryGroup::~NiDX9DynamicGeometryGroup() {
  // Records are deleted last: Purge still writes to them after the members are gone.
  ReleaseAllMembers();
  Purge();
  for (auto& [key, record] : m_kRecords) delete record;
  for (NiDX9VertexBufferRange* record : m_kRotationRecords) delete record;
  if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

void NiDX9DynamicGeometryGroup::Purge() {
  for (auto& [key, ring] : m_kRings) delete ring;
  m_kRings.clear();
  for (NiDX9RingVertexBuffer*& ring : m_kRotationRings) {
    delete ring;
    ring = nullptr;
  }
  // Records are blanked and not deleted, because members may still point to them. The next
  // allocation fills them again.
  auto forget = [](NiDX9VertexBufferRange* record) {
    if (!record) return;
    record->m_uiVB = 0;
    record->m_pkRing = nullptr;
  };
  for (auto& [key, record] : m_kRecords) forget(record);
  for (NiDX9VertexBufferRange* record : m_kRotationRecords) forget(record);
}

NiDX9RingVertexBuffer* NiDX9DynamicGeometryGroup::GetRing(uint32_t key) const {
  const auto it = m_kRings.find(key);
  return it == m_kRings.end() ? nullptr : it->second;
}

void NiDX9DynamicGeometryGroup::CreateRendererData(NiGeometryData* data,
                                                   NiSkinPartition::Partition* partition) {
  if (!data) return;
  data->SetConsistency(NiGeometryData::VOLATILE);
  // Read before the base call, after which the data would exist either way.
  const bool had =
      partition ? GetRendererData(partition) != nullptr : GetRendererData(data) != nullptr;
  NiDX9GeometryGroup::CreateRendererData(data, partition);
  // Only newly made data is marked as changed; a repeated call adds no mark.
  if (!had) data->MarkAsChanged(0x0FFF);
}

void NiDX9DynamicGeometryGroup::RemoveObject(NiObject* object) {
  // Records are dropped before the base class releases the data, so that ReleaseStream leaves the
  // shared ones alone.
  if (NiDX9GroupRendererData* data = GetRendererData(object)) data->ClearStreamRecords();
  NiDX9GeometryGroup::RemoveObject(object);
}

void NiDX9DynamicGeometryGroup::RemovePartitionData(NiSkinPartition::Partition* partition) {
  if (NiDX9GroupRendererData* data = GetRendererData(partition)) data->ClearStreamRecords();
  NiDX9GeometryGroup::RemovePartitionData(partition);
}

void NiDX9DynamicGeometryGroup::RemoveGeometryData(NiGeometryData* data) {
  if (NiDX9GroupRendererData* rendererData = GetRendererData(data))
    rendererData->ClearStreamRecords();
  NiDX9GeometryGroup::RemoveGeometryData(data);
}

NiDX9VertexBufferRange* NiDX9DynamicGeometryGroup::AllocateStream(NiDX9GroupRendererData* data,
                                                                  uint32_t stream) {
  if (!data || stream >= data->GetStreamCount()) return nullptr;
  // No release comes first, unlike in the other groups: ring space is not given back, and the
  // record is simply overwritten.
  const uint32_t stride = data->GetStride(stream);
  const uint64_t wanted = StreamBytes(*data, stream);
  if (wanted > UINT32_MAX) return nullptr;
  const uint32_t size = uint32_t(wanted);
  uint32_t offset = 0, lockFlags = 0;
  NiDX9VertexBufferRange* record = nullptr;
  NiDX9RingVertexBuffer* ring = nullptr;
  if (data->GetStreamCount() > 1) {
    // Each stream of the geometry in its own ring, taken in rotation and
    // started over for every allocation.
    if (m_kRotationRings.size() < data->GetStreamCount()) {
      // Both arrays grow together because m_uiRotation indexes both.
      m_kRotationRings.resize(data->GetStreamCount(), nullptr);
      m_kRotationRecords.resize(data->GetStreamCount(), nullptr);
    }
    // There are at least as many rings as streams, so streams placed one after another get
    // different rings: with four rings, three streams may take 3, 0 and 1.
    if (m_uiRotation >= m_kRotationRings.size()) m_uiRotation = 0;
    NiDX9RingVertexBuffer*& slot = m_kRotationRings[m_uiRotation];
    if (!slot) slot = new NiDX9RingVertexBuffer(0, m_pkDevice);
    ring = slot;
    NiDX9VertexBufferRange*& recordSlot = m_kRotationRecords[m_uiRotation];
    if (!recordSlot) recordSlot = new NiDX9VertexBufferRange;
    record = recordSlot;
    record->m_uiVB = ring->Allocate(size, true, m_bSoftwareVP, offset, lockFlags);
    // Restarted rings place each stream at offset 0, so one base vertex index fits them all.
    data->SetBaseVertexIndex(0);
    ++m_uiRotation;
  } else {
    const uint32_t key = GetLayoutKey(*data, stream);
    NiDX9RingVertexBuffer*& slot = m_kRings[key];
    if (!slot) slot = new NiDX9RingVertexBuffer(data->GetFVF(), m_pkDevice);
    ring = slot;
    NiDX9VertexBufferRange*& recordSlot = m_kRecords[key];
    if (!recordSlot) recordSlot = new NiDX9VertexBufferRange;
    // One record serves all data of this layout and describes only the latest allocation, so a
    // stream must be filled before the next one of its layout is placed.
    record = recordSlot;
    record->m_uiVB = ring->Allocate(size, false, m_bSoftwareVP, offset, lockFlags);
    // A piece at byte 900 with stride 36 gives base vertex 25.
    data->SetBaseVertexIndex(stride ? offset / stride : 0);
  }
  record->m_pkRing = ring;
  record->m_uiOffset = offset;
  record->m_uiSize = size;
  record->m_uiLockFlags = lockFlags;
  data->SetStreamRecord(stream, record);
  // If the ring could not make its buffer the handle is 0, yet the record is still returned, so
  // callers cannot rely on a null result alone.
  data->SetStream(stream, record->m_uiVB, stride);
  return record;
}

void NiDX9DynamicGeometryGroup::ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) {
  NiDX9VertexBufferRange* record = data ? data->GetStreamRecord(stream) : nullptr;
  if (!record) return;
  record->m_uiVB = 0;  // the ring keeps its buffer
  data->SetStreamRecord(stream, nullptr);
  data->SetStream(stream, 0, data->GetStride(stream));
}
