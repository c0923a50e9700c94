/*
 * Turns engine geometry arrays into the interleaved vertex layout that a Direct3D 10 input layout
 * describes. The shader declaration works out offsets and strides from the entry types, and
 * NiD3D10PackEntry fills one entry at a time. For this, Describe names the source array and its
 * layout, and the converter table gives the function for that pair of destination type and source
 * kind. NiD3D10CreateConverterTable must run first, because without the table each lookup is null
 * and packing fails. A source that is absent is not an error: the converter then writes default
 * values.
 */
#include "engine/d3d10/ni_d3d10_vertex_packing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/ni_additional_geometry_data.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/d3d10/ni_d3d10_pixel_format.h"

namespace rt = plat::gpu::rt;

namespace {

// The vertex data types' formats, in type order (17 UNUSED has none).
constexpr rt::Format kTypeFormats[NID3D10_VERTEX_TYPES] = {41, 16, 6,  2,  28, 30, 38, 14, 28,
                                                           37, 13, 35, 11, 25, 24, 34, 10, 0};
// These index kTypeFormats and must stay in step with it. Types 4 and 8 share one format but fill
// missing components differently.
constexpr uint32_t kColour = 4, kUByte4 = 5, kShort2 = 6, kShort4 = 7, kUByte4N = 8;

// With a vertex map, output vertex i is read from source vertex map[i]: for a map of {5, 2} and a
// stride of 12, vertex 1 starts at byte 24. Callers test r.source for null before coming here.
const uint8_t* SourceOf(const NiD3DPackRequest& r, uint32_t i) {
  const uint32_t v = r.vertexMap ? r.vertexMap[i] : i;
  return static_cast<const uint8_t*>(r.source) + size_t(v) * r.sourceStride;
}
// Output is written in order whatever the map says; only reading is redirected.
uint8_t* DestOf(const NiD3DPackRequest& r, uint32_t i) {
  return static_cast<uint8_t*>(r.dest) + size_t(i) * r.destStride;
}
// Counts the bytes of the elements themselves, not the gaps between them: 10 vertices of 4 bytes
// give 40 at any stride. NiD3D10PackEntry takes 0 for failure.
uint32_t Written(const NiD3DPackRequest& r) { return uint32_t(r.vertexCount) * r.destElementSize; }
// Source kinds run in groups of four by component count, so 3 gives 3, 25 gives 1 and 31 gives 3.
// Kind 0 has none.
uint32_t Components(uint32_t sourceType) { return sourceType ? (sourceType - 1) % 4 + 1 : 0; }

// The first test is written as a negation so that NaN also ends at 0. Clamping comes before the
// cast, which is undefined for values that do not fit; 0.5 gives 127.5 and rounds to 128.
uint8_t RoundedByte(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return uint8_t(std::lround(scaled));
}

// Copied bytewise because the destination, at any offset and stride, need not be aligned. Bytes of
// the vertex beyond these four are left alone.
void Store4(const NiD3DPackRequest& r, uint32_t i, const uint8_t bytes[4]) {
  std::memcpy(DestOf(r, i), bytes, 4);
}

}  // namespace

// Type 17 and above give 0, so an unused entry takes no room in a vertex.
uint32_t NiD3D10GetVertexTypeSize(uint32_t type) {
  return type < 17 ? NiD3D10GetFormatBitsPerPixel(kTypeFormats[type]) / 8 : 0;
}

rt::Format NiD3D10GetVertexTypeFormat(uint32_t type) {
  return type < NID3D10_VERTEX_TYPES ? kTypeFormats[type] : 0;
}

// Without a source each vertex becomes opaque white. Otherwise components are clamped to 0 to 1
// and stored in source order.
uint32_t NiD3D10PackFloatToColor(const NiD3DPackRequest& r) {
  // Sources 29 to 31 carry fewer than four components: the rest read 0,
  // alpha 1 as for three floats.
  const uint32_t comps = r.sourceKind == 3 ? 3 : r.sourceKind == 4 ? 4 : Components(r.sourceKind);
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    uint8_t out[4] = {255, 255, 255, 255};
    if (r.source) {
      float c[4] = {0, 0, 0, 1.0f};
      // The copy is bounded by the four slots of `c` and by the source element. Kind 30 with
      // 8-byte elements copies two floats, so {0.5, 1.0} gives 128, 255, 0, 255.
      std::memcpy(c, SourceOf(r, i), size_t(std::min({comps, 4u, r.sourceElementSize / 4})) * 4);
      for (int k = 0; k < 4; ++k) out[k] = RoundedByte(c[k]);
    }
    Store4(r, i, out);
  }
  return Written(r);
}

