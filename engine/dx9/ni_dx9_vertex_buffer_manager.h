#pragma once
// The renderer's vertex buffers: made per geometry stream, locked through a
// system-memory staging copy (one copy into device memory at unlock), and
// filled in the fixed-function layouts: plain geometry, skin partitions with
// blend weights, and screen-space quads.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "platform/gpu.h"

class NiDX9GroupRendererData;
class NiGeometryData;
class NiSkinInstance;
struct NiPoint2;
struct NiColorA;

// Fixed-function vertex layout codes.
inline constexpr uint32_t NI_FVF_XYZ = 0x002, NI_FVF_XYZRHW = 0x004, NI_FVF_XYZB3 = 0x00A,
                          NI_FVF_NORMAL = 0x010, NI_FVF_DIFFUSE = 0x040, NI_FVF_TEXSHIFT = 8;
// Lock flags that leave the old contents unread.
inline constexpr uint32_t NI_LOCK_NOOVERWRITE = 0x1000, NI_LOCK_DISCARD = 0x2000;

struct NiDX9FVFLayout {
  uint32_t fvf = 0;
  uint32_t stride = 0;
  uint32_t texSets = 0;
  // Byte offsets inside a vertex; -1 for a component that is absent.
  int32_t position = 0, weights = -1, normal = -1, color = -1, texture = -1;
};

class NiDX9VertexBufferManager : public NiRefObject, public NiDX9GeometryRendererData::StreamOwner {
 public:
  // Component flags of the geometry packers.
  static constexpr uint32_t PACK_POSITIONS = 1, PACK_NORMALS = 2, PACK_COLORS = 4,
                            PACK_TEXTURES = 8;
  // Component flags of the screen-space packer.
  static constexpr uint32_t SCREEN_POSITIONS = 1, SCREEN_TEXTURES = 2, SCREEN_COLORS = 4;

  explicit NiDX9VertexBufferManager(plat::gpu::Device* device) : m_pkDevice(device) {}
  ~NiDX9VertexBufferManager() override;

  void IncrementFrameCount() { ++m_uiFrameCount; }
  uint32_t GetFrameCount() const { return m_uiFrameCount; }

  // Places streams in buffers made elsewhere (shared by several
  // geometries): it sets the stream's buffer and record, or refuses.
  class StreamAllocator {
   public:
    virtual ~StreamAllocator() = default;
    virtual bool AllocateStream(NiDX9GeometryRendererData* data, uint32_t stream,
                                uint32_t bytes) = 0;
  };
  // Null (the start): every stream gets a buffer of its own.
  void SetStreamAllocator(StreamAllocator* allocator) { m_pkAllocator = allocator; }

  // Lets the stream's old buffer go and makes one of `bytes` for it; data a
  // geometry group made gets its place from that group instead.
  bool CreateVertexBuffer(NiDX9GeometryRendererData* data, uint32_t stream, uint32_t bytes);
  // Where a pack writes a stream: a buffer made here is the stream's whole,
  // from 0; a place made elsewhere (a group's range, a ring piece) is only
  // its own range of a buffer others share, with its lock flags. `fvf` is
  // the layout it was made for.
  struct StreamPlace {
    plat::gpu::Handle buffer = 0;
    uint32_t offset = 0, size = 0, lockFlags = 0, fvf = 0;
  };
  bool GetStreamPlace(const NiDX9GeometryRendererData& data, uint32_t stream,
                      StreamPlace* place) const;
  // The staging copy of the stream's place (null on failure). Without
  // `reuse`, or when the place holds fewer than `bytes`, a new place is made
  // first and `made` set.
  void* LockStream(NiDX9GeometryRendererData* data, uint32_t stream, uint32_t bytes, bool reuse,
                   bool* made);
  void ReleaseStream(plat::gpu::Handle buffer) override;
  // The staging copy, held under the manager's lock until UnlockVB; null
  // when the device refuses the lock.
  void* LockVB(plat::gpu::Handle buffer, uint32_t offset, uint32_t bytes, uint32_t flags);
  bool UnlockVB(plat::gpu::Handle buffer);
  uint32_t GetStagingCapacity() const { return m_uiStagingCapacity; }
  // The size and layout code a buffer of this manager was made with.
  bool GetDesc(plat::gpu::Handle buffer, uint32_t* bytes, uint32_t* fvf) const;

