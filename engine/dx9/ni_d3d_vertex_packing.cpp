/*
 * Converts the engine's separate per-attribute arrays into interleaved vertex buffer elements, one
 * element per call, and ties a shader declaration to its renderer. NiD3DPackElement is the way in:
 * it turns a usage into a source pointer, kind, size and stride, asks the shared table for a
 * packer, and runs it on the filled request. The table must have been made by
 * NiD3DPackerTable::Create first, or nothing is packed. Packers trust the sizes in the request, so
 * range checks on vertex counts and maps happen before they run. When an attribute has no source
 * array, the packers write a default, zeros or opaque white, and 0 bytes returned means nothing
 * was written.
 */
#include "engine/dx9/ni_d3d_vertex_packing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/ni_geometry_data.h"
#include "engine/dx9/ni_dx9_renderer.h"

// Null until Create and again after Destroy; NiD3DPackElement returns 0 in that state.
NiD3DPackerTable* NiD3DPackerTable::ms_pkTable = nullptr;

namespace {

// Destination codes past the float ones: 0 to 3 mean one to four floats, which is why DestFloats
// and SelectPacker test for less than 4.
constexpr uint32_t kColor = 4, kUByte4 = 5, kShort2 = 6, kShort4 = 7;

// The source must not be null here, so callers test r.source first. The index is widened to size_t
// before the multiply so that a large offset does not wrap at 32 bits.
const uint8_t* SourceOf(const NiD3DPackRequest& r, uint32_t i) {
  const uint32_t v = r.vertexMap ? r.vertexMap[i] : i;
  return static_cast<const uint8_t*>(r.source) + size_t(v) * r.sourceStride;
}
// The vertex map applies to the source side alone: destination vertices are filled in order 0, 1,
// 2. The stride is that of the whole interleaved vertex, so bytes of neighbouring elements stay
// untouched.
uint8_t* DestOf(const NiD3DPackRequest& r, uint32_t i) {
  return static_cast<uint8_t*>(r.dest) + size_t(i) * r.destStride;
}
// Counts element bytes and leaves out the gaps between them: 100 vertices of a 12-byte element
// give 1200 whatever the stride.
uint32_t Written(const NiD3DPackRequest& r) { return uint32_t(r.vertexCount) * r.destElementSize; }

uint32_t DestFloats(const NiD3DPackRequest& r) { return r.destType < 4 ? r.destType + 1u : 0u; }
// Kinds after 0 run in groups of four, one to four components each: kind 27 gives (27 - 1) % 4 + 1
// = 3.
uint32_t KindComponents(uint32_t kind) { return kind == 0 ? 0 : (kind - 1) % 4 + 1; }

template <typename T>
T Load(const uint8_t* p) {
  // Copied through memcpy because a packed source need not be aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Floats from one component type by a scale, with the floor at -1 for the
// signed kinds; further destination floats are 0.
template <typename T>
uint32_t PackNormalised(const NiD3DPackRequest& r, double scale, bool floorAtMinusOne) {
  const uint32_t dest = DestFloats(r);
  // Components the destination has no room for are dropped, and those the source lacks stay 0 from
  // the initialiser of out.
  const uint32_t used = std::min(KindComponents(r.sourceKind), dest);
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    float out[4] = {0, 0, 0, 0};
    if (r.source) {
      const uint8_t* src = SourceOf(r, i);
      // The size test stops reads past the end of an element that is shorter than its kind claims.
      for (uint32_t c = 0; c < used && (c + 1) * sizeof(T) <= r.sourceElementSize; ++c) {
        // Scaled in double because a 32-bit integer has more bits than a float's mantissa; the one
        // rounding happens in the final conversion.
        double v = double(Load<T>(src + c * sizeof(T))) * scale;
        // Signed ranges reach one step further below zero: -32768 / 32767 is about -1.00003 and
        // becomes -1.
        if (floorAtMinusOne && v < -1.0) v = -1.0;
        out[c] = float(v);
      }
    }
    // destElementSize must be at most 16, the size of out; the float destinations in DEST_SIZES
    // take 4 to 16.
    std::memcpy(DestOf(r, i), out, r.destElementSize);
  }
  return Written(r);
}

// Each element's bytes as they are: a size known here copies as plain moves,
// where a call to copy a few bytes per vertex costs more than the copy.
template <size_t N>
uint32_t CopyElements(const NiD3DPackRequest& r) {
  // Reads N bytes from each source element, so the caller must have checked that the source exists
  // and that its elements hold at least N.
  for (uint32_t i = 0; i < r.vertexCount; ++i) std::memcpy(DestOf(r, i), SourceOf(r, i), N);
  return Written(r);
}

// One body for copying, truncating and extending: the sizes in the request decide which it is. Two
// source floats into four give (u, v, 0, 0), so a missing fourth component is 0 and not 1.
uint32_t PackFloats(const NiD3DPackRequest& r) {
  const uint32_t dest = DestFloats(r);
  const uint32_t have = std::min<uint32_t>(r.sourceElementSize / 4, 4);
  // Source floats filling the destination exactly: the loop below would
  // copy them and no zeros.
  if (r.source && r.destElementSize == std::min(have, dest) * 4) {
    switch (r.destElementSize) {
      case 4:
        return CopyElements<4>(r);
      case 8:
        return CopyElements<8>(r);
      case 12:
        return CopyElements<12>(r);
      case 16:
        return CopyElements<16>(r);
      default:
        break;
    }
  }
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    float out[4] = {0, 0, 0, 0};
    // Without a source nothing is copied and the element is written as zeros, so the buffer holds
    // defined values.
    if (r.source) std::memcpy(out, SourceOf(r, i), size_t(std::min(have, dest)) * 4);
    std::memcpy(DestOf(r, i), out, r.destElementSize);
  }
  return Written(r);
}

