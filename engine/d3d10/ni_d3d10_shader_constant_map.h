#pragma once
// The second renderer's constant maps: an ordered list of entries (the
// engine's constant-map entries, shared with the first renderer) and the one
// constant buffer that holds their values for one program stage. The map
// lays its entries out in 16-byte registers (one after another, or where a
// program's reflection puts them), and before each draw works every value
// out again and writes it into the buffer.
#include <cstdint>
#include <vector>

#include "engine/core/ni_shader_constant_names.h"
#include "engine/d3d10/ni_d3d10_data_stream.h"
#include "engine/dx9/ni_d3d_shader_constant_map.h"
#include "engine/dx9/ni_d3d_shader_constant_map_entry.h"
#include "platform/gpu_runtime.h"

class NiD3D10ConstantBuffer;
// The name of the extra data that keeps which extra data feed a geometry's
// attribute entries; null while the library is not started.
const char* NiD3D10ShaderConstantMapSCMDataName();
using NiD3D10ConstantBufferPtr = NiPointer<NiD3D10ConstantBuffer>;

// A constant buffer: its stream, and the slot its program reads it from
// (-1: found by the map's buffer name when bound).
class NiD3D10ConstantBuffer : public NiRefObject {
 public:
  // True when the new buffer (in `out`, replacing what it held) has a stream.
  static bool Create(uint32_t size, uint32_t accessFlags, NiD3D10ConstantBufferPtr& out);
  NiD3D10DataStream* GetDataStream() const { return m_spStream; }
  int32_t GetSlotIndex() const { return m_iSlotIndex; }
  void SetSlotIndex(int32_t index) { m_iSlotIndex = index; }

 private:
  NiD3D10DataStreamPtr m_spStream;
  int32_t m_iSlotIndex = -1;
};

// Register words: bits 28-31 hold 1 in every valid word, bits 24-27 a
// component, bit 23 the full-row flag, bits 0-15 a register.
namespace NiD3D10RegisterWord {
constexpr uint32_t Make(uint32_t reg, uint32_t component, bool fullRow) {
  return 0x10000000u | ((component & 0xF) << 24) | (fullRow ? 0x800000u : 0u) | (reg & 0xFFFF);
}
constexpr bool IsValid(uint32_t word) { return (word >> 28) == 1; }
constexpr uint32_t Register(uint32_t word) { return word & 0xFFFF; }
constexpr uint32_t Component(uint32_t word) { return (word >> 24) & 0xF; }
constexpr bool FullRow(uint32_t word) { return (word & 0x800000u) != 0; }
}  // namespace NiD3D10RegisterWord

class NiD3D10ShaderConstantMap : public NiD3DConstantEntryMap {
 public:
  using Entry = NiD3DShaderConstantMapEntry;
  using DrawArgs = NiD3DShaderConstantMap::DrawArgs;
  // Program types: 0 vertex, 1 pixel, 2 geometry.
  explicit NiD3D10ShaderConstantMap(uint32_t programType);
  ~NiD3D10ShaderConstantMap() override;

  uint32_t AddConstantEntry(const char* key, uint32_t flags, uint32_t extra, uint32_t reg,
                            uint32_t registerCount, const char* variable, uint32_t dataSize,
                            uint32_t dataStride, const void* data, bool copyData) override;
  virtual Entry* GetEntryAt(uint32_t index) const { return SlotAt(index); }
  virtual uint32_t GetEntryCount() const;
  uint32_t GetSlotCount() const { return uint32_t(m_kEntries.size()); }
  uint32_t GetProgramType() const { return GetProgramKind(); }

  NiD3D10ConstantBuffer* GetConstantBuffer() const { return m_spConstantBuffer; }
  const NiFixedString& GetBufferName() const { return m_kBufferName; }
  void SetBufferName(const char* name);
  bool IsBufferValid() const { return m_bBufferValid; }

  // The buffer size in bytes (0 on failure): one after another without a
  // reflection, else where the reflected buffer puts each variable.
  uint32_t LayoutBuffer(const plat::gpu::rt::ConstantBufferDesc* reflection);
  bool EnsureBuffer(const plat::gpu::rt::ConstantBufferDesc* reflection, int32_t slotIndex);
  // Finds this map's buffer in a program's reflection and lays out to it.
  bool ResolveBuffer(const plat::gpu::rt::ShaderReflection* reflection);
  // 0 when every value was written, 1 when any entry failed or there was
  // no buffer to write.
  uint32_t UpdateBuffer(const DrawArgs& args);

  // The values of entries that carry no literal data (null: none). Each
  // writes into `out` (16 floats) or points at data held elsewhere; `bytes`
  // gets how many bytes the value has.
  const void* EvaluatePredefined(const Entry* entry, const DrawArgs& args, float out[16],
                                 uint32_t& bytes) const;
  const void* EvaluateAttribute(const Entry* entry, const DrawArgs& args, NiSCMExtraData* cache,
                                float out[16], uint32_t& bytes) const;
  const void* EvaluateOperator(const Entry* entry, const DrawArgs& args, float out[16],
                               uint32_t& bytes) const;
  const void* EvaluateObject(const Entry* entry, const DrawArgs& args, float out[16],
                             uint32_t& bytes) const;
  static void BuildTextureMatrix(float out[16], const float* transform3x3, bool transpose);

  uint32_t SetupPredefinedEntry(Entry* entry) override;
  uint32_t SetupObjectEntry(Entry* entry) override;

 protected:
  // A bound entry that comes or goes lays the buffer out again.
  void EntriesChanged(uint32_t reg) override;
  // An empty variable name is no name.
  bool NamesVariable(const char* variable) const override { return variable && *variable; }

 private:
  uint32_t WriteEntry(uint8_t* mapped, uint32_t mappedSize, const Entry* entry, const void* value,
                      uint32_t valueBytes, const DrawArgs& args) const;
  // An operand's value and value type (null: none).
  const void* EvaluateOperand(const Entry* operand, const DrawArgs& args, float out[16],
                              uint32_t& bytes, uint32_t& type) const;

  NiD3D10ConstantBufferPtr m_spConstantBuffer;
  NiFixedString m_kBufferName;
  bool m_bBufferValid = false;
};
using NiD3D10ShaderConstantMapPtr = NiPointer<NiD3D10ShaderConstantMap>;
