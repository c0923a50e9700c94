#pragma once
// The area commands on triggers of the level data and on the area
// transition manager, with the streaming question and the projectile
// clearing scripts ask of an area.
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaTriggerIsValid(lua_State* L);
int ScriptCmd_GetAnchorPosition(lua_State* L);
int ScriptCmd_GetIsMissionSpecific(lua_State* L);
int ScriptCmd_AreaSetTriggerMonitoringRules(lua_State* L);
int ScriptCmd_AreaSetDoorPathableToPeds(lua_State* L);
int ScriptCmd_AreaIsLoading(lua_State* L);
int ScriptCmd_AreaSignalAreaTransitionReadyToLoad(lua_State* L);
int ScriptCmd_AreaForceLoadAreaByAreaTransition(lua_State* L);
int ScriptCmd_AreaDisableCameraControlForTransition(lua_State* L);
int ScriptCmd_AreaTransitionDestination(lua_State* L);
int ScriptCmd_AreaGetTransitionTime(lua_State* L);
int ScriptCmd_AreaGetVisible(lua_State* L);
int ScriptCmd_AreaLoad(lua_State* L);
int ScriptCmd_IsStreamingBusy(lua_State* L);
int ScriptCmd_AreaClearAllProjectiles(lua_State* L);