// Writes the colour as one 32-bit value in the machine's byte order, which on a little-endian
// machine puts blue at the lowest address and alpha at the highest.
void StoreColor(const NiD3DPackRequest& r, uint32_t i, uint32_t argb) {
  std::memcpy(DestOf(r, i), &argb, 4);
}

// Bytes of a source element, at most four, missing ones 0.
void SourceBytes(const NiD3DPackRequest& r, uint32_t i, uint8_t b[4]) {
  b[0] = b[1] = b[2] = b[3] = 0;
  std::memcpy(b, SourceOf(r, i), std::min<uint32_t>(r.sourceElementSize, 4));
}

// Scales 0 to 1 onto 0 to 255 and rounds: 0.5 gives 127.5 and then 128. The result is not limited
// to a byte, so 2.0 gives 510, or 0x1FE, and its ninth bit reaches the next channel when shifted
// into place.
int32_t RoundedByte(float v) {
  const float scaled = v * 255.0f;
  // Written as a negated comparison so that a NaN, which fails every ordering test, lands here and
  // gives 0. The two limits keep the later conversion to int32_t in range, where it would
  // otherwise be undefined.
  if (!(scaled > -2.0e9f)) return scaled != scaled ? 0 : -2000000000;
  if (scaled > 2.0e9f) return 2000000000;
  // Half away from zero, as lround: in double the half added is exact, so
  // truncation is the rounding (the same for every float; no library call).
  const double d = scaled;
  return int32_t(d >= 0.0 ? d + 0.5 : d - 0.5);
}

}  // namespace

// A real function and not a null entry: it leaves the destination alone and reports 0 bytes for
// pairs that have no conversion.
uint32_t NiD3DPackNothing(const NiD3DPackRequest&) { return 0; }

