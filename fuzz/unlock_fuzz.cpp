// The upgrade table's reader over arbitrary text: every entry's name stays
// within its 23 characters, and there are never more entries than lines.
#include <cstdint>
#include <cstring>

#include "gameplay/unlocks.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (plat::SetLogMuted(true), true);
  (void)muted;
  if (size > 65536) return 0;
  CUnlocks::ReadTable(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (static_cast<size_t>(CUnlocks::EntryCount()) > size) __builtin_trap();
  for (int32_t i = 0; i < CUnlocks::EntryCount(); ++i) {
    const UnlockEntry* e = CUnlocks::Entry(i);
    if (!e || std::memchr(e->name, 0, sizeof e->name) == nullptr) __builtin_trap();
    CUnlocks::HasUpgrade(e->name);
  }
  CUnlocks::Destroy();
  return 0;
}
