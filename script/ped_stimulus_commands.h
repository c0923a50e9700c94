#pragma once
// The ped commands on broadcast stimuli and the stimuli a ped caused.
extern "C" {
#include <lua.h>
}

int ScriptCmd_PedAddBroadcastStimulus(lua_State* L);
int ScriptCmd_PedRemoveBroadcastStimulus(lua_State* L);
int ScriptCmd_PedIgnoreStimuli(lua_State* L);
int ScriptCmd_PedHasJustKilledPedOfType(lua_State* L);
int ScriptCmd_PedHasGeneratedStimulusOfType(lua_State* L);
int ScriptCmd_PedRemoveStimulus(lua_State* L);