uint32_t NiD3D10PackShortsToColor(const NiD3DPackRequest& r) {
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    uint8_t out[4] = {255, 255, 255, 255};
    // Four 16-bit components need 8 bytes; a shorter element counts as no source and gives white.
    if (r.source && r.sourceElementSize >= 8) {
      const uint8_t* s = SourceOf(r, i);
      // The high byte of each little-endian component.
      for (int k = 0; k < 4; ++k) out[k] = s[2 * k + 1];
    }
    Store4(r, i, out);
  }
  return Written(r);
}

// Bytes are taken over unscaled. Kind 26 holding 10, 20 gives 10, 20, 0, 255: missing colours are
// 0 and missing alpha is opaque.
uint32_t NiD3D10PackBytesToColor(const NiD3DPackRequest& r) {
  const uint32_t comps = Components(r.sourceKind);
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    uint8_t out[4] = {255, 255, 255, 255};
    if (r.source) {
      out[0] = out[1] = out[2] = 0;
      std::memcpy(out, SourceOf(r, i), std::min({comps, 4u, r.sourceElementSize}));
      if (comps < 4) out[3] = 255;
    }
    Store4(r, i, out);
  }
  return Written(r);
}

// Differs from NiD3D10PackFloatToColor in its defaults: no source gives all zeros, and each
// missing component gives 255. Two floats {0, 1} therefore become 0, 255, 255, 255.
uint32_t NiD3D10PackFloatToUByte4N(const NiD3DPackRequest& r) {
  const uint32_t comps = std::min(Components(r.sourceKind), r.sourceElementSize / 4);
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    uint8_t out[4] = {0, 0, 0, 0};
    if (r.source) {
      float c[4] = {0, 0, 0, 0};
      std::memcpy(c, SourceOf(r, i), size_t(comps) * 4);
      for (uint32_t k = 0; k < 4; ++k) out[k] = k < comps ? RoundedByte(c[k]) : 255;
    }
    Store4(r, i, out);
  }
  return Written(r);
}

// --- The converter table ---------------------------------------------------------------------

