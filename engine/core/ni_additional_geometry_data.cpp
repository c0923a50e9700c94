/*
 * Stores extra per-vertex values as stream descriptors that point, by block index and byte offset,
 * into raw blocks owned by the object. In a file the descriptors come first, then a presence flag
 * for each block slot, then the blocks. Inside a block, streams that interleave are merged into
 * groups and written vertex by vertex, one component at a time. Loading needs the vertex count
 * before anything else, because block limits and group sizes are worked out from it.
 */
#include "engine/core/ni_additional_geometry_data.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ni_stream.h"
#include "platform/log.h"

NiImplementRTTI(NiAdditionalGeometryData, NiObject);

namespace {
// Indexed by the type number, so the order must follow the Type enum, including the values the
// enum leaves unnamed.
const char* const kTypeNames[] = {
    "AGD_NITYPE_INVALID", "AGD_NITYPE_FLOAT1",  "AGD_NITYPE_FLOAT2",  "AGD_NITYPE_FLOAT3",
    "AGD_NITYPE_FLOAT4",  "AGD_NITYPE_LONG1",   "AGD_NITYPE_LONG2",   "AGD_NITYPE_LONG3",
    "AGD_NITYPE_LONG4",   "AGD_NITYPE_ULONG1",  "AGD_NITYPE_ULONG2",  "AGD_NITYPE_ULONG3",
    "AGD_NITYPE_ULONG4",  "AGD_NITYPE_SHORT1",  "AGD_NITYPE_SHORT2",  "AGD_NITYPE_SHORT3",
    "AGD_NITYPE_SHORT4",  "AGD_NITYPE_USHORT1", "AGD_NITYPE_USHORT2", "AGD_NITYPE_USHORT3",
    "AGD_NITYPE_USHORT4", "AGD_NITYPE_BYTE1",   "AGD_NITYPE_BYTE2",   "AGD_NITYPE_BYTE3",
    "AGD_NITYPE_BYTE4",   "AGD_NITYPE_UBYTE1",  "AGD_NITYPE_UBYTE2",  "AGD_NITYPE_UBYTE3",
    "AGD_NITYPE_UBYTE4",  "AGD_NITYPE_BLEND1",  "AGD_NITYPE_BLEND2",  "AGD_NITYPE_BLEND3",
    "AGD_NITYPE_BLEND4",  "AGD_NITYPE_COUNT"};
// Types 0 to 33 make 34 names. This catches a missing entry but not two that are swapped.
static_assert(std::size(kTypeNames) == 34);

// One component of `size` bytes, read or written as one value so the
// stream's byte order is applied to it alone.
void LoadComponent(NiStream& stream, uint8_t* at, uint32_t size) {
  if (size == 4) {
    uint32_t v = 0;
    // Read into a local and copied over, because interleaved components can leave the target
    // address unaligned for a 4-byte value.
    stream.LoadValue(v);
    std::memcpy(at, &v, 4);
  } else if (size == 2) {
    uint16_t v = 0;
    stream.LoadValue(v);
    std::memcpy(at, &v, 2);
  } else {
    // Any size other than 4 or 2 is handled as one byte, so callers must pass 1, 2 or 4.
    stream.LoadValue(*at);
  }
}

void SaveComponent(NiStream& stream, const uint8_t* at, uint32_t size) {
  if (size == 4) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    stream.SaveValue(v);
  } else if (size == 2) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    stream.SaveValue(v);
  } else {
    stream.SaveValue(*at);
  }
}
}  // namespace

uint32_t NiAdditionalGeometryData::ComponentCount(uint32_t type) {
  // Types run in fours, one to four components each: type 3 gives 2 % 4 + 1 = 3, type 13 gives 12
  // % 4 + 1 = 1, and type 32 gives 31 % 4 + 1 = 4.
  return type >= 1 && type <= 32 ? (type - 1) % 4 + 1 : 0;
}

uint32_t NiAdditionalGeometryData::ComponentSize(uint32_t type) {
  // Floats, longs and unsigned longs take 4 bytes a component, shorts 2, and bytes and blend
  // values 1.
  if (type >= 1 && type <= 12) return 4;
  if (type >= 13 && type <= 20) return 2;
  if (type >= 21 && type <= 32) return 1;
  return 0;
}

const char* NiAdditionalGeometryData::TypeName(uint32_t type) {
  // The type may come straight from a file, so numbers past the table get a fixed text.
  return type < std::size(kTypeNames) ? kTypeNames[type] : "UNKNOWN!!!";
}

