#pragma once
// The script host: the one Lua state, the loaded scripts (at most eight), the
// script archive and the streamed scripts, the per-frame step, start-up,
// restart and shutdown.
#include <cstddef>
#include <cstdint>

#include "script/lua_script.h"

class ActionNode;

constexpr int kMaxLoadedScripts = 8;
constexpr int kMaxStreamedScripts = 75;
constexpr int kScriptDirectoryCapacity = 768;
constexpr uint32_t kScriptFileBufferSize = 114688;
constexpr int32_t kStreamedScriptFirstId = 23993;
constexpr int kStreamedScriptNameSize = 20;
// Automatic collection is off: the threshold sits out of reach.
constexpr int kLuaCollectionOffKb = 1000000000;
// What the VM may hold at once; allocations past it are refused.
constexpr size_t kScriptMemoryBudget = size_t{16} << 20;

struct StreamedScriptRecord {
  uint32_t size = 0;
  uint8_t* data = nullptr;
  uint8_t loaded = 0;
  uint32_t index = 0;
  char name[kStreamedScriptNameSize] = {};
};

class CScriptMgr {
 public:
  static void Initialise();
  static void Shutdown();
  static void Destroy();
  static void Update(bool drawLoading);
  static void UpdateScriptNow(CLuaScript* script);
  static CLuaScript* LoadScript(const char* name, bool startMain);
  static CLuaScript* LoadAreaScript(const char* name, bool startMain);
  static CLuaScript* FindScript(const char* name);
  static CLuaScript* FindScriptById(int32_t id);
  static CLuaScript* GetScript(int index);
  static int GetScriptCount();
  static CLuaScript* GetCurrentScript();
  // After a tree was loaded for an entity (or none): when the load is not
  // the model's own tree, a preloaded or on-demand file, or a streamed tree,
  // its top bank becomes a branch of the current script, freed with it.
  static void NoteActionTreeLoad(const void* entity, const char* nodePath, const char* fileName,
                                 ActionNode* node);
  static CLuaScript* GetCurrentScriptFast();
  static int GetCurrentScriptIndex();
  static void SetCurrentScript(CLuaScript* script);
  static void SetCurrentScriptIndex(int index);
  static CLuaScript* FindScriptForThread(lua_State* L);
  static CLuaScript* FindScriptByStreamedIndex(int i);
  static void CollectGarbage();
  static void RemoveCurrentScript(bool keepWorldData);
  static lua_State* GetLuaState();

  // Streamed scripts.
  static int AddStreamedScript(const char* name);
  static int FindStreamedScript(const char* name);
  static void RequestAllStreamedScripts();
  static const char* GetStreamedScriptName(int i);
  static const uint8_t* GetStreamedScriptData(int i);
  static uint32_t GetStreamedScriptSize(int i);
  static bool StoreStreamedScript(int i, const uint8_t* bytes, uint32_t size);
  static void FreeStreamedScript(int i);

  // Lua state helpers.
  static void RegisterFunctions(lua_State* L, const struct luaL_Reg* table);
  static void CreateLookupTable(lua_State* L, const char* name, lua_CFunction fn);

  // Area scripts.
  static bool IsAreaScriptLoaded();
  static void BeginAreaScriptExit();
  static void RemovePedFromScripts(const void* ped);
  static void RemoveBlipFromScripts(int32_t handle);
  // The scenario script running now, by its name key (0: none). The host keeps it: the
  // points-of-interest manager is only told when that script dies.
  static void SetScenarioKey(uint32_t key);

  // The save system's load-game hook.
  static void HandleLoadGame();
};

// Builds the root state; null when it cannot be made.
lua_State* CreateLuaState();
// Pushes the compiled chunk of a script as a function, or an error message.
// Only compiled chunks load: empty or text buffers give the message.
void LoadCompiledScript(lua_State* L, const char* name);
// The script archive: its directory ("Scripts\\Scripts.DIR", kept across
// restarts) and the bytes of a "<name>.lua" entry read as "<name>.lur".
// False (nothing read) for an unknown name, a missing archive, or an entry
// larger than the script buffer. `entry` receives the ".lur" name; the bytes
// sit in a shared buffer until the next read.
void OpenScriptDirectory();
void CloseScriptDirectory();
bool ReadScriptChunk(const char* name, const uint8_t** data, size_t* size, char* entry,
                     size_t entrySize);
// Hands `size` bytes to the Lua loader as a compiled chunk (the signature is
// checked first). Pushes the function or a message; true for a function.
bool LoadCompiledBuffer(lua_State* L, const uint8_t* data, size_t size, const char* chunkName);

// The VM's memory budget (0 puts back the default) and what it holds now.
// Script allocations past it are refused (the host's own work has a small
// reserve above it); the host collects before a resume once three quarters
// are in use.
void SetScriptMemoryBudget(size_t bytes);
size_t GetScriptMemoryBudget();
size_t GetScriptMemoryUsed();
// Calls the VM has made to its allocator (allocations, resizes and frees) since
// the program started.
uint64_t GetScriptAllocatorCalls();
// One incremental collection step once three quarters are in use.
void CollectIfNearMemoryBudget();
// Marks the thread being resumed as the one what the VM grows by is charged
// to (its share), for the scope's life.
class ScriptMemoryOwner {
 public:
  explicit ScriptMemoryOwner(lua_State* thread);
  ~ScriptMemoryOwner();
  ScriptMemoryOwner(const ScriptMemoryOwner&) = delete;
  ScriptMemoryOwner& operator=(const ScriptMemoryOwner&) = delete;

 private:
  int m_previous;
};
// A thread's share goes with the thread; what it held is collected later.
void ReleaseScriptMemoryShare(lua_State* thread);
size_t GetScriptMemoryHeldBy(lua_State* thread);
// When the budget runs out the thread holding the most (if not the asker) is
// marked to be ended before it runs again; the asker goes on.
bool IsScriptThreadOverShare(lua_State* thread);
bool AnyScriptThreadOverShare();
// Whole collections the host has run (a step is not one).
uint64_t GetScriptFullCollections();
// Held around the host's own work in the VM: it may use a small reserve
// above the budget.
class ScriptHostWork {
 public:
  ScriptHostWork();
  ~ScriptHostWork();
  ScriptHostWork(const ScriptHostWork&) = delete;
  ScriptHostWork& operator=(const ScriptHostWork&) = delete;
};

// Hands streaming the streamed-script records as the owner of its script
// kind: ".LUR" entries get records by name, their bytes are kept while
// loaded. Called at start-up before streaming reads its directory.
void RegisterStreamedScriptHandler();

// Process-wide reset (tests and the game-state list): closes the state,
// empties every table.
void ResetScriptState();
// Mixes the host's visible state into a hash.
uint64_t HashScriptState(uint64_t h);

// The cinematic mark's clearing (kept with the NIS commands) and the
// event-table release the shell calls; ReleaseScriptEventTables empties the
// keyed event tables.
void ClearNISFlag();
void ReleaseScriptEventTables(int table);
