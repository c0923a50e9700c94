#pragma once
// Geometry groups: where the vertex streams of a geometry's renderer data
// live. A shared group packs static geometry of one layout into 64 KiB
// managed vertex buffers, a range per stream; the one private group gives
// each stream a managed buffer of its own; the one dynamic group writes
// streams into default-pool ring buffers with discard and no-overwrite
// locks. Released blocks and ranges wait on process-wide spare lists.
// Group operations take no locks.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_object.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "platform/gpu.h"

class NiDX9GeometryGroup;
class NiDX9RingVertexBuffer;
class NiGeometryData;
struct NiDX9VertexBufferBlock;

// One stream's place: a range of a shared block, a private buffer, or a
// piece of a ring buffer.
struct NiDX9VertexBufferRange {
  uint32_t m_uiIndex = 0;  // in its block's range array
  NiDX9VertexBufferBlock* m_pkBlock = nullptr;
  NiDX9RingVertexBuffer* m_pkRing = nullptr;
  plat::gpu::Handle m_uiVB = 0;
  uint32_t m_uiOffset = 0;
  uint32_t m_uiLockFlags = 0;  // ring pieces: discard or no-overwrite
  uint32_t m_uiSize = 0;
  NiDX9VertexBufferRange* m_pkNext = nullptr;
  NiDX9VertexBufferRange* m_pkPrev = nullptr;
};

class NiDX9VertexBufferPool;

struct NiDX9VertexBufferBlock {
  NiDX9VertexBufferPool* m_pkPool = nullptr;
  uint32_t m_uiIndex = 0;  // in the pool's block array
  plat::gpu::Handle m_uiVB = 0;
  uint32_t m_uiSize = 0;
  uint32_t m_uiFVF = 0;
  uint32_t m_uiFlags = 0;
  uint32_t m_uiUsage = 0;
  plat::gpu::Pool m_ePool = plat::gpu::Pool::kManaged;
  uint32_t m_uiUsedEnd = 0;    // end of the furthest live range
  uint32_t m_uiFreeSpace = 0;  // size - used end
  uint32_t m_uiTotalFree = 0;  // size - bytes of live ranges
  std::vector<NiDX9VertexBufferRange*> m_kRanges;
  NiDX9VertexBufferBlock* m_pkNext = nullptr;
  NiDX9VertexBufferBlock* m_pkPrev = nullptr;
};

// Vertex buffers of one layout key.
class NiDX9VertexBufferPool {
 public:
  static constexpr uint32_t SOFTWARE_VP = 0x80000000u;
  // Every new block exactly as large as its request.
  static constexpr uint32_t EXACT_BLOCKS = 0x10000000u;
  static constexpr uint32_t DEFAULT_BLOCK_SIZE = 65536;
  static constexpr uint32_t DEFAULT_THRESHOLD = 128;

  NiDX9VertexBufferPool(uint32_t fvf, uint32_t flags, plat::gpu::Device* device,
                        uint32_t blockSize = DEFAULT_BLOCK_SIZE);
  ~NiDX9VertexBufferPool();
  NiDX9VertexBufferPool(const NiDX9VertexBufferPool&) = delete;
  NiDX9VertexBufferPool& operator=(const NiDX9VertexBufferPool&) = delete;

  // Null when a new block's buffer cannot be made.
  NiDX9VertexBufferRange* Allocate(uint32_t size, bool forceNewBlock);
  void Free(NiDX9VertexBufferBlock* block, uint32_t rangeIndex);

  uint32_t GetFVF() const { return m_uiFVF; }
  uint32_t GetFlags() const { return m_uiFlags; }
  uint32_t GetUsage() const { return m_uiUsage; }
  uint32_t GetBlockCount() const;
  const NiDX9VertexBufferBlock* GetFreeBlockHead() const { return m_pkFreeHead; }

 private:
  void InsertFree(NiDX9VertexBufferBlock* block);
  void UnlinkFree(NiDX9VertexBufferBlock* block);

  uint32_t m_uiFVF;
  uint32_t m_uiFlags;
  uint32_t m_uiBlockSize;
  plat::gpu::Device* m_pkDevice;
  uint32_t m_uiUsage;
  plat::gpu::Pool m_ePool = plat::gpu::Pool::kManaged;
  std::vector<NiDX9VertexBufferBlock*> m_kBlocks;
  NiDX9VertexBufferBlock* m_pkFreeHead = nullptr;
  uint32_t m_uiThreshold = DEFAULT_THRESHOLD;
};

