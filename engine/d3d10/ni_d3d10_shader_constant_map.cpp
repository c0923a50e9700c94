// Entries, layout and upload of the second renderer's constant maps.
#include "engine/d3d10/ni_d3d10_shader_constant_map.h"

#include <cstring>

#include "engine/core/ni_geometry.h"
#include "engine/core/ni_skin_instance.h"
#include "engine/dx9/ni_d3d_shader_library.h"

namespace RW = NiD3D10RegisterWord;
using Entry = NiD3DShaderConstantMapEntry;

// The out pointer is set even on failure, to a buffer object without a stream, so callers must go
// by the return value or test the stream.
bool NiD3D10ConstantBuffer::Create(uint32_t size, uint32_t accessFlags,
                                   NiD3D10ConstantBufferPtr& out) {
  NiD3D10ConstantBufferPtr buffer = new NiD3D10ConstantBuffer;
  NiD3D10DataStreamPtr stream;
  NiD3D10DataStream::CreateForAccess(size, accessFlags, NiD3D10DataStream::USAGE_SHADER_CONSTANT,
                                     stream);
  if (stream && stream->GetBuffer()) buffer->m_spStream = stream;
  out = buffer;
  return buffer->m_spStream != nullptr;
}

namespace {

// The next free place in the buffer, counted in registers of four floats (16 bytes) and in floats
// within the register, 0 to 3.
struct Cursor {
  uint32_t reg = 0, component = 0;
};

// Places a value of `whole` registers and `components` more at the cursor.
void Place(Cursor& cursor, uint32_t whole, uint32_t components, bool fullRow, uint32_t& start,
           uint32_t& size) {
  // Whole registers must start on a boundary, and a short value may not straddle two registers.
  // Two floats at component 3 move to the next register, while one float still fits.
  if ((cursor.component != 0 && whole != 0) || cursor.component + components > 4)
    cursor = {cursor.reg + 1, 0};
  const Cursor first = cursor;
  uint32_t endComponent = first.component + components;
  uint32_t endReg = first.reg + whole;
  if (endComponent > 4) {
    const uint32_t e = ((endComponent - 5) >> 2) + 1;
    endReg += e;
    endComponent -= 4 * e;
  }
  // The start word is a position and the size word a distance from it: three floats placed at
  // component 1 give a size of 0 registers and 3 components.
  start = RW::Make(first.reg, first.component, false);
  size = RW::Make(endReg - first.reg, endComponent - first.component, fullRow);
  // A register filled exactly moves the cursor on, so component never rests at 4.
  cursor = endComponent == 4 ? Cursor{endReg + 1, 0} : Cursor{endReg, endComponent};
}

// Each of `count` elements starts on a register boundary.
bool PlaceArray(Cursor& cursor, uint32_t count, uint32_t whole, uint32_t components, bool fullRow,
                uint32_t& start, uint32_t& size) {
  // An empty array takes no room and counts as unplaced.
  if (count == 0) return false;
  uint32_t registers = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Three elements of three floats therefore start at registers 0, 1 and 2, and the last float
    // of each register stays unused, as HLSL packs arrays.
    if (cursor.component != 0) cursor = {cursor.reg + 1, 0};
    uint32_t s, z;
    Place(cursor, whole, components, fullRow, s, z);
    if (i == 0) start = s;
    registers += RW::Register(z);
    size = z;
  }
  // The low 16 bits become the register total of all elements, while the component count and row
  // flag stay those of a single element. WriteEntry relies on this and divides the total again.
  size = (size & ~0xFFFFu) | (registers & 0xFFFF);
  return true;
}

// The four bone matrix arrays: 33 and 35 use three registers per bone, 34 and 36 use four.
bool IsBoneId(uint32_t id) { return id >= 33 && id <= 36; }

