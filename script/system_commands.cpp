// The system commands the master script asks of the front end and the game's
// start-up: the title menu, the switch that lets the menus open, the ready
// flags of a load, the demo build's answers.
#include <strings.h>

#include "frontend/front_end.h"
#include "gameplay/stats.h"
#include "platform/log.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "services/shell_service.h"
#include "story/missions/mission_mgr.h"
#include "world/models/model_info.h"
#include "world/queries/col_store.h"
#include "world/region/ipl_store.h"

int ScriptCmd_IsInTitleMenu(lua_State* L) {
  const FrontEndState& fe = CurrentFrontEnd();
  LuaPushBool(L, fe.title || fe.titlePending || fe.startMenuActive);
  return 1;
}

// Anything but a truth value or a number leaves the switch as it is.
int ScriptCmd_SystemEnableFrontEndAndSelectScreens(lua_State* L) {
  FrontEndState& fe = CurrentFrontEnd();
  fe.enabled = LuaGetBoolOrDefault(L, 0, fe.enabled != 0) ? 1 : 0;
  return 0;
}

// This program has no demo build: no mission is ever picked.
int ScriptCmd_DemoBuildGetSelectedMission(lua_State* L) {
  LuaPushInt(L, -1);
  return 1;
}

int ScriptCmd_IsDemoBuildEnabled(lua_State* L) {
  LuaPushBool(L, false);
  return 1;
}

int ScriptCmd_SystemAllowMissionManagerToForceRunMissions(lua_State*) {
  CMissionMgr::s_forceRunAllowed = 1;
  return 0;
}

// True once the calling script's area is being left, so its threads wind up.
int ScriptCmd_SystemShouldEndScript(lua_State* L) {
  const CLuaScript* script = CScriptMgr::GetCurrentScript();
  LuaPushBool(L, script && script->m_areaExit);
  return 1;
}

// A name that is not text adds nothing; the list refuses past its size.
int ScriptCmd_SystemMarkCollisionForExclusion(lua_State* L) {
  if (!LuaIsString(L, 0)) {
    plat::Log("SystemMarkCollisionForExclusion: the collision name is not text");
    return 0;
  }
  AddCollisionExclusion(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_ReadyToLoad(lua_State*) {
  svc::Shell().SetSaveReady();
  return 0;
}

int ScriptCmd_SystemIsReady(lua_State* L) {
  LuaPushBool(L, svc::Shell().SystemReady());
  return 1;
}

int ScriptCmd_HasStoryModeBeenSelected(lua_State* L) {
  LuaPushBool(L, CurrentFrontEnd().storyModeSelected != 0);
  return 1;
}

int ScriptCmd_SystemBustedAreaTransitionHandled(lua_State*) {
  svc::Shell().SetBustedTransitionHandled();
  return 0;
}

// The demo build's way back to its main menu: asked for, the front end made
// afresh and the statistics started again.
int ScriptCmd_DemoBuildReturnToMain(lua_State*) {
  ResetFrontEnd();
  CurrentFrontEnd().returnToMainRequested = 1;
  CStats::Initialise();
  return 0;
}

// "END", in any case, writes the two stores' files; any other text, or none,
// does nothing.
int ScriptCmd_LogLoad(lua_State* L) {
  if (!LuaIsString(L, 0)) return 0;
  const char* text = LuaGetString(L, 0);
  if (!text || strcasecmp(text, "END") != 0) return 0;
  CIplStoreI::SaveStoreFile();
  CColStore::SaveStoreFile();
  return 0;
}

// The debug dumps have no memory tags to report here.
int ScriptCmd_zmDumpMemUsage(lua_State*) { return 0; }
int ScriptCmd_zmDumpRunTimeMetrics(lua_State*) { return 0; }

int ScriptCmd_DebugLogMemStats(lua_State*) {
  CModelInfo::DumpMemStats();
  return 0;
}