NiAdditionalGeometryData::~NiAdditionalGeometryData() {
  // Removal empties a slot without shrinking the list, so the index stays valid throughout the
  // loop.
  for (uint32_t i = 0; i < m_aDataBlocks.size(); ++i) RemoveDataBlock(i, true);
}

void NiAdditionalGeometryData::SetDataStreamCount(uint32_t count) {
  // Every descriptor is reset, not just added ones, and pointers from GetStream may no longer be
  // valid. The blocks stay as they are. The separate count must match the vector's size, since
  // GetStream checks only the count.
  m_kStreams.assign(count, NiAGDDataStream{});
  m_uiDataStreamCount = count;
}

uint8_t* NiAdditionalGeometryData::SetDataBlock(uint32_t i, uint32_t bytes) {
  // Slots skipped over become null: asking for slot 5 of an empty list makes six slots, the first
  // five without a block.
  if (i >= m_aDataBlocks.size()) m_aDataBlocks.resize(size_t(i) + 1, nullptr);
  // The streams are not cleared, so those that name this slot keep their layout and now refer to
  // the new block.
  RemoveDataBlock(i, false);
  auto* block = new NiAGDDataBlock;
  block->m_uiDataBlockSize = bytes;
  // A block of zero bytes still gets one byte of storage, while its recorded size stays 0.
  block->m_pucDataBlock = static_cast<uint8_t*>(NiMemAlloc(bytes ? bytes : 1));
  std::memset(block->m_pucDataBlock, 0, bytes ? bytes : 1);
  m_aDataBlocks[i] = block;
  return block->m_pucDataBlock;
}

bool NiAdditionalGeometryData::GetDataStream(uint32_t i, void*& data, uint32_t& type,
                                             uint16_t& vertices, uint32_t& totalSize,
                                             uint32_t& unitSize, uint32_t& stride) const {
  // On every false return the output arguments are left untouched.
  if (i >= m_uiDataStreamCount || m_kStreams.empty()) return false;
  const NiAGDDataStream& s = m_kStreams[i];
  if (s.m_uiType == 0 || s.m_uiBlockIndex >= m_aDataBlocks.size()) return false;
  const NiAGDDataBlock* block = m_aDataBlocks[s.m_uiBlockIndex];
  // An offset equal to the block size passes: offset 16 in a 16-byte block gives a pointer one
  // past the end, which must not be read.
  if (!block || block->m_uiDataBlockSize < s.m_uiBlockOffset) return false;
  data = block->m_pucDataBlock + s.m_uiBlockOffset;
  type = s.m_uiType;
  vertices = m_usVertexCount;
  totalSize = s.m_uiTotalSize;
  unitSize = s.m_uiUnitSize;
  stride = s.m_uiStride;
  return true;
}

bool NiAdditionalGeometryData::RemoveDataBlock(uint32_t i, bool clear) {
  if (i >= m_aDataBlocks.size() || !m_aDataBlocks[i]) return false;
  NiMemFree(m_aDataBlocks[i]->m_pucDataBlock);
  delete m_aDataBlocks[i];
  // The slot stays in place as null; erasing it would shift later blocks away from the indices
  // their streams store.
  m_aDataBlocks[i] = nullptr;
  if (clear)
    for (NiAGDDataStream& s : m_kStreams)
      if (s.m_uiBlockIndex == i) {
        // Saved first, because the reset below would put the default MUTABLE flag in place of the
        // stream's own.
        const uint8_t flags = s.m_ucFlags;
        s = NiAGDDataStream{};
        s.m_ucFlags = flags;
        s.m_uiType = s.m_uiUnitSize = s.m_uiTotalSize = s.m_uiStride = 0;
      }
  return true;
}

// Rebuilds the file's groups from the descriptors. Take a FLOAT3 at offset 0 with total size 120,
// a FLOAT2 at 12 and another stream at 200. The second joins the first, as 12 is not past 120,
// giving five sizes of 4; the third opens a new group at 200.
std::vector<NiAdditionalGeometryData::Group> NiAdditionalGeometryData::GroupsOf(uint32_t k) const {
  std::vector<const NiAGDDataStream*> in;
  for (const NiAGDDataStream& s : m_kStreams)
    if (s.m_uiBlockIndex == k) in.push_back(&s);
  // Streams at the same offset keep their descriptor order, so the same object is grouped the same
  // way each time.
  std::stable_sort(in.begin(), in.end(), [](const NiAGDDataStream* a, const NiAGDDataStream* b) {
    return a->m_uiBlockOffset < b->m_uiBlockOffset;
  });
  std::vector<Group> groups;
  const NiAGDDataStream* first = nullptr;
  for (const NiAGDDataStream* s : in) {
    // A stream starting past the end of the group's first stream opens a new
    // group; one starting exactly there stays.
    if (!first ||
        uint64_t(s->m_uiBlockOffset) > uint64_t(first->m_uiBlockOffset) + first->m_uiTotalSize) {
      first = s;
      groups.push_back(Group{s->m_uiBlockOffset, {}});
    }
    // An invalid type adds no sizes but can still open a group; SaveToStream leaves such empty
    // groups out.
    for (uint32_t c = 0; c < ComponentCount(s->m_uiType); ++c)
      groups.back().sizes.push_back(ComponentSize(s->m_uiType));
  }
  return groups;
}

