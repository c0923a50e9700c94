#pragma once
// Packing one attribute of every vertex into one element of an interleaved
// vertex buffer: the engine keeps each attribute in its own array, the
// device wants declared element types. A table of packers by destination
// type and source kind does the conversions.
#include <cstdint>
#include <vector>

#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_skin_partition.h"

class NiGeometryData;
class NiDX9Renderer;
namespace plat::gpu {
class Device;
}

// Source kinds: 0 none; 1-4 float x1-4; 5-8 signed 32-bit normalised; 9-12
// unsigned 32-bit; 13-16 signed 16-bit; 17-20 unsigned 16-bit; 21-24 signed
// 8-bit; 25-28 unsigned 8-bit; 29-32 a further float-like group.
constexpr uint32_t NI_D3D_SOURCE_KINDS = 33;
constexpr uint32_t NI_D3D_PACKER_SLOTS = 38;
constexpr uint32_t NI_D3D_DEST_TYPES = 18;  // element types 0 to 17

struct NiD3DPackRequest {
  uint16_t destType = 17;
  uint16_t sourceKind = 0;
  uint16_t vertexCount = 0;
  const uint16_t* vertexMap = nullptr;  // destination vertex i takes source map[i]
  const void* source = nullptr;
  uint32_t sourceElementSize = 0;
  uint32_t sourceStride = 0;
  uint32_t destElementSize = 0;
  uint32_t destStride = 0;
  void* dest = nullptr;
};
// Bytes written: vertex count x destination element size, 0 for none.
using NiD3DPacker = uint32_t (*)(const NiD3DPackRequest& request);

uint32_t NiD3DPackNormIntToFloat(const NiD3DPackRequest& r);
uint32_t NiD3DPackNormUIntToFloat(const NiD3DPackRequest& r);
uint32_t NiD3DPackNormShortToFloat(const NiD3DPackRequest& r);
uint32_t NiD3DPackNormUShortToFloat(const NiD3DPackRequest& r);
uint32_t NiD3DPackNormByteToFloat(const NiD3DPackRequest& r);
uint32_t NiD3DPackUByteToFloat(const NiD3DPackRequest& r);
uint32_t NiD3DPackFloatCopy(const NiD3DPackRequest& r);
uint32_t NiD3DPackFloatTruncate(const NiD3DPackRequest& r);
uint32_t NiD3DPackFloatExtend(const NiD3DPackRequest& r);
uint32_t NiD3DPackDwordToColor(const NiD3DPackRequest& r);
uint32_t NiD3DPackShort4ToColor(const NiD3DPackRequest& r);
uint32_t NiD3DPackUShort4ToColor(const NiD3DPackRequest& r);
uint32_t NiD3DPackByteToColor(const NiD3DPackRequest& r);
uint32_t NiD3DPackUByteToColor(const NiD3DPackRequest& r);
uint32_t NiD3DPackFloatToColor(const NiD3DPackRequest& r);
uint32_t NiD3DPackUByteToUByte4(const NiD3DPackRequest& r);
// Whole-number destinations (UBYTE4, SHORT2, SHORT4), one packer per source
// group: floats truncate toward zero, integers keep their low bits (signed
// ones sign-extended first); components past the source's are 0.
uint32_t NiD3DPackFloatToUByte4(const NiD3DPackRequest& r);
uint32_t NiD3DPackDwordToUByte4(const NiD3DPackRequest& r);
uint32_t NiD3DPackShortToUByte4(const NiD3DPackRequest& r);
uint32_t NiD3DPackUShortToUByte4(const NiD3DPackRequest& r);
uint32_t NiD3DPackByteToUByte4(const NiD3DPackRequest& r);
uint32_t NiD3DPackFloatToShort(const NiD3DPackRequest& r);
uint32_t NiD3DPackDwordToShort(const NiD3DPackRequest& r);
uint32_t NiD3DPackShortToShort(const NiD3DPackRequest& r);
uint32_t NiD3DPackUShortToShort(const NiD3DPackRequest& r);
uint32_t NiD3DPackByteToShort(const NiD3DPackRequest& r);
uint32_t NiD3DPackUByteToShort(const NiD3DPackRequest& r);
uint32_t NiD3DPackNothing(const NiD3DPackRequest& r);

class NiD3DPackerTable {
 public:
  static constexpr uint32_t DEST_SIZES[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  // The process-wide table: made by the renderer library's start-up.
  static NiD3DPackerTable* Create();
  static void Destroy();
  static NiD3DPackerTable* GetInstance() { return ms_pkTable; }

  // Fills the 18 rows once, a cell at a time; true.
  bool Fill();
  // Stores the packer the selection rules give one (destination, source)
  // pair; nothing for a pair outside the table.
  void RegisterPackingFunction(uint32_t destType, uint32_t sourceKind);
  NiD3DPacker GetPacker(uint32_t destType, uint32_t sourceKind) const;
  uint32_t GetRowCount() const { return uint32_t(m_kRows.size()); }
  static uint32_t GetDestSize(uint32_t destType) {
    return destType < 17 ? DEST_SIZES[destType] : 0;
  }

 private:
  struct Row {
    uint32_t destType;
    NiD3DPacker packers[NI_D3D_PACKER_SLOTS];
  };
  std::vector<Row> m_kRows;
  static NiD3DPackerTable* ms_pkTable;
};

// One element a declaration asks for: the engine's usage (0 position, 1
// blend weights, 2 blend indices, 3 normal, 4 colour, 5-12 texture sets,
// 13 binormal, 14 tangent, -1 nothing, other negatives an additional data
// stream) and its element type.
struct NiD3DPackElementDesc {
  int32_t usage = -1;
  uint8_t type = 17;
};

// Bytes written, 0 when the element cannot be packed. `partition` (may be
// null) gives the weights, bone indices and vertex map of a skinned piece.
uint32_t NiD3DPackElement(uint16_t vertexCount, const NiGeometryData* data,
                          const NiSkinPartition::Partition* partition,
                          const NiD3DPackElementDesc& element, uint32_t destStride, void* dest);

// The device side of a shader declaration: the renderer and its device.
class NiD3DStreamDeclaration : public NiShaderDeclaration {
  NiDeclareRTTI;

 public:
  NiD3DStreamDeclaration(uint32_t maxElementsPerStream, uint32_t streams)
      : NiShaderDeclaration(maxElementsPerStream, streams) {}
  ~NiD3DStreamDeclaration() override;
  // Records the renderer and its device; true.
  bool Initialize(NiDX9Renderer* renderer, uint32_t maxElementsPerStream, uint32_t streams);
  NiDX9Renderer* GetRenderer() const { return m_pkRenderer; }
  plat::gpu::Device* GetDevice() const { return m_pkDevice; }
  // The renderer's end: the device declaration goes while the device
  // lives, then renderer and device are forgotten.
  void ForgetRenderer();

 private:
  NiDX9Renderer* m_pkRenderer = nullptr;
  plat::gpu::Device* m_pkDevice = nullptr;
};
