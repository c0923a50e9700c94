/*
 * Declares the Lua entry points that set up, run, query and end a dodgeball match; each returns
 * its number of pushed results, one for the queries and otherwise none.
 */
#pragma once
// The dodgeball match's script commands.
extern "C" {
#include <lua.h>
}

int ScriptCmd_DodgeballInit(lua_State* L);
int ScriptCmd_DodgeballTerm(lua_State* L);
int ScriptCmd_DodgeballStartGame(lua_State* L);
int ScriptCmd_DodgeballIsActive(lua_State* L);
int ScriptCmd_DodgeballSetPed(lua_State* L);
int ScriptCmd_DodgeballEndGame(lua_State* L);
int ScriptCmd_DodgeballGetWinner(lua_State* L);
int ScriptCmd_DodgeballEnableCamera(lua_State* L);
int ScriptCmd_DodgeballEnableHud(lua_State* L);
int ScriptCmd_DodgeballPause(lua_State* L);
int ScriptCmd_DodgeballHelpMsg(lua_State* L);
