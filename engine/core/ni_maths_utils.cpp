/*
 * Moves floats between values and a stream's byte callbacks, formats description text, and fills
 * the square-root table. Reads and writes count as successful only when the callback reports the
 * full byte count.
 */
#include "engine/core/ni_maths_utils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr size_t kMaxFloatsPerRead = 16;
}  // namespace

bool NiValueReader::ReadFloats(float* out, size_t count) const {
  if (!read || count > kMaxFloatsPerRead) return false;
  float scratch[kMaxFloatsPerRead];
  const size_t bytes = count * sizeof(float);
  // Reading into scratch keeps a short read from leaving half a value in the caller's array.
  if (read(context, scratch, bytes, sizeof(float)) != bytes) return false;
  std::memcpy(out, scratch, bytes);
  return true;
}

bool NiValueWriter::WriteFloats(const float* values, size_t count) const {
  if (!write) return false;
  const size_t bytes = count * sizeof(float);
  return write(context, values, bytes, sizeof(float)) == bytes;
}

bool NiLoadFloat3(const NiValueReader& reader, float out[3]) { return reader.ReadFloats(out, 3); }

std::string NiFormatLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It runs on a copy because vsnprintf uses up its argument list,
  // which the second pass still needs.
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line;
  // A formatting error or an empty result yields an empty string.
  if (needed > 0) {
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    line.assign(buffer.data(), static_cast<size_t>(needed));
  }
  va_end(args);
  return line;
}

std::string NiDescribeFloat3(const char* label, const float values[3]) {
  return NiFormatLine("%s = (%g,%g,%g)", label ? label : "", values[0], values[1], values[2]);
}

void FillSqrtMantissaTable(uint32_t table[256]) {
  for (uint32_t i = 0; i < 128; ++i) {
    // Floats whose top 16 bits are 0x3F80 | i (1.0 up to 2.0) and 0x4000 | i
    // (2.0 up to 4.0).
    const uint32_t low = (0x3F80u | i) << 16;
    const uint32_t high = (0x4000u | i) << 16;
    float value, root;
    uint32_t bits;
    std::memcpy(&value, &low, sizeof value);
    root = std::sqrt(value);
    std::memcpy(&bits, &root, sizeof bits);
    // Roots of 1.0 up to 4.0 lie from 1.0 up to 2.0, so they share one exponent and the mantissa
    // alone identifies them: entry 0 is 0, and entry 128, from sqrt(2), is 0x3504F3.
    table[i] = bits & 0x7FFFFFu;
    std::memcpy(&value, &high, sizeof value);
    root = std::sqrt(value);
    std::memcpy(&bits, &root, sizeof bits);
    table[128 + i] = bits & 0x7FFFFFu;
  }
}

uint32_t* BuildSqrtMantissaTable() {
  auto* table = new (std::nothrow) uint32_t[256];
  if (table) FillSqrtMantissaTable(table);
  return table;
}

void FreeSqrtMantissaTable(uint32_t* table) { delete[] table; }
