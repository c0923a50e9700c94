#include "script/script_provider.h"

#include "script/action_tree_file_list.h"
#include "script/lua_script.h"
#include "script/player_commands.h"
#include "script/script_mgr.h"

bool ScriptProvider::IsPlayerButtonLocked(int button) { return ::IsPlayerButtonLocked(button); }

bool ScriptProvider::ButtonLockOn() { return IsPlayerButtonLockOn(); }

bool ScriptProvider::ButtonLockExcepts(int32_t input) { return IsPlayerButtonAllowed(input); }

// Every tree the loader preloads or binds on demand is listed, and leaves the
// list when destroyed.
void ScriptProvider::TreeBranchLoaded(const char* name, ActionNode* root, int flag) {
  CActionTreeFileList::Add(name, root, flag != 0);
}

void ScriptProvider::TreeBranchRemoved(ActionNode* root) {
  CActionTreeFileList::RemoveByBank(root);
}

// The pools' emptying asks:
void ScriptProvider::ShutdownScripts() { CScriptMgr::Shutdown(); }

// The school schedule asks: a period's start or end function in the time-cycle
// script, loaded and started first when needed, then one step of its threads.
void ScriptProvider::CallPeriodFunction(const char* scriptName, const char* function) {
  if (!scriptName || !function) return;
  CLuaScript* script = CScriptMgr::LoadScript(scriptName, true);
  lua_State* L = CScriptMgr::GetLuaState();
  if (!script || !L) return;
  const int top = lua_gettop(L);
  script->CallFunction(function, 0, 0, false);
  lua_settop(L, top);
  CScriptMgr::UpdateScriptNow(script);
}

void ScriptProvider::HandleLoadGame() {
  if (CScriptMgr::GetScript(0)) CScriptMgr::HandleLoadGame();
}
