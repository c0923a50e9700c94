/*
 * Declares the handlers that let Lua scripts set up, run and query a race. Each has the signature
 * Lua expects of a C function: it reads its arguments from the state's stack and returns how many
 * results it pushed, 0 for commands and 1 for queries. Racers are named by ped handles. The Lua
 * header sits inside extern "C" so that its functions link with C names.
 */
#pragma once
// The race's script commands.
extern "C" {
#include <lua.h>
}

int ScriptCmd_RaceSetArcade(lua_State* L);
int ScriptCmd_RaceSetupRace(lua_State* L);
int ScriptCmd_RaceAddRacer(lua_State* L);
int ScriptCmd_RaceRemoveRacer(lua_State* L);
int ScriptCmd_RaceSetRacerStats(lua_State* L);
int ScriptCmd_RaceStartRace(lua_State* L);
int ScriptCmd_RaceCleanUpRace(lua_State* L);
int ScriptCmd_RaceHasFinished(lua_State* L);
int ScriptCmd_RaceHasRacerFinished(lua_State* L);
int ScriptCmd_RaceGetRacerLapNum(lua_State* L);
int ScriptCmd_RaceGetDuration(lua_State* L);
int ScriptCmd_RaceGetIdOfRacerInPosition(lua_State* L);
int ScriptCmd_RaceGetPositionInRaceOfRacer(lua_State* L);
int ScriptCmd_RaceGetRacerRaceTime(lua_State* L);
int ScriptCmd_RaceAddShortcutPath(lua_State* L);
int ScriptCmd_RaceAddJumpPath(lua_State* L);
int ScriptCmd_RaceAddNodeToHighlight(lua_State* L);
int ScriptCmd_RaceAddNodeToBottleneck(lua_State* L);
int ScriptCmd_RaceAddJumpNode(lua_State* L);
int ScriptCmd_RaceHUDVisible(lua_State* L);
int ScriptCmd_RaceClearResults(lua_State* L);
int ScriptCmd_RaceAddBarrier(lua_State* L);
int ScriptCmd_RaceAddBoostPoint(lua_State* L);
int ScriptCmd_RaceShowFinishPointOnly(lua_State* L);
int ScriptCmd_RaceDisplayTransition(lua_State* L);
int ScriptCmd_RaceIsTransitionDisplayed(lua_State* L);
int ScriptCmd_RaceDestroyTransition(lua_State* L);
int ScriptCmd_RaceOverridePlayerPos(lua_State* L);
