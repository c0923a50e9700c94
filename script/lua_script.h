#pragma once
// One loaded script: its name space, its cooperative threads and everything
// it brought into the world, undone by its clean-up.
#include <cstdint>

#include "script/script_binding.h"

class CLuaScript;

constexpr int kMaxScriptThreads = 64;
constexpr int kScriptNameSize = 64;
constexpr int kThreadNameSize = 32;

enum ScriptState : int32_t {
  kScriptNew = 0,
  kScriptRunning = 1,
  kScriptEnding = 2,
  kScriptEndingForShutdown = 3,
  kScriptDead = 4,
};

enum ThreadState : int32_t {
  kThreadNew = 0,
  kThreadRunning = 1,
  kThreadStopping = 2,
  kThreadKilled = 3,
  kThreadFinished = 4,
};

struct CScriptThread {
  lua_State* L = nullptr;        // the coroutine; null when none was made
  int32_t ref = -1;              // registry reference keeping it alive
  lua_State* creator = nullptr;  // the root state
  CLuaScript* script = nullptr;
  int32_t state = kThreadNew;
  uint8_t countdownFlag = 0;  // stopped five steps after area exit
  int32_t countdown = 0;
  uint32_t wakeUpTime = 0;  // game ms after which it may run again
  // Told to stop. Kept apart from the wake-up time so that no wait, however
  // long or negative, reads as a stop.
  uint8_t stopMark = 0;
  int32_t id = -1;
  char name[kThreadNameSize] = {};
};

// --- Resource lists ---------------------------------------------------------
constexpr int kScriptBranchCapacity = 50;
constexpr int kScriptBlipCapacity = 180;
constexpr int kScriptBlipLimit = 179;
constexpr int kScriptPedCapacity = 180;
constexpr int kScriptObjectCapacity = 50;
constexpr int kScriptVehicleCapacity = 50;
constexpr int kScriptPickupCapacity = 50;
constexpr int kScriptModelCapacity = 256;
constexpr int kScriptAnimGroupCapacity = 16;
constexpr int kScriptActionTreeCapacity = 120;
constexpr int kScriptPedOverrideCapacity = 50;
constexpr int kScriptPlayerOverrideCapacity = 20;

struct ScriptBlipEntry {
  int32_t handle;
  uint8_t markerKind;  // 255: no world marker
  float size;
  float angle;  // radians
};

struct ScriptSocialOverride {
  int32_t number;  // -1 once cleared
  void* bank;      // the ActionNodeBank loaded for it
};

template <class T, int N>
struct ScriptList {
  T items[N];
  int32_t count = 0;
  bool Full() const { return count >= N; }
  int Find(const T& v) const {
    for (int i = 0; i < count; ++i)
      if (items[i] == v) return i;
    return -1;
  }
  bool Append(const T& v) {
    if (count >= N) return false;
    items[count++] = v;
    return true;
  }
  void RemoveAt(int i) {
    if (i < 0 || i >= count) return;
    for (int j = i; j + 1 < count; ++j) items[j] = items[j + 1];
    --count;
  }
};

class CLuaScript {
 public:
  explicit CLuaScript(const char* name);

  // Threads.
  CScriptThread* StartThread(const char* name);
  CScriptThread* CreateThread(const char* name);
  // Takes a reference to the value on top of L (popping it). Null when the
  // table is full: the reference is dropped again.
  CScriptThread* RecordThread(lua_State* L, const char* name);
  void KillThread(int i);
  bool TerminateThreadsWithKey(int32_t id);
  void Terminate(bool forShutdown);
  void StopThreads();
  bool IsThreadRunning(const char* name) const;
  CScriptThread* GetCurrentThread();
  int32_t GetCurrentThreadId() const;
  void SetCurrentThreadById(int32_t id);
  lua_State* GetThreadState(int32_t id) const;
  CScriptThread* GetThread(int i) { return i >= 0 && i < m_threadCount ? &m_threads[i] : nullptr; }
  int GetThreadCount() const { return m_threadCount; }