namespace {

using Row = std::array<NiD3DPacker, NID3D10_SOURCE_TYPES>;
// Null until NiD3D10CreateConverterTable runs and again after the destroy call;
// NiD3D10GetConverter answers null in both states.
std::unique_ptr<std::array<Row, NID3D10_VERTEX_TYPES>> g_table;

// The shared integer converters by source group (5-8, 9-12, ... 25-28) for
// byte and for short destinations.
constexpr NiD3DPacker kToBytes[6] = {&NiD3DPackDwordToUByte4, &NiD3DPackDwordToUByte4,
                                     &NiD3DPackShortToUByte4, &NiD3DPackUShortToUByte4,
                                     &NiD3DPackByteToUByte4,  &NiD3DPackUByteToUByte4};
// Indexed by (source - 5) / 4 like the byte list above, so both must keep the same group order.
// Source 18, for instance, gives 3, the unsigned short converter.
constexpr NiD3DPacker kToShorts[6] = {&NiD3DPackDwordToShort, &NiD3DPackDwordToShort,
                                      &NiD3DPackShortToShort, &NiD3DPackUShortToShort,
                                      &NiD3DPackByteToShort,  &NiD3DPackUByteToShort};

// Decides one table cell. Null means the pair cannot be converted, which makes NiD3D10PackEntry
// fail instead of writing something wrong; source 0 gets the converter that packs nothing.
NiD3DPacker Cell(uint32_t type, uint32_t source) {
  if (source == 0) return &NiD3DPackNothing;
  // Types 0 to 3 hold one to four floats. For type 2, n is 3: source 3 is copied, source 4
  // truncated, and sources 1 and 2 extended.
  if (type < 4) {
    const uint32_t n = type + 1;
    if (source <= 4)
      return source == n  ? &NiD3DPackFloatCopy
             : source > n ? &NiD3DPackFloatTruncate
                          : &NiD3DPackFloatExtend;
    // Must come before the group lookup, since (29 - 5) / 4 is 6 and kGroups ends at 5.
    if (source >= 29) return &NiD3DPackFloatExtend;
    static constexpr NiD3DPacker kGroups[6] = {
        &NiD3DPackNormIntToFloat,    &NiD3DPackNormUIntToFloat, &NiD3DPackNormShortToFloat,
        &NiD3DPackNormUShortToFloat, &NiD3DPackNormByteToFloat, &NiD3DPackUByteToFloat};
    return kGroups[(source - 5) / 4];
  }
  // Colours accept fewer sources than the other byte types: one- and two-float sources, and shorts
  // with fewer than four components, have no converter.
  if (type == kColour) {
    if (source == 3 || source == 4 || source >= 29) return &NiD3D10PackFloatToColor;
    if (source >= 21 && source <= 28) return &NiD3D10PackBytesToColor;
    if (source == 5 || source == 9) return &NiD3DPackDwordToColor;
    if (source == 16 || source == 20) return &NiD3D10PackShortsToColor;
    return nullptr;
  }
  if (type == kUByte4N) {
    // Sources from 29 up are floats here too and have to be caught before the index below runs
    // past kToBytes.
    if (source <= 4 || source >= 29) return &NiD3D10PackFloatToUByte4N;
    return kToBytes[(source - 5) / 4];
  }
  if (type == kUByte4) {
    if (source <= 4) return &NiD3DPackFloatToUByte4;
    return source <= 28 ? kToBytes[(source - 5) / 4] : nullptr;
  }
  if (type == kShort2 || type == kShort4) {
    if (source <= 4) return &NiD3DPackFloatToShort;
    return source <= 28 ? kToShorts[(source - 5) / 4] : nullptr;
  }
  // Types 9 to 17 end here; they have a format and can be declared, except the unused 17, but only
  // source 0 has a converter for them.
  return nullptr;
}

}  // namespace

// Calling it again while the table exists does nothing.
void NiD3D10CreateConverterTable() {
  if (g_table) return;
  g_table = std::make_unique<std::array<Row, NID3D10_VERTEX_TYPES>>();
  for (uint32_t type = 0; type < NID3D10_VERTEX_TYPES; ++type)
    for (uint32_t source = 0; source < NID3D10_SOURCE_TYPES; ++source)
      (*g_table)[type][source] = Cell(type, source);
}

// Converter pointers fetched earlier remain callable, as they point to plain functions and not
// into the table.
void NiD3D10DestroyConverterTable() { g_table.reset(); }

NiD3DPacker NiD3D10GetConverter(uint32_t type, uint32_t source) {
  if (!g_table || type >= NID3D10_VERTEX_TYPES || source >= NID3D10_SOURCE_TYPES) return nullptr;
  return (*g_table)[type][source];
}

// --- The shader declaration ------------------------------------------------------------------

NiD3D10ShaderDeclaration::NiD3D10ShaderDeclaration(uint32_t maxEntriesPerStream, uint32_t streams)
    : NiShaderDeclaration(maxEntriesPerStream, streams),
      m_kOffsets(streams, std::vector<uint32_t>(maxEntriesPerStream, 0)),
      m_kStrides(streams, 0) {
  // Starts out changed, so the first stride or offset query does the layout.
  MarkAsModified();
}

bool NiD3D10ShaderDeclaration::Create(uint32_t maxEntriesPerStream, uint32_t streams,
                                      NiPointer<NiD3D10ShaderDeclaration>& out) {
  // On this refusal `out` keeps its old value, whereas a refusal by CreateShaderDeclaration sets
  // it to null.
  if (streams > 15) return false;
  out = CreateShaderDeclaration(maxEntriesPerStream, streams);
  return out != nullptr;
}

