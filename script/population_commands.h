#pragma once
// The area scripts' population numbers: an override of the active numbers,
// and the way back to the area's own; the population triggers they switch
// on and off, and the manager's switches they set and read.
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaOverridePopulation(lua_State* L);
int ScriptCmd_AreaRevertToDefaultPopulation(lua_State* L);
int ScriptCmd_AreaActivatePopulationTrigger(lua_State* L);
int ScriptCmd_AreaDeactivatePopulationTrigger(lua_State* L);
int ScriptCmd_AreaDeteriorateAttitudeForPopTriggerPedType(lua_State* L);
int ScriptCmd_AreaOverridePopulationPedType(lua_State* L);
int ScriptCmd_AreaSetPopulationSexGeneration(lua_State* L);
int ScriptCmd_AreaGetPopulationEvaluatesTriggersIn3D(lua_State* L);
int ScriptCmd_AreaSetPopulationEvaluatesTriggersIn3D(lua_State* L);
int ScriptCmd_AreaGetPopulationCullDistance(lua_State* L);