// The sequential placement of one entry by its value type; false leaves it
// unplaced.
bool PlaceEntry(Cursor& cursor, const Entry& e, uint32_t& start, uint32_t& size) {
  const bool predefined = e.IsKind(Entry::SCM_DEFINED);
  const uint32_t id = e.m_uiInternal;
  switch (e.GetAttributeType()) {
    case 0:
      // An entry that already has a valid size word, as AddConstantEntry makes for odd sizes,
      // keeps that size and gets only a new start. Otherwise the low 16 bits are taken as a plain
      // register count.
      if (e.m_bPlaced && RW::IsValid(e.m_uiRegisterCount)) {
        Place(cursor, RW::Register(e.m_uiRegisterCount), RW::Component(e.m_uiRegisterCount),
              RW::FullRow(e.m_uiRegisterCount), start, size);
      } else {
        Place(cursor, e.m_uiRegisterCount & 0xFFFF, 0, true, start, size);
      }
      return true;
    case 1:
    case 3:
    case 4:
      Place(cursor, 0, 1, true, start, size);
      return true;
    case 5:
      Place(cursor, 0, 2, true, start, size);
      return true;
    case 6:
      Place(cursor, 0, 3, true, start, size);
      return true;
    case 7:
    case 10:
      Place(cursor, 1, 0, true, start, size);
      return true;
    case 8:
      // For bone arrays the upper 16 bits of the extra value are the bone count, so 20 bones at
      // three registers each take 60 registers.
      if (predefined && (id == 33 || id == 35))
        return PlaceArray(cursor, e.m_uiExtra >> 16, 3, 0, false, start, size);
      if (predefined)
        Place(cursor, 3, 0, true, start, size);
      else
        Place(cursor, 2, 3, false, start, size);
      return true;
    case 9:
      if (predefined && (id == 34 || id == 36))
        return PlaceArray(cursor, e.m_uiExtra >> 16, 4, 0, true, start, size);
      Place(cursor, 4, 0, true, start, size);
      return true;
    case 12:
      Place(cursor, 2, 0, true, start, size);
      return true;
    case 13:
      Place(cursor, 3, 0, true, start, size);
      return true;
    case 14: {
      // A zero stride would divide by zero below, so the entry is left unplaced.
      if (e.m_uiDataStride == 0) return false;
      const uint32_t count = e.m_uiDataSize / e.m_uiDataStride;
      // Floats per element. A stride of 20 bytes gives 5, which is one whole register and one
      // component; 9 is treated as a 3x3 matrix.
      const uint32_t f = e.m_uiDataStride / 4;
      if (f == 9) return PlaceArray(cursor, count, 2, 3, false, start, size);
      return PlaceArray(cursor, count, f / 4, f % 4, true, start, size);
    }
    default:
      return false;
  }
}

const plat::gpu::rt::ShaderVariableDesc* FindVariable(const plat::gpu::rt::ConstantBufferDesc& cb,
                                                      const char* name) {
  for (const plat::gpu::rt::ShaderVariableDesc& v : cb.variables)
    if (v.name == name) return &v;
  return nullptr;
}

}  // namespace

NiD3D10ShaderConstantMap::NiD3D10ShaderConstantMap(uint32_t programType)
    : NiD3DConstantEntryMap(programType) {}

NiD3D10ShaderConstantMap::~NiD3D10ShaderConstantMap() = default;

// A null name clears the stored one, and ResolveBuffer then looks for "$Globals". Either way the
// layout is made again at the next EnsureBuffer.
void NiD3D10ShaderConstantMap::SetBufferName(const char* name) {
  m_kBufferName = name ? NiFixedString(name) : NiFixedString();
  m_bBufferValid = false;
}

void NiD3D10ShaderConstantMap::EntriesChanged(uint32_t reg) {
  // A change to an entry without a register leaves the present layout standing.
  if (reg != Entry::NOT_BOUND) m_bBufferValid = false;
}