// Returns a raw pointer that nothing holds yet, so the caller should put it in an NiPointer as
// Create does.
NiD3D10ShaderDeclaration* CreateShaderDeclaration(uint32_t maxEntriesPerStream, uint32_t streams) {
  if (maxEntriesPerStream == 0 || streams == 0 || streams > rt::kInputSlots) return nullptr;
  return new NiD3D10ShaderDeclaration(maxEntriesPerStream, streams);
}

// Decides what counts as an entry for the layout, the element list and IsStreamInUse alike. Type
// 17 is left out even if it has a kind.
bool NiD3D10ShaderDeclaration::EntryInUse(const NiShaderElement& entry) {
  return entry.m_uiKind != NiShaderElement::kNoKind && entry.m_uiType <= 16;
}

bool NiD3D10ShaderDeclaration::IsStreamInUse(uint32_t stream) const {
  if (stream >= GetStreamCount()) return false;
  for (uint32_t e = 0; e < GetElementsInUse(stream); ++e)
    if (EntryInUse(GetElement(stream, e))) return true;
  return false;
}

// Does the layout lazily: the stride and offset getters call it, and it returns at once unless
// something changed. The first pass counts the usable entries, the second fills offsets, elements
// and strides.
void NiD3D10ShaderDeclaration::Finalize() {
  if (!IsModified()) return;
  uint32_t count = 0;
  for (uint32_t s = 0; s < GetStreamCount(); ++s)
    for (uint32_t e = 0; e < GetElementsInUse(s); ++e) count += EntryInUse(GetElement(s, e));
  if (count != m_kElements.size()) m_kElements.clear();
  if (count == 0) return;  // stays changed
  m_kElements.clear();
  for (uint32_t s = 0; s < GetStreamCount(); ++s) {
    // Each stream has its own offsets starting at 0. Entries of types 2, 8 and 1 take 12, 4 and 8
    // bytes, so they lie at 0, 12 and 16 and the stride is 24.
    uint32_t offset = 0;
    for (uint32_t e = 0; e < GetElementsInUse(s); ++e) {
      const NiShaderElement& entry = GetElement(s, e);
      // A skipped entry adds no bytes, so the entries after it close up.
      if (!EntryInUse(entry)) continue;
      m_kOffsets[s][e] = offset;
      rt::InputElementDesc element;
      element.semanticName = entry.m_kSemantic.c_str() ? entry.m_kSemantic.c_str() : "";
      element.semanticIndex = entry.m_uiUsageIndex;
      element.format = NiD3D10GetVertexTypeFormat(entry.m_uiType);
      element.inputSlot = s;
      element.alignedByteOffset = offset;
      m_kElements.push_back(std::move(element));
      offset += NiD3D10GetVertexTypeSize(entry.m_uiType);
    }
    m_kStrides[s] = offset;
  }
  ClearModified();
}

// Not const, because it may have to run the layout first. A stream out of range gives 0.
uint32_t NiD3D10ShaderDeclaration::GetStreamStride(uint32_t stream) {
  Finalize();
  return stream < m_kStrides.size() ? m_kStrides[stream] : 0;
}

// The -1 stands for an index out of range only. An entry that is in range but not in use still
// gives a number, so it cannot be used to test for use.
int32_t NiD3D10ShaderDeclaration::GetEntryOffset(uint32_t stream, uint32_t entry) {
  Finalize();
  if (stream >= m_kOffsets.size() || entry >= m_kOffsets[stream].size()) return -1;
  return int32_t(m_kOffsets[stream][entry]);
}

// --- One entry -------------------------------------------------------------------------------

