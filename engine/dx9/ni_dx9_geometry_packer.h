#pragma once
// Copying geometry into the device buffers a draw reads: each geometry
// data (or skin partition) gets its buffer data here (vertex streams in the
// shader's declared layout or a fixed-function one, and an index buffer),
// packed again only when the data changed or is volatile. Precached
// geometry only reserves its buffers and waits in a queue; the next frame
// begin writes everything queued in one shared vertex buffer through one
// lock and lets static data drop the arrays it does not ask to keep.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_renderer.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"
#include "engine/dx9/ni_dx9_shader_declaration.h"

class NiDX9Renderer;
class NiGeometry;
class NiGeometryData;
class NiScreenTexture;

class NiDX9GeometryPacker {
 public:
  explicit NiDX9GeometryPacker(NiDX9Renderer& renderer);
  ~NiDX9GeometryPacker();
  NiDX9GeometryPacker(const NiDX9GeometryPacker&) = delete;
  NiDX9GeometryPacker& operator=(const NiDX9GeometryPacker&) = delete;

  // The data's buffer data, made empty on first request.
  NiDX9GeometryRendererData* GetBufferData(const NiGeometryData* data);
  NiDX9GeometryRendererData* FindBufferData(const NiGeometryData* data) const;
  // A partition's buffer data, made empty on first request; the partition
  // points at it from then on.
  NiDX9GeometryRendererData* GetPartitionBufferData(NiSkinPartition::Partition* partition);
  // False when nothing could be packed; static data whose buffers are all
  // made is left alone unless forced. What changed is forgotten after.
  bool PackGeometryData(NiDX9GeometryRendererData* buffer, NiGeometryData* data,
                        const NiSkinInstance* skin, NiDX9ShaderDeclaration* declaration,
                        bool force);
  // One partition of a skinned geometry, its weights with its positions.
  // What changed is kept for the skinned draw to forget. Without a
  // declaration a partition of more than 4 bones is refused.
  bool PackSkinPartitionData(NiDX9GeometryRendererData* buffer, NiGeometryData* data,
                             const NiSkinInstance* skin,
                             const NiSkinPartition::Partition* partition,
                             NiDX9ShaderDeclaration* declaration, bool force);
  // Reserves the streams a later pack fills: the declaration's layout, else
  // the fixed-function one (refused for a partition of more than 4 bones).
  // A failed stream leaves none of this attempt's streams behind.
  bool CreateBufferDataStreams(NiDX9GeometryRendererData* buffer, const NiGeometryData* data,
                               const NiSkinPartition::Partition* partition,
                               NiDX9ShaderDeclaration* declaration);

  // Queues a geometry for the next flush, its buffers reserved now (true
  // at once when they already are).
  bool PrecacheTriangles(NiGeometry* geometry, NiGeometryData* data, uint32_t triangles,
                         uint32_t triangleCapacity, const uint16_t* indices,
                         const uint16_t* stripLengths, uint32_t strips,
                         NiDX9ShaderDeclaration* declaration);
  // Every partition still without buffers; false when one could not get
  // them (the others are queued all the same).
  bool PrecacheSkinPartitions(NiGeometry* geometry, NiGeometryData* data, NiSkinInstance* skin,
                              NiDX9ShaderDeclaration* declaration, uint32_t first, uint32_t second);
  // Writes everything queued: one lock per shared vertex buffer over the
  // range its entries cover. Runs at each frame begin.
  void FlushPrecacheQueue();
  uint32_t GetPrecacheEntryCount() const;
  // Static data drops the arrays its keep flags do not name.
  static void FinishPrecache(NiGeometryData* data, const NiSkinInstance* skin,
                             const NiSkinPartition::Partition* partition);

  // A screen texture's rectangles as screen-space quads: the marks say what
  // to write (1 positions, 2 texture coordinates, 4 colours, 8 the count
  // changed: the indices too, and everything when the buffer is too small).
  void PackScreenTexture(NiScreenTexture* texture, uint32_t marks);
  NiDX9GeometryRendererData* GetScreenTextureBufferData(NiScreenTexture* texture);
  void PurgeScreenTextureBuffers(NiScreenTexture* texture);

