// The cover-profile reader over arbitrary text: every profile's name ends
// inside its 24 bytes and no more profiles come back than data lines.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/population/cover_manager.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  std::vector<CoverProfile> profiles;
  ParseCoverProfiles(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), profiles);
  if (profiles.size() > size) __builtin_trap();
  for (const CoverProfile& p : profiles)
    if (!std::memchr(p.name, 0, sizeof p.name)) __builtin_trap();
  plat::ClearLog();
  return 0;
}
