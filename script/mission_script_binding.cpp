#include "script/mission_script_binding.h"

#include <cstdint>
#include <cstring>

#include "platform/log.h"
#include "script/lua_script.h"
#include "script/script_mgr.h"
#include "story/missions/mission_mgr.h"

namespace {

// The script of each slot by id: ids are never reused, so a script that has
// ended is simply not found again.
int32_t g_scriptIds[2] = {-1, -1};

int SlotIndex(const CMissionSlot* slot) {
  if (slot && slot == CMissionMgr::GetPrimarySlot()) return 0;
  if (slot && slot == CMissionMgr::GetSecondarySlot()) return 1;
  return -1;
}

bool IsThreadNamed(const CScriptThread& t, const char* name) {
  return std::strcmp(t.name, name) == 0;
}

}  // namespace

bool LoadMissionSlotScript(CMissionSlot* slot, const char* path) {
  const int i = SlotIndex(slot);
  if (i < 0 || !path || !*path) return false;
  g_scriptIds[i] = -1;
  // The host would make an empty script of a name the archive lacks.
  const uint8_t* data = nullptr;
  size_t size = 0;
  char entry[kScriptNameSize];
  if (!CScriptMgr::FindScript(path) && !ReadScriptChunk(path, &data, &size, entry, sizeof entry)) {
    plat::Log("mission script '%s' is not in the script archive; not loaded",
              plat::PrintableName(path).c_str());
    return false;
  }
  CLuaScript* script = CScriptMgr::LoadScript(path, false);
  g_scriptIds[i] = script ? script->m_id : -1;
  // Held between its functions; the clean-up lets it end.
  if (script) script->m_endWhenIdle = 0;
  return script != nullptr;
}

void StartMissionSlotFunction(CMissionSlot* slot, const char* function) {
  CLuaScript* script = MissionSlotScript(slot);
  if (!script || !function) return;
  CLuaScript* previous = CScriptMgr::GetCurrentScript();
  CScriptMgr::SetCurrentScript(script);
  script->StartThread(function);
  CScriptMgr::SetCurrentScript(previous);
}

bool MissionSlotFunctionRunning(CMissionSlot* slot, const char* function) {
  const CLuaScript* script = MissionSlotScript(slot);
  return script && function && script->IsThreadRunning(function);
}

// Threads are told to stop rather than killed here: the call may come from
// inside one of them.
void TerminateMissionSlotMain(CMissionSlot* slot) {
  CLuaScript* script = MissionSlotScript(slot);
  for (int i = 1; script && i < script->GetThreadCount(); ++i)
    if (IsThreadNamed(*script->GetThread(i), "main")) script->GetThread(i)->stopMark = 1;
}

void MarkMissionSlotCleaningUp(CMissionSlot* slot) {
  if (CLuaScript* script = MissionSlotScript(slot)) script->m_endWhenIdle = 1;
}

void ResetMissionSlotOtherThreads(CMissionSlot* slot) {
  CLuaScript* script = MissionSlotScript(slot);
  if (!script) return;
  for (int i = 1; i < script->GetThreadCount(); ++i) {
    CScriptThread& t = *script->GetThread(i);
    if (i == script->m_currentThread || IsThreadNamed(t, "main") ||
        IsThreadNamed(t, "MissionCleanup"))
      continue;
    t.stopMark = 1;
  }
}

bool IsMissionSlotScriptCurrent(const CMissionSlot* slot) {
  const CLuaScript* script = MissionSlotScript(slot);
  return script && script == CScriptMgr::GetCurrentScript();
}

CLuaScript* MissionSlotScript(const CMissionSlot* slot) {
  const int i = SlotIndex(slot);
  return i >= 0 && g_scriptIds[i] >= 0 ? CScriptMgr::FindScriptById(g_scriptIds[i]) : nullptr;
}

void ResetMissionScriptBinding() { g_scriptIds[0] = g_scriptIds[1] = -1; }
