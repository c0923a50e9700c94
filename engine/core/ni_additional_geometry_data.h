#pragma once
// Per-vertex data beyond the fixed arrays (extra vectors, blend values for
// custom shaders): typed streams living in raw blocks, several streams
// possibly interleaved in one block.
#include <cstdint>
#include <vector>

#include "engine/core/ni_object.h"

class NiAdditionalGeometryData : public NiObject {
  NiDeclareRTTI;

 public:
  enum Type : uint32_t {
    AGD_NITYPE_INVALID = 0,
    AGD_NITYPE_FLOAT1 = 1,
    AGD_NITYPE_FLOAT4 = 4,
    AGD_NITYPE_LONG1 = 5,
    AGD_NITYPE_ULONG1 = 9,
    AGD_NITYPE_SHORT1 = 13,
    AGD_NITYPE_USHORT1 = 17,
    AGD_NITYPE_BYTE1 = 21,
    AGD_NITYPE_UBYTE1 = 25,
    AGD_NITYPE_BLEND1 = 29,
    AGD_NITYPE_BLEND4 = 32,
    AGD_NITYPE_COUNT = 33,
  };
  // What the file format's fixed tables hold.
  static constexpr uint32_t kMaxStreamsPerBlock = 25;
  static constexpr uint32_t kMaxGroupsPerBlock = 25;
  static constexpr uint32_t kMaxComponentsPerGroup = 25;

  struct NiAGDDataStream {
    enum : uint8_t { KEEP = 0x01, CONSISTENCY_MASK = 0x06, MUTABLE = 0x02, VOLATILE = 0x04 };
    uint8_t m_ucFlags = MUTABLE;
    uint32_t m_uiType = 0;
    uint32_t m_uiUnitSize = 0;
    uint32_t m_uiTotalSize = 0;
    uint32_t m_uiStride = 0;
    uint32_t m_uiBlockIndex = 0;
    uint32_t m_uiBlockOffset = 0;
  };
  struct NiAGDDataBlock {
    uint32_t m_uiDataBlockSize = 0;
    uint8_t* m_pucDataBlock = nullptr;  // NiMemAlloc
  };

  NiAdditionalGeometryData() = default;
  ~NiAdditionalGeometryData() override;
  static NiObject* CreateObject() { return new NiAdditionalGeometryData; }

  // Components of a type and their size in bytes; 0 for none.
  static uint32_t ComponentCount(uint32_t type);
  static uint32_t ComponentSize(uint32_t type);
  static const char* TypeName(uint32_t type);

  uint16_t GetVertexCount() const { return m_usVertexCount; }
  void SetVertexCount(uint16_t count) { m_usVertexCount = count; }
  uint32_t GetDataStreamCount() const { return m_uiDataStreamCount; }
  void SetDataStreamCount(uint32_t count);
  NiAGDDataStream* GetStream(uint32_t i) {
    return i < m_uiDataStreamCount ? &m_kStreams[i] : nullptr;
  }
  uint32_t GetBlockCount() const { return uint32_t(m_aDataBlocks.size()); }
  const NiAGDDataBlock* GetBlock(uint32_t i) const {
    return i < m_aDataBlocks.size() ? m_aDataBlocks[i] : nullptr;
  }
  // A zero-filled block of that many bytes in slot i (replacing one there).
  uint8_t* SetDataBlock(uint32_t i, uint32_t bytes);
  // Stream i's first value and its layout; false when the stream, its type
  // or its block is missing or the block is smaller than its offset.
  bool GetDataStream(uint32_t i, void*& data, uint32_t& type, uint16_t& vertices,
                     uint32_t& totalSize, uint32_t& unitSize, uint32_t& stride) const;
  // Frees block i; with `clear`, the streams in it are emptied (their flags
  // kept). False when there is no such block.
  bool RemoveDataBlock(uint32_t i, bool clear);

  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  struct Group {
    uint32_t offset = 0;
    std::vector<uint32_t> sizes;  // component sizes in offset order
  };
  // The streams of block k grouped as the file lays them out.
  std::vector<Group> GroupsOf(uint32_t k) const;
  bool LoadBlock(NiStream& stream, NiAGDDataBlock& block);

  uint16_t m_usVertexCount = 0;
  uint32_t m_uiDataStreamCount = 0;
  std::vector<NiAGDDataStream> m_kStreams;
  std::vector<NiAGDDataBlock*> m_aDataBlocks;
};
using NiAdditionalGeometryDataPtr = NiPointer<NiAdditionalGeometryData>;
