/*
 * Declares the Lua entry points for three fairground minigames, so that they can be bound as
 * script functions. Each reads its arguments from the Lua state and returns how many results it
 * pushed: three for the target position, one for the other queries and none for the rest.
 */
#pragma once
// The darts aim's, keep-ups' and lock picking's script commands.
extern "C" {
#include <lua.h>
}

int ScriptCmd_MGDartsStartAiming(lua_State* L);
int ScriptCmd_MGDartsStopAiming(lua_State* L);
int ScriptCmd_MGDartsIsAiming(lua_State* L);
int ScriptCmd_MGDartsGetTargetPos(lua_State* L);
int ScriptCmd_MGDartsGetTargetPoints(lua_State* L);
int ScriptCmd_MGDartsSetPoints(lua_State* L);
int ScriptCmd_MGDartsSetDart(lua_State* L);
int ScriptCmd_MGDartsSetGame(lua_State* L);
int ScriptCmd_MGDartsRemoveProjectiles(lua_State* L);
int ScriptCmd_MGLockSetCombo(lua_State* L);
int ScriptCmd_MGKeepUpsAddAction(lua_State* L);
int ScriptCmd_MGKeepUpsStartSeq(lua_State* L);
int ScriptCmd_MGKeepUpsGetLastAction(lua_State* L);
int ScriptCmd_MGKeepUpsSetSpeedScale(lua_State* L);
int ScriptCmd_MGKeepUpsSetFuncs(lua_State* L);
