// The vehicle population file's reader and the trigger block's reader over arbitrary text; every
// record stays within its twelve counts.
#include <cstdint>

#include "app/core/text_archive.h"
#include "app/game_state.h"
#include "platform/log.h"
#include "vehicles/ambient_vehicle_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    ResetAllGameState();
    return true;
  }();
  (void)once;
  // The table is static and outlives the call, so each entry is reset before parsing; otherwise
  // one input's records would show up in the next one's checks.
  static CAreaAmbientVehicleInfo areas[64];
  for (CAreaAmbientVehicleInfo& a : areas) a = CAreaAmbientVehicleInfo();
  const char* text = reinterpret_cast<const char*>(data);
  ParseVehPop(text, static_cast<uint32_t>(size), areas);
  for (CAreaAmbientVehicleInfo& a : areas)
    for (CAmbientVehicleInfo& r : a.periods) {
      if (r.weightCount > 12) __builtin_trap();
      // Each of the fourteen numbers must read back within 0 to 255.
      for (uint32_t i = 0; i < 14; ++i)
        if (r.GetNumber(i) < 0 || r.GetNumber(i) > 255) __builtin_trap();
    }
  // The same bytes are read a second time as a trigger block. That reader can return null; a block
  // it does return is freed once checked.
  TextFileArchive archive(data, static_cast<uint32_t>(size));
  if (CAreaAmbientVehicleInfo* g = ReadTriggerAmbientVehicleData(archive)) {
    for (CAmbientVehicleInfo& r : g->periods)
      if (r.weightCount > 12) __builtin_trap();
    FreeAreaAmbientVehicleInfo(g);
  }
  plat::ClearLog();
  return 0;
}
