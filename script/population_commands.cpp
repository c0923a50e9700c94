#include "script/population_commands.h"

#include <cstdint>

#include "ai/population/population_manager.h"
#include "platform/log.h"
#include "script/script_binding.h"

int ScriptCmd_AreaOverridePopulation(lua_State* L) {
  // The total, then the twelve factions' counts.
  int32_t values[13];
  bool negative = false;
  for (int i = 0; i < 13; ++i) {
    values[i] = LuaGetIntOrDefault(L, i, 0);
    if (values[i] < 0) {
      negative = true;
      values[i] = 0;
    }
  }
  if (negative) plat::Log("AreaOverridePopulation: negative counts are taken as 0");
  CPopulationManager::SetOverride(values);
  return 0;
}

int ScriptCmd_AreaRevertToDefaultPopulation(lua_State*) {
  CPopulationManager::ClearOverride();
  return 0;
}
