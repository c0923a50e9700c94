/*
 * Normalises vectors through a table of square roots, and adds cross products, scaled sums and
 * float storage for the point type. UnitizeFast and UnitizeVectors both end in ScaleByTableRoot,
 * with the table that SqrtTable hands them. That is the shared table between InitSqrtTable and
 * ShutdownSqrtTable, and a function-local one at other times, so normalising works in any order of
 * calls.
 */
#include "engine/core/ni_point3.h"

#include <atomic>
#include <cstring>

#include "engine/core/ni_maths_utils.h"

namespace {

std::atomic<uint32_t*> g_sqrtTable{nullptr};

// Filled once, on the first call, and kept after ShutdownSqrtTable.
const uint32_t* StandInTable() {
  static const struct Table {
    uint32_t entries[256];
    Table() { FillSqrtMantissaTable(entries); }
  } table;
  return table.entries;
}

inline void ScaleByTableRoot(unsigned char* bytes, const uint32_t* table) {
  // Component by component so the values stay in registers.
  float x, y, z;
  // Copied as bytes because a caller's stride need not keep the floats aligned.
  std::memcpy(&x, bytes, 4);
  std::memcpy(&y, bytes + 4, 4);
  std::memcpy(&z, bytes + 8, 4);
  const float q = x * x + y * y + z * z;
  float inverse = 0.0f;
  if (q != 0.0f) {
    uint32_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    // Halving the exponent takes the root of the power of two; an odd exponent's spare bit goes
    // into the index, above seven fraction bits, giving 0 to 255. For q = 2, e is 1, the index 128
    // and the root's exponent 0; for q = 0.5, e is -1, the index 128 again and the exponent -1.
    const int32_t e = static_cast<int32_t>((bits >> 23) & 0xFFu) - 127;
    uint32_t m = bits & 0x7FFFFFu;
    if (e & 1) m |= 1u << 23;
    const uint32_t rootBits = (static_cast<uint32_t>((e >> 1) + 127) << 23) | table[m >> 16];
    float root;
    std::memcpy(&root, &rootBits, sizeof root);
    inverse = 1.0f / root;
  }
  x *= inverse;
  y *= inverse;
  z *= inverse;
  std::memcpy(bytes, &x, 4);
  std::memcpy(bytes + 4, &y, 4);
  std::memcpy(bytes + 8, &z, 4);
}

}  // namespace

NiPoint3 NiPoint3::UnitCross(const NiPoint3& a, const NiPoint3& b) {
  NiPoint3 c = a.Cross(b);
  const float length = c.Length();
  if (length <= 1e-6f) return {};
  return c * (1.0f / length);
}

void NiPoint3::UnitizeFast(NiPoint3& vector) {
  ScaleByTableRoot(reinterpret_cast<unsigned char*>(&vector), SqrtTable());
}

void NiPoint3::UnitizeVectors(void* vectors, size_t count, size_t stride) {
  if (!vectors || count == 0) return;
  const uint32_t* table = SqrtTable();
  auto* bytes = static_cast<unsigned char*>(vectors);
  size_t i = 0;
  // Four at a time, then the rest singly: a count of 6 takes 0 to 3 here and 4 and 5 below.
  for (; i + 4 <= count; i += 4) {
    ScaleByTableRoot(bytes + (i + 0) * stride, table);
    ScaleByTableRoot(bytes + (i + 1) * stride, table);
    ScaleByTableRoot(bytes + (i + 2) * stride, table);
    ScaleByTableRoot(bytes + (i + 3) * stride, table);
  }
  for (; i < count; ++i) ScaleByTableRoot(bytes + i * stride, table);
}

void NiPoint3::AddScaledVectors(NiPoint3* destination, float factor, const NiPoint3* source,
                                size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] += factor * source[i];
}

bool NiPoint3::InitSqrtTable() {
  if (g_sqrtTable.load()) return true;
  uint32_t* table = BuildSqrtMantissaTable();
  if (!table) return false;
  uint32_t* expected = nullptr;
  // If another thread stored its table first, that one stays and this copy is freed.
  if (!g_sqrtTable.compare_exchange_strong(expected, table)) FreeSqrtMantissaTable(table);
  return true;
}

void NiPoint3::ShutdownSqrtTable() { FreeSqrtMantissaTable(g_sqrtTable.exchange(nullptr)); }

const uint32_t* NiPoint3::SqrtTable() {
  const uint32_t* table = g_sqrtTable.load(std::memory_order_acquire);
  return table ? table : StandInTable();
}

bool NiPoint3::LoadBinary(const NiValueReader& reader) {
  float v[3];
  if (!reader.ReadFloats(v, 3)) return false;
  x = v[0];
  y = v[1];
  z = v[2];
  return true;
}

bool NiPoint3::SaveBinary(const NiValueWriter& writer) const {
  const float v[3] = {x, y, z};
  return writer.WriteFloats(v, 3);
}

std::string NiPoint3::Describe(const char* label) const {
  const float v[3] = {x, y, z};
  return NiDescribeFloat3(label, v);
}
