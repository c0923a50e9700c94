#include "script/script_provider.h"

#include "script/action_tree_file_list.h"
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
