#pragma once
// The garages scripts define from a trigger's prop and a point list of door
// spots, their switch-off and the two stored vehicles.
extern "C" {
#include <lua.h>
}

int ScriptCmd_GarageClearAll(lua_State* L);
int ScriptCmd_GarageAdd(lua_State* L);
int ScriptCmd_GarageSetIsDeactivated(lua_State* L);
int ScriptCmd_GarageSetStoredVehicle(lua_State* L);
int ScriptCmd_GarageHasStoredVehicle(lua_State* L);
