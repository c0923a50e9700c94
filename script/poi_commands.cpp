// The commands scripts use on points of interest: the area's event points the
// scripts start and stop, the manager's switches, and a ped's own POI link.
// A point argument is a store index (-2 the scripted POI).
#include <cfloat>

#include "ai/perception/ped_ai_state.h"
#include "ai/population/population_manager.h"
#include "gameplay/poi_manager.h"
#include "peds/ped.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "script/poi_commands.h"
#include "world/entities/points_of_interest.h"

namespace {

// A non-number, nil included, gives null here without asking the store, so it is not read as some
// index. Callers then answer a fallback value or do nothing.
CPOI* POIArg(lua_State* L, int i) {
  return LuaIsNumber(L, i) ? CPOIManager::GetPOI(LuaGetInt(L, i)) : nullptr;
}

// The cast gives null for a missing point and also for a point that is no CStaticPOI, so the name
// command needs just one null test.
const CStaticPOI* StaticPOIArg(lua_State* L, int i) {
  return dynamic_cast<const CStaticPOI*>(POIArg(L, i));
}

void PushPosition(lua_State* L, const CVector& at) {
  LuaPushFloat(L, at.x);
  LuaPushFloat(L, at.y);
  LuaPushFloat(L, at.z);
}

}  // namespace

// --- The area's event points ------------------------------------------------------

int ScriptCmd_AreaGetScriptedPOIPointToActivate(lua_State* L) {
  // The kind stays kNoType unless there is exactly one argument and it is a number. With two
  // arguments the first is ignored too.
  int32_t kind = CPOI::kNoType;
  if (LuaGetArgCount(L) == 1 && !LuaIsNil(L, 0) && LuaIsNumber(L, 0)) kind = LuaGetInt(L, 0);
  LuaPushInt(L, CPOIManager::ActivateScriptedPOINear(kind));
  return 1;
}

int ScriptCmd_AreaPOISetActivation(lua_State* L) {
  if (CPOI* poi = POIArg(L, 0)) poi->SetActive(LuaGetBool(L, 1));
  return 0;
}

// A point that cannot be found counts as not active here, and as deactivated in the command below,
// so the two answers stay opposites.
int ScriptCmd_AreaPOIGetActivation(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  LuaPushBool(L, poi && poi->active);
  return 1;
}

int ScriptCmd_AreaPOIDeactivated(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  LuaPushBool(L, !poi || !poi->active);
  return 1;
}

int ScriptCmd_AreaPOICompareName(lua_State* L) {
  const CStaticPOI* poi = StaticPOIArg(L, 0);
  const char* name = LuaGetString(L, 1);
  // Names are compared by hash, not by text: the point keeps nameKey, so the script's name is
  // hashed the same way first.
  LuaPushBool(L, poi && name && ComputeNameHash(name) == poi->nameKey);
  return 1;
}

int ScriptCmd_AreaPOIGetInterestType(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  // 15 is the answer when there is no such point.
  LuaPushInt(L, poi ? poi->type : 15);
  return 1;
}

int ScriptCmd_AreaPOIGetFaction(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  LuaPushInt(L, poi ? poi->pedType : CPOI::kAnyPedType);
  return 1;
}

int ScriptCmd_AreaPOIGetMaxNumber(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  LuaPushInt(L, poi ? poi->maximum : 0);
  return 1;
}

int ScriptCmd_AreaPOIGetGender(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  LuaPushInt(L, poi ? poi->gender : 0);
  return 1;
}

int ScriptCmd_AreaPOIGetPosition(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  // Three numbers are pushed even with no point, as the return count is fixed at 3. Here the
  // fallback is a default CVector, while POIGetPosXYZ answers FLT_MAX on each axis.
  PushPosition(L, poi ? poi->GetPosition() : CVector());
  return 3;
}

// --- The manager's switches and single POIs -------------------------------------------

int ScriptCmd_POISetSystemEnabled(lua_State* L) {
  CPOIManager::SetEnabled(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_POIGroupsEnabled(lua_State* L) {
  CPopulationManager::SetPOIGroupsEnabled(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_POISetDisablePedProduction(lua_State* L) {
  if (CPOI* poi = POIArg(L, 0)) poi->noProducedPeds = LuaGetBool(L, 1);
  return 0;
}

int ScriptCmd_POISetScriptedPedExitObjective(lua_State* L) {
  constexpr int32_t kWander = 10, kIdle = 9;
  // Any nonzero integer picks objective 10, and zero picks 9.
  if (CPOI* poi = POIArg(L, 0)) poi->exitObjective = LuaGetInt(L, 1) != 0 ? kWander : kIdle;
  return 0;
}

int ScriptCmd_POIGetPosXYZ(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  PushPosition(L, poi ? poi->GetPosition() : CVector(FLT_MAX, FLT_MAX, FLT_MAX));
  return 3;
}

int ScriptCmd_POIClearForPeds(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  // The radius is read as an integer, 0 when left out, and then turned into a float.
  const float radius = static_cast<float>(LuaGetIntOrDefault(L, 1, 0));
  LuaPushBool(L, poi && IsAreaClear(poi->GetPosition(), radius, -1, nullptr));
  return 1;
}

// The scripted POI counts while the scripts use it; a store POI while it lives.
int ScriptCmd_POIIsValid(lua_State* L) {
  const CPOI* poi = POIArg(L, 0);
  bool valid = false;
  if (poi && CPOIManager::IndexOf(poi) == CPOIManager::kScriptedIndex)
    valid = CPOIManager::IsScriptedPOIInUse();
  else if (poi)
    valid = CPOIManager::IsValidPOI(poi);
  LuaPushBool(L, valid);
  return 1;
}

// --- A ped's POI ------------------------------------------------------------------------

int ScriptCmd_PedHasPOI(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // An unknown ped yields no result at all, so the script can tell it from a ped without a POI,
  // which gives false.
  if (!ped) return 0;
  LuaPushBool(L, GetPedPOI(ped) != nullptr);
  return 1;
}

// Event points other than scenarios are the population's, never a script's.
int ScriptCmd_PedSetPOI(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPOI* poi = POIArg(L, 1);
  // Type -1 and the types 4 to 15, both ends included, are refused: 3 and 16 pass this test, 4 and
  // 15 do not.
  if (!ped || !poi || poi->type == -1 || (poi->type >= 4 && poi->type <= 15)) return 0;
  poi->AddPed(ped, LuaGetBoolOrDefault(L, 2, true));
  return 0;
}

int ScriptCmd_PedClearPOI(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // The point to leave is looked up from the ped's own link, so the script passes just the ped. A
  // ped without a POI is left alone.
  if (CPOI* poi = ped ? GetPedPOI(ped) : nullptr) poi->RemovePed(ped);
  return 0;
}