// Divides by 2^31, so the lowest value gives exactly -1 and the highest rounds to 1 as a float.
uint32_t NiD3DPackNormIntToFloat(const NiD3DPackRequest& r) {
  return PackNormalised<int32_t>(r, 1.0 / 2147483648.0, true);
}
uint32_t NiD3DPackNormUIntToFloat(const NiD3DPackRequest& r) {
  return PackNormalised<uint32_t>(r, 1.0 / 4294967296.0, false);
}
// Divides by 32767 so that the highest value gives 1; the floor then catches -32768.
uint32_t NiD3DPackNormShortToFloat(const NiD3DPackRequest& r) {
  return PackNormalised<int16_t>(r, 1.0 / 32767.0, true);
}
uint32_t NiD3DPackNormUShortToFloat(const NiD3DPackRequest& r) {
  return PackNormalised<uint16_t>(r, 1.0 / 65535.0, false);
}
uint32_t NiD3DPackNormByteToFloat(const NiD3DPackRequest& r) {
  return PackNormalised<int8_t>(r, 1.0 / 127.0, true);
}
uint32_t NiD3DPackUByteToFloat(const NiD3DPackRequest& r) {
  return PackNormalised<uint8_t>(r, 1.0 / 255.0, false);
}
// The three float packers share PackFloats; they differ in name and in which table cells they
// fill.
uint32_t NiD3DPackFloatCopy(const NiD3DPackRequest& r) { return PackFloats(r); }
uint32_t NiD3DPackFloatTruncate(const NiD3DPackRequest& r) { return PackFloats(r); }
uint32_t NiD3DPackFloatExtend(const NiD3DPackRequest& r) { return PackFloats(r); }

// The source dword is stored as it is, so it must already be in alpha, red, green, blue order from
// the high byte down. A missing or short source gives opaque white.
uint32_t NiD3DPackDwordToColor(const NiD3DPackRequest& r) {
  for (uint32_t i = 0; i < r.vertexCount; ++i)
    StoreColor(r, i,
               r.source && r.sourceElementSize >= 4 ? Load<uint32_t>(SourceOf(r, i)) : 0xFFFFFFFFu);
  return Written(r);
}

namespace {
// Keeps the high byte of each 16-bit component. Signed input is read as its bit pattern, so 32767
// gives 127 and -1 gives 255.
uint32_t ShortsToColor(const NiD3DPackRequest& r) {
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    // Four components of two bytes are read below, so a shorter element is replaced by opaque
    // white.
    if (!r.source || r.sourceElementSize < 8) {
      StoreColor(r, i, 0xFFFFFFFFu);
      continue;
    }
    const uint8_t* s = SourceOf(r, i);
    const uint32_t c0 = Load<uint16_t>(s) >> 8, c1 = Load<uint16_t>(s + 2) >> 8,
                   c2 = Load<uint16_t>(s + 4) >> 8, c3 = Load<uint16_t>(s + 6) >> 8;
    // Source order is red, green, blue, alpha; alpha moves from last place to the top byte.
    StoreColor(r, i, c3 << 24 | c0 << 16 | c1 << 8 | c2);
  }
  return Written(r);
}
// opaqueKind is the three-component kind of the caller's group; it carries no alpha, so 255 is put
// in. Other kinds take the fourth byte, which SourceBytes leaves 0 if the element is shorter.
uint32_t BytesToColor(const NiD3DPackRequest& r, uint32_t opaqueKind) {
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    if (!r.source) {
      StoreColor(r, i, 0xFFFFFFFFu);
      continue;
    }
    uint8_t b[4];
    SourceBytes(r, i, b);
    const uint32_t a = r.sourceKind == opaqueKind ? 255u : b[3];
    StoreColor(r, i, a << 24 | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]);
  }
  return Written(r);
}
}  // namespace