// Reads the block size, the group count, all group offsets, and then for each group its component
// sizes followed by its data. On false the block may be partly filled; it already sits in
// m_aDataBlocks, so the destructor frees it.
bool NiAdditionalGeometryData::LoadBlock(NiStream& stream, NiAGDDataBlock& block) {
  stream.LoadValue(block.m_uiDataBlockSize);
  // A block holds no more than its streams can describe: every group's
  // every component for every vertex (the file carries only the groups).
  const uint64_t most = uint64_t(m_usVertexCount) * kMaxGroupsPerBlock * kMaxComponentsPerGroup * 4;
  // For 100 vertices the limit is 100 * 25 * 25 * 4 = 250,000 bytes. Checking here keeps a damaged
  // size from causing a huge allocation.
  if (block.m_uiDataBlockSize > most) {
    plat::Log("scene files: a %u-byte vertex-stream block for %u vertices; refused",
              block.m_uiDataBlockSize, uint32_t(m_usVertexCount));
    stream.MarkCorrupt("a vertex-stream block larger than its streams can describe");
    // Nothing has been allocated, so the size goes back to 0 to agree with the null pointer.
    block.m_uiDataBlockSize = 0;
    return false;
  }
  block.m_pucDataBlock =
      static_cast<uint8_t*>(NiMemAlloc(block.m_uiDataBlockSize ? block.m_uiDataBlockSize : 1));
  // Groups need not cover the whole block, and bytes between them are not in the file, so they
  // must start as zero.
  std::memset(block.m_pucDataBlock, 0, block.m_uiDataBlockSize ? block.m_uiDataBlockSize : 1);
  uint32_t groupCount = 0;
  stream.LoadValue(groupCount);
  // Must come before the offsets are read, since they go into a fixed array of 25.
  if (groupCount > kMaxGroupsPerBlock) {
    stream.MarkCorrupt("a vertex-stream block lists more groups than the format holds");
    return false;
  }
  uint32_t offsets[kMaxGroupsPerBlock] = {};
  stream.LoadValues(offsets, groupCount);
  for (uint32_t g = 0; g < groupCount; ++g) {
    uint32_t count = 0;
    stream.LoadValue(count);
    uint32_t sizes[kMaxComponentsPerGroup] = {};
    // The same guard for the fixed array of component sizes.
    if (count > kMaxComponentsPerGroup) {
      stream.MarkCorrupt("a vertex-stream group lists more components than the format holds");
      return false;
    }
    stream.LoadValues(sizes, count);
    uint64_t unit = 0;
    for (uint32_t c = 0; c < count; ++c) {
      // LoadComponent reads one byte for any other size while the write position moves by the full
      // size, so file and block would drift apart.
      if (sizes[c] != 1 && sizes[c] != 2 && sizes[c] != 4) {
        stream.MarkCorrupt("a vertex-stream component is not 1, 2 or 4 bytes");
        return false;
      }
      unit += sizes[c];
    }
    // The group's data must lie inside its block.
    const uint64_t bytes = unit * m_usVertexCount;
    // Worked in 64 bits so that a large offset cannot wrap round. With 100 vertices of 20 bytes, a
    // group at 500 ends at 2500 and is refused in a 2400-byte block.
    if (uint64_t(offsets[g]) + bytes > block.m_uiDataBlockSize) {
      plat::Log("scene files: a vertex-stream group of %llu bytes at %u overruns its %u-byte block",
                static_cast<unsigned long long>(bytes), offsets[g], block.m_uiDataBlockSize);
      stream.MarkCorrupt("a vertex-stream group overruns its block");
      return false;
    }
    // The cast loses nothing: the check above has shown that bytes is no larger than the 32-bit
    // block size.
    if (!stream.CheckCount(uint32_t(bytes), 1)) return false;
    uint8_t* at = block.m_pucDataBlock + offsets[g];
    // Vertices are packed one after another; the position advances by the sum of the component
    // sizes, and the streams' stored stride plays no part.
    for (uint32_t v = 0; v < m_usVertexCount; ++v)
      for (uint32_t c = 0; c < count; ++c) {
        LoadComponent(stream, at, sizes[c]);
        at += sizes[c];
      }
  }
  return true;
}

