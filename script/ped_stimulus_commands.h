#pragma once
// The ped commands on broadcast stimuli and the stimuli a ped caused,
// whether a ped noticed the player, and its social overrides and callbacks.
#include <cstdint>

extern "C" {
#include <lua.h>
}

int ScriptCmd_PedAddBroadcastStimulus(lua_State* L);
int ScriptCmd_PedRemoveBroadcastStimulus(lua_State* L);
int ScriptCmd_PedIgnoreStimuli(lua_State* L);
int ScriptCmd_PedHasJustKilledPedOfType(lua_State* L);
int ScriptCmd_PedHasGeneratedStimulusOfType(lua_State* L);
int ScriptCmd_PedRemoveStimulus(lua_State* L);
int ScriptCmd_PedIsAlerted(lua_State* L);
int ScriptCmd_PedSocialOverrideLoad(lua_State* L);
int ScriptCmd_PedUseSocialOverride(lua_State* L);
int ScriptCmd_PedOverrideSocialResponseToStimulus(lua_State* L);
int ScriptCmd_PedRegisterSocialCallback(lua_State* L);
int ScriptCmd_PedSocialKeepAlive(lua_State* L);
int ScriptCmd_PedSetSocialSubtitlesEnable(lua_State* L);

class CPed;
// The scripts' social callbacks, as the social conditions ask for them
// (through the script service): one per ped and social action 0..25.
bool PedHasSocialCallback(const CPed* ped, int32_t action);
void RunPedSocialCallback(CPed* ped, int32_t action);
// The social-speech track may show its line as text.
bool SocialSubtitlesOn();
// Every social callback let go and the subtitles switched off (restart, tests).
void ResetPedSocialScriptState();
