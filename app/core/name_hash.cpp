/*
 * Both overloads put their bytes through Fold and drop the top bit, so a name gets the same key
 * whether it is terminated or cut off by a length.
 */
#include "app/core/name_hash.h"

#include "platform/log.h"

namespace {

inline uint32_t Fold(uint32_t h, char byte) {
  int8_t c = static_cast<int8_t>(byte);
  // "ab" and "AB" both give 65 * 131 + 66 = 8581.
  if (c >= 'a' && c <= 'z') c = static_cast<int8_t>(c - ('a' - 'A'));
  // Bytes above 127 add a negative value; the arithmetic wraps.
  return h * 131u + static_cast<uint32_t>(static_cast<int32_t>(c));
}

}  // namespace

HashID ComputeNameHash(const char* name) {
  if (!name) {
    plat::Log("ComputeNameHash: null name, key 0");
    return 0;
  }
  uint32_t h = 0;
  for (const char* p = name; *p; ++p) h = Fold(h, *p);
  return h & 0x7FFFFFFFu;
}

HashID ComputeNameHash(const char* name, size_t length) {
  if (!name) {
    plat::Log("ComputeNameHash: null name, key 0");
    return 0;
  }
  uint32_t h = 0;
  for (size_t i = 0; i < length && name[i]; ++i) h = Fold(h, name[i]);
  return h & 0x7FFFFFFFu;
}
