// Tutorial missions and the hint box; the tagging switches. No tagging
// manager keeps finished tags yet, so no ped has ever just finished one.
#include "script/tutorial_tagging_commands.h"

#include "app/core/name_hash.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_tutorial.h"
#include "script/script_binding.h"
#include "story/missions/mission_mgr.h"

namespace {
constexpr int32_t kPersistentTagRecords = 16;
ScriptTaggingState g_tagging;

int32_t MissionArg(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  return name ? CMissionMgr::FindMission(ComputeNameHash(name)) : -1;
}

HUDTutorial* Tutorial() { return HUDManager::Get<HUDTutorial>(kHudTutorial); }
}  // namespace

const ScriptTaggingState& ScriptTagging() { return g_tagging; }
void ResetTutorialTaggingCommandState() { g_tagging = ScriptTaggingState{}; }

// --- Tagging ------------------------------------------------------------------------

int ScriptCmd_TaggingPedHasJustFinished(lua_State* L) {
  LuaPushBool(L, 0);
  LuaPushInt(L, 0);
  return 2;
}

int ScriptCmd_TaggingOnlyShowMissionTags(lua_State* L) {
  g_tagging.onlyMissionTags = LuaGetBool(L, 0);
  return 0;
}

int ScriptCmd_TaggingSetTVsState(lua_State* L) {
  g_tagging.tvs = LuaGetBool(L, 0);
  return 0;
}

int ScriptCmd_TaggingStartPersistentTag(lua_State*) {
  if (!g_tagging.persistentTag) {
    g_tagging.persistentTag = true;
    g_tagging.persistentRecords = kPersistentTagRecords;
  }
  return 0;
}

int ScriptCmd_TaggingStopPersistentTag(lua_State*) {
  g_tagging.persistentTag = false;
  g_tagging.persistentRecords = 0;
  return 0;
}

// --- Tutorials ------------------------------------------------------------------------

int ScriptCmd_TutorialStart(lua_State* L) {
  CMissionStatus* status = CMissionMgr::GetMissionStatus(MissionArg(L));
  if (!status) return 0;
  status->flags |= kMissionForcedAvailable;
  CMissionMgr::UpdateAvailability(true);
  return 0;
}

int ScriptCmd_TutorialStop(lua_State* L) {
  MissionArg(L);
  CMissionMgr::s_tutorialDone = 1;
  return 0;
}

int ScriptCmd_TutorialShowMessage(lua_State* L) {
  HUDTutorial* box = Tutorial();
  if (!box) return 0;
  const char* key = LuaGetString(L, 0);
  box->ShowMessage(key ? key : "");
  box->SetDuration(LuaGetIntOrDefault(L, 1, -1));
  if (LuaGetArgCount(L) > 2) box->showInLetterbox = LuaGetBool(L, 2);
  box->SetVisible(true);
  return 0;
}

int ScriptCmd_TutorialRemoveMessage(lua_State*) {
  if (HUDTutorial* box = Tutorial()) box->Reset();
  return 0;
}