uint32_t NiD3DPackShort4ToColor(const NiD3DPackRequest& r) { return ShortsToColor(r); }
uint32_t NiD3DPackUShort4ToColor(const NiD3DPackRequest& r) { return ShortsToColor(r); }
// 23 is three signed bytes and 27 below is three unsigned ones. Signed bytes pass through as bit
// patterns, so -1 becomes 255.
uint32_t NiD3DPackByteToColor(const NiD3DPackRequest& r) { return BytesToColor(r, 23); }
uint32_t NiD3DPackUByteToColor(const NiD3DPackRequest& r) { return BytesToColor(r, 27); }

namespace {
// `Bytes` of each source colour, the rest as {0, 0, 0, 1}; a copy of a size
// known here is a few moves, where one known only at run time is a call.
// Runs of one colour (a ring, a quad, a line) are common: a colour whose
// bits match the last one's takes its packed value.
template <size_t Bytes>
void FloatsToColor(const NiD3DPackRequest& r, size_t bytes) {
  float last[4] = {};
  uint32_t lastArgb = 0;
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    // Alpha starts at 1 so that a three-float colour comes out opaque.
    float c[4] = {0, 0, 0, 1.0f};
    // A template argument of 0 means the size is known at run time and comes from the bytes
    // parameter.
    std::memcpy(c, SourceOf(r, i), Bytes ? Bytes : bytes);
    // Compares bits and not values: 0 and -0 count as different and are merely packed again, while
    // equal NaN patterns match and reuse the same result.
    if (i == 0 || std::memcmp(c, last, sizeof c) != 0) {
      // Not clamped: values outside 0 to 1 spill into the neighbouring bytes.
      lastArgb = uint32_t(RoundedByte(c[3])) << 24 | uint32_t(RoundedByte(c[0])) << 16 |
                 uint32_t(RoundedByte(c[1])) << 8 | uint32_t(RoundedByte(c[2]));
      std::memcpy(last, c, sizeof c);
    }
    StoreColor(r, i, lastArgb);
  }
}
}  // namespace

uint32_t NiD3DPackFloatToColor(const NiD3DPackRequest& r) {
  // Kinds 29 to 32 hold one to four components, hence the subtraction of 28. SelectPacker sends
  // kinds 1 and 2 elsewhere for colours, so they do not arrive through the table.
  const uint32_t comps = r.sourceKind == 3 ? 3 : r.sourceKind == 4 ? 4 : r.sourceKind - 28;
  if (!r.source) {
    for (uint32_t i = 0; i < r.vertexCount; ++i) StoreColor(r, i, 0xFFFFFFFFu);
    return Written(r);
  }
  // The smallest of the three limits keeps the copy inside both the source element and the
  // four-float buffer: kind 4 with 12-byte elements copies 12 bytes.
  const size_t bytes = size_t(std::min({comps, 4u, r.sourceElementSize / 4})) * 4;
  if (bytes == 16)
    FloatsToColor<16>(r, bytes);
  else if (bytes == 12)
    FloatsToColor<12>(r, bytes);
  else
    FloatsToColor<0>(r, bytes);
  return Written(r);
}

// Keeps the bytes in source order, unlike the colour packers. Four bytes are written per vertex,
// with 0 for components the source lacks.
uint32_t NiD3DPackUByteToUByte4(const NiD3DPackRequest& r) {
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (r.source)
      std::memcpy(b, SourceOf(r, i),
                  std::min<uint32_t>(KindComponents(r.sourceKind), r.sourceElementSize));
    std::memcpy(DestOf(r, i), b, 4);
  }
  return Written(r);
}

// --- the integer destinations: UBYTE4, SHORT2 and SHORT4 ---

