#pragma once
// The tutorial commands (tutorial missions and the tutorial hint box) and
// the tagging commands (which tag a ped has just finished, the tagging
// switches and the persistent tag).
#include <cstdint>

extern "C" {
#include <lua.h>
}

// The scripts' tagging switches and persistent tags go with the scripts.
void ResetTutorialTaggingCommandState();

int ScriptCmd_TaggingPedHasJustFinished(lua_State* L);
int ScriptCmd_TaggingOnlyShowMissionTags(lua_State* L);
int ScriptCmd_TaggingSetTVsState(lua_State* L);
int ScriptCmd_TaggingStartPersistentTag(lua_State* L);
int ScriptCmd_TaggingStopPersistentTag(lua_State* L);
int ScriptCmd_TutorialStart(lua_State* L);
int ScriptCmd_TutorialStop(lua_State* L);
int ScriptCmd_TutorialShowMessage(lua_State* L);
int ScriptCmd_TutorialRemoveMessage(lua_State* L);
