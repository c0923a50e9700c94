// The HUD table over arbitrary bytes: every component kind loads its record
// by name, so a record cut short or outside the file is caught.
#include <cstddef>
#include <cstdint>

#include "app/core/binary_table.h"
#include "hud/hud_component.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (plat::SetLogMuted(true), true);
  (void)quiet;
  if (size >= kSharedFileBufferSize) return 0;
  HtbArchive* a = LoadHtbArchiveFromMemory(data, static_cast<uint32_t>(size));
  if (!a) return 0;
  for (int kind = 0; kind < kHudKindCount; ++kind) {
    HUDComponent* c = CreateHUDComponent(kind);
    a->LoadRecord(c, GetHUDComponentKindName(kind));
    delete c;
  }
  DeleteHtbArchive(a);
  return 0;
}