void NiAdditionalGeometryData::LoadFromStream(NiStream& stream) {
  NiObject::LoadFromStream(stream);
  stream.LoadValue(m_usVertexCount);
  uint32_t streams = 0;
  stream.LoadValue(streams);
  // A descriptor takes 25 bytes in the file: six 4-byte values and one byte of flags. The count is
  // checked before it sizes the vector.
  if (!stream.CheckCount(streams, 25)) return;
  SetDataStreamCount(streams);
  for (NiAGDDataStream& s : m_kStreams) {
    stream.LoadValue(s.m_uiType);
    stream.LoadValue(s.m_uiUnitSize);
    stream.LoadValue(s.m_uiTotalSize);
    stream.LoadValue(s.m_uiStride);
    stream.LoadValue(s.m_uiBlockIndex);
    stream.LoadValue(s.m_uiBlockOffset);
    stream.LoadValue(s.m_ucFlags);
  }
  uint32_t blocks = 0;
  stream.LoadValue(blocks);
  if (!stream.CheckCount(blocks, 1)) return;
  // Expects an object that holds no blocks yet, as CreateObject makes it, since assign overwrites
  // the slots without freeing.
  m_aDataBlocks.assign(blocks, nullptr);
  std::vector<bool> present(blocks);
  // All presence flags come before the first block's contents, hence two passes.
  for (uint32_t i = 0; i < blocks; ++i) present[i] = stream.LoadBool();
  for (uint32_t i = 0; i < blocks; ++i) {
    if (!present[i]) continue;
    auto* block = new NiAGDDataBlock;
    // Stored before loading, so a block that fails halfway still has an owner. Later slots then
    // stay null.
    m_aDataBlocks[i] = block;
    if (!LoadBlock(stream, *block)) return;
  }
}

// Must write in exactly the order LoadFromStream and LoadBlock read.
void NiAdditionalGeometryData::SaveToStream(NiStream& stream) {
  NiObject::SaveToStream(stream);
  stream.SaveValue(m_usVertexCount);
  stream.SaveValue(m_uiDataStreamCount);
  for (const NiAGDDataStream& s : m_kStreams) {
    stream.SaveValue(s.m_uiType);
    stream.SaveValue(s.m_uiUnitSize);
    stream.SaveValue(s.m_uiTotalSize);
    stream.SaveValue(s.m_uiStride);
    stream.SaveValue(s.m_uiBlockIndex);
    stream.SaveValue(s.m_uiBlockOffset);
    stream.SaveValue(s.m_ucFlags);
  }
  stream.SaveValue(uint32_t(m_aDataBlocks.size()));
  for (const NiAGDDataBlock* block : m_aDataBlocks) stream.SaveBool(block != nullptr);
  for (uint32_t k = 0; k < m_aDataBlocks.size(); ++k) {
    const NiAGDDataBlock* block = m_aDataBlocks[k];
    if (!block) continue;
    stream.SaveValue(block->m_uiDataBlockSize);
    // Only groups the format can hold, inside the block and clear of the
    // group before: a file that reads back as it was written.
    std::vector<Group> groups;
    // End of the last group kept. If that is 2000, a group at 1800 is left out and one at 2000 is
    // kept.
    uint64_t used = 0;
    for (Group& g : GroupsOf(k)) {
      uint64_t unit = 0;
      for (uint32_t size : g.sizes) unit += size;
      const uint64_t end = g.offset + unit * m_usVertexCount;
      // These tests match what LoadBlock refuses: too many components or groups, or data past the
      // block's end. A group left out is not written at all, so its bytes read back as zero unless
      // a kept group covers them.
      if (g.sizes.empty() || g.sizes.size() > kMaxComponentsPerGroup ||
          end > block->m_uiDataBlockSize || (!groups.empty() && g.offset < used) ||
          groups.size() == kMaxGroupsPerBlock)
        continue;
      used = end;
      groups.push_back(std::move(g));
    }
    stream.SaveValue(uint32_t(groups.size()));
    // All offsets go out before the first group's sizes and data, because LoadBlock reads them as
    // one array.
    for (const Group& g : groups) stream.SaveValue(g.offset);
    for (const Group& g : groups) {
      stream.SaveValue(uint32_t(g.sizes.size()));
      stream.SaveValues(g.sizes.data(), uint32_t(g.sizes.size()));
      const uint8_t* at = block->m_pucDataBlock + g.offset;
      for (uint32_t v = 0; v < m_usVertexCount; ++v)
        for (uint32_t size : g.sizes) {
          SaveComponent(stream, at, size);
          at += size;
        }
    }
  }
}

