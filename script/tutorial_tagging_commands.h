#pragma once
// The tutorial commands (tutorial missions and the tutorial hint box) and
// the tagging commands (which tag a ped has just finished, the tagging
// switches and the persistent tag).
#include <cstdint>

extern "C" {
#include <lua.h>
}

// The tagging switches and the persistent tag as scripts last set them;
// the tagging manager reads them when it lands.
struct ScriptTaggingState {
  bool onlyMissionTags = false;
  bool tvs = false;
  bool persistentTag = false;
  int32_t persistentRecords = 0;  // room for 16 while the tag exists
};
const ScriptTaggingState& ScriptTagging();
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
