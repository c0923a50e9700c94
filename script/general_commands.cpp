// Table 0: threads and waiting, the timer, pad buttons, starting and stopping
// scripts, restart points, world data, streaming, the yearbook, population
// switches and distances. Commands whose owner is not built yet read their
// arguments and answer neutrally.
#include <cmath>
#include <cstdint>

#include "app/core/frame_timer.h"
#include "app/core/loading_progress.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "frontend/screens/yearbook_screen.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "script/general_commands.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "world/region/dat_manager.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "world/streaming/streaming_info.h"
#include "world/streaming/streaming_kinds.h"

namespace {
// The thread of the current script that L is, or null (a call from outside
// any script thread).
CScriptThread* CallingThread(lua_State* L) {
  // The running thread's state must be L itself. ThreadYield and Wait suspend L and write to the
  // thread found here, so a coroutine the script made for itself, with its own state, gets null
  // and neither command acts on it.
  CLuaScript* script = CScriptMgr::GetCurrentScript();
  if (!script) return nullptr;
  CScriptThread* t = script->GetCurrentThread();
  return t && t->L == L ? t : nullptr;
}

// An id without streaming information reads as not loaded, so the "has loaded" commands below
// answer false for it instead of reading through a null pointer.
uint8_t LoadState(int32_t id) {
  const CStreamingInfo* info = CStreaming::GetInfo(id);
  return info ? info->loadState : static_cast<uint8_t>(STREAMSTATE_NOTLOADED);
}

// Filled by RegisterCallbackOnBusted, called through CallBustedCallback and let go by
// ReleaseBustedCallback.
CScriptCallbackRef g_bustedCallback;
CScriptCallbackRef g_yearbookCallback;  // the player slot's, until it lands
}  // namespace

// Clears the callback pointers only; it does not go through Release as ReleaseBustedCallback does.
void ResetGeneralCommandState() {
  g_bustedCallback.callback = nullptr;
  g_yearbookCallback.callback = nullptr;
}

// --- Threads, scripts and time ---------------------------------------------------

int ScriptCmd_ThreadYield(lua_State* L) {
  // Outside a script thread there is nothing to suspend, so the call returns at once with no
  // results. Lua requires lua_yield to be the return expression of a C function, hence the direct
  // return.
  if (!CallingThread(L)) return 0;
  return lua_yield(L, 0);
}

int ScriptCmd_Wait(lua_State* L) {
  CScriptThread* t = CallingThread(L);
  if (!t) return 0;
  int32_t ms = LuaGetInt(L, 0);
  if (ms < 0) ms = 0;
  // The sum is taken in 64 bits so a long wait cannot wrap to a time already past. At game time
  // 4294967000 a wait of 1000 gives 4294968000, which is then held at 4294967294 (0xFFFFFFFE).
  const uint64_t wake = uint64_t{CFrameTimer::m_gameTimeMs} + static_cast<uint64_t>(ms);
  // A thread with its stop mark set keeps the wake time it has, but still yields below.
  if (!t->stopMark)
    t->wakeUpTime = wake > 0xFFFFFFFEull ? 0xFFFFFFFEu : static_cast<uint32_t>(wake);
  return lua_yield(L, 0);
}

int ScriptCmd_GetTimer(lua_State* L) {
  // The time goes out as a float, which holds whole milliseconds exactly up to 16777216, about 4.7
  // hours; beyond that it moves in steps of 2 ms or more.
  lua_pushnumber(L, static_cast<float>(CFrameTimer::m_gameTimeMs));
  return 1;
}

int ScriptCmd_ImportScript(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  // Exactly one value is handed back either way: this message when the name is missing, otherwise
  // whatever LoadCompiledScript leaves on top of the stack.
  if (!name) {
    lua_pushstring(L, "ImportScript: no script name");
    return 1;
  }
  LoadCompiledScript(L, name);
  return 1;
}

int ScriptCmd_LaunchScript(lua_State* L) {
  if (const char* name = LuaGetString(L, 0)) CScriptMgr::LoadScript(name, true);
  return 0;
}

int ScriptCmd_LaunchScenarioScript(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  if (!name) return 0;
  // The key is hashed from the loaded script's own m_name, not from the argument, and is set only
  // once the load has given a script; a failed load leaves the earlier key.
  if (CLuaScript* s = CScriptMgr::LoadScript(name, true))
    CScriptMgr::SetScenarioKey(ComputeNameHash(s->m_name));
  return 0;
}