  // The data's buffers go (the data itself is going), and its queued work.
  void PurgeGeometryBuffers(const NiGeometryData* data);
  void PurgeSkinPartitionBuffers(NiSkinPartition* partitions);
  // Buffer data about to be deleted (a geometry group's member leaving it,
  // by whatever path): every live packer drops its queued work.
  static void ForgetBufferData(const NiDX9GeometryRendererData* buffer);
  uint32_t GetBufferDataCount() const { return uint32_t(m_kBuffers.size()); }
  uint32_t GetPartitionBufferDataCount() const { return uint32_t(m_kPartitionBuffers.size()); }

  // The renderer's packer: geometry in, buffer data ready to draw out. With
  // hardware skinning every partition gets its buffer data, which the
  // shader packs on its first pass, and the first partition's comes out.
  static NiDX9GeometryRendererData* Pack(NiDX9Renderer& renderer, NiGeometry& geometry,
                                         bool volatileData, bool hardwareSkinning);
  // Vertex-format key of a geometry data: texture sets (up to the stage
  // count) in bits 24 to 31, colours bit 22, normals bit 23, binormals and
  // tangents bit 21.
  static uint32_t VertexFormatKey(const NiGeometryData& data);
  // Index usage for a layout drawn with software vertex processing.
  static constexpr uint32_t USAGE_SOFTWAREPROCESSING = 0x10;

 private:
  struct PrecacheEntry {
    NiGeometryData* data = nullptr;
    // Held: the flush reads its skin data.
    NiPointer<NiSkinInstance> skin;
    const NiSkinPartition::Partition* partition = nullptr;
    NiPointer<NiDX9ShaderDeclaration> declaration;
    uint32_t first = 0, second = 0;
    NiDX9GeometryRendererData* buffer = nullptr;
    uint32_t stream = 0;
  };
  void Queue(PrecacheEntry entry);
  // Takes the queued entries `drop` picks out of the queue (a shared
  // buffer left without entries leaves it), under the precache lock.
  template <typename Pick>
  void DropQueued(Pick drop);
  // Both packers: a partition's (with `p`) or the whole data's vertices and
  // indices, as their public forms say.
  bool PackData(NiDX9GeometryRendererData* buffer, NiGeometryData* data, const NiSkinInstance* skin,
                const NiSkinPartition::Partition* p, NiDX9ShaderDeclaration* declaration,
                bool force);
  // Indices of a reserved buffer data from the array it holds.
  bool PackReservedIndices(NiDX9GeometryRendererData* buffer);
  bool PackIndices(NiDX9GeometryRendererData* buffer, const uint16_t* indices, uint32_t count,
                   uint32_t capacity);

  NiDX9Renderer& m_kRenderer;
  std::unordered_map<const NiGeometryData*, std::unique_ptr<NiDX9GeometryRendererData>> m_kBuffers;
  std::unordered_map<const NiSkinPartition::Partition*, std::unique_ptr<NiDX9GeometryRendererData>>
      m_kPartitionBuffers;
  // The queue by shared vertex buffer (0 for streams in none), each list in
  // the order queued; touched only under the renderer's precache lock.
  std::map<plat::gpu::Handle, std::vector<PrecacheEntry>> m_kPrecache;
  std::unordered_map<const NiScreenTexture*, std::unique_ptr<NiDX9GeometryRendererData>>
      m_kScreenBuffers;
  // Screen-texture scratch: only grows.
  std::vector<NiPoint2> m_kScreenPositions;
  std::vector<NiColorA> m_kScreenColors;
  std::vector<NiPoint2> m_kScreenTextures;
  std::vector<uint16_t> m_kScreenIndices;
  bool m_bScreenRectsClipped = false;  // logged once
};
