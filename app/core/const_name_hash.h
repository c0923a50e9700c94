#pragma once
// The key of a name written in the code, folded while compiling so that a
// question asked every frame does not hash its name again. The same fold as
// ComputeNameHash: upper-cased a-z, signed bytes, h * 131 + c, 31 bits.
#include <cstdint>

#include "app/core/name_hash.h"

consteval HashID ConstNameHash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p; ++p) {
    int8_t c = static_cast<int8_t>(*p);
    if (c >= 'a' && c <= 'z') c = static_cast<int8_t>(c - ('a' - 'A'));
    h = h * 131u + static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  return h & 0x7FFFFFFFu;
}
