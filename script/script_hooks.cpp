// Stands in for the owners of script-made things until they land: resolves
// nothing and records each request (call names "Script:<what>").
#include "script/script_hooks.h"

#include "platform/call_record.h"

namespace {
void LeastReleaseAnimGroup(int32_t) { plat::RecordCall("Script:ReleaseAnimGroup"); }
void LeastAddActionTreeRef(int32_t) {}
void LeastReleaseActionTree(int32_t) { plat::RecordCall("Script:ReleaseActionTree"); }
void LeastUnloadBank(void*) { plat::RecordCall("Script:UnloadBank"); }
void LeastReloadSocialOverride(bool, int32_t, void*) {
  plat::RecordCall("Script:ReloadSocialOverride");
}
void LeastResetUsersOfBank(void*) {}
void LeastRemoveCoverPoints(int32_t) {}
void LeastRemoveScriptAreaObjects(int32_t) {}
void LeastUnloadWorldData(int) {}
int32_t LeastFind(const char*) { return -1; }
void* LeastByIndex(int32_t) { return nullptr; }
uint32_t g_scenarioKey = 0;
uint32_t LeastGetScenarioKey() { return g_scenarioKey; }
void LeastSetScenarioKey(uint32_t key) { g_scenarioKey = key; }
void LeastEndScenario() { plat::RecordCall("Script:EndScenario"); }
void LeastDrawLoadingScreen() {}
const char* LeastModelTreeFileName(const void*) { return nullptr; }

ScriptOwnerHooks Filled(const ScriptOwnerHooks& in) {
  ScriptOwnerHooks h = in;
#define FILL(member, fn) \
  if (!h.member) h.member = fn
  FILL(releaseAnimGroup, LeastReleaseAnimGroup);
  FILL(addActionTreeRef, LeastAddActionTreeRef);
  FILL(releaseActionTree, LeastReleaseActionTree);
  FILL(unloadBank, LeastUnloadBank);
  FILL(reloadSocialOverride, LeastReloadSocialOverride);
  FILL(resetUsersOfBank, LeastResetUsersOfBank);
  FILL(removeCoverPoints, LeastRemoveCoverPoints);
  FILL(removeScriptAreaObjects, LeastRemoveScriptAreaObjects);
  FILL(unloadWorldData, LeastUnloadWorldData);
  FILL(findPath, LeastFind);
  FILL(findTrigger, LeastFind);
  FILL(findPointList, LeastFind);
  FILL(findModel, LeastFind);
  FILL(findPoi, LeastFind);
  FILL(triggerByIndex, LeastByIndex);
  FILL(propForTrigger, LeastByIndex);
  FILL(getScenarioKey, LeastGetScenarioKey);
  FILL(setScenarioKey, LeastSetScenarioKey);
  FILL(endScenario, LeastEndScenario);
  FILL(drawLoadingScreen, LeastDrawLoadingScreen);
  FILL(modelTreeFileName, LeastModelTreeFileName);
#undef FILL
  return h;
}

ScriptOwnerHooks g_hooks = Filled(ScriptOwnerHooks{});
}  // namespace

void SetScriptOwnerHooks(const ScriptOwnerHooks& hooks) { g_hooks = Filled(hooks); }
const ScriptOwnerHooks& GetScriptOwnerHooks() { return g_hooks; }
void ResetScriptOwnerHooks() {
  g_scenarioKey = 0;
  g_hooks = Filled(ScriptOwnerHooks{});
}
