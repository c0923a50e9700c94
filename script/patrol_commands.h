#pragma once
// Patrol paths for area scripts: a path is named by its index in the PATH
// table; a path that is not loaded, or has no patrol, changes nothing.
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaInitPatrolPath(lua_State* L);
int ScriptCmd_AreaDisablePatrolPath(lua_State* L);
int ScriptCmd_AreaEnablePatrolPath(lua_State* L);
int ScriptCmd_AreaSetActivePatrolPathHours(lua_State* L);
int ScriptCmd_AreaDisableAllPatrolPaths(lua_State* L);
int ScriptCmd_AreaEnableAllPatrolPaths(lua_State* L);
int ScriptCmd_AreaClearPatrolPaths(lua_State* L);
int ScriptCmd_AreaPatrolPathShowVisionCones(lua_State* L);