  // Name space and calls into it.
  void RunChunk(lua_State* L);
  void CreateNameSpace(lua_State* L, const char* name);
  // The caller has pushed argc arguments on the root state. Calls the Lua
  // "NSCall"(script, name, flag, arguments...) under "__onerror", in
  // protected mode from the first push on. Leaves the arguments and then
  // nresults results (nil when the call failed); the caller pops them.
  // Returns the call's status.
  int CallFunction(const char* name, int argc, int nresults, bool flag);
  int32_t CallFunctionForNumber(const char* name, int argc, bool flag);

  // Resources.
  void AddBlip(int32_t handle, uint8_t markerKind, float angleDegrees, float size);
  void AddPlainBlip(int32_t handle) { AddBlip(handle, 255, 0.0f, 0.0f); }
  void AddPed(int32_t handle);
  void AddModel(int32_t index);
  void AddAnimGroup(int32_t index);
  void AddObject(int32_t handle);
  void AddVehicle(int32_t handle);
  void AddPickup(int32_t handle);
  int AddActionTree(int32_t index);
  int AddPedSocialOverride(int32_t n, void* bank);
  int AddPlayerSocialOverride(int32_t n, void* bank);
  void RegisterBranch(void* bank, const char* fileName);
  void RemovePed(int32_t handle);
  void RemoveVehicle(int32_t handle);
  void ReleaseModel(int32_t index);
  void ReleaseAnimGroup(int32_t index);
  void RemoveObject(int32_t handle);
  void RemovePickup(int32_t handle, bool keepPickup);
  void RemoveBlip(int32_t handle);
  // Drops the entry at the shared rotating index when its ped is gone.
  void CheckOnePed();
  void UpdateBlipMarkers();
  void Cleanup();
  // The peds the script made that still resolve lose the script's hold on
  // their model and are deleted; the list empties.
  void DeleteOwnPeds();

  // Fields, in the record's order.
  int32_t m_state = kScriptNew;
  char m_name[kScriptNameSize] = {};
  int32_t m_id = -1;
  CScriptThread m_threads[kMaxScriptThreads];
  int32_t m_threadCount = 0;
  int32_t m_currentThread = -1;
  uint8_t m_endWhenIdle = 1;

  ScriptList<void*, kScriptBranchCapacity> m_branches;
  ScriptBlipEntry m_blips[kScriptBlipCapacity] = {};
  int32_t m_blipCount = 0;
  ScriptList<int32_t, kScriptPedCapacity> m_peds;
  ScriptList<int32_t, kScriptObjectCapacity> m_objects;
  ScriptList<int32_t, kScriptVehicleCapacity> m_vehicles;
  ScriptList<int32_t, kScriptPickupCapacity> m_pickups;
  ScriptList<int32_t, kScriptModelCapacity> m_models;
  ScriptList<int32_t, kScriptAnimGroupCapacity> m_animGroups;
  ScriptList<int32_t, kScriptActionTreeCapacity> m_actionTrees;
  ScriptSocialOverride m_pedOverrides[kScriptPedOverrideCapacity] = {};
  int32_t m_pedOverrideCount = 0;
  ScriptSocialOverride m_playerOverrides[kScriptPlayerOverrideCapacity] = {};
  int32_t m_playerOverrideCount = 0;
  uint8_t m_isAreaScript = 0;
  uint8_t m_areaExit = 0;
};

// One step of one script.
void LuaScript_Update(CLuaScript* script, bool drawLoading);
// Ends thread i, marked when the memory budget ran out while it held the most,
// with one log line.
void EndThreadOverShare(CLuaScript* script, int i);

// Makes the function CallFunction enters Lua through (with the state).
void RegisterCallTrampoline(lua_State* L);

// Ids shared by scripts and threads, never reused while the program runs.
int32_t NextScriptId();