namespace {
// One component as a whole number: floats truncate toward zero (a value
// outside the 32-bit range, or not a number, gives 0); integers as they are.
template <typename T>
int64_t Whole(const uint8_t* p) {
  const T v = Load<T>(p);
  if constexpr (std::is_floating_point_v<T>) {
    const double d = double(v);
    // The bounds are open at one past the 32-bit range because truncation comes after:
    // -2147483648.5 still becomes -2147483648. A NaN fails both tests and gives 0.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return int64_t(d);
  } else {
    return int64_t(v);
  }
}

// Components of type T into the destination's D (its low bits, two's
// complement); further destination components are 0, and so is every
// element without a source.
template <typename T, typename D>
uint32_t PackWhole(const NiD3DPackRequest& r) {
  // Limits the write to the four-component buffer. For SHORT2 this is 4 bytes and two components,
  // for SHORT4 8 bytes and four.
  const uint32_t bytes = std::min<uint32_t>(r.destElementSize, 4 * sizeof(D));
  const uint32_t destComps = bytes / sizeof(D);
  const uint32_t used = std::min<uint32_t>(
      {KindComponents(r.sourceKind), destComps, uint32_t(r.sourceElementSize / sizeof(T)), 4});
  for (uint32_t i = 0; i < r.vertexCount; ++i) {
    D out[4] = {0, 0, 0, 0};
    if (r.source) {
      const uint8_t* src = SourceOf(r, i);
      // Going through uint64_t makes the narrowing a plain cut to the low bits: 300.7 truncates to
      // 300 and is stored in a byte as 44, and -2.5 becomes -2, stored as 254.
      for (uint32_t c = 0; c < used; ++c) out[c] = D(uint64_t(Whole<T>(src + c * sizeof(T))));
    }
    std::memcpy(DestOf(r, i), out, bytes);
  }
  return Written(r);
}
}  // namespace

uint32_t NiD3DPackFloatToShort(const NiD3DPackRequest& r) { return PackWhole<float, uint16_t>(r); }
// Serves signed and unsigned 32-bit sources alike, since the kept low bits are the same for both:
// 0x12345678 gives 0x5678.
uint32_t NiD3DPackDwordToShort(const NiD3DPackRequest& r) {
  return PackWhole<uint32_t, uint16_t>(r);
}
uint32_t NiD3DPackShortToShort(const NiD3DPackRequest& r) {
  return PackWhole<int16_t, uint16_t>(r);
}
uint32_t NiD3DPackUShortToShort(const NiD3DPackRequest& r) {
  return PackWhole<uint16_t, uint16_t>(r);
}
uint32_t NiD3DPackByteToShort(const NiD3DPackRequest& r) { return PackWhole<int8_t, uint16_t>(r); }
uint32_t NiD3DPackUByteToShort(const NiD3DPackRequest& r) {
  return PackWhole<uint8_t, uint16_t>(r);
}
uint32_t NiD3DPackFloatToUByte4(const NiD3DPackRequest& r) { return PackWhole<float, uint8_t>(r); }
uint32_t NiD3DPackDwordToUByte4(const NiD3DPackRequest& r) {
  return PackWhole<uint32_t, uint8_t>(r);
}
uint32_t NiD3DPackShortToUByte4(const NiD3DPackRequest& r) {
  return PackWhole<int16_t, uint8_t>(r);
}
uint32_t NiD3DPackUShortToUByte4(const NiD3DPackRequest& r) {
  return PackWhole<uint16_t, uint8_t>(r);
}
uint32_t NiD3DPackByteToUByte4(const NiD3DPackRequest& r) { return PackWhole<int8_t, uint8_t>(r); }

// --- the table ---

NiD3DPackerTable* NiD3DPackerTable::Create() {
  // A repeated call returns the existing table, so pointers from GetInstance stay valid until
  // Destroy.
  if (!ms_pkTable) {
    ms_pkTable = new NiD3DPackerTable;
    ms_pkTable->Fill();
  }
  return ms_pkTable;
}

void NiD3DPackerTable::Destroy() {
  delete ms_pkTable;
  // Reset so that GetInstance reports no table and a later Create builds a new one.
  ms_pkTable = nullptr;
}

