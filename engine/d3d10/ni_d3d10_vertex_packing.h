#pragma once
// How the second renderer lays a geometry's separate attribute arrays into
// interleaved vertex streams: the vertex data types with their formats and
// sizes, the converter table (destination type by source packing type),
// the shader declaration that places each entry in its stream and makes
// the layout's input elements, and the packing of one entry.
#include <cstdint>
#include <vector>

#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_skin_partition.h"
#include "engine/dx9/ni_d3d_vertex_packing.h"
#include "platform/gpu_runtime.h"

class NiGeometryData;

constexpr uint32_t NID3D10_VERTEX_TYPES = 18;  // 0 FLOAT1 ... 17 UNUSED
constexpr uint32_t NID3D10_SOURCE_TYPES = 33;  // 0 none, 1 to 32

// Bytes of a vertex data type (0 above 16: UNUSED is never sized) and its
// format.
uint32_t NiD3D10GetVertexTypeSize(uint32_t type);
plat::gpu::rt::Format NiD3D10GetVertexTypeFormat(uint32_t type);

// The converters of this renderer's own (the rest are shared with the first
// renderer). The colour ones write red, green, blue, alpha in that order.
uint32_t NiD3D10PackFloatToColor(const NiD3DPackRequest& r);
uint32_t NiD3D10PackShortsToColor(const NiD3DPackRequest& r);
uint32_t NiD3D10PackBytesToColor(const NiD3DPackRequest& r);
uint32_t NiD3D10PackFloatToUByte4N(const NiD3DPackRequest& r);

// The process-wide converter table, made and let go by the library.
void NiD3D10CreateConverterTable();
void NiD3D10DestroyConverterTable();
// Null for an empty cell, a row or column outside, or no table.
NiD3DPacker NiD3D10GetConverter(uint32_t type, uint32_t sourceType);

class NiD3D10ShaderDeclaration : public NiShaderDeclaration {
 public:
  NiD3D10ShaderDeclaration(uint32_t maxEntriesPerStream, uint32_t streams);
  // Refused (false) for more than 15 streams.
  static bool Create(uint32_t maxEntriesPerStream, uint32_t streams,
                     NiPointer<NiD3D10ShaderDeclaration>& out);

  // Places every entry in use and makes the input elements, when changed.
  void Finalize();
  uint32_t GetStreamStride(uint32_t stream);
  // -1 for an entry or stream outside.
  int32_t GetEntryOffset(uint32_t stream, uint32_t entry);
  const std::vector<plat::gpu::rt::InputElementDesc>& GetInputElements() const {
    return m_kElements;
  }
  uint32_t GetInputElementCount() const { return uint32_t(m_kElements.size()); }
  bool IsStreamInUse(uint32_t stream) const;

  // An entry is in use when it has a source and a type of 16 or less.
  static bool EntryInUse(const NiShaderElement& entry);

 private:
  std::vector<std::vector<uint32_t>> m_kOffsets;
  std::vector<uint32_t> m_kStrides;
  std::vector<plat::gpu::rt::InputElementDesc> m_kElements;
};
using NiD3D10ShaderDeclarationPtr = NiPointer<NiD3D10ShaderDeclaration>;

// The shape's new declaration, null when its arrays cannot be made.
NiD3D10ShaderDeclaration* CreateShaderDeclaration(uint32_t maxEntriesPerStream, uint32_t streams);

// Copies one entry of every vertex into a locked stream (at `destination`,
// `stride` apart), once per skin partition when there are partitions.
// False when nothing can convert the entry's source or a converter wrote
// nothing.
bool NiD3D10PackEntry(uint32_t vertexCount, const NiGeometryData* data,
                      const NiSkinPartition* partitions, const NiShaderElement& entry,
                      uint8_t* destination, uint32_t stride);