bool NiAdditionalGeometryData::IsEqualTo(const NiObject* other) const {
  // Must come first: the cast below relies on the base comparison having refused null and objects
  // of another type.
  if (!NiObject::IsEqualTo(other)) return false;
  const auto* o = static_cast<const NiAdditionalGeometryData*>(other);
  if (m_usVertexCount != o->m_usVertexCount || m_uiDataStreamCount != o->m_uiDataStreamCount)
    return false;
  for (uint32_t i = 0; i < m_uiDataStreamCount; ++i) {
    const NiAGDDataStream &a = m_kStreams[i], &b = o->m_kStreams[i];
    if (a.m_ucFlags != b.m_ucFlags || a.m_uiType != b.m_uiType ||
        a.m_uiUnitSize != b.m_uiUnitSize || a.m_uiTotalSize != b.m_uiTotalSize ||
        a.m_uiStride != b.m_uiStride || a.m_uiBlockIndex != b.m_uiBlockIndex ||
        a.m_uiBlockOffset != b.m_uiBlockOffset)
      return false;
  }
  for (uint32_t k = 0; k < m_aDataBlocks.size(); ++k) {
    const NiAGDDataBlock* a = m_aDataBlocks[k];
    // GetBlock answers null past the other object's end, so an empty slot here equals a missing
    // one there.
    const NiAGDDataBlock* b = o->GetBlock(k);
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    // Sizes are compared first, so memcmp cannot read past the shorter block.
    if (a->m_uiDataBlockSize != b->m_uiDataBlockSize ||
        std::memcmp(a->m_pucDataBlock, b->m_pucDataBlock, a->m_uiDataBlockSize) != 0)
      return false;
  }
  return true;
}

void NiAdditionalGeometryData::AddDescriptionStrings(NiViewerStringsArray* strings) const {
  NiObject::AddDescriptionStrings(strings);
  strings->Add(NiMakeViewerHeader("NiAdditionalGeometryData"));
  strings->Add(NiMakeViewerUShort("m_usVertexCount", m_usVertexCount));
  strings->Add(NiMakeViewerUInt("m_uiDataStreamCount", m_uiDataStreamCount));
  for (uint32_t i = 0; i < m_uiDataStreamCount; ++i) {
    const NiAGDDataStream& s = m_kStreams[i];
    strings->Add(NiMakeViewerUInt("    DataStream Index", i));
    strings->Add(NiMakeViewerText("        m_uiType", TypeName(s.m_uiType)));
    strings->Add(NiMakeViewerUInt("        m_uiUnitSize", s.m_uiUnitSize));
    strings->Add(NiMakeViewerUInt("        m_uiTotalSize", s.m_uiTotalSize));
    strings->Add(NiMakeViewerUInt("        m_uiStride", s.m_uiStride));
    strings->Add(NiMakeViewerUInt("        m_uiBlockIndex", s.m_uiBlockIndex));
    strings->Add(NiMakeViewerUInt("        m_uiBlockOffset", s.m_uiBlockOffset));
    strings->Add(NiMakeViewerBool("        Keep", (s.m_ucFlags & NiAGDDataStream::KEEP) != 0));
    // Anything that is not exactly MUTABLE or VOLATILE is shown as STATIC, including both bits set
    // together.
    const uint8_t c = s.m_ucFlags & NiAGDDataStream::CONSISTENCY_MASK;
    strings->Add(NiMakeViewerText("        Consistency", c == NiAGDDataStream::MUTABLE ? "MUTABLE"
                                                         : c == NiAGDDataStream::VOLATILE
                                                             ? "VOLATILE"
                                                             : "STATIC"));
  }
  strings->Add(NiMakeViewerUInt("m_aDataBlocks.GetSize()", uint32_t(m_aDataBlocks.size())));
  for (uint32_t k = 0; k < m_aDataBlocks.size(); ++k) {
    strings->Add(NiMakeViewerUInt("    DataBlock Index", k));
    if (const NiAGDDataBlock* block = m_aDataBlocks[k]) {
      strings->Add(NiMakeViewerUInt("        m_uiDataBlockSize", block->m_uiDataBlockSize));
      strings->Add(NiMakeViewerPointer("        m_pucDataBlock", block->m_pucDataBlock));
    } else {
      // An empty slot still gets the same two rows, so the listing keeps its shape.
      strings->Add(NiMakeViewerInt("        m_uiDataBlockSize", 0));
      strings->Add(NiMakeViewerText("        m_pucDataBlock", "NULL"));
    }
  }
}
