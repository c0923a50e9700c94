#pragma once
// The clock gate, the time-of-day override, pausing the simulation for
// scripted sequences, the pre-made cutscenes and the in-game cinematics
// (NIS) that mark the live world as playing a scene.
extern "C" {
#include <lua.h>
}

// The NIS flag: on from EnterNIS until ExitNIS, a mission's end or the
// game's re-initialisation.
bool IsNISActive();
void ClearNISFlag();

// The cutscene viewer's table size and name as scripts last set them.
int ScriptCutsceneViewerTableSize();
const char* ScriptCutsceneViewerName();
// Back to the values at program start.
void ResetClockCutsceneCommandState();

int ScriptCmd_ClockSetEnableMission(lua_State* L);
int ScriptCmd_NormalizedTimeOverride(lua_State* L);
int ScriptCmd_NormalizedTimeOverrideSet(lua_State* L);
int ScriptCmd_PauseSimulation(lua_State* L);
int ScriptCmd_UnpauseSimulation(lua_State* L);
int ScriptCmd_LoadCutscene(lua_State* L);
int ScriptCmd_LoadCutsceneSound(lua_State* L);
int ScriptCmd_StartCutscene(lua_State* L);
int ScriptCmd_StopCutscene(lua_State* L);
int ScriptCmd_GetCutsceneTime(lua_State* L);
int ScriptCmd_GetCutsceneRunning(lua_State* L);
int ScriptCmd_CutSceneSetActionNode(lua_State* L);
int ScriptCmd_CutSetCutsceneTableSize(lua_State* L);
int ScriptCmd_CutSetCutsceneName(lua_State* L);
int ScriptCmd_AddPAnimToNextCutscene(lua_State* L);
int ScriptCmd_SetAmbientPedsIgnoreStimuli(lua_State* L);
int ScriptCmd_StopAmbientPedAttacks(lua_State* L);
int ScriptCmd_EnterNIS(lua_State* L);
int ScriptCmd_ExitNIS(lua_State* L);
int ScriptCmd_IsCutsceneLoaded(lua_State* L);