  static NiDX9FVFLayout ComputeFVFLayout(const NiGeometryData& data,
                                         const NiSkinPartition::Partition* partition);
  // Each returns the buffer data used, null on failure. With `dest` the
  // vertices go there and nothing is locked.
  NiDX9GeometryRendererData* PackUntransformedFVF(const NiGeometryData* data,
                                                  const NiSkinInstance* skin, uint32_t flags,
                                                  NiDX9GeometryRendererData* existing,
                                                  void* dest = nullptr);
  NiDX9GeometryRendererData* PackSkinnedVB(const NiGeometryData* data, const NiSkinInstance* skin,
                                           const NiSkinPartition::Partition* partition,
                                           uint32_t flags, NiDX9GeometryRendererData* existing,
                                           void* dest = nullptr);
  NiDX9GeometryRendererData* PackScreenSpaceVB(NiDX9GeometryRendererData* data,
                                               uint16_t vertexCount, const NiPoint2* positions,
                                               const NiColorA* colors, const NiPoint2* textures,
                                               uint32_t flags, NiDX9GeometryRendererData* existing,
                                               void* dest = nullptr);
  // Colour channels x 255 rounded, alpha in the high byte.
  static uint32_t PackColor(float r, float g, float b, float a);

  // Three maps of buffer records by key, each record five device buffers
  // that this manager lets go with it (a null entry holds nothing). The
  // first map goes at every device reset, all three with the manager.
  static constexpr uint32_t RECORD_MAPS = 3, RECORD_ENTRIES = 5;
  using BufferRecord = std::array<plat::gpu::Handle, RECORD_ENTRIES>;
  // Replaces the key's record (its old buffers let go); false past map 2.
  bool SetBufferRecord(uint32_t map, uintptr_t key, const BufferRecord& record);
  const BufferRecord* GetBufferRecord(uint32_t map, uintptr_t key) const;
  uint32_t GetBufferRecordCount(uint32_t map) const {
    return map < RECORD_MAPS ? uint32_t(m_akRecordMaps[map].size()) : 0;
  }
  void ReleaseFirstMap() { ReleaseRecordMap(0); }

 private:
  // Picks the buffer (reused or made) and locks it; `flags` becomes every
  // component when a new buffer was made. Null on failure.
  uint8_t* BeginPack(NiDX9GeometryRendererData*& data, uint32_t fvf, uint32_t stride,
                     uint32_t vertexCount, bool canReuse, bool allOnNew, uint32_t& flags,
                     void* dest);
  void Forget(plat::gpu::Handle buffer);
  bool PlaceInGroup(NiDX9GroupRendererData& data, uint32_t stream, uint32_t bytes);
  void ReleaseRecord(const BufferRecord& record);
  void ReleaseRecordMap(uint32_t map);

  plat::gpu::Device* m_pkDevice;
  StreamAllocator* m_pkAllocator = nullptr;
  uint32_t m_uiFrameCount = 0;
  std::vector<uint8_t> m_kStaging;
  uint32_t m_uiStagingCapacity = 0;
  void* m_pvLocked = nullptr;
  uint32_t m_uiLockedSize = 0;
  std::recursive_mutex m_kLock;
  // Size and layout of the buffers made here, by handle.
  std::map<plat::gpu::Handle, std::pair<uint32_t, uint32_t>> m_kDescs;
  // The entry of the last buffer let go: volatile geometry lets go of one
  // buffer and makes another on every pack.
  decltype(m_kDescs)::node_type m_kSpareDesc;
  std::map<uintptr_t, BufferRecord> m_akRecordMaps[RECORD_MAPS];
};
