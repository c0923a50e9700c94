// The surface data reader over arbitrary text: every count and line is
// bounded, the class table never grows past the surface ids.
#include <cstdint>
#include <cstdlib>

#include "platform/log.h"
#include "world/collision/surface_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  SurfaceDataMgr m;
  m.Load(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (!m.loaded || m.properties.size() > static_cast<size_t>(kSurfaceDataMaxEntries)) std::abort();
  for (int32_t p : m.properties)
    if (p & ~0x3F) std::abort();
  return 0;
}
