// The surface grip reader over arbitrary text: a refused file leaves the
// table as it was, and the table stays symmetric.
#include <cstdint>
#include <string_view>

#include "gameplay/surface_table.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (plat::SetLogMuted(true), true);
  (void)once;
  ResetSurfaceState();
  const bool read =
      CSurfaceTable::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int32_t i = 0; i < kAdhesionGroupCount; ++i)
    for (int32_t j = 0; j < kAdhesionGroupCount; ++j) {
      const float a = CSurfaceTable::Adhesion(i, j), b = CSurfaceTable::Adhesion(j, i);
      if (!(a == b || (a != a && b != b))) __builtin_trap();
      if (!read && a != 1.0f) __builtin_trap();
    }
  for (int s = 0; s < 256; ++s)
    (void)CSurfaceTable::GetAdhesiveLimit(static_cast<uint8_t>(s), static_cast<uint8_t>(255 - s));
  plat::ClearLog();
  return 0;
}
