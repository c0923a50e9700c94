// Tutorial missions and the hint box; the tagging switches, kept by the
// overlay manager.
#include "script/tutorial_tagging_commands.h"

#include "app/core/name_hash.h"
#include "fx/tag_overlays.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_tutorial.h"
#include "script/script_binding.h"
#include "story/missions/mission_mgr.h"
#include "world/region/triggers.h"

namespace {
// Looks a mission up by the hash of the name in argument 0. A missing name gives -1, the same kind
// of index the caller then passes on.
int32_t MissionArg(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  return name ? CMissionMgr::FindMission(ComputeNameHash(name)) : -1;
}

HUDTutorial* Tutorial() { return HUDManager::Get<HUDTutorial>(kHudTutorial); }
}  // namespace

// Both switches go to false, so a script that turned one on cannot leave it set for the scripts
// that run later.
void ResetTutorialTaggingCommandState() {
  g_tagOverlays.StopPersistentTags();
  g_tagOverlays.SetTVsState(false);
  g_tagOverlays.SetOnlyMissionTags(false);
}

// --- Tagging ------------------------------------------------------------------------

int ScriptCmd_TaggingPedHasJustFinished(lua_State* L) {
  const CEntity* ped = nullptr;
  int32_t key = 0;
  bool finished = g_tagOverlays.TakeJustFinished(&ped, &key);
  int32_t trigger = 0;
  if (finished) {
    // The key is a trigger's name hash, while scripts know tags by trigger index, so it is
    // translated before it is compared or returned.
    trigger = FindTriggerIndexByHash(static_cast<HashID>(key));
    // With a tag number, only that tag counts.
    if (LuaGetArgCount(L) == 1) {
      // An argument that is not a number counts as a mismatch too, and the script then gets false
      // and 0.
      finished = LuaIsNumber(L, 0) && LuaGetInt(L, 0) == trigger;
      if (!finished) trigger = 0;
    }
  }
  LuaPushBool(L, finished ? 1 : 0);
  LuaPushInt(L, trigger);
  return 2;
}

int ScriptCmd_TaggingOnlyShowMissionTags(lua_State* L) {
  g_tagOverlays.SetOnlyMissionTags(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_TaggingSetTVsState(lua_State* L) {
  g_tagOverlays.SetTVsState(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_TaggingStartPersistentTag(lua_State*) {
  g_tagOverlays.StartPersistentTags();
  return 0;
}

int ScriptCmd_TaggingStopPersistentTag(lua_State*) {
  g_tagOverlays.StopPersistentTags();
  return 0;
}

// --- Tutorials ------------------------------------------------------------------------

int ScriptCmd_TutorialStart(lua_State* L) {
  CMissionStatus* status = CMissionMgr::GetMissionStatus(MissionArg(L));
  if (!status) return 0;
  // The flag is set before the availability update, so that the update already sees it.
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
  // Without a second argument the duration is passed as -1.
  box->SetDuration(LuaGetIntOrDefault(L, 1, -1));
  // With two arguments or fewer the box keeps the letterbox setting it already had.
  if (LuaGetArgCount(L) > 2) box->showInLetterbox = LuaGetBool(L, 2);
  box->SetVisible(true);
  return 0;
}

int ScriptCmd_TutorialRemoveMessage(lua_State*) {
  if (HUDTutorial* box = Tutorial()) box->Reset();
  return 0;
}
