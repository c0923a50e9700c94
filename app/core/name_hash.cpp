#include "app/core/name_hash.h"

HashID ComputeNameHash(const char* name) {
  if (!name) return 0;
  uint32_t h = 0;
  for (const char* p = name; *p; ++p) {
    int8_t c = static_cast<int8_t>(*p);
    if (c >= 'a' && c <= 'z') c = static_cast<int8_t>(c - 32);
    h = h * 131u + static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  return h & 0x7FFFFFFFu;
}
