#pragma once
// Copying geometry into the device buffers a draw reads: each geometry
// data gets its buffer data here (vertex streams in the shader's declared
// layout or a fixed-function one, and an index buffer), packed again only
// when the data changed or is volatile.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/ni_skin_partition.h"
#include "engine/dx9/ni_dx9_index_buffer_manager.h"

class NiDX9Renderer;
class NiDX9ShaderDeclaration;
class NiGeometry;
class NiGeometryData;
class NiSkinInstance;

class NiDX9GeometryPacker {
 public:
  explicit NiDX9GeometryPacker(NiDX9Renderer& renderer) : m_kRenderer(renderer) {}
  ~NiDX9GeometryPacker();

  // The data's buffer data, made empty on first request.
  NiDX9GeometryRendererData* GetBufferData(const NiGeometryData* data);
  NiDX9GeometryRendererData* FindBufferData(const NiGeometryData* data) const;
  // False when nothing could be packed; static data whose buffers are all
  // made is left alone unless forced.
  bool PackGeometryData(NiDX9GeometryRendererData* buffer, const NiGeometryData* data,
                        const NiSkinInstance* skin, NiDX9ShaderDeclaration* declaration,
                        bool force);
  // Reserves the streams a later pack fills: the declaration's layout, else
  // the fixed-function one (refused for a partition of more than 4 bones).
  // A failed stream leaves none of this attempt's streams behind.
  bool CreateBufferDataStreams(NiDX9GeometryRendererData* buffer, const NiGeometryData* data,
                               const NiSkinPartition::Partition* partition,
                               NiDX9ShaderDeclaration* declaration);
  // The data's buffers go (the data itself is going).
  void PurgeGeometryBuffers(const NiGeometryData* data);
  uint32_t GetBufferDataCount() const { return uint32_t(m_kBuffers.size()); }

  // The renderer's packer: geometry in, buffer data ready to draw out.
  static NiDX9GeometryRendererData* Pack(NiDX9Renderer& renderer, NiGeometry& geometry,
                                         bool volatileData, bool hardwareSkinning);
  // Vertex-format key of a geometry data: texture sets (up to the stage
  // count) in bits 24 to 31, colours bit 22, normals bit 23, binormals and
  // tangents bit 21.
  static uint32_t VertexFormatKey(const NiGeometryData& data);

 private:
  NiDX9Renderer& m_kRenderer;
  std::unordered_map<const NiGeometryData*, std::unique_ptr<NiDX9GeometryRendererData>> m_kBuffers;
  // Skinned data repacks positions and normals once per counted frame.
  std::unordered_map<const NiSkinInstance*, uint32_t> m_kSkinFrames;
};
