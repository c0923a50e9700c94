// The handling table's reader over arbitrary text: every line kind, refusals and the derived
// values, with the table's counts checked after each load.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "vehicles/handling_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  if (size >= kHandlingFileCapacity) return 0;
  static HandlingManager manager;
  std::memset(static_cast<void*>(&manager), 0, sizeof(manager));
  std::string text(reinterpret_cast<const char*>(data), size);
  manager.LoadHandlingText(text.c_str(), static_cast<uint32_t>(text.size()));
  for (const HandlingRecord& r : manager.records)
    if (r.gearTable.gearCount > kMaxHandlingGears) __builtin_trap();
  plat::ClearLog();
  return 0;
}
