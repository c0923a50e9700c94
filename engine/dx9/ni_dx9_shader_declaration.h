#pragma once
// A shader's vertex layout on the device: the declaration's entries become
// device vertex elements (offsets and per-stream strides computed here),
// and a geometry's arrays are packed into a stream in exactly that layout.
#include <cstdint>
#include <vector>

#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "platform/gpu.h"

class NiDX9GeometryRendererData;
class NiSkinInstance;

class NiDX9ShaderDeclaration : public NiD3DStreamDeclaration {
  NiDeclareRTTI;

 public:
  NiDX9ShaderDeclaration(uint32_t maxElementsPerStream, uint32_t streams)
      : NiD3DStreamDeclaration(maxElementsPerStream, streams), m_kStrides(streams, 0) {}
  ~NiDX9ShaderDeclaration() override;

  void MarkAsModified() override;
  // The device declaration, rebuilt first when modified; 0 when no entry is
  // used or the device refuses it (then the next request tries again).
  plat::gpu::Handle GenerateVertexDeclaration();
  bool GetD3DDeclaration(plat::gpu::Handle& declaration, uint32_t& streams);
  uint32_t GetVertexStride(uint32_t stream) const {
    return stream < m_kStrides.size() ? m_kStrides[stream] : 0;
  }
  void SetSoftwareVertexProcessing(bool on) { m_bSoftwareVP = on; }
  bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
  // The device elements of the last generation, end marker included.
  const std::vector<plat::gpu::VertexElement>& GetElements() const { return m_kElements; }

  // Component flags: 1 positions, 2 normals with binormals and tangents,
  // 4 colours, 8 texture coordinates. The buffer data used, null on
  // failure; with `dest` the stream goes there and nothing is locked.
  NiDX9GeometryRendererData* PackUntransformedVB(const NiGeometryData* data,
                                                 const NiSkinInstance* skin,
                                                 const NiSkinPartition::Partition* partition,
                                                 uint32_t flags,
                                                 NiDX9GeometryRendererData* existing,
                                                 uint32_t stream, void* dest = nullptr);

  // The register, element type and usage an effect's input semantic maps
  // to; false for semantics no register takes.
  static bool MapSemanticToRegister(uint32_t usage, uint32_t usageIndex, uint32_t& reg,
                                    uint32_t& type, uint32_t& usageOut);

 private:
  void ReleaseDeclaration();

  plat::gpu::Handle m_uiDeclaration = 0;
  std::vector<plat::gpu::VertexElement> m_kElements;
  std::vector<uint32_t> m_kStrides;
  bool m_bSoftwareVP = false;
};