uint32_t NiD3D10ShaderConstantMap::AddConstantEntry(const char* key, uint32_t flags, uint32_t extra,
                                                    uint32_t reg, uint32_t registerCount,
                                                    const char* variable, uint32_t dataSize,
                                                    uint32_t dataStride, const void* data,
                                                    bool copyData) {
  Entry* e =
      MakeEntry(key, KindFlags(flags, Entry::SCM_CONSTANT), extra, reg, registerCount, variable);
  NiD3DShaderConstantMapEntryPtr hold = e;
  if (reg != Entry::NOT_BOUND) {
    uint32_t type;
    // Picks the value type from the byte size alone, so 16 bytes become one register and 64 bytes
    // four. Sizes not listed get type 0 and carry their shape in the size word.
    switch (dataSize) {
      case 4:
        type = 4;
        break;
      case 8:
        type = 5;
        break;
      case 12:
        type = 6;
        break;
      case 16:
        type = 7;
        break;
      case 32:
        type = 12;
        break;
      case 36:
        type = 8;
        break;
      case 48:
        type = 13;
        break;
      case 64:
        type = 9;
        break;
      default:
        type = 0;
    }
    e->SetAttributeType(type);
    if (type == 0 || type == 4) {
      Cursor fresh;
      // The size splits into whole registers and leftover floats: 20 bytes give one register and
      // one component. The start comes from a fresh cursor, so it is only provisional until
      // LayoutBuffer places the entry.
      Place(fresh, dataSize >> 4, (dataSize >> 2) & 3, true, e->m_uiRegister, e->m_uiRegisterCount);
      e->m_bPlaced = true;
    }
  }
  if (data || dataSize) e->SetData(dataSize, dataStride, data, copyData);
  return Store(e, SUCCESS, reg);
}

uint32_t NiD3D10ShaderConstantMap::GetEntryCount() const {
  uint32_t n = 0;
  // Empty slots can occur in the list and are not counted.
  for (const NiD3DShaderConstantMapEntryPtr& e : m_kEntries) n += e ? 1 : 0;
  return n;
}

// ---- Layout ------------------------------------------------------------------

uint32_t NiD3D10ShaderConstantMap::LayoutBuffer(
    const plat::gpu::rt::ConstantBufferDesc* reflection) {
  // Without reflection the entries are packed in list order, so changing that order moves the
  // constants in the buffer.
  if (!reflection) {
    Cursor cursor;
    for (NiD3DShaderConstantMapEntryPtr& slot : m_kEntries) {
      Entry* e = slot;
      // An entry with neither a register nor a variable name takes no room.
      if (!e || (e->m_uiRegister == Entry::NOT_BOUND && !e->m_kVariableName.Exists())) continue;
      uint32_t start = 0, size = 0;
      if (!PlaceEntry(cursor, *e, start, size)) continue;
      e->m_uiRegister = start;
      e->m_uiRegisterCount = size;
      e->m_bPlaced = true;
    }
    // The end of the last value in bytes, not yet rounded: four floats followed by one float give
    // 20.
    return 16 * cursor.reg + 4 * cursor.component;
  }
  using plat::gpu::rt::VariableClass;
  using plat::gpu::rt::VariableType;
  for (NiD3DShaderConstantMapEntryPtr& slot : m_kEntries) {
    Entry* e = slot;
    if (!e) continue;
    // The shader variable is looked up by its own name when the entry has one, else by the entry's
    // key.
    const NiFixedString& name = e->m_kVariableName.Exists() ? e->m_kVariableName : e->m_kKey;
    const plat::gpu::rt::ShaderVariableDesc* v =
        name.Exists() ? FindVariable(*reflection, name.c_str()) : nullptr;
    if (!v) return 0;
    bool transpose = true, fullRow = true;
    if (v->type == VariableType::kFloat && v->variableClass == VariableClass::kMatrixRows) {
      // A row-major float matrix clears the transpose flag. With fewer than four columns its rows
      // are not full, so each row is written with only its own floats.
      transpose = false;
      fullRow = v->columns == 4;
    } else if (v->type == VariableType::kInt || v->type == VariableType::kUint ||
               v->type == VariableType::kBool) {
      // A plain scalar reflects as no array at all (0 elements): take it too.
      if (v->variableClass != VariableClass::kScalar || v->elements > 1) return 0;
    }
    // Offsets are turned into floats. A row-major float3x3 at byte 16 with size 44 runs from float
    // 4 to 15, giving register 1 and a size of two registers and three components.
    const uint32_t start = v->offset / 4, end = (v->offset + v->size) / 4;
    uint32_t endReg = end / 4, endComponent = end % 4;
    // Borrows a register when the end component is below the start component. A float3 at byte 4
    // ends at register 1, component 0, which becomes register 0, component 4, so the size is 0
    // registers and 3 components.
    if (endComponent < start % 4) {
      endComponent += 4;
      endReg -= 1;
    }
    e->m_uiRegister = RW::Make(start / 4, start % 4, false);
    e->m_uiRegisterCount = RW::Make(endReg - start / 4, endComponent - start % 4, fullRow);
    e->m_bTranspose = transpose;
    e->m_bPlaced = true;
  }
  return reflection->size;
}

