#pragma once
// The area scripts' population numbers: an override of the active numbers,
// and the way back to the area's own.
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaOverridePopulation(lua_State* L);
int ScriptCmd_AreaRevertToDefaultPopulation(lua_State* L);
