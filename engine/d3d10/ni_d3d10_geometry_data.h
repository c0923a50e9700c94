#pragma once
// The renderer data the second renderer gives a geometry: its vertex
// streams with their strides, the vertex layout's elements, the input
// layouts made for each vertex program's input signature, the topology, and
// its primitives (one indexed draw each) grouped into partitions. The
// packers fill it; the shader picks the layout for its vertex program.
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/ni_memory.h"
#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "platform/gpu_runtime.h"

// The packers' vertex-format word: bit 23 normals, 22 colours, 21 tangents
// and binormals, bits 24 to 31 the texture-coordinate sets.
uint32_t MakeVertexFormat(bool colours, bool normals, bool tangentsAndBinormals,
                          uint32_t textureSets);
inline bool VertexFormatHasBit22(uint32_t format) { return (format & (1u << 22)) != 0; }

class NiD3D10GeometryData : public NiMemObject {
 public:
  struct Primitive {
    virtual ~Primitive() = default;
    NiD3D10DataStreamPtr indexStream;
    std::shared_ptr<plat::gpu::rt::Buffer> indexBuffer;
    plat::gpu::rt::Format indexFormat = 0;
    uint32_t indexOffset = 0;
    std::vector<uint32_t> vertexOffsets;
    uint32_t indexCount = 0, startIndex = 0;
    int32_t baseVertex = 0;
  };

  explicit NiD3D10GeometryData(uint32_t primitives);
  NiD3D10GeometryData(const void* owner, uint32_t partitions,
                      const uint32_t* primitivesPerPartition);
  virtual ~NiD3D10GeometryData();
  NiD3D10GeometryData(const NiD3D10GeometryData&) = delete;
  NiD3D10GeometryData& operator=(const NiD3D10GeometryData&) = delete;

  // Register kinds of the shader declaration: 3 normal, 4 colour, 5 to 12
  // texture sets 0 to 7, 13 tangent, 14 binormal.
  virtual bool HasVertexAttribute(uint32_t kind) const;

  void SetVertexBufferCount(uint32_t count);
  uint32_t GetVertexBufferCount() const { return m_uiVertexBufferCount; }
  void SetVertexBuffer(uint32_t slot, NiD3D10DataStream* stream);
  NiD3D10DataStream* GetVertexBuffer(uint32_t slot) const;
  // The buffers as last read from the streams, one per slot.
  std::span<const std::shared_ptr<plat::gpu::rt::Buffer>> GetVertexBuffers() const {
    return m_kVertexBuffers;
  }
  void SetStrides(const uint32_t* strides, uint32_t count);
  std::span<const uint32_t> GetStrides() const { return m_kStrides; }
  void SetVertexBufferOffsets(uint32_t primitive, const uint32_t* offsets, uint32_t count);
  const uint32_t* GetVertexBufferOffsets(uint32_t primitive) const;

  void SetIndexBuffer(uint32_t primitive, NiD3D10DataStream* stream);
  NiD3D10DataStream* GetIndexBuffer(uint32_t primitive) const;
  plat::gpu::rt::Buffer* GetCachedIndexBuffer(uint32_t primitive) const;
  void SetIndexFormat(uint32_t primitive, plat::gpu::rt::Format format);
  plat::gpu::rt::Format GetIndexFormat(uint32_t primitive) const;
  void SetIndexOffset(uint32_t primitive, uint32_t offset);
  uint32_t GetIndexOffset(uint32_t primitive) const;
  void SetIndexCount(uint32_t primitive, uint32_t count);
  uint32_t GetIndexCount(uint32_t primitive) const;
  void SetStartIndex(uint32_t primitive, uint32_t start);
  uint32_t GetStartIndex(uint32_t primitive) const;
  void SetBaseVertex(uint32_t primitive, int32_t base);
  int32_t GetBaseVertex(uint32_t primitive) const;

  uint32_t GetPartitionCount() const { return uint32_t(m_kPartitionStarts.size()) - 1; }
  uint32_t GetPartitionStart(uint32_t partition) const;
  uint32_t GetPartitionPrimitiveCount(uint32_t partition) const;
  uint32_t GetPrimitiveCount() const { return m_kPartitionStarts.back(); }

  void SetInputElements(const plat::gpu::rt::InputElementDesc* elements, uint32_t count);
  std::span<const plat::gpu::rt::InputElementDesc> GetInputElements() const { return m_kElements; }
  // Picks (or first makes) the layout for a program's input signature; the
  // signature's address is the key, as programs keep theirs.
  void SelectInputLayout(const void* signature, size_t length);
  plat::gpu::rt::InputLayout* GetInputLayout() const { return m_pkInputLayout; }
  // The same as the device binds it (null when none is selected).
  std::shared_ptr<plat::gpu::rt::InputLayout> GetSharedInputLayout() const;
  uint32_t GetTopology() const { return m_uiTopology; }
  void SetTopology(uint32_t topology) { m_uiTopology = topology; }

  // The streams replace their buffers when filled or resized: read them again.
  void RefreshVertexBuffers();
  void RefreshIndexBuffers();

  const void* GetOwner() const { return m_pvOwner; }
  NiD3D10GeometryData* GetNext() const { return m_pkNext.get(); }
  void SetNext(NiD3D10GeometryData* next) { m_pkNext.reset(next); }
  uint32_t GetVertexFormat() const { return m_uiVertexFormat; }
  void SetVertexFormat(uint32_t format) { m_uiVertexFormat = format; }

 private:
  Primitive* PrimitiveAt(uint32_t primitive) const;

  std::vector<uint32_t> m_kPartitionStarts;
  uint32_t m_uiTopology = 0;
  std::vector<plat::gpu::rt::InputElementDesc> m_kElements;
  plat::gpu::rt::InputLayout* m_pkInputLayout = nullptr;
  std::unordered_map<const void*, std::shared_ptr<plat::gpu::rt::InputLayout>> m_kLayouts;
  uint32_t m_uiVertexBufferCount = 0;
  std::vector<NiD3D10DataStreamPtr> m_kVertexStreams;
  std::vector<std::shared_ptr<plat::gpu::rt::Buffer>> m_kVertexBuffers;
  std::vector<uint32_t> m_kStrides;
  std::vector<std::unique_ptr<Primitive>> m_kPrimitives;
  const void* m_pvOwner = nullptr;
  std::unique_ptr<NiD3D10GeometryData> m_pkNext;
  uint32_t m_uiVertexFormat = 0;
};
