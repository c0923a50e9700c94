// The surface effect table reader over arbitrary text; every cell is then
// read back through the look-up.
#include <cstdint>

#include "platform/log.h"
#include "world/entities/surface_effect_table.h"

namespace {
uint16_t Find(const char* name) { return static_cast<uint16_t>(name[0]); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), SetSurfaceEffectFinder(Find), true);
  (void)ready;
  if (size > (1u << 20)) return 0;
  CSurfaceEffectTable::Read(data, static_cast<uint32_t>(size));
  const int32_t n = CSurfaceEffectTable::GetNameCount();
  if (n < 0 || n > kSurfaceEffectColumnsMax) __builtin_trap();
  uint32_t sum = 0;
  for (int32_t s = 0; s < kSurfaceEffectSections; ++s)
    for (int32_t r = 0; r < kSurfaceEffectRows; ++r)
      for (int32_t c = 0; c < n; ++c) sum += CSurfaceEffectTable::GetEffect(s, r, c);
  (void)sum;
  CSurfaceEffectTable::ResetState();
  return 0;
}
