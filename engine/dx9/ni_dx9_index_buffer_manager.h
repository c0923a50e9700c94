#pragma once
// Index buffers of drawn geometry, and the two shared scratch buffers that
// draw points as quads and line sets as line lists. All indices are 16-bit.
// The renderer holds one manager, emptied before every device reset.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/ni_ref_object.h"
#include "platform/gpu.h"

class NiDX9IndexBufferManager;

// What the renderer keeps of a geometry: its vertex streams, layout and
// index buffer.
class NiDX9GeometryRendererData : public NiMemObject {
 public:
  // Gives back the vertex buffer of one stream (the vertex-buffer manager).
  class StreamOwner {
   public:
    virtual ~StreamOwner() = default;
    virtual void ReleaseStream(plat::gpu::Handle buffer) = 0;
  };
  static constexpr uint32_t VERTEX_BINORMALS_TANGENTS = 1u << 21;
  static constexpr uint32_t VERTEX_COLORS = 1u << 22;
  static constexpr uint32_t VERTEX_NORMALS = 1u << 23;

  explicit NiDX9GeometryRendererData(plat::gpu::Device* device = nullptr,
                                     StreamOwner* owner = nullptr)
      : m_pkDevice(device), m_pkStreamOwner(owner) {}
  virtual ~NiDX9GeometryRendererData();

  // Semantic numbered as shader-declaration parameters: 3 normal, 4 colour,
  // 5 to 12 texture-coordinate sets, 13 and 14 binormal and tangent.
  virtual bool HasVertexComponent(int32_t semantic) const;

  uint32_t GetVertexFlags() const { return m_uiVertexFlags; }
  void SetVertexFlags(uint32_t flags) { m_uiVertexFlags = flags; }
  uint32_t GetFVF() const { return m_uiFVF; }
  void SetFVF(uint32_t fvf);
  plat::gpu::Handle GetDeclaration() const { return m_uiDeclaration; }
  // The data owns the declaration from here (released when replaced).
  void SetDeclaration(plat::gpu::Handle declaration);
  // One kept by the shader declaration that made it: never released here.
  void SetSharedDeclaration(plat::gpu::Handle declaration) {
    SetDeclaration(0);
    m_uiDeclaration = declaration;
    m_bSharedDeclaration = declaration != 0;
    if (declaration) m_uiFVF = 0;
  }
  uint32_t GetStreamCount() const { return uint32_t(m_kStreams.size()); }
  void SetStreamCount(uint32_t count);
  plat::gpu::Handle GetStream(uint32_t i) const {
    return i < m_kStreams.size() ? m_kStreams[i] : 0;
  }
  void SetStream(uint32_t i, plat::gpu::Handle buffer, uint32_t stride);
  uint32_t GetStride(uint32_t i) const { return i < m_kStrides.size() ? m_kStrides[i] : 0; }
  bool AllStreamsValid() const;
  // Where a stream's vertices live: the vertex buffer holding them (one that
  // several geometries may share; 0 for none), their offset and size in it
  // and the lock flags a write into it uses. A stream made on its own is
  // the whole of its buffer.
  struct StreamRecord {
    plat::gpu::Handle block = 0;
    uint32_t offset = 0;
    uint32_t lockFlags = 0;
    uint32_t size = 0;
  };
  const StreamRecord* GetStreamRecord(uint32_t i) const {
    return i < m_kRecords.size() ? &m_kRecords[i] : nullptr;
  }
  void SetStreamRecord(uint32_t i, const StreamRecord& record) {
    if (i < m_kRecords.size()) m_kRecords[i] = record;
  }
  // What the indices are packed from, and the counts the data was reserved
  // with (its capacity) beside those in use.
  const uint16_t* GetIndexArray() const { return m_pusIndexArray; }
  // How many indices the array holds: no pack reads past it.
  uint32_t GetIndexArrayLength() const { return m_uiIndexArrayLength; }
  void SetIndexArray(const uint16_t* indices, uint32_t length) {
    m_pusIndexArray = indices;
    m_uiIndexArrayLength = indices ? length : 0;
  }
  uint32_t GetVertexCapacity() const { return m_uiVertexCapacity; }
  void SetVertexCapacity(uint32_t count) { m_uiVertexCapacity = count; }
  uint32_t GetTriangleCapacity() const { return m_uiTriangleCapacity; }
  void SetTriangleCapacity(uint32_t count) { m_uiTriangleCapacity = count; }
  uint32_t GetIndexBufferBytes() const { return m_uiIndexBytes; }
  void SetIndexBufferBytes(uint32_t bytes) { m_uiIndexBytes = bytes; }
  // The layout is drawn with software vertex processing.
  bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
  void SetSoftwareVertexProcessing(bool on) { m_bSoftwareVP = on; }
  uint32_t GetIndexCount() const { return m_uiIndexCount; }
  plat::gpu::Handle GetIndexBuffer() const { return m_uiIndexBuffer; }
  // `maker` is the manager that made the buffer, told when it is released.
  void SetIndexBuffer(plat::gpu::Handle buffer, uint32_t count,
                      NiDX9IndexBufferManager* maker = nullptr);
  void ReleaseIndexBuffer();