namespace {
// Holds the rules for which conversion serves a pair. Kind 0 is tested first, so it gets the
// do-nothing packer for every destination, even those without other packers.
NiD3DPacker SelectPacker(uint32_t dest, uint32_t kind) {
  if (kind == 0) return &NiD3DPackNothing;
  if (dest < 4) {
    // Compares component counts: destination 2 is three floats, so kind 3 copies, kind 4 truncates
    // and kind 2 extends.
    const uint32_t n = dest + 1;
    if (kind <= 4) {
      return kind == n  ? &NiD3DPackFloatCopy
             : kind > n ? &NiD3DPackFloatTruncate
                        : &NiD3DPackFloatExtend;
    }
    if (kind <= 8) return &NiD3DPackNormIntToFloat;
    if (kind <= 12) return &NiD3DPackNormUIntToFloat;
    if (kind <= 16) return &NiD3DPackNormShortToFloat;
    if (kind <= 20) return &NiD3DPackNormUShortToFloat;
    if (kind <= 24) return &NiD3DPackNormByteToFloat;
    if (kind <= 28) return &NiD3DPackUByteToFloat;
    // Kinds 29 to 32 are floats too, and PackFloats works from element sizes, so the same packer
    // fits.
    return &NiD3DPackFloatExtend;
  }
  if (dest == kColor) {
    if (kind == 5 || kind == 9) return &NiD3DPackDwordToColor;
    if (kind == 16) return &NiD3DPackShort4ToColor;
    if (kind == 20) return &NiD3DPackUShort4ToColor;
    if (kind >= 21 && kind <= 24) return &NiD3DPackByteToColor;
    if (kind >= 25 && kind <= 28) return &NiD3DPackUByteToColor;
    if (kind == 3 || kind == 4 || kind >= 29) return &NiD3DPackFloatToColor;
    // Kinds with no colour meaning here, such as one or two floats, write nothing.
    return &NiD3DPackNothing;
  }
  if (dest == kUByte4) {
    // Indexed by source group in the order of the kinds: kind 25 gives 24 / 4 = 6, the unsigned
    // bytes. Signed and unsigned 32-bit groups share an entry.
    static const NiD3DPacker kByGroup[7] = {&NiD3DPackFloatToUByte4,  &NiD3DPackDwordToUByte4,
                                            &NiD3DPackDwordToUByte4,  &NiD3DPackShortToUByte4,
                                            &NiD3DPackUShortToUByte4, &NiD3DPackByteToUByte4,
                                            &NiD3DPackUByteToUByte4};
    // Kinds above 28 would index past the seven groups.
    return kind <= 28 ? kByGroup[(kind - 1) / 4] : &NiD3DPackNothing;
  }
  if (dest == kShort2 || dest == kShort4) {
    static const NiD3DPacker kByGroup[7] = {&NiD3DPackFloatToShort,  &NiD3DPackDwordToShort,
                                            &NiD3DPackDwordToShort,  &NiD3DPackShortToShort,
                                            &NiD3DPackUShortToShort, &NiD3DPackByteToShort,
                                            &NiD3DPackUByteToShort};
    return kind <= 28 ? kByGroup[(kind - 1) / 4] : &NiD3DPackNothing;
  }
  // Destination types 8 and up have no packers; the null makes NiD3DPackElement return 0.
  return nullptr;
}
}  // namespace

bool NiD3DPackerTable::Fill() {
  // A full table is left as it is, so calling again costs nothing.
  if (m_kRows.size() == NI_D3D_DEST_TYPES) return true;
  m_kRows.clear();
  m_kRows.reserve(NI_D3D_DEST_TYPES);
  // Rows must exist before RegisterPackingFunction, which ignores a type beyond the row count. The
  // empty braces set all slots to null, and those from 33 to 37 stay so.
  for (uint32_t dest = 0; dest < NI_D3D_DEST_TYPES; ++dest) m_kRows.push_back(Row{dest, {}});
  for (uint32_t dest = 0; dest < NI_D3D_DEST_TYPES; ++dest)
    for (uint32_t kind = 0; kind < NI_D3D_SOURCE_KINDS; ++kind) RegisterPackingFunction(dest, kind);
  return true;
}

