// The attitude and excluder table readers over arbitrary text: the first
// byte picks the reader (odd: excluders), the rest is the file. Every answer
// of the attitude table is then read, so a stored value out of its range
// shows.
#include <cstdint>
#include <cstdlib>

#include "ai/paths/attitude_manager.h"
#include "ai/paths/excluder_manager.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const uint32_t length = static_cast<uint32_t>(size - 1);
  if (data[0] & 1) {
    CExcluderManager::LoadText(text, length);
    for (const CExcluderManager::Zone& z : CExcluderManager::zones)
      if (z.category < -1 || z.category >= kExcluderCategoryCount) std::abort();
    CExcluderManager::Clear();
    return 0;
  }
  CAttitudeManager::Initialise();
  CAttitudeManager::ReadDefaults(text, length);
  for (int32_t from = -1; from <= 14; ++from)
    for (int32_t to = -1; to <= 14; ++to) {
      const int32_t level = CAttitudeManager::GetAttitude(from, to);
      if (level < -1 || level > 4) std::abort();
    }
  CAttitudeManager::Shutdown();
  return 0;
}
