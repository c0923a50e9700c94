/*
 * Turns the patrol commands of area scripts into calls on CPatrolPathManager. Commands that name
 * one path resolve argument 0 through PathArg and pass the result on even when it is null, so the
 * manager has to accept a null path.
 */
#include "script/patrol_commands.h"

#include <cstdint>

#include "ai/paths/path_manager.h"
#include "ai/population/patrol_manager.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_mgr.h"

namespace {
constexpr int32_t kNoScript = -2;

// Null when the path manager does not exist yet or has no path for the index.
const Path* PathArg(lua_State* L) {
  PathManager* m = PathManager::Exists() ? PathManager::Get() : nullptr;
  return m ? m->GetPath(LuaGetInt(L, 0)) : nullptr;
}
}  // namespace

int ScriptCmd_AreaInitPatrolPath(lua_State* L) {
  CPatrolPathManager::InitPath(PathArg(L), LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3),
                               LuaGetBoolOrDefault(L, 4, true));
  return 0;
}

// Answers whether the path was found, not whether it had a patrol to disable.
int ScriptCmd_AreaDisablePatrolPath(lua_State* L) {
  const Path* path = PathArg(L);
  CPatrolPathManager::DisablePath(path);
  LuaPushBool(L, path != nullptr);
  return 1;
}

int ScriptCmd_AreaEnablePatrolPath(lua_State* L) {
  CPatrolPathManager::EnablePath(PathArg(L));
  return 0;
}

int ScriptCmd_AreaSetActivePatrolPathHours(lua_State* L) {
  CPatrolPathManager::SetHours(PathArg(L), LuaGetInt(L, 1), LuaGetInt(L, 2));
  return 0;
}

int ScriptCmd_AreaDisableAllPatrolPaths(lua_State*) {
  CPatrolPathManager::DisableAll();
  return 0;
}

int ScriptCmd_AreaEnableAllPatrolPaths(lua_State*) {
  CPatrolPathManager::EnableAll();
  return 0;
}

// A script clears just the paths registered under its own id; with no current script, or one whose
// id is -2, all paths go.
int ScriptCmd_AreaClearPatrolPaths(lua_State*) {
  const CLuaScript* s = CScriptMgr::GetCurrentScript();
  if (s && s->m_id != kNoScript)
    CPatrolPathManager::RemovePathsOfOwner(s->m_id);
  else
    CPatrolPathManager::RemoveAll();
  return 0;
}

int ScriptCmd_AreaPatrolPathShowVisionCones(lua_State* L) {
  CPatrolPathManager::SetShowVisionCones(LuaGetBool(L, 0));
  return 0;
}