void NiD3DPackerTable::RegisterPackingFunction(uint32_t destType, uint32_t sourceKind) {
  if (destType >= m_kRows.size() || sourceKind >= NI_D3D_SOURCE_KINDS) return;
  m_kRows[destType].packers[sourceKind] = SelectPacker(destType, sourceKind);
}

NiD3DPacker NiD3DPackerTable::GetPacker(uint32_t destType, uint32_t sourceKind) const {
  // The bound is the slot count of the array, which is larger than the number of kinds; a kind
  // between the two gives null from its empty slot.
  if (destType >= m_kRows.size() || sourceKind >= NI_D3D_PACKER_SLOTS) return nullptr;
  return m_kRows[destType].packers[sourceKind];
}

// --- one element ---

uint32_t NiD3DPackElement(uint16_t vertexCount, const NiGeometryData* data,
                          const NiSkinPartition::Partition* partition,
                          const NiD3DPackElementDesc& element, uint32_t destStride, void* dest) {
  uint32_t type = element.type;
  if (type >= 17 || !dest || !data) return 0;
  // Through the colour packer the first index would land in the red bits, the third byte in
  // little-endian memory.
  if (type == kColor && element.usage == 2) type = kUByte4;  // index bytes keep their order
  const NiD3DPackerTable* table = NiD3DPackerTable::GetInstance();
  if (!table || type >= table->GetRowCount()) return 0;

  NiD3DPackRequest r;
  r.destType = uint16_t(type);
  r.vertexCount = vertexCount;
  const int32_t usage = element.usage;
  const uint32_t vertices = data->GetVertexCount();
  if (usage == -1) return 0;
  // Missing normals leave the source null, and the packer then fills the element with zeros.
  if (usage == 0 || usage == 3) {
    r.sourceKind = 3;
    r.sourceElementSize = r.sourceStride = 12;
    r.source = usage == 0 ? static_cast<const void*>(data->GetVertices())
                          : static_cast<const void*>(data->GetNormals());
  } else if (usage == 1) {
    if (!partition || !partition->m_pfWeights.present) return 0;
    // Indexed by bones per vertex. With four bones three weights are sent, 12 bytes, while the
    // stride of 16 steps over the fourth.
    static const uint16_t kKinds[5] = {0, 1, 2, 3, 3};
    static const uint32_t kSizes[5] = {0, 4, 8, 12, 12}, kStrides[5] = {0, 4, 8, 12, 16};
    const uint32_t bones = partition->m_usBonesPerVertex;
    if (bones < 1 || bones > 4) return 0;
    // Weights are stored by partition vertex, so the array must hold vertexCount x bones values:
    // 50 vertices with four bones need 200.
    if (partition->m_pfWeights.values.size() < size_t(vertexCount) * bones) return 0;
    r.sourceKind = kKinds[bones];
    r.sourceElementSize = kSizes[bones];
    r.sourceStride = kStrides[bones];
    r.source = partition->m_pfWeights.values.data();
  } else if (usage == 2) {
    if (!partition || !partition->m_pucBonePalette.present) return 0;
    const uint32_t bones = partition->m_usBonesPerVertex;
    if (bones < 1 || bones > 4) return 0;
    if (partition->m_pucBonePalette.values.size() < size_t(vertexCount) * bones) return 0;
    // Gives kinds 25 to 28, one to four unsigned bytes.
    r.sourceKind = uint16_t(24 + bones);
    r.sourceElementSize = r.sourceStride = bones;
    r.source = partition->m_pucBonePalette.values.data();
  } else if (usage == 4) {
    r.sourceKind = 4;
    r.sourceElementSize = r.sourceStride = 16;
    r.source = data->GetColors();
  } else if (usage >= 5 && usage <= 12) {
    r.sourceKind = 2;
    r.sourceElementSize = r.sourceStride = 8;
    // Usage 5 is texture set 0 and usage 12 is set 7.
    r.source = data->GetTextureSet(uint16_t(usage - 5));
  } else if (usage == 13 || usage == 14) {
    r.sourceKind = 3;
    r.sourceElementSize = r.sourceStride = 12;
    const NiPoint3* normals = data->GetNormals();
    // Tangents and binormals lie behind the normals in the same block, a full vertex count of 12
    // bytes each: with 100 vertices tangents start at byte 1200 and binormals at 2400. If the
    // method is 0 the source stays null and zeros are written.
    if (normals && data->GetNormalBinormalTangentMethod() != 0)
      r.source =
          reinterpret_cast<const uint8_t*>(normals) + size_t(vertices) * (usage == 14 ? 12 : 24);
  }
  // Additional data streams (other negative usages) have no source yet.

  const NiD3DPacker packer = table->GetPacker(type, r.sourceKind);
  // A usage that no branch took still has kind 0 and goes to NiD3DPackNothing, which also returns
  // 0.
  if (!packer) return 0;
  // Weights and bone indices are already in partition order, so mapping them would pick the wrong
  // entries; the other attributes are in mesh order and need the map.
  if (partition && usage != 1 && usage != 2) {
    if (!partition->m_pusVertexMap.present || partition->m_pusVertexMap.values.size() < vertexCount)
      return 0;
    r.vertexMap = partition->m_pusVertexMap.values.data();
  }
  // The source must hold every vertex read.
  if (r.source && usage != 1 && usage != 2) {
    // Finds one past the highest source index. Two vertices mapped to 0 and 9 need 10 source
    // vertices. The count itself is the lower limit, with or without a map.
    uint32_t needed = vertexCount;
    if (r.vertexMap)
      for (uint32_t i = 0; i < vertexCount; ++i)
        needed = std::max<uint32_t>(needed, r.vertexMap[i] + 1u);
    if (needed > vertices) return 0;
  }
  // Uses the adjusted type, which matches the row the packer came from.
  r.destElementSize = NiD3DPackerTable::GetDestSize(type);
  r.destStride = destStride;
  r.dest = dest;
  return packer(r);
}

