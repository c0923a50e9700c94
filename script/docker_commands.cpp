/*
 * Lets area scripts create dockers and adjust them through a pointer handed back to Lua.
 * AreaAddDocker returns that pointer, and the setters take it as their first argument and look it
 * up in CDockManager again on every call, so their own values start at the second argument. A
 * pointer the manager does not list makes the call do nothing. Each docker is added under the id
 * of the running script, which is what AreaClearDockers later uses to remove a script's own
 * dockers.
 */
#include "script/docker_commands.h"

#include <cstdint>

#include "ai/paths/dock_manager.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_mgr.h"

namespace {
// Owner id used when no script is running; AreaClearDockers compares against it to choose between
// removing all dockers and one owner's.
constexpr int32_t kNoScript = -2;
constexpr int32_t kMinutesPerHour = 60;

int32_t CurrentScriptId() {
  const CLuaScript* s = CScriptMgr::GetCurrentScript();
  return s ? s->m_id : kNoScript;
}

// The listed docker the first argument names, or null.
CDocker* DockerArg(lua_State* L) {
  // The script's pointer is only a search key here: the docker used is the one FindDock returns,
  // so a value that is no longer listed gives null.
  return LuaIsPointer(L, 0) ? CDockManager::FindDock(LuaGetPointer(L, 0)) : nullptr;
}

uint8_t ByteArg(lua_State* L, int i) {
  // Clamps before narrowing; a plain cast would wrap, turning 256 into 0, whereas here it becomes
  // 255.
  const int32_t v = LuaGetInt(L, i);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Shared body of the setters: runs fn on the docker of the first argument, or skips it, and
// returns 0 because setters push no results. fn runs before this returns, so the lambdas may use
// the Lua state they capture.
template <typename Fn>
int WithDocker(lua_State* L, Fn fn) {
  if (CDocker* d = DockerArg(L)) fn(*d);
  return 0;
}
}  // namespace

int ScriptCmd_AreaAddDocker(lua_State* L) {
  // Both numbers default to 1 when omitted.
  CDocker* d = CDockManager::AddDocker(LuaGetIntOrDefault(L, 0, 1), LuaGetIntOrDefault(L, 1, 1),
                                       CurrentScriptId());
  if (d)
    LuaPushPointer(L, d);
  else
    LuaPushNil(L);
  // One result either way: nil tells the script that no docker was added.
  return 1;
}

int ScriptCmd_AreaAddDockLocation(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.AddLocation(LuaGetInt(L, 1), LuaGetInt(L, 2)); });
}

int ScriptCmd_AreaAddDockPeriod(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) {
    const int32_t hour = LuaGetIntOrDefault(L, 1, 0), minute = LuaGetIntOrDefault(L, 2, 0);
    // An hour or minute outside the day starts no period.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    // The start is given in minutes since midnight: 8 and 30 become 8 * 60 + 30 = 510, and the
    // latest start, 23 and 59, becomes 1439. Without a fourth argument, a full day's minutes are
    // passed as the second value.
    d.AddPeriod(hour * kMinutesPerHour + minute, LuaGetIntOrDefault(L, 3, CDocker::kMinutesPerDay));
  });
}

int ScriptCmd_AreaSetDockerSexReception(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.SetSexReception(LuaGetBool(L, 1), LuaGetBool(L, 2)); });
}

int ScriptCmd_AreaSetDockerPatrolPedReception(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.SetFlag(CDocker::kFlagPatrol, LuaGetBool(L, 1)); });
}

int ScriptCmd_AreaSetDockerKidReception(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.SetFlag(CDocker::kFlagKidsOnly, LuaGetBool(L, 1)); });
}

int ScriptCmd_AreaSetDockerRunPercentage(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.runPercentage = ByteArg(L, 1); });
}

int ScriptCmd_AreaSetDockerMinsToRunBeforeEnd(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.minsToRunBeforeEnd = ByteArg(L, 1); });
}

int ScriptCmd_AreaSetDockerChanceToDock(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.chanceToDock = LuaGetInt(L, 1); });
}

int ScriptCmd_AreaClearDockers(lua_State*) {
  const int32_t owner = CurrentScriptId();
  // Outside any script there is no owner to match, so the whole list is cleared; a running script
  // removes only dockers added under its own id.
  if (owner == kNoScript)
    CDockManager::RemoveAll();
  else
    CDockManager::RemoveDockersOfOwner(owner);
  return 0;
}

int ScriptCmd_DockerSetMinimumRange(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.minimumRange = LuaGetFloat(L, 1); });
}

int ScriptCmd_DockerSetMaximumRange(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.maximumRange = LuaGetFloat(L, 1); });
}

int ScriptCmd_DockerSetUseHeightCheck(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.SetFlag(CDocker::kFlagHeightCheck, LuaGetBool(L, 1)); });
}

int ScriptCmd_DockerSetUseFacingCheck(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.SetFlag(CDocker::kFlagFacingCheck, LuaGetBool(L, 1)); });
}

int ScriptCmd_DockerSetOverrideActiveSetting(lua_State* L) {
  return WithDocker(L, [L](CDocker& d) { d.SetOverride(LuaGetBool(L, 1)); });
}

int ScriptCmd_DockerClearOverrideActiveSetting(lua_State* L) {
  return WithDocker(L, [](CDocker& d) { d.ClearOverride(); });
}