bool NiD3D10ShaderConstantMap::EnsureBuffer(const plat::gpu::rt::ConstantBufferDesc* reflection,
                                            int32_t slotIndex) {
  // A valid layout is kept whatever reflection or slot is passed, so the plain call in
  // UpdateBuffer does not undo what ResolveBuffer set up.
  if (m_bBufferValid) return true;
  const uint32_t size = LayoutBuffer(reflection);
  if (m_spConstantBuffer && m_spConstantBuffer->GetDataStream()) {
    NiD3D10DataStream* stream = m_spConstantBuffer->GetDataStream();
    // An existing stream is only ever grown here. Sizes are rounded up to whole registers, 20
    // bytes to 32, because Direct3D 10 wants constant buffers in multiples of 16 bytes.
    if (stream->GetSize() < size && !stream->Resize((size + 15) & ~15u)) return false;
  } else if (size != 0) {
    if (!NiD3D10ConstantBuffer::Create((size + 15) & ~15u, NiD3D10DataStream::ACCESS_DYNAMIC,
                                       m_spConstantBuffer))
      return false;
  }
  m_bBufferValid = true;
  if (m_spConstantBuffer) m_spConstantBuffer->SetSlotIndex(slotIndex);
  return true;
}

bool NiD3D10ShaderConstantMap::ResolveBuffer(const plat::gpu::rt::ShaderReflection* reflection) {
  if (!reflection) return false;
  // HLSL puts global variables declared outside any cbuffer into "$Globals", which serves when no
  // buffer name is set.
  const char* name =
      m_kBufferName.Exists() && *m_kBufferName.c_str() ? m_kBufferName.c_str() : "$Globals";
  for (uint32_t i = 0; i < reflection->constantBuffers.size(); ++i)
    if (reflection->constantBuffers[i].name == name)
      return EnsureBuffer(&reflection->constantBuffers[i], int32_t(i));
  return false;
}

// ---- Upload ------------------------------------------------------------------

uint32_t NiD3D10ShaderConstantMap::UpdateBuffer(const DrawArgs& args) {
  if (!EnsureBuffer(nullptr, -1)) return FAILED;
  // Tested before the stream, because a map without entries may have no buffer at all and that is
  // not a failure.
  if (GetEntryCount() == 0) return SUCCESS;
  NiD3D10DataStream* stream = m_spConstantBuffer ? m_spConstantBuffer->GetDataStream() : nullptr;
  if (!stream) return FAILED;
  auto* mapped = static_cast<uint8_t*>(stream->Lock(NiD3D10DataStream::LOCK_WRITE));
  if (!mapped) return FAILED;
  const char* cacheName = NiD3D10ShaderConstantMapSCMDataName();
  auto* cache = cacheName ? NiDynamicCast<NiSCMExtraData>(
                                NiD3DShaderConstantMap::FindExtraData(args.geometry, cacheName))
                          : nullptr;
  uint32_t result = SUCCESS;
  // Scratch space for one value of up to 16 floats. It is shared by all entries, so each value
  // must be written out before the next is evaluated.
  float block[16];
  for (const NiD3DShaderConstantMapEntryPtr& slot : m_kEntries) {
    const Entry* e = slot;
    if (!e || e->m_uiRegister == Entry::NOT_BOUND) continue;
    const void* value = nullptr;
    uint32_t bytes = 0;
    switch (e->GetKind()) {
      case Entry::SCM_CONSTANT:
      case Entry::SCM_GLOBAL:
        // Constants and globals are read straight from the entry's stored data, without using the
        // scratch block.
        value = e->m_pvDefaultData;
        bytes = e->m_uiDataSize;
        break;
      case Entry::SCM_DEFINED:
        value = EvaluatePredefined(e, args, block, bytes);
        break;
      case Entry::SCM_ATTRIBUTE:
        value = EvaluateAttribute(e, args, cache, block, bytes);
        break;
      case Entry::SCM_OPERATOR:
        value = EvaluateOperator(e, args, block, bytes);
        break;
      case Entry::SCM_OBJECT:
        value = EvaluateObject(e, args, block, bytes);
        break;
      default:
        break;
    }
    // A value that is missing or does not fit marks the whole update as failed, yet the remaining
    // entries are still written.
    if (!value || WriteEntry(mapped, stream->GetSize(), e, value, bytes, args) != SUCCESS)
      result = FAILED;
  }
  // No path leaves the loop early, so each successful Lock is matched by this call.
  stream->Unlock();
  return result;
}

