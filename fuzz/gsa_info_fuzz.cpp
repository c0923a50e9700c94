// The area light table reader over arbitrary bytes: every light it keeps has
// a record, and a partner that names a light of the same area.
#include <cstdint>

#include "engine/core/ni_init.h"
#include "platform/log.h"
#include "render/light_table.h"

namespace {
bool Setup() {
  plat::SetLogMuted(true);
  NiInit(nullptr);
  return true;
}
LightArea g_areas[kLightAreaCount];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 20)) return 0;
  const uint32_t read = ReadLightTable(data, size, g_areas);
  uint32_t kept = 0;
  for (const LightArea& area : g_areas) {
    if (!area.loaded && !area.lights.empty()) __builtin_trap();
    for (const LightEntry& e : area.lights) {
      if (!e.record) __builtin_trap();
      if (e.partner < -1 || e.partner >= int32_t(area.lights.size())) __builtin_trap();
    }
    kept += uint32_t(area.lights.size());
  }
  if (kept != read) __builtin_trap();
  return 0;
}
