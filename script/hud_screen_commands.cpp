// The HUD commands on the screen as a whole whose owners exist: the
// screen-fade value (which the component ignores) and the shell's
// input-ignored display.
#include "script/hud_screen_commands.h"

#include "script/script_binding.h"
#include "script/script_command_handlers.h"

namespace {
HudScreenCommandHooks g_hooks;
}  // namespace

void SetHudScreenCommandHooks(const HudScreenCommandHooks& hooks) { g_hooks = hooks; }
const HudScreenCommandHooks& GetHudScreenCommandHooks() { return g_hooks; }

int ScriptCmd_SetScreenFadeValue(lua_State* L) {
  (void)LuaGetInt(L, 0);
  (void)LuaGetBool(L, 1);
  return 0;
}

int ScriptCmd_HUDSetEnableInputIgnoredDisplay(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  if (g_hooks.setInputIgnoredDisplay) g_hooks.setInputIgnoredDisplay(on);
  return 0;
}
