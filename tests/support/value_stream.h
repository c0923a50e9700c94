#pragma once
// In-memory byte source and sink for the engine value types' stream forms:
// little-endian bytes, or big-endian ones with each value swapped on reading.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/ni_maths_utils.h"

struct MemoryValueStream {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  bool bigEndian = false;
  size_t writeLimit = SIZE_MAX;  // bytes the sink accepts before it fails

  static size_t Read(void* context, void* buffer, size_t count, size_t componentSize) {
    auto* self = static_cast<MemoryValueStream*>(context);
    const size_t moved = std::min(count, self->bytes.size() - self->position);
    std::memcpy(buffer, self->bytes.data() + self->position, moved);
    self->position += moved;
    if (self->bigEndian && componentSize > 1) {
      auto* p = static_cast<uint8_t*>(buffer);
      for (size_t i = 0; i + componentSize <= moved; i += componentSize)
        std::reverse(p + i, p + i + componentSize);
    }
    return moved;
  }
  static size_t Write(void* context, const void* buffer, size_t count, size_t /*componentSize*/) {
    auto* self = static_cast<MemoryValueStream*>(context);
    const size_t room =
        self->writeLimit > self->bytes.size() ? self->writeLimit - self->bytes.size() : 0;
    const size_t moved = std::min(count, room);
    const auto* p = static_cast<const uint8_t*>(buffer);
    self->bytes.insert(self->bytes.end(), p, p + moved);
    return moved;
  }

  NiValueReader Reader() { return {this, &Read}; }
  NiValueWriter Writer() { return {this, &Write}; }

  // Appends floats as little-endian (or big-endian) bytes, as a file holds them.
  void PutFloats(std::initializer_list<float> values) {
    for (float v : values) {
      uint8_t b[4];
      std::memcpy(b, &v, 4);
      if (bigEndian) std::reverse(b, b + 4);
      bytes.insert(bytes.end(), b, b + 4);
    }
  }
  std::vector<float> Floats() const {
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
  }
};
