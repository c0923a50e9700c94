/*
 * Turns each listed key name into a hash held in g_keys, which FrontEndKeyHash reads by enum
 * value, giving 0 for an index out of range.
 */
#include "frontend/front_end_keys.h"

namespace {
HashID g_keys[kFrontEndKeyCount] = {};
const char* const kNames[kFrontEndKeyCount] = {
#define FE_KEY_NAME(name) #name,
    FRONT_END_FIXED_KEYS(FE_KEY_NAME)
#undef FE_KEY_NAME
};
}  // namespace

void ComputeFrontEndKeys() {
  for (int i = 0; i < kFrontEndKeyCount; ++i) g_keys[i] = ComputeNameHash(kNames[i]);
}

HashID FrontEndKeyHash(FrontEndKey key) {
  return key >= 0 && key < kFrontEndKeyCount ? g_keys[key] : 0;
}
