// The surface hardness reader over arbitrary text: every value it keeps is a
// hardness or -1, and a refused file leaves none.
#include <cstdint>
#include <string_view>

#include "gameplay/surface_table.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (plat::SetLogMuted(true), true);
  (void)once;
  const bool read =
      CSurfaceHardness::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (read != CSurfaceHardness::IsLoaded()) __builtin_trap();
  for (int32_t s = -1; s <= kSurfaceTypeCount; ++s) {
    const int32_t v = CSurfaceHardness::GetHardness(s);
    if (v < -1 || v > 3 || (!read && v != -1)) __builtin_trap();
  }
  plat::ClearLog();
  return 0;
}