  // What a draw of this data sends: the primitive kind, where its vertices
  // start and how many, the primitive count and, for strips, one length per
  // strip (each strip drawn as its own call).
  plat::gpu::Primitive GetPrimitiveType() const { return m_ePrimitive; }
  void SetPrimitiveType(plat::gpu::Primitive type) { m_ePrimitive = type; }
  uint32_t GetBaseVertexIndex() const { return m_uiBaseVertex; }
  void SetBaseVertexIndex(uint32_t base) { m_uiBaseVertex = base; }
  uint32_t GetVertexCount() const { return m_uiVertexCount; }
  void SetVertexCount(uint32_t count) { m_uiVertexCount = count; }
  uint32_t GetTriangleCount() const { return m_uiTriangleCount; }
  void SetTriangleCount(uint32_t count) { m_uiTriangleCount = count; }
  bool IsIndexed() const { return m_uiIndexBuffer != 0; }
  uint32_t GetPrimitiveGroupCount() const {
    return m_kStripLengths.empty() ? 1 : uint32_t(m_kStripLengths.size());
  }
  const std::vector<uint16_t>& GetStripLengths() const { return m_kStripLengths; }
  void SetStripLengths(std::vector<uint16_t> lengths) { m_kStripLengths = std::move(lengths); }

 private:
  plat::gpu::Primitive m_ePrimitive = plat::gpu::Primitive::kTriangleList;
  uint32_t m_uiBaseVertex = 0;
  uint32_t m_uiVertexCount = 0;
  uint32_t m_uiTriangleCount = 0;
  std::vector<uint16_t> m_kStripLengths;
  plat::gpu::Device* m_pkDevice;
  StreamOwner* m_pkStreamOwner;
  uint32_t m_uiVertexFlags = 0;
  uint32_t m_uiFVF = 0;
  plat::gpu::Handle m_uiDeclaration = 0;
  bool m_bSharedDeclaration = false;
  bool m_bSoftwareVP = false;
  std::vector<uint32_t> m_kStrides;
  std::vector<plat::gpu::Handle> m_kStreams;
  std::vector<StreamRecord> m_kRecords;
  const uint16_t* m_pusIndexArray = nullptr;
  uint32_t m_uiIndexArrayLength = 0;
  uint32_t m_uiVertexCapacity = 0;
  uint32_t m_uiTriangleCapacity = 0;
  uint32_t m_uiIndexBytes = 0;
  uint32_t m_uiIndexCount = 0;
  plat::gpu::Handle m_uiIndexBuffer = 0;
  NiPointer<NiDX9IndexBufferManager> m_spIndexMaker;
};

class NiDX9IndexBufferManager : public NiRefObject {
 public:
  struct BufferDesc {
    uint32_t bytes = 0, usage = 0, format = 0;
    plat::gpu::Pool pool = plat::gpu::Pool::kManaged;
  };
  explicit NiDX9IndexBufferManager(plat::gpu::Device* device) : m_pkDevice(device) {}
  ~NiDX9IndexBufferManager() override;

  plat::gpu::Handle CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format,
                                      plat::gpu::Pool pool, BufferDesc* desc = nullptr);
  // Null without indices; reuses `existing` when it is a 16-bit buffer of
  // the usage and pool with room, else makes one (`bytesOut` gets its size).
  plat::gpu::Handle PackBuffer(const uint16_t* indices, uint32_t count, uint32_t capacity,
                               plat::gpu::Handle existing, uint32_t* bytesOut, plat::gpu::Pool pool,
                               uint32_t usage);
  plat::gpu::Handle ResizeTempPointConnectivity(uint32_t quads, bool refill, uint32_t usage,
                                                plat::gpu::Pool pool);
  // `flags[i]` set joins vertex i to the next (the last to the first).
  plat::gpu::Handle ResizeTempLineConnectivity(uint32_t vertices, const uint8_t* flags,
                                               uint32_t* indexCount, uint32_t usage,
                                               plat::gpu::Pool pool);
  void ReleaseAll();

  uint32_t GetPointBufferBytes() const { return m_uiPointBytes; }
  uint32_t GetLineBufferBytes() const { return m_uiLineBytes; }
  // What a buffer this manager made was made with; false for others.
  bool GetDesc(plat::gpu::Handle buffer, BufferDesc* desc) const;
  uint32_t GetDescCount() const { return uint32_t(m_kDescs.size()); }
  // Drops the description of a buffer released elsewhere.
  void Forget(plat::gpu::Handle buffer);

 private:
  bool Reusable(plat::gpu::Handle buffer, uint32_t bytes, uint32_t usage,
                plat::gpu::Pool pool) const;

  plat::gpu::Device* m_pkDevice;
  plat::gpu::Handle m_uiPointBuffer = 0;
  uint32_t m_uiPointBytes = 0;
  plat::gpu::Handle m_uiLineBuffer = 0;
  uint32_t m_uiLineBytes = 0;
  // The descriptions of the buffers made here, by handle.
  std::vector<std::pair<plat::gpu::Handle, BufferDesc>> m_kDescs;
};