// --- the declaration's device side ---

NiImplementRTTI(NiD3DStreamDeclaration, NiShaderDeclaration);

NiD3DStreamDeclaration::~NiD3DStreamDeclaration() {
  // Tells the renderer to drop this declaration before the object is gone.
  if (m_pkRenderer) m_pkRenderer->ForgetShaderDeclaration(this);
  m_pkDevice = nullptr;
  m_pkRenderer = nullptr;
}

bool NiD3DStreamDeclaration::Initialize(NiDX9Renderer* renderer, uint32_t, uint32_t) {
  // The base made the streams and their entries already.
  if (renderer != m_pkRenderer) {
    // The old renderer is let go before the new one is recorded, since ForgetRenderer works on
    // m_pkRenderer and then clears it.
    if (m_pkRenderer) ForgetRenderer();
    if (renderer) renderer->TrackShaderDeclaration(this);
  }
  m_pkRenderer = renderer;
  // Read again even when the renderer is unchanged, so a repeated call picks up its present device
  // without tracking the declaration twice.
  m_pkDevice = renderer ? renderer->GetD3DDevice() : nullptr;
  return true;
}

void NiD3DStreamDeclaration::ForgetRenderer() {
  // Marking releases the device declaration (the device side overrides it).
  MarkAsModified();
  // Comes after marking, so the renderer and device pointers are still set while the device
  // declaration is released.
  if (m_pkRenderer) m_pkRenderer->ForgetShaderDeclaration(this);
  m_pkDevice = nullptr;
  m_pkRenderer = nullptr;
}
