// The surface step-effect file over arbitrary bytes: every section the
// reader admits is stored, then every surface's entries are read back.
#include <cstddef>
#include <cstdint>

#include "app/core/text_archive.h"
#include "fx/surface_step_effects.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SetLogMuted(true);
  if (size > 1u << 20) return 0;
  SurfaceStepEffectTable table;
  TextFileArchive archive(data, static_cast<uint32_t>(size));
  table.LoadArchive(archive);
  volatile uint32_t sum = 0;
  for (int s = -1; s <= SurfaceStepEffectTable::kSurfaces; ++s)
    sum = sum + table.GetStepEffect(s) + table.GetSnowFootprint(s) + table.GetLeavingFootprint(s) +
          (table.HasStepEffect(s) ? 1u : 0u);
  return 0;
}
