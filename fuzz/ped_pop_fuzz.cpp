// The population file's reader over arbitrary text, then the weighted choice
// of every record it filled; then the same bytes as a trigger's population
// block read through the text archive.
#include <cstdint>

#include "ai/population/population_info.h"
#include "app/core/text_archive.h"
#include "app/game_state.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    ResetAllGameState();
    return true;
  }();
  (void)once;
  static PedPopSettings settings;
  static CAreaPopulationInfo areas[64];
  settings = PedPopSettings();
  for (CAreaPopulationInfo& a : areas) a = CAreaPopulationInfo();
  ParsePedPop(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), settings, areas);
  for (CAreaPopulationInfo& a : areas) {
    for (CPopulationInfo& r : a.periods) {
      if (r.weightCount > 12) __builtin_trap();
      const int32_t f = r.ChooseWeighted();
      if (f < -1 || f >= kPopulationFactionCount) __builtin_trap();
      for (int32_t i = -1; i <= 12; ++i)
        if (r.CountOf(i) < 0 || r.CountOf(i) > 255) __builtin_trap();
    }
  }
  ResetAreaPopulationPool();
  TextFileArchive archive(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (CAreaPopulationInfo* sets = ReadTriggerPopulationData(archive)) {
    for (CPopulationInfo& r : sets->periods)
      if (r.weightCount > 12) __builtin_trap();
    FreeAreaPopulationInfo(sets);
  }
  plat::ClearLog();
  return 0;
}