// A default-pool buffer written front to back and started over when full.
class NiDX9RingVertexBuffer {
 public:
  static constexpr uint32_t DEFAULT_CAPACITY = 2048;
  NiDX9RingVertexBuffer(uint32_t fvf, plat::gpu::Device* device,
                        uint32_t capacity = DEFAULT_CAPACITY)
      : m_uiFVF(fvf), m_uiCapacity(capacity), m_pkDevice(device) {}
  ~NiDX9RingVertexBuffer() { Release(); }
  NiDX9RingVertexBuffer(const NiDX9RingVertexBuffer&) = delete;
  NiDX9RingVertexBuffer& operator=(const NiDX9RingVertexBuffer&) = delete;

  // The buffer (0 when it cannot be made), the offset and the lock flags.
  plat::gpu::Handle Allocate(uint32_t size, bool restart, bool software, uint32_t& offset,
                             uint32_t& lockFlags);
  void Release();
  uint32_t GetCapacity() const { return m_uiCapacity; }
  uint32_t GetPosition() const { return m_uiPosition; }
  plat::gpu::Handle GetVB() const { return m_uiVB; }

 private:
  uint32_t m_uiFVF;
  uint32_t m_uiCapacity;
  plat::gpu::Device* m_pkDevice;
  plat::gpu::Handle m_uiVB = 0;
  uint32_t m_uiPosition = 0;
};

// Renderer data a group made: it knows its group and keeps one stream
// record per stream beside the buffer handles the draws read.
class NiDX9GroupRendererData : public NiDX9GeometryRendererData {
 public:
  NiDX9GroupRendererData(plat::gpu::Device* device, NiDX9GeometryGroup* group)
      : NiDX9GeometryRendererData(device, nullptr), m_pkGroup(group) {}
  NiDX9GeometryGroup* GetGroup() const { return m_pkGroup; }
  void SetGroup(NiDX9GeometryGroup* group) { m_pkGroup = group; }
  NiDX9VertexBufferRange* GetStreamRecord(uint32_t i) const {
    return i < m_kRecords.size() ? m_kRecords[i] : nullptr;
  }
  void SetStreamRecord(uint32_t i, NiDX9VertexBufferRange* record);
  // Records may outlast a lowered stream count until they are given back.
  uint32_t GetStreamRecordCount() const { return uint32_t(m_kRecords.size()); }
  // Drops the records without touching them (the dynamic group's rings own
  // theirs).
  void ClearStreamRecords() { m_kRecords.clear(); }
  // What holds it: an object or geometry data, or a skin partition.
  const NiObject* GetHolder() const { return m_pkHolder; }
  NiSkinPartition::Partition* GetPartition() const { return m_pkPartition; }
  void SetHolder(const NiObject* holder, NiSkinPartition::Partition* partition) {
    m_pkHolder = holder;
    m_pkPartition = partition;
  }

 private:
  friend class NiDX9GeometryGroup;
  NiDX9GeometryGroup* m_pkGroup;
  // Its neighbours among its group's members, in the order they joined.
  NiDX9GroupRendererData* m_pkPrevMember = nullptr;
  NiDX9GroupRendererData* m_pkNextMember = nullptr;
  const NiObject* m_pkHolder = nullptr;
  NiSkinPartition::Partition* m_pkPartition = nullptr;
  std::vector<NiDX9VertexBufferRange*> m_kRecords;
};

class NiDX9GeometryGroup {
 public:
  enum Kind : uint32_t { KIND_SHARED = 0, KIND_PRIVATE = 1, KIND_DYNAMIC = 2 };

  explicit NiDX9GeometryGroup(plat::gpu::Device* device) : m_pkDevice(device) {}
  virtual ~NiDX9GeometryGroup() = default;
  NiDX9GeometryGroup(const NiDX9GeometryGroup&) = delete;
  NiDX9GeometryGroup& operator=(const NiDX9GeometryGroup&) = delete;