namespace {

// These are the values of an entry's m_uiKind read as signed. Values below -1 name additional data
// streams instead.
enum Source : int32_t {
  kPosition = 0,
  kBlendWeights = 1,
  kBlendIndices = 2,
  kNormal = 3,
  kColourSource = 4,
  kFirstTextureSet = 5,
  kLastTextureSet = 12,
  kTangent = 13,
  kBinormal = 14,
};

// Where one entry's data comes from, for one partition (or none).
bool Describe(const NiGeometryData& data, const NiSkinPartition::Partition* partition,
              int32_t source, NiD3DPackRequest& r, uint32_t& extraVertices, uint32_t& extraBytes) {
  // An array the geometry lacks leaves r.source null and still succeeds; kind and size are set
  // regardless, so that a converter is found to write defaults.
  if (source == kPosition || source == kNormal || source == kTangent || source == kBinormal) {
    r.sourceKind = 3;
    r.sourceElementSize = r.sourceStride = 12;
    // Binormals and tangents follow the normals in one allocation: with 100 vertices they start at
    // bytes 1200 and 2400. They are used only if the geometry's method says they exist.
    const NiPoint3* normals = data.GetNormals();
    if (source == kPosition)
      r.source = data.GetVertices();
    else if (source == kNormal)
      r.source = normals;
    else if (normals && data.GetNormalBinormalTangentMethod() != 0)
      // The normal array holds the binormals, then the tangents, after the normals.
      r.source = reinterpret_cast<const uint8_t*>(normals) +
                 size_t(data.GetVertexCount()) * (source == kBinormal ? 12 : 24);
    return true;
  }
  if (source == kBlendWeights) {
    r.sourceKind = 3;
    r.sourceElementSize = r.sourceStride = 12;
    if (!partition || !partition->m_pfWeights.present) return true;
    const uint32_t bones = partition->m_usBonesPerVertex;
    // Refuses a bone count outside 1 to 4, or an array too short for it. NiD3D10PackEntry makes no
    // range check of its own for partition arrays, so this is where reads are bounded.
    if (bones < 1 || bones > 4 ||
        partition->m_pfWeights.values.size() < size_t(partition->m_usVertices) * bones)
      return false;
    // Four weights a vertex give their first three.
    r.sourceKind = uint16_t(std::min(bones, 3u));
    r.sourceElementSize = 4 * r.sourceKind;
    // The stride spans all stored weights even when fewer are taken: 4 bones give 12-byte elements
    // 16 bytes apart.
    r.sourceStride = 4 * bones;
    r.source = partition->m_pfWeights.values.data();
    return true;
  }
  if (source == kBlendIndices) {
    r.sourceKind = 28;
    r.sourceElementSize = r.sourceStride = 4;
    if (!partition || !partition->m_pucBonePalette.present) return true;
    const uint32_t bones = partition->m_usBonesPerVertex;
    if (bones < 1 || bones > 4 ||
        partition->m_pucBonePalette.values.size() < size_t(partition->m_usVertices) * bones)
      return false;
    // Kinds 25 to 28 are one to four unsigned bytes, so 3 bones give kind 27. Unlike weights, all
    // four indices are kept.
    r.sourceKind = uint16_t(24 + bones);
    r.sourceElementSize = r.sourceStride = bones;
    r.source = partition->m_pucBonePalette.values.data();
    return true;
  }
  if (source == kColourSource) {
    r.sourceKind = 4;
    r.sourceElementSize = r.sourceStride = 16;
    r.source = data.GetColors();
    return true;
  }
  // Sources 5 to 12 map to texture sets 0 to 7.
  if (source >= kFirstTextureSet && source <= kLastTextureSet) {
    r.sourceKind = 2;
    r.sourceElementSize = r.sourceStride = 8;
    r.source = data.GetTextureSet(uint16_t(source - kFirstTextureSet));
    return true;
  }
  // Tested ahead of the general negative case, which would otherwise treat -1 as stream number
  // 0x7FFFFFFF.
  if (source == -1) return false;
  if (source < 0) {
    // An additional-data stream of the model data, by its number.
    r.sourceKind = 1;
    r.sourceElementSize = r.sourceStride = 4;
    auto* extra = NiDynamicCast<NiAdditionalGeometryData>(data.GetAdditionalGeometryData());
    void* bytes = nullptr;
    uint32_t type = 0, total = 0, unit = 0, stride = 0;
    uint16_t vertices = 0;
    // Clearing the top bit leaves the stream number, so 0x80000002 asks for stream 2.
    if (!extra || !extra->GetDataStream(uint32_t(source) & 0x7FFFFFFFu, bytes, type, vertices,
                                        total, unit, stride))
      return true;  // no source: the converter writes its defaults
    // A stream that exists but has an unusable type or no element size is an error, unlike one
    // that is absent.
    if (type == 0 || type >= NID3D10_SOURCE_TYPES || unit == 0) return false;
    r.sourceKind = uint16_t(type);
    r.sourceElementSize = unit;
    r.sourceStride = stride;
    r.source = bytes;
    // Such a stream has its own vertex count, which the caller checks in place of the geometry's.
    extraVertices = vertices;
    // Never past the block, whatever the stream says its size is.
    const NiAdditionalGeometryData::NiAGDDataStream* stream =
        extra->GetStream(uint32_t(source) & 0x7FFFFFFFu);
    const NiAdditionalGeometryData::NiAGDDataBlock* block = extra->GetBlock(stream->m_uiBlockIndex);
    // With a 1000-byte block, an offset of 900 and a stated total of 200, the limit is 100.
    extraBytes = std::min(total, block->m_uiDataBlockSize - stream->m_uiBlockOffset);
    return true;
  }
  return false;
}

}  // namespace

