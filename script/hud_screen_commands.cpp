// The HUD commands on the screen as a whole whose owners exist: the
// screen-fade value (which the component ignores) and the shell's
// input-ignored display.

#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "services/shell_service.h"

int ScriptCmd_SetScreenFadeValue(lua_State* L) {
  (void)LuaGetInt(L, 0);
  (void)LuaGetBool(L, 1);
  return 0;
}

int ScriptCmd_HUDSetEnableInputIgnoredDisplay(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  svc::Shell().SetInputIgnoredDisplay(on);
  return 0;
}