  virtual void Purge() = 0;
  // A screen-space object: triangle lists with colours and one texture set.
  virtual void AddObject(NiObject* object);
  virtual void CreateRendererData(NiGeometryData* data, NiSkinPartition::Partition* partition);
  virtual void RemoveObject(NiObject* object);
  virtual void RemovePartitionData(NiSkinPartition::Partition* partition);
  virtual void RemoveGeometryData(NiGeometryData* data);
  virtual NiDX9VertexBufferRange* AllocateStream(NiDX9GroupRendererData* data, uint32_t stream) = 0;
  virtual void ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) = 0;
  virtual bool IsDynamic() const { return false; }

  uint32_t GetMemberCount() const { return m_uiRefCount; }
  plat::gpu::Device* GetDevice() const { return m_pkDevice; }
  void SetDevice(plat::gpu::Device* device) { m_pkDevice = device; }
  // With software vertex processing (usage and layout keys say so).
  void SetSoftwareVertexProcessing(bool on) { m_bSoftwareVP = on; }

  // The renderer data of an object or geometry data, and of a partition
  // (kept in the partition's own slot); null for none.
  static NiDX9GroupRendererData* GetRendererData(const NiObject* holder);
  static NiDX9GroupRendererData* GetRendererData(const NiSkinPartition::Partition* partition);
  static uint32_t GetLayoutKey(const NiDX9GeometryRendererData& data, uint32_t stream);
  // Frees every record waiting on the spare lists.
  static void DestroySpareLists();
  static uint32_t GetSpareRangeCount();
  static uint32_t GetSpareBlockCount();
  static NiDX9VertexBufferRange* TakeSpareRange();
  static void GiveSpareRange(NiDX9VertexBufferRange* range);
  static NiDX9VertexBufferBlock* TakeSpareBlock();
  static void GiveSpareBlock(NiDX9VertexBufferBlock* block);

 protected:
  // New data owned by this group (one more member).
  NiDX9GroupRendererData* MakeData(plat::gpu::Primitive primitive, uint32_t layoutFlags);
  // Gives the data's streams back and deletes it (one member less).
  void ReleaseData(NiDX9GroupRendererData* data);
  static void SetHolderData(const NiObject* holder, NiDX9GroupRendererData* data);
  // Before a group goes: every member's holder forgets its data, which is
  // released (the derived destructors call it while their streams work).
  void ReleaseAllMembers();

  plat::gpu::Device* m_pkDevice;
  // Members linked through themselves: one joins at the end and leaves
  // from anywhere at once.
  NiDX9GroupRendererData* m_pkFirstMember = nullptr;
  NiDX9GroupRendererData* m_pkLastMember = nullptr;
  uint32_t m_uiRefCount = 0;
  bool m_bSoftwareVP = false;
};

class NiDX9SharedGeometryGroup final : public NiDX9GeometryGroup {
 public:
  explicit NiDX9SharedGeometryGroup(plat::gpu::Device* device) : NiDX9GeometryGroup(device) {}
  ~NiDX9SharedGeometryGroup() override;
  void Purge() override;
  NiDX9VertexBufferRange* AllocateStream(NiDX9GroupRendererData* data, uint32_t stream) override;
  void ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) override;
  NiDX9VertexBufferPool* GetPool(uint32_t key) const;

 private:
  std::unordered_map<uint32_t, NiDX9VertexBufferPool*> m_kPools;
};

class NiDX9PrivateGeometryGroup final : public NiDX9GeometryGroup {
 public:
  // The process-wide one, made on first request (its device then).
  static NiDX9PrivateGeometryGroup* Get(plat::gpu::Device* device);
  static NiDX9PrivateGeometryGroup* Find() { return ms_pkInstance; }
  ~NiDX9PrivateGeometryGroup() override;
  void Purge() override {}
  NiDX9VertexBufferRange* AllocateStream(NiDX9GroupRendererData* data, uint32_t stream) override;
  void ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) override;

 private:
  explicit NiDX9PrivateGeometryGroup(plat::gpu::Device* device) : NiDX9GeometryGroup(device) {}
  static NiDX9PrivateGeometryGroup* ms_pkInstance;
};

class NiDX9DynamicGeometryGroup final : public NiDX9GeometryGroup {
 public:
  static NiDX9DynamicGeometryGroup* Get(plat::gpu::Device* device);
  static NiDX9DynamicGeometryGroup* Find() { return ms_pkInstance; }
  ~NiDX9DynamicGeometryGroup() override;
  void Purge() override;
  void CreateRendererData(NiGeometryData* data, NiSkinPartition::Partition* partition) override;
  void RemoveObject(NiObject* object) override;
  void RemovePartitionData(NiSkinPartition::Partition* partition) override;
  void RemoveGeometryData(NiGeometryData* data) override;
  NiDX9VertexBufferRange* AllocateStream(NiDX9GroupRendererData* data, uint32_t stream) override;
  void ReleaseStream(NiDX9GroupRendererData* data, uint32_t stream) override;
  bool IsDynamic() const override { return true; }
  NiDX9RingVertexBuffer* GetRing(uint32_t key) const;

 private:
  explicit NiDX9DynamicGeometryGroup(plat::gpu::Device* device) : NiDX9GeometryGroup(device) {}
  static NiDX9DynamicGeometryGroup* ms_pkInstance;
  std::unordered_map<uint32_t, NiDX9RingVertexBuffer*> m_kRings;
  std::unordered_map<uint32_t, NiDX9VertexBufferRange*> m_kRecords;
  std::vector<NiDX9RingVertexBuffer*> m_kRotationRings;
  std::vector<NiDX9VertexBufferRange*> m_kRotationRecords;
  uint32_t m_uiRotation = 0;
};
