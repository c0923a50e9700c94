#pragma once
// Small helpers the engine's value types share: the byte source and sink that
// a scene-file stream lends them, bounded description lines, and the
// square-root mantissa table behind the fast vector normalisation.
#include <cstddef>
#include <cstdint>
#include <string>

// A byte source lent by a stream. `read` moves `bytes` bytes made of
// `componentSize`-byte values (the stream swaps each value when the file's
// byte order differs from ours) and returns the bytes it moved.
struct NiValueReader {
  void* context = nullptr;
  size_t (*read)(void* context, void* buffer, size_t bytes, size_t componentSize) = nullptr;

  // At most 16 floats per call. All or nothing: on a short read `out` is
  // left as it was and the result is false.
  bool ReadFloats(float* out, size_t count) const;
};

// A byte sink lent by a stream; `write` takes values in our byte order and
// returns the bytes it accepted.
struct NiValueWriter {
  void* context = nullptr;
  size_t (*write)(void* context, const void* buffer, size_t bytes, size_t componentSize) = nullptr;

  bool WriteFloats(const float* values, size_t count) const;
};

// A three-float value (point or colour) from a stream: each float swapped on
// its own. False, with `out` untouched, when the stream runs short.
bool NiLoadFloat3(const NiValueReader& reader, float out[3]);

// printf-style formatting into a string sized for the result, so a long label
// or value is never cut or written past a buffer.
std::string NiFormatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "%s = (%g,%g,%g)"
std::string NiDescribeFloat3(const char* label, const float values[3]);

// A new table of 256 entries (freed with FreeSqrtMantissaTable): entry i
// (0-127) is the 23-bit mantissa of sqrt(1 + i/128), entry 128 + i that of
// sqrt(2 + i/64). Null when memory runs out.
uint32_t* BuildSqrtMantissaTable();
void FreeSqrtMantissaTable(uint32_t* table);
// Fills a caller's table with the same entries.
void FillSqrtMantissaTable(uint32_t table[256]);
