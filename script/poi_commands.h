/*
 * Declares the handlers through which Lua scripts query and change points of interest and a ped's
 * link to one. They share one shape: arguments are read from the given Lua state, results are
 * pushed onto it, and the returned int is the number of results pushed, which may be 0.
 */
#pragma once
// The points-of-interest commands (script/poi_commands.cpp).
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaGetScriptedPOIPointToActivate(lua_State* L);
int ScriptCmd_AreaPOISetActivation(lua_State* L);
int ScriptCmd_AreaPOIGetActivation(lua_State* L);
int ScriptCmd_AreaPOIDeactivated(lua_State* L);
int ScriptCmd_AreaPOICompareName(lua_State* L);
int ScriptCmd_AreaPOIGetInterestType(lua_State* L);
int ScriptCmd_AreaPOIGetFaction(lua_State* L);
int ScriptCmd_AreaPOIGetMaxNumber(lua_State* L);
int ScriptCmd_AreaPOIGetGender(lua_State* L);
int ScriptCmd_AreaPOIGetPosition(lua_State* L);
int ScriptCmd_POISetSystemEnabled(lua_State* L);
int ScriptCmd_POIGroupsEnabled(lua_State* L);
int ScriptCmd_POISetDisablePedProduction(lua_State* L);
int ScriptCmd_POISetScriptedPedExitObjective(lua_State* L);
int ScriptCmd_POIGetPosXYZ(lua_State* L);
int ScriptCmd_POIClearForPeds(lua_State* L);
int ScriptCmd_POIIsValid(lua_State* L);
int ScriptCmd_PedHasPOI(lua_State* L);
int ScriptCmd_PedSetPOI(lua_State* L);
int ScriptCmd_PedClearPOI(lua_State* L);
