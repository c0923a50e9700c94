/*
 * Each handler takes the calling script's Lua state and returns how many results it pushed: three
 * for the hit position, one for the hit target and none for the others, as Lua requires.
 */
#pragma once
// The penalty kick's script commands.
extern "C" {
#include <lua.h>
}

int ScriptCmd_SoccerPSetPed(lua_State* L);
int ScriptCmd_SoccerPSetProjectile(lua_State* L);
int ScriptCmd_SoccerPStartAiming(lua_State* L);
int ScriptCmd_SoccerPStopAiming(lua_State* L);
int ScriptCmd_SoccerPSetGoalArea(lua_State* L);
int ScriptCmd_SoccerPSetTargetCount(lua_State* L);
int ScriptCmd_SoccerPSetTarget(lua_State* L);
int ScriptCmd_SoccerPSetMeterSpeed(lua_State* L);
int ScriptCmd_SoccerPGetHitPos(lua_State* L);
int ScriptCmd_SoccerPGetHitTarget(lua_State* L);
int ScriptCmd_SoccerPSetBallsToKick(lua_State* L);
int ScriptCmd_SoccerPSetHealthBarPosition(lua_State* L);
int ScriptCmd_SoccerPSetPedsHealthBar(lua_State* L);