int ScriptCmd_CreateThread(lua_State* L) {
  CLuaScript* script = CScriptMgr::GetCurrentScript();
  const char* name = LuaGetString(L, 0);
  // No current script, no name and a thread that would not start all end in the same answer, -1.
  CScriptThread* t = script && name ? script->StartThread(name) : nullptr;
  if (!t) {
    LuaPushInt(L, -1);
    return 1;
  }
  t->countdownFlag = 1;
  LuaPushInt(L, t->id);
  return 1;
}

int ScriptCmd_TerminateThread(lua_State* L) {
  // The checked reader turns nil into 0, so without this test a nil key would end the threads
  // whose key is 0.
  if (LuaIsNil(L, 0)) return 0;
  if (CLuaScript* script = CScriptMgr::GetCurrentScript())
    script->TerminateThreadsWithKey(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_TerminateCurrentScript(lua_State*) {
  if (CLuaScript* script = CScriptMgr::GetCurrentScript()) script->Terminate(false);
  return 0;
}

int ScriptCmd_StreamedScriptRequest(lua_State* L) {
  // A streamed script's streaming id is kStreamedScriptFirstId plus its index, so index 3 is
  // requested as kStreamedScriptFirstId + 3. A negative index means the name is unknown, and
  // nothing is requested.
  const int i = CScriptMgr::FindStreamedScript(LuaGetString(L, 0));
  if (i >= 0) CStreaming::RequestModel(kStreamedScriptFirstId + i, 30);
  return 0;
}

int ScriptCmd_StreamedScriptHasLoaded(lua_State* L) {
  const int i = CScriptMgr::FindStreamedScript(LuaGetString(L, 0));
  // The index test comes first, so an unknown name answers false without a lookup of an id below
  // the script range.
  LuaPushBool(L, i >= 0 && LoadState(kStreamedScriptFirstId + i) == STREAMSTATE_LOADED);
  return 1;
}

int ScriptCmd_StreamedScriptLaunch(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  // The scenario flag may be left out; the script then starts as an ordinary one and the scenario
  // key stays as it was.
  const bool scenario = LuaGetBoolOrDefault(L, 1, false);
  if (!name) return 0;
  CLuaScript* s = CScriptMgr::LoadScript(name, true);
  if (s && scenario) CScriptMgr::SetScenarioKey(ComputeNameHash(s->m_name));
  return 0;
}

int ScriptCmd_StreamedScriptTerminate(lua_State* L) {
  // Two lookups: the name gives the streamed index, and the index gives the script started from
  // it. If no such script is found, nothing happens.
  const int i = CScriptMgr::FindStreamedScript(LuaGetString(L, 0));
  if (i < 0) return 0;
  if (CLuaScript* s = CScriptMgr::FindScriptByStreamedIndex(i)) s->Terminate(false);
  return 0;
}

// --- Pad buttons ---------------------------------------------------------------------

int ScriptCmd_IsButtonPressed(lua_State* L) {
  // Any value other than zero counts as pressed, so a half-pulled analogue button does too.
  // GetStickValue returns the same reading as a number.
  LuaPushBool(L, GetPadButtonValue(LuaGetInt(L, 0), LuaGetInt(L, 1)) != 0.0f);
  return 1;
}
// The pad's edge tests are not built yet: no edge is seen.
int ScriptCmd_IsButtonBeingPressed(lua_State* L) {
  LuaPushBool(L, 0);
  return 1;
}
int ScriptCmd_IsButtonBeingReleased(lua_State* L) {
  LuaPushBool(L, 0);
  return 1;
}
int ScriptCmd_GetStickValue(lua_State* L) {
  LuaPushFloat(L, GetPadButtonValue(LuaGetInt(L, 0), LuaGetInt(L, 1)));
  return 1;
}

// --- Restart points: the restart manager is not built yet -------------------------------

#define RESTART_COMMAND(name) \
  int ScriptCmd_##name(lua_State*) { return 0; }
// The macro pastes the name behind ScriptCmd_, so this line defines ScriptCmd_AddKORestartPoint,
// which reads no arguments and returns no results.
RESTART_COMMAND(AddKORestartPoint)
RESTART_COMMAND(AddArrestRestartPoint)
RESTART_COMMAND(AddInteriorKORestartPoint)
RESTART_COMMAND(AddInteriorArrestRestartPoint)
RESTART_COMMAND(AddInteriorAsleepRestartPoint)
RESTART_COMMAND(SetDefaultKOPoint)
RESTART_COMMAND(SetDefaultArrestPoint)
RESTART_COMMAND(SetDefaultAsleepPoint)
RESTART_COMMAND(RemoveKORestartPoint)
RESTART_COMMAND(RemoveArrestRestartPoint)
RESTART_COMMAND(SetKORestartPointCameraPos)
RESTART_COMMAND(SetArrestRestartPointCameraPos)
RESTART_COMMAND(SetAsleepRestartPointCameraPos)
RESTART_COMMAND(SetDefaultKORestartCameraPos)
RESTART_COMMAND(SetDefaultArrestRestartCameraPos)
RESTART_COMMAND(SetDefaultAsleepRestartCameraPos)
#undef RESTART_COMMAND

int ScriptCmd_RegisterCallbackOnBusted(lua_State* L) {
  LuaStoreCallbackIfPresent(L, 0, &g_bustedCallback);
  return 0;
}

namespace {
// The pointer is the address of CallBustedCallback's own parameter, so it is valid only while that
// call runs. The cast must match the type passed there, bool.
void PushBusted(lua_State* L, void* busted) { LuaPushBool(L, *static_cast<bool*>(busted)); }
}  // namespace

bool CallBustedCallback(bool busted) {
  // The final 1 is the argument count and must equal the number of values PushBusted pushes.
  return LuaCallCallback(&g_bustedCallback, PushBusted, &busted, 1);
}
void ReleaseBustedCallback() { g_bustedCallback.Release(); }

// --- World data, streaming and animation ---------------------------------------------------

// Not a fresh start of the manager: the world holds its records. The areas
// rebuild their door list from what is loaded.
int ScriptCmd_DATInit(lua_State*) {
  DATManager::RefreshAreas();
  return 0;
}
// The group is read only when exactly two arguments are given.
int ScriptCmd_DATLoad(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  // A call with three arguments therefore also loads into group 2, whatever its second argument
  // says.
  const int group = LuaGetArgCount(L) == 2 ? LuaGetInt(L, 1) : 2;
  // The group is narrowed to 8 bits below. Unchecked, 256 would become 0 and load into another
  // group.
  if (!name || group < 0 || group > 255) {
    plat::Log("DATLoad: no file name or group %d out of range; nothing loaded", group);
    return 0;
  }
  ShowLoadingProgress("DATLoad", "cmdDATLoad");
  DATManager::LoadDat(name, static_cast<uint8_t>(group));
  return 0;
}
int ScriptCmd_DATUnload(lua_State* L) {
  const int group = LuaGetInt(L, 0);
  // The same range as DATLoad, for the same narrowing: 257 would otherwise unload group 1. There
  // is no default group here.
  if (group < 0 || group > 255) {
    plat::Log("DATUnload: group %d out of range; nothing unloaded", group);
    return 0;
  }
  DATManager::UnloadDat(static_cast<uint8_t>(group));
  return 0;
}
int ScriptCmd_FlushStreamingContents(lua_State*) {
  // Queued requests are dropped before the unused models are removed.
  CStreaming::FlushChannels();
  CStreaming::FlushRequestList();
  CWorldStreaming::RemoveAllUnusedModels(false);
  return 0;
}

int ScriptCmd_RequestActionTree(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  const int32_t index = name ? ActTreeRefPoolFind(name) : -1;
  // The index is checked before it is added to the first action tree id, since a larger one would
  // name a streaming entry of another kind.
  if (index >= 0 && index < kStreamActionTreeCount)
    CStreaming::RequestModel(kStreamFirstActionTree + index, 19);
  // The script gets the tree's index, not its streaming id. IsActionTreeLoaded takes this same
  // index and adds the offset itself.
  LuaPushInt(L, index >= 0 && index < kStreamActionTreeCount ? index : -1);
  return 1;
}

int ScriptCmd_IsActionTreeLoaded(lua_State* L) {
  // A missing argument becomes -1, the answer RequestActionTree gives on failure, and both report
  // false.
  const int32_t index = LuaGetIntOrDefault(L, 0, -1);
  LuaPushBool(L, index >= 0 && index < kStreamActionTreeCount &&
                     LoadState(kStreamFirstActionTree + index) == STREAMSTATE_LOADED);
  return 1;
}

int ScriptCmd_RequestAnimGroup(lua_State* L) {
  // The lookup gives a streaming id directly, so no offset is added as it is for scripts and
  // action trees.
  const int32_t id = CStreaming::FindAnimGroupByName(LuaGetStringOrDefault(L, 0, ""));
  if (id < 0) return 0;
  const uint8_t state = LoadState(id);
  // A group already loaded or on its way is not requested again, so a script may repeat this call
  // while it waits.
  if (state != STREAMSTATE_LOADED && state != STREAMSTATE_REQUESTED)
    CStreaming::RequestModel(id, 0);
  return 0;
}

int ScriptCmd_HasAnimGroupLoaded(lua_State* L) {
  const int32_t id = CStreaming::FindAnimGroupByName(LuaGetStringOrDefault(L, 0, ""));
  LuaPushBool(L, id >= 0 && LoadState(id) == STREAMSTATE_LOADED);
  return 1;
}

// --- Yearbook; punishment and population: owners not built yet ---------------------------

int ScriptCmd_RegisterCallbackOnYearbookPhoto(lua_State* L) {
  LuaStoreCallbackIfPresent(L, 0, &g_yearbookCallback);
  return 0;
}
int ScriptCmd_ResetYearbookPhotos(lua_State*) {
  // The three words are cleared first, and only then is the photo of model 0 unlocked; in the
  // other order the clearing would wipe it again.
  for (int32_t w = 0; w < 3; ++w) CPlayerSlot::SetUnlockSet(kYearbookFirstWord + w, 0);
  uint32_t m[3];
  GetYearbookMasks(0, &m[0], &m[1], &m[2]);
  UnlockYearbookPhoto(m[0], m[1], m[2]);
  return 0;
}
int ScriptCmd_YearbookIsFull(lua_State* L) {
  LuaPushBool(L, IsYearbookFull());
  return 1;
}
int ScriptCmd_IsValidYearbookPhotoOfPed(lua_State* L) {
  LuaPushBool(L, 0);
  return 1;
}
// A model index that is not a finite number unlocks nothing.
int ScriptCmd_UnlockYearbookPicture(lua_State* L) {
  if (!LuaIsNumber(L, 0)) return 0;
  const float index = LuaGetFloat(L, 0);
  // Tested on the float because the integer reader hides bad values: NaN would arrive as 0 and be
  // taken for model 0. The bound of 1e9 also keeps the value well inside 32 bits.
  if (!std::isfinite(index) || std::fabs(index) > 1e9f) return 0;
  const int32_t model = LuaGetInt(L, 0);
  if (!IsYearbookPed(model)) return 0;
  uint32_t m[3];
  GetYearbookMasks(model, &m[0], &m[1], &m[2]);
  UnlockYearbookPhoto(m[0], m[1], m[2]);
  return 0;
}
// A ped outside the romance candidates, or no ped, registers nothing.
int ScriptCmd_RegisterAsGirlfriend(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // No ped and a ped that is no candidate both give mask 0, so one test covers them.
  const int32_t mask = ped ? PlayerRomanceMask(ped) : 0;
  if (mask == 0) return 0;
  const int32_t now = CPlayerSlot::GetUnlockSet(kSweetheartUnlockSet);
  // The bits are added to those already set: a set of 5 with mask 2 becomes 7. Registering the
  // same ped twice changes nothing.
  CPlayerSlot::SetUnlockSet(kSweetheartUnlockSet, now | mask);
  return 0;
}
int ScriptCmd_StopPedProduction(lua_State*) { return 0; }
int ScriptCmd_SetPopulationFastCulling(lua_State*) { return 0; }

// --- Distances ---------------------------------------------------------------------------------

int ScriptCmd_DistanceBetweenCoords2d(lua_State* L) {
  // Arguments 0 and 1 are the first point, 2 and 3 the second. From (0, 0) to (3, 4) the result is
  // the root of 9 + 16, which is 5.
  const float dx = LuaGetFloat(L, 0) - LuaGetFloat(L, 2);
  const float dy = LuaGetFloat(L, 1) - LuaGetFloat(L, 3);
  LuaPushFloat(L, std::sqrt(std::fabs(dx * dx + dy * dy)));
  return 1;
}

int ScriptCmd_DistanceBetweenCoords3d(lua_State* L) {
  // With a height in each point the second one starts at argument 3, not 2. From (0, 0, 0) to (2,
  // 3, 6) the result is the root of 49, which is 7.
  const float dx = LuaGetFloat(L, 0) - LuaGetFloat(L, 3);
  const float dy = LuaGetFloat(L, 1) - LuaGetFloat(L, 4);
  const float dz = LuaGetFloat(L, 2) - LuaGetFloat(L, 5);
  LuaPushFloat(L, std::sqrt(std::fabs(dx * dx + dy * dy + dz * dz)));
  return 1;
}

// --- Player counters (table 1): the two the demo uses --------------------------------------

int ScriptCmd_PlayerSetScriptSavedData(lua_State* L) {
  // Argument 0 picks the counter and argument 1 is its new value; PlayerGetScriptSavedData reads
  // it back by the same number.
  CPlayerSlot::SetStoredCounter(LuaGetInt(L, 0), LuaGetInt(L, 1));
  return 0;
}
int ScriptCmd_PlayerGetScriptSavedData(lua_State* L) {
  LuaPushInt(L, CPlayerSlot::GetStoredCounter(LuaGetInt(L, 0)));
  return 1;
}