// `destination` points at this entry inside the first vertex, with the entry's offset already
// added. With partitions, `vertexCount` is ignored and the pieces are written one after another,
// so the buffer must hold the sum of their vertices times `stride`. A failure partway leaves the
// earlier pieces written.
bool NiD3D10PackEntry(uint32_t vertexCount, const NiGeometryData* data,
                      const NiSkinPartition* partitions, const NiShaderElement& entry,
                      uint8_t* destination, uint32_t stride) {
  uint32_t type = entry.m_uiType;
  if (type == NiShaderElement::TYPE_UNUSED) return true;
  if (!data || !destination || type > 16) return false;
  const int32_t source = int32_t(entry.m_uiKind);
  // Colour entries become one of the two byte types, integer for bone indices and normalized for
  // the rest, so the kColour row of the table is not used from here.
  if (type == kColour) type = source == kBlendIndices ? kUByte4 : kUByte4N;
  const uint32_t pieces = partitions ? partitions->GetPartitionCount() : 1;
  for (uint32_t piece = 0; piece < pieces; ++piece) {
    const NiSkinPartition::Partition* partition =
        partitions ? &partitions->GetPartitions()[piece] : nullptr;
    NiD3DPackRequest r;
    r.destType = uint16_t(type);
    // The request holds the count in 16 bits, so vertexCount must not exceed 65535.
    r.vertexCount = uint16_t(partition ? partition->m_usVertices : vertexCount);
    uint32_t extraVertices = 0, extraBytes = 0;
    if (!Describe(*data, partition, source, r, extraVertices, extraBytes)) return false;
    const NiD3DPacker converter = NiD3D10GetConverter(type, r.sourceKind);
    if (!converter) return false;
    // Weights and bone indices are stored per partition vertex, already in output order. Other
    // arrays belong to the whole geometry and need the partition's vertex map.
    const bool ownArrays = source == kBlendWeights || source == kBlendIndices;
    if (partition && !ownArrays) {
      if (!partition->m_pusVertexMap.present ||
          partition->m_pusVertexMap.values.size() < r.vertexCount)
        return false;
      r.vertexMap = partition->m_pusVertexMap.values.data();
    }
    // The source must hold every vertex read.
    if (r.source && !ownArrays) {
      // The highest mapped index decides, not the count: a map of {4, 9, 2} needs 10 source
      // vertices.
      uint32_t needed = r.vertexCount;
      if (r.vertexMap)
        for (uint32_t i = 0; i < r.vertexCount; ++i)
          needed = std::max<uint32_t>(needed, r.vertexMap[i] + 1u);
      if (needed > (source < 0 ? extraVertices : data->GetVertexCount())) return false;
      // An additional stream's bytes must hold the last vertex read.
      if (source < 0 && needed > 0 &&
          uint64_t(needed - 1) * r.sourceStride + r.sourceElementSize > extraBytes)
        return false;
    }
    r.destElementSize = NiD3D10GetVertexTypeSize(type);
    r.destStride = stride;
    r.dest = destination;
    // Zero bytes is normal for an empty partition and a failure for others.
    if (converter(r) == 0 && r.vertexCount != 0) return false;
    // Moves to the next piece: after 100 vertices at stride 24 it starts 2400 bytes further on.
    destination += size_t(r.vertexCount) * stride;
  }
  return true;
}
