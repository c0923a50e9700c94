#pragma once
// The speech commands of the sound table: ambient and scripted speech events
// by name, one preloaded line held until the script plays it, the speaking
// question, stopping and dropping speech, the filters and the switches.
#include <cstdint>

extern "C" {
#include <lua.h>
}

int ScriptCmd_SoundPlayAmbientSpeechEvent(lua_State* L);
int ScriptCmd_SoundPlayScriptedSpeechEvent(lua_State* L);
int ScriptCmd_SoundPlayScriptedSpeechEvent_2D(lua_State* L);
int ScriptCmd_SoundPreloadSpeech(lua_State* L);
int ScriptCmd_SoundPlayPreloadedSpeech(lua_State* L);
int ScriptCmd_SoundIsSpeechPreloaded(lua_State* L);
int ScriptCmd_SoundStopCurrentSpeechEvent(lua_State* L);
int ScriptCmd_SoundSpeechPlaying(lua_State* L);
int ScriptCmd_SoundRemoveAllQueuedSpeech(lua_State* L);
int ScriptCmd_SoundClearSpeechFilter(lua_State* L);
int ScriptCmd_SoundSetSpeechPriorityFilter(lua_State* L);
int ScriptCmd_SoundAddSpeechPriorityFilter(lua_State* L);
int ScriptCmd_SoundRemoveSpeechPriorityFilter(lua_State* L);
int ScriptCmd_SoundDisableSpeech(lua_State* L);
int ScriptCmd_SoundEnableSpeech(lua_State* L);
int ScriptCmd_SoundDisableSpeech_ActionTree(lua_State* L);
int ScriptCmd_SoundEnableSpeech_ActionTree(lua_State* L);

// The preload record's state, for tests: the record emptied, and the
// callback the speech manager calls when the held line could start.
struct SpeechPreloadState {
  bool active = false;
  bool play = false;
  bool ready = false;
  int32_t deadline = 0;
};
SpeechPreloadState GetSpeechPreloadState();
void ResetSpeechPreload();
bool SpeechPreloadCallbackForTest(bool flag);
