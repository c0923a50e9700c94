// The system commands the master script asks of the front end: the title
// menu, the switch that lets the menus open, and the demo build's answers.
#include "frontend/front_end.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"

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