uint32_t NiD3D10ShaderConstantMap::WriteEntry(uint8_t* mapped, uint32_t mappedSize, const Entry* e,
                                              const void* value, uint32_t valueBytes,
                                              const DrawArgs& args) const {
  if (!RW::IsValid(e->m_uiRegister) || !RW::IsValid(e->m_uiRegisterCount)) return FAILED;
  const uint32_t sizeWord = e->m_uiRegisterCount;
  uint32_t elements = 1;
  uint32_t registers = RW::Register(sizeWord);
  const uint32_t components = RW::Component(sizeWord);
  const bool fullRow = RW::FullRow(sizeWord);
  if (e->GetAttributeType() == Entry::ATTRIB_ARRAY && e->m_uiDataStride != 0) {
    elements = e->m_uiDataSize / e->m_uiDataStride;
    if (elements == 0) return SUCCESS;
    // Turns the array's register total back into registers per element. Four 3x3 matrices are
    // stored as 8 registers, so each has 2, and its three leftover components add the third row.
    registers = (registers + elements - 1) / elements;
  }
  const uint16_t* boneIndices = nullptr;
  uint32_t sourceStride = 0;
  // Without a partition a bone entry is written as one long run in source order; with one, only
  // the partition's bones are picked out.
  if (e->IsKind(Entry::SCM_DEFINED) && IsBoneId(e->m_uiInternal) && args.partition) {
    const uint32_t partitionBones =
        uint32_t(args.partition->m_pusBones.size()) < args.partition->m_usBones
            ? uint32_t(args.partition->m_pusBones.size())
            : args.partition->m_usBones;
    const uint32_t entryBones = e->m_uiExtra >> 16;
    // The smaller count wins, so neither the partition's bone list nor the space laid out for the
    // entry is overrun: 20 partition bones in an entry for 16 write 16.
    elements = partitionBones < entryBones ? partitionBones : entryBones;
    registers = (e->m_uiInternal == 33 || e->m_uiInternal == 35) ? 3 : 4;
    boneIndices = args.partition->m_pusBones.data();
    sourceStride = registers * 16;
  }
  const uint32_t rows = registers + (components != 0 ? 1 : 0);
  // Floats of each row: with the full-row flag all but the last take four.
  auto rowFloats = [&](uint32_t row) -> uint32_t {
    // A size of one register and one component gives rows of 4 and 1 floats with the flag set. A
    // 3x3 matrix, with the flag off, gives 3, 3 and 3.
    if (components == 0) return 4;
    if (fullRow) return row + 1 < rows ? 4 : components;
    return components;
  };
  const auto* source = static_cast<const uint8_t*>(value);
  uint32_t destination = 16 * RW::Register(e->m_uiRegister) + 4 * RW::Component(e->m_uiRegister);
  uint32_t read = 0;
  for (uint32_t i = 0; i < elements; ++i) {
    // The value holds the matrices of all bones, and the partition's list says which to take. Bone
    // 7 at three registers is read from byte 336.
    if (boneIndices) read = uint32_t(boneIndices[i]) * sourceStride;
    for (uint32_t row = 0; row < rows; ++row) {
      const uint32_t bytes = rowFloats(row) * 4;
      // Values shorter than their registers leave the rest zero; nothing is
      // read past the value or written past the buffer.
      if (destination + bytes > mappedSize) return FAILED;
      // Bytes left in the value from the read position. A 12-byte value in a 16-byte row copies 12
      // and clears 4.
      const uint32_t have = read < valueBytes ? valueBytes - read : 0;
      const uint32_t take = have < bytes ? have : bytes;
      if (take) std::memcpy(mapped + destination, source + read, take);
      if (take < bytes) std::memset(mapped + destination + take, 0, bytes - take);
      // The source is packed tightly while the destination moves a full register per row, which
      // leaves the padding after short rows.
      read += bytes;
      destination += 16;
    }
  }
  return SUCCESS;
}
