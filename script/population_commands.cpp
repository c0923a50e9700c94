/*
 * Turns script arguments into calls on CPopulationManager, which holds all the state; nothing is
 * kept here between calls. Two commands build the same thirteen-entry array, the total first and
 * then one count per faction, and hand it to SetOverride, which ClearOverride takes back. The
 * trigger commands first resolve their argument to a trigger with population data and do nothing
 * without one. Bad factions are logged and refused.
 */
#include "script/population_commands.h"

#include <cstdint>

#include "ai/population/population_info.h"
#include "ai/population/population_manager.h"
#include "peds/ped_services.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "world/region/triggers.h"

namespace {
// A live trigger of the level data that carries a population set.
Trigger* PopulationTriggerArg(lua_State* L, int i) {
  // Without this test a nil or a string could be read as some trigger's index.
  if (!LuaIsNumber(L, i)) return nullptr;
  Trigger* t = GetTriggerByIndex(LuaGetInt(L, i));
  return t && t->populationData ? t : nullptr;
}
}  // namespace

int ScriptCmd_AreaOverridePopulation(lua_State* L) {
  // The total, then the twelve factions' counts.
  int32_t values[13];
  // Negative counts are gathered into one flag, so a call with several of them logs a single line.
  bool negative = false;
  for (int i = 0; i < 13; ++i) {
    values[i] = LuaGetIntOrDefault(L, i, 0);
    if (values[i] < 0) {
      negative = true;
      values[i] = 0;
    }
  }
  if (negative) plat::Log("AreaOverridePopulation: negative counts are taken as 0");
  // The total is passed on as the script gave it and is not compared with the sum of the twelve
  // counts.
  CPopulationManager::SetOverride(values);
  return 0;
}

int ScriptCmd_AreaRevertToDefaultPopulation(lua_State*) {
  CPopulationManager::ClearOverride();
  return 0;
}

int ScriptCmd_AreaActivatePopulationTrigger(lua_State* L) {
  if (Trigger* t = PopulationTriggerArg(L, 0))
    CPopulationManager::AddTrigger(t, static_cast<CAreaPopulationInfo*>(t->populationData));
  return 0;
}

int ScriptCmd_AreaDeactivatePopulationTrigger(lua_State* L) {
  if (const Trigger* t = PopulationTriggerArg(L, 0)) CPopulationManager::RemoveTrigger(t);
  return 0;
}

// Faction 15 is "none"; anything past it would name no attitude row.
int ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType(lua_State* L) {
  const Trigger* t = PopulationTriggerArg(L, 0);
  if (!t || !LuaIsNumber(L, 1)) return 0;
  const int32_t faction = LuaGetInt(L, 1);
  // The "none" value itself is accepted here, so the bound is inclusive, unlike the check in
  // AreaOverridePopulationPedType.
  if (faction < 0 || faction > kNoDeteriorationFaction) {
    plat::Log("AreaDeteriorateAttitudeForPopTriggerPedType: faction %d refused", faction);
    return 0;
  }
  CPopulationManager::SetTriggerDeteriorationFaction(t, faction);
  return 0;
}

int ScriptCmd_AreaOverridePopulationPedType(lua_State* L) {
  if (!LuaIsNumber(L, 0) || !LuaIsNumber(L, 1)) return 0;
  const int32_t faction = LuaGetInt(L, 0), count = LuaGetInt(L, 1);
  if (faction < 0 || faction >= kPopulationFactionCount || count < 0) {
    plat::Log("AreaOverridePopulationPedType: faction %d, count %d refused", faction, count);
    return 0;
  }
  float at[3] = {};
  FindPlayerCoors(at);
  // The numbers to start from are those of the record active at the player's position. Without a
  // record there is nothing to copy, and no override is set.
  const CPopulationInfo* record =
      CPopulationManager::SelectActiveRecord(CVector(at[0], at[1], at[2]));
  if (!record) return 0;
  int32_t values[13] = {};
  // Summed in 64 bits because a script's count may be close to INT32_MAX; the result is capped
  // when it goes into the total.
  int64_t total = 0;
  for (int32_t f = 0; f < kPopulationFactionCount; ++f) {
    // Faction f sits at f + 1 because entry 0 is the total. With faction 2 and count 5, values[3]
    // becomes 5 and the other factions keep the record's counts.
    values[f + 1] = f == faction ? count : record->CountOf(f);
    total += values[f + 1];
  }
  values[0] = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
  CPopulationManager::SetOverride(values);
  return 0;
}

int ScriptCmd_AreaSetPopulationSexGeneration(lua_State* L) {
  CPopulationManager::SetSexGeneration(LuaGetBool(L, 0), LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_AreaGetPopulationEvaluatesTriggersIn3D(lua_State* L) {
  LuaPushBool(L, CPopulationManager::GetTriggersIn3D() ? 1 : 0);
  return 1;
}

int ScriptCmd_AreaSetPopulationEvaluatesTriggersIn3D(lua_State* L) {
  CPopulationManager::SetTriggersIn3D(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_AreaGetPopulationCullDistance(lua_State* L) {
  LuaPushFloat(L, CPopulationManager::GetCullDistance());
  return 1;
}
