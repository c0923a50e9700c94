#include "app/clock_game_hooks.h"

#include "camera/camera_manager.h"
#include "gameplay/game_clock.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "script/lua_script.h"
#include "script/script_mgr.h"
#include "story/schedule/school_period_schedule.h"

namespace {
// The HUD's clock-stopping screens; each decides its own visibility.
bool ClockStoppingHudVisible() {
  for (int kind : {kHudClothing, kHudBarber, kHudTattoo})
    if (const HUDComponent* c = HUDManager::GetComponent(kind); c && c->IsVisible()) return true;
  return false;
}

// A period's start or end function in the time-cycle script, loaded and
// started first when needed, then one step of its threads.
void CallPeriodFunction(const char* scriptName, const char* function) {
  if (!scriptName || !function) return;
  CLuaScript* script = CScriptMgr::LoadScript(scriptName, true);
  lua_State* L = CScriptMgr::GetLuaState();
  if (!script || !L) return;
  const int top = lua_gettop(L);
  script->CallFunction(function, 0, 0, false);
  lua_settop(L, top);
  CScriptMgr::UpdateScriptNow(script);
}
}  // namespace

void InstallClockGameHooks() {
  GameClockPresentationHooks h = GetGameClockPresentationHooks();
  h.clockStoppingHudVisible = ClockStoppingHudVisible;
  // The cinematic letterbox the scripts and camera tracks switch on.
  h.widescreen = [] { return TheCamera.letterboxMode != 0; };
  SetGameClockPresentationHooks(h);
  SchoolScheduleScriptHooks periods = GetSchoolScheduleScriptHooks();
  periods.callFunction = CallPeriodFunction;
  SetSchoolScheduleScriptHooks(periods);
}
