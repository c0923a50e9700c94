/*
 * Declares handlers in the shape of Lua's C functions: each takes the state, finds its arguments
 * there and returns how many results it pushed. That is 0 for the commands that change something,
 * 1 for the plain queries and 3 for the dunk tank's target position. The handlers keep nothing
 * between calls; the counts and settings live in the minigames.
 */
#pragma once
// The carnival stalls' and the lawn-mowing job's commands.
extern "C" {
#include <lua.h>
}

int ScriptCmd_CarnivalStrikerMeterStart(lua_State* L);
int ScriptCmd_CarnivalStrikerMeterIsRunning(lua_State* L);
int ScriptCmd_CarnivalStrikerMeterGetLevel(lua_State* L);
int ScriptCmd_CarnivalStrikerMeterSetParams(lua_State* L);
int ScriptCmd_CarnivalBallTossSetCount(lua_State* L);
int ScriptCmd_CarnivalBallTossIncCount(lua_State* L);
int ScriptCmd_CarnivalBallTossDecCount(lua_State* L);
int ScriptCmd_CarnivalBallTossGetCount(lua_State* L);
int ScriptCmd_CarnivalDunkTankGetTargetPos(lua_State* L);
int ScriptCmd_CarnivalDunkTankSetCount(lua_State* L);
int ScriptCmd_CarnivalDunkTankIncCount(lua_State* L);
int ScriptCmd_CarnivalDunkTankDecCount(lua_State* L);
int ScriptCmd_CarnivalDunkTankGetCount(lua_State* L);
int ScriptCmd_CarnivalDunkTankStartAiming(lua_State* L);
int ScriptCmd_CarnivalShootAddNumber(lua_State* L);
int ScriptCmd_LawnMowingSetMinScore(lua_State* L);
int ScriptCmd_LawnMowingSetLawnAreaP2(lua_State* L);
int ScriptCmd_LawnMowingSetLawnArea(lua_State* L);
int ScriptCmd_LawnMowingSetTimer(lua_State* L);
int ScriptCmd_LawnMowingGetPercent(lua_State* L);
