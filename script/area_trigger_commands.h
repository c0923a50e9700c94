#pragma once
// The area commands on triggers of the level data and on the area
// transition manager, the extra scene, collision and special entities an
// area loads, the pathable ground, the streaming question and the clearing
// of peds, vehicles, explosions and projectiles scripts ask of an area.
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
int ScriptCmd_AreaSetNodesSwitchedOffInTrigger(lua_State* L);
int ScriptCmd_AreaSetSavePointLocation(lua_State* L);
int ScriptCmd_AreaRegisterAreaScript(lua_State* L);
int ScriptCmd_AreaGetPlayerPositionBeforeStore(lua_State* L);
int ScriptCmd_AreaCancelStoredTransition(lua_State* L);
int ScriptCmd_AreaDoorTransitionFix(lua_State* L);
int ScriptCmd_AreaAddExtraScene(lua_State* L);
int ScriptCmd_AreaRemoveExtraScene(lua_State* L);
int ScriptCmd_AreaLoadCollision(lua_State* L);
int ScriptCmd_AreaIsCollisionLoaded(lua_State* L);
int ScriptCmd_AreaRegisterAnimProps(lua_State* L);
int ScriptCmd_AreaLoadSpecialEntities(lua_State* L);
int ScriptCmd_AreaEnsureSpecialEntitiesAreCreated(lua_State* L);
int ScriptCmd_AreaEnsureSpecialEntitiesAreCreatedWithOverride(lua_State* L);
int ScriptCmd_AreaSetPathableInRadius(lua_State* L);
int ScriptCmd_AreaClearAllPeds(lua_State* L);
int ScriptCmd_AreaClearAllVehicles(lua_State* L);
int ScriptCmd_AreaClearAllExplosions(lua_State* L);
