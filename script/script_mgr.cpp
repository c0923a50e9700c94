/*
 * Keeps the one Lua state, the loaded scripts and the streamed script records in g_mgr, and runs
 * the scripts one Update at a time. Initialise opens the archive directory first, because util.lua
 * and main.lua are read through it, then makes the state and starts the main script; Update steps
 * the scripts, ends threads marked for their memory use and removes dead scripts. LuaAlloc serves
 * the VM's allocations, counting them in g_memory and, by thread, in g_shares. Shutdown lets the
 * scripts clean up while the state is still open; ResetScriptState drops everything without that
 * step.
 */
#include "script/script_mgr.h"

#include "world/queries/col_store.h"

#include "script/camera_commands.h"
#include "script/clock_cutscene_commands.h"
#include "script/clothing_collectible_commands.h"
#include "script/shop_commands.h"
#include "script/credit_commands.h"
#include "script/effect_path_commands.h"
#include "script/geometry_commands.h"
#include "script/object_commands.h"
#include "script/prop_anim_commands.h"
#include "script/projectile_state_commands.h"
#include "script/text_commands.h"
#include "script/tutorial_tagging_commands.h"
#include "script/mission_commands.h"
#include "script/player_commands.h"
#include "script/ped_lifetime_commands.h"
#include "script/ped_stimulus_commands.h"
#include "script/speech_commands.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "app/core/heap_common_block.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "acttree/nodes/action_node.h"
#include "script/action_tree_file_list.h"
#include "script/chunk_check.h"
#include "script/script_commands.h"
#include "script/script_events.h"
#include "script/script_libs.h"
#include "app/core/archive_dir.h"
#include "services/ped_service.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "world/entities/pools.h"
#include "world/region/point_lists.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/region/triggers.h"

void ResetScriptThreadState();
void ResetGeneralCommandState();

namespace {
constexpr const char* kScriptDirName = "Scripts\\Scripts.DIR";
constexpr const char* kScriptImgName = "Scripts\\Scripts.IMG";

// Loaded scripts fill slots 0 to count - 1, and a removal moves the later ones down, so an index
// into scripts may not outlive a script step. Streamed records are appended and keep their index
// until ResetScriptState, which lets streaming use it as a slot. current is -1 and scenarioKey 0
// when there is none.
struct Manager {
  lua_State* L = nullptr;
  CLuaScript* scripts[kMaxLoadedScripts] = {};
  int count = 0;
  int current = -1;
  StreamedScriptRecord* streamed[kMaxStreamedScripts] = {};
  int streamedCount = 0;
  bool inUpdate = false;
  HashID scenarioKey = 0;
};
Manager g_mgr;
CDirectory* g_directory = nullptr;

// --- The VM's allocator -----------------------------------------------------------

void* AllocBlock(size_t size) {
  // Blocks of up to 96 bytes try the pool first; larger ones, and small ones the pool cannot take,
  // come from the game heap.
  CStandaloneCommonBlock& pool = GetLuaCommonBlock();
  if (size <= 96 && pool.IsCreated()) {
    if (void* p = pool.Allocate(static_cast<uint32_t>(size))) return p;
  }
  ScopedMemoryTag tag(MemoryTagName::kScriptFallback);
  return MemAllocate(size);
}

void FreeBlock(void* p) {
  if (!p) return;
  // The size does not tell where a block came from, since a small one may have fallen back to the
  // heap, so the address decides.
  CStandaloneCommonBlock& pool = GetLuaCommonBlock();
  if (pool.IsCreated() && pool.Contains(p)) {
    pool.Free(p);
    return;
  }
  ScopedMemoryTag tag(MemoryTagName::kScriptFallback);
  MemFree(p);
}

// What the VM holds, counted here: the allocator never asks the VM.
struct MemoryBudget {
  size_t budget = kScriptMemoryBudget;
  size_t used = 0;
  // The host's own work (dropping references, collecting, setting flags)
  // may use a reserve above the budget: refusing it would keep a dead
  // script's memory for good.
  int hostWork = 0;
};
constexpr size_t kHostReserve = size_t{1} << 20;
MemoryBudget g_memory;
uint64_t g_allocatorCalls = 0;

// Each script thread's share: what the VM grew by while it was resumed.
// Frees the collector makes outside any resume cannot be told apart, so they
// first use up what ended threads left and then shrink every share alike.
struct MemoryShare {
  lua_State* thread = nullptr;  // null: a free entry
  size_t held = 0;
  bool doomed = false;  // to be ended: the budget ran out while it held the most
};
constexpr int kMemoryShareCapacity = 256;
struct MemoryShares {
  MemoryShare entries[kMemoryShareCapacity];
  int owner = -1;           // the entry of the thread being resumed
  size_t orphaned = 0;      // held by ended threads, not yet collected
  size_t freedUnowned = 0;  // freed outside any resume since the last settling
  int doomed = 0;
  size_t grownSinceStep = 0;  // for the collector's next step
};
MemoryShares g_shares;

// With 300 bytes freed, 100 orphaned and shares totalling 1000, the orphans take 100, the
// remaining 200 leave a factor of 0.8, and a share of 500 becomes 400. When the rest reaches the
// total, the shares drop to 0.
void SettleShares() {
  MemoryShares& m = g_shares;
  size_t freed = m.freedUnowned;
  m.freedUnowned = 0;
  const size_t fromOrphans = std::min(freed, m.orphaned);
  m.orphaned -= fromOrphans;
  freed -= fromOrphans;
  if (freed == 0) return;
  size_t total = 0;
  for (const MemoryShare& e : m.entries)
    if (e.thread) total += e.held;
  if (total == 0) return;
  const double keep = freed >= total ? 0.0 : static_cast<double>(total - freed) / total;
  for (MemoryShare& e : m.entries)
    if (e.thread) e.held = static_cast<size_t>(static_cast<double>(e.held) * keep);
}

// The share holding the most, when that is another thread than the asker.
int LargestOtherShare() {
  // Settled first, so that frees made outside a resume are taken off before the shares are
  // compared. Marked threads and empty shares are passed over. The answer is -1 when the asker
  // itself holds the most, a tie included, and its request is then refused.
  SettleShares();
  int best = -1;
  for (int i = 0; i < kMemoryShareCapacity; ++i) {
    const MemoryShare& e = g_shares.entries[i];
    if (e.thread && !e.doomed && e.held > 0 && (best < 0 || e.held > g_shares.entries[best].held))
      best = i;
  }
  if (best < 0 || best == g_shares.owner) return -1;
  if (g_shares.owner >= 0 && g_shares.entries[g_shares.owner].held >= g_shares.entries[best].held)
    return -1;
  return best;
}

// Growth is booked to the thread being resumed, or to no thread when the host runs. A shrink stops
// at 0 because a thread can free blocks that another one made; with no owner it waits in
// freedUnowned for SettleShares.
void CountGrowth(size_t osize, size_t nsize) {
  MemoryShares& m = g_shares;
  MemoryShare* owner = m.owner >= 0 && m.entries[m.owner].thread ? &m.entries[m.owner] : nullptr;
  if (nsize > osize) {
    m.grownSinceStep += nsize - osize;
    if (owner) owner->held += nsize - osize;
  } else if (owner) {
    owner->held -= std::min(owner->held, osize - nsize);
  } else {
    m.freedUnowned += osize - nsize;
  }
}

bool AllowedPastBudget(size_t growth) {
  // used can stand above the budget once the reserve was opened; min keeps the unsigned
  // subtraction from wrapping and leaves a headroom of 0. With a budget of 100 and 90 used, a
  // growth of 10 passes and 11 goes on to the tests below.
  if (growth <= g_memory.budget - std::min(g_memory.used, g_memory.budget)) return true;
  // One marked thread at a time: while it waits to be ended, further requests draw on the reserve
  // without marking another.
  if (g_memory.hostWork == 0 && g_shares.doomed == 0) {
    // The thread that holds the most gives way, not the one that asks: it is
    // ended before its next resume, and the asker runs on in the reserve.
    const int holder = LargestOtherShare();
    if (holder < 0) return false;
    g_shares.entries[holder].doomed = true;
    ++g_shares.doomed;
  }
  const size_t limit = g_memory.budget + kHostReserve;
  return growth <= limit - std::min(g_memory.used, limit);
}

void* LuaAllocBlocks(void* ptr, size_t osize, size_t nsize) {
  if (nsize == 0) {
    FreeBlock(ptr);
    return nullptr;
  }
  if (!ptr) return AllocBlock(nsize);
  if (osize == nsize) return ptr;
  // Old and new block may belong to different allocators, so a resize is allocate, copy and free,
  // not a realloc.
  void* p = AllocBlock(nsize);
  if (!p) {
    // The VM counts on a shrink never failing: keep the old block.
    return nsize < osize ? ptr : nullptr;
  }
  std::memcpy(p, ptr, osize < nsize ? osize : nsize);
  FreeBlock(ptr);
  return p;
}

// Growth past the budget is refused: the VM raises its memory error in the
// script that asked, and the heaps the game shares are never starved.
void* LuaAlloc(void*, void* ptr, size_t osize, size_t nsize) {
  ++g_allocatorCalls;
  if (!ptr) osize = 0;
  if (nsize > osize && !AllowedPastBudget(nsize - osize)) return nullptr;
  // Bytes cost work as instructions do (a concatenation is one instruction
  // whatever its length); the count's next check ends the entry past it.
  if (nsize > osize && g_memory.hostWork == 0)
    LuaChargeWork((nsize - osize) / kScriptBytesPerInstruction);
  void* p = LuaAllocBlocks(ptr, osize, nsize);
  if (p || nsize == 0) {
    // A shrink that kept the old block still frees the VM's count.
    g_memory.used = g_memory.used - osize + nsize;
    CountGrowth(osize, nsize);
  }
  return p;
}

// Reached only by an error outside every protected call; none is made.
int LuaPanic(lua_State* L) {
  // Lua ends the process when a panic function returns, so this line is the last the script side
  // can write.
  plat::Log("script: unprotected VM error: %s",
            lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)");
  return 0;
}

// --- Lookup tables ---------------------------------------------------------------------

const char* SkipUnderscore(const char* key) { return key[0] == '_' ? key + 1 : key; }
const char* DropFirst(const char* key, char* buffer, size_t size) {
  if (!key[0]) return key;
  std::strncpy(buffer, key + 1, size - 1);
  buffer[size - 1] = 0;
  return buffer;
}

// Serves as __index, so the table is at 1 and the key at 2. With dropFirst the first character
// goes whatever it is, otherwise just a leading underscore: "xCAR" is looked up as "CAR" in the
// first case and unchanged in the second. A key that is no string answers -1. Results are not
// stored in the table, so the next read looks the name up again.
int LookupWith(lua_State* L, int32_t (*find)(const char*), bool dropFirst) {
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  int32_t index = -1;
  if (key) {
    char buffer[128];
    index = find(dropFirst ? DropFirst(key, buffer, sizeof buffer) : SkipUnderscore(key));
  }
  lua_pushnumber(L, index);
  return 1;
}
int32_t FindPath(const char* name) { return svc::World().FindPath(name); }
int32_t FindTrigger(const char* name) { return FindTriggerIndexByName(name); }
int32_t FindModel(const char* name) { return svc::World().FindModel(name); }
int32_t FindPoi(const char* name) { return svc::World().FindPoi(name); }
int LookupPath(lua_State* L) { return LookupWith(L, FindPath, false); }
int LookupTrigger(lua_State* L) { return LookupWith(L, FindTrigger, false); }
int LookupPointList(lua_State* L) { return LookupWith(L, FindPointListIndexByName, false); }
int LookupModel(lua_State* L) { return LookupWith(L, FindModel, true); }
int LookupPoi(lua_State* L) { return LookupWith(L, FindPoi, true); }

// Steps 2-6 and 8 of building the state, in one protected call.
void SetUpState(lua_State* L, void*) {
  lua_pushcfunction(L, LuaNoOp);
  lua_setglobal(L, "__onerror");
  LuaKeepErrorHandler(L);
  lua_pushcfunction(L, LuaNoOp);
  lua_setglobal(L, "_ALERT");
  RegisterCallTrampoline(L);
  OpenScriptLibraries(L);
  // From here on the VM does not collect by itself; garbage goes when the host asks, through
  // CollectIfNearMemoryBudget, CollectGarbage or the collections at start and shutdown.
  lua_gc(L, LUA_GCSTOP, 0);
  RegisterScriptCommands(L);
  CScriptMgr::CreateLookupTable(L, "PATH", LookupPath);
  CScriptMgr::CreateLookupTable(L, "TRIGGER", LookupTrigger);
  CScriptMgr::CreateLookupTable(L, "POINTLIST", LookupPointList);
  CScriptMgr::CreateLookupTable(L, "MODELENUM", LookupModel);
  CScriptMgr::CreateLookupTable(L, "POI", LookupPoi);
}

void RunUtil(lua_State* L, void*) {
  LoadCompiledScript(L, "util.lua");
  LuaLogCallError(L, lua_pcall(L, 0, 0, 0), "util.lua");
}

bool EndsWithLua(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 4 && std::strcmp(name + n - 4, ".lua") == 0;
}

// Compares names with ASCII case ignored and both slashes taken as one: "Area\Shop.lua" equals
// "area/shop.LUA".
bool SameScriptName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char ca = *a == '\\' ? '/' : *a;
    char cb = *b == '\\' ? '/' : *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

void DestroyScript(CLuaScript* script) {
  script->~CLuaScript();
  MemFree(script);
}

CLuaScript* NewScript(const char* name) {
  void* p = MemAllocate(sizeof(CLuaScript));
  return p ? new (p) CLuaScript(name) : nullptr;
}
}  // namespace

// --- Chunk loading ----------------------------------------------------------------------

namespace {
struct ReadState {
  const uint8_t* data;
  size_t size;
};
// Hands lua_load the whole buffer on the first call; the size is zeroed then, so the second call
// answers null, which ends the chunk.
const char* ReadChunk(lua_State*, void* ud, size_t* size) {
  auto* r = static_cast<ReadState*>(ud);
  *size = r->size;
  r->size = 0;
  return *size ? reinterpret_cast<const char*>(r->data) : nullptr;
}
}  // namespace

// Leaves exactly one value on the stack, the chunk on true and a message on false, so callers find
// something on top either way. Null data gets the message but no log line here. The signature and
// the code check both come before lua_load, which would also compile plain text.
bool LoadCompiledBuffer(lua_State* L, const uint8_t* data, size_t size, const char* chunkName) {
  const char* name = chunkName ? chunkName : "?";
  const size_t sigLen = sizeof(LUA_SIGNATURE) - 1;
  if (!data || size < sigLen || std::memcmp(data, LUA_SIGNATURE, sigLen) != 0) {
    if (data) plat::Log("script %s: not a compiled script; not loaded", name);
    lua_pushfstring(L, "%s: not a compiled script", name);
    return false;
  }
  // The VM's own load check lets type-confusing code through.
  char why[96];
  if (!CheckCompiledChunk(data, size, why, sizeof why)) {
    plat::Log("script %s: damaged compiled script (%s); not loaded", name, why);
    lua_pushfstring(L, "%s: damaged compiled script (%s)", name, why);
    return false;
  }
  ReadState r{data, size};
  if (lua_load(L, ReadChunk, &r, name) == 0) return true;
  plat::Log("script %s: %s; not loaded", name,
            lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "could not be loaded");
  return false;
}

bool ReadScriptChunk(const char* name, const uint8_t** data, size_t* size, char* entry,
                     size_t entrySize) {
  // One shared buffer, as big as any script the archive may hold; the loader
  // takes its bytes before anything else reads.
  static uint8_t* buffer = new uint8_t[kScriptFileBufferSize];
  *size = 0;
  *data = nullptr;
  if (!name || !EndsWithLua(name) || entrySize < 2) return false;
  std::strncpy(entry, name, entrySize - 1);
  entry[entrySize - 1] = 0;
  // Scripts are asked for by source name, while the archive is searched for the compiled one:
  // "main.lua" becomes "main.lur".
  entry[std::strlen(entry) - 1] = 'r';
  const char* base = entry;
  for (const char* p = entry; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  uint32_t offset = 0, sectors = 0;
  if (!g_directory || !g_directory->FindItem(base, &offset, &sectors)) return false;
  // Widened to 64 bits before the multiplication, so a huge sector count from the directory fails
  // the size test instead of wrapping to a small number.
  const uint64_t want = uint64_t{sectors} * kArchiveSectorSize;
  if (want > kScriptFileBufferSize) {
    plat::Log("script %s: %llu bytes do not fit the %u-byte script buffer; not loaded", entry,
              static_cast<unsigned long long>(want), kScriptFileBufferSize);
    return false;
  }
  auto path = plat::ResolveDataPath(kScriptImgName);
  if (!path) return false;
  plat::DiskFile file = plat::DiskFile::Open(*path, plat::FileAccess::kRead);
  if (!file.IsOpen()) return false;
  // Whole sectors are read, so the size handed back can include padding behind the script. The
  // data points into the shared buffer and lasts until the next call.
  const int64_t got = file.ReadAt(buffer, want, uint64_t{offset} * kArchiveSectorSize);
  // An entry of a damaged archive may reach past the end of the image.
  if (got < 0 || static_cast<uint64_t>(got) != want) {
    plat::Log("script %s: %llu of its %llu archive bytes read; not loaded", entry,
              static_cast<unsigned long long>(got < 0 ? 0 : got),
              static_cast<unsigned long long>(want));
    return false;
  }
  *size = static_cast<size_t>(got);
  *data = buffer;
  return *size > 0;
}

namespace {
// Whether the archive's directory lists the entry (its name after any folder).
bool InScriptArchive(const char* entry) {
  const char* base = entry;
  for (const char* p = entry; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  uint32_t offset = 0, sectors = 0;
  return g_directory && g_directory->FindItem(base, &offset, &sectors);
}
}  // namespace

void OpenScriptDirectory() {
  if (g_directory) return;
  g_directory = new CDirectory(kScriptDirectoryCapacity);
  g_directory->ReadDirFile(kScriptDirName);
}

void CloseScriptDirectory() {
  delete g_directory;
  g_directory = nullptr;
}

void LoadCompiledScript(lua_State* L, const char* name) {
  if (!name) {
    lua_pushstring(L, "no script name");
    return;
  }
  if (!EndsWithLua(name)) {
    // A name without ".lua" means a streamed script, taken from memory. A record that is known but
    // not loaded is passed on as null with size 0, which still leaves a message on the stack.
    const int i = CScriptMgr::FindStreamedScript(name);
    const StreamedScriptRecord* rec = i >= 0 ? g_mgr.streamed[i] : nullptr;
    if (!rec || !rec->loaded)
      plat::Log(
          "script %s: no streamed script of that name is loaded (archive scripts end in "
          "\".lua\"); not loaded",
          plat::PrintableName(name).c_str());
    LoadCompiledBuffer(L, rec && rec->loaded ? rec->data : nullptr,
                       rec && rec->loaded ? rec->size : 0, name);
    return;
  }
  char entry[64];
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  // The name is known to end in ".lua" here, so entry has been filled even when the read fails.
  // The second test keeps an entry that is listed but could not be read from being reported as
  // missing.
  if (!ReadScriptChunk(name, &bytes, &size, entry, sizeof entry) && !InScriptArchive(entry))
    plat::Log("script %s: not in the script archive; not loaded",
              plat::PrintableName(entry).c_str());
  LoadCompiledBuffer(L, bytes, size, entry);
}

// --- The state ---------------------------------------------------------------------

lua_State* CreateLuaState() {
  lua_State* L = lua_newstate(LuaAlloc, nullptr);
  if (!L) {
    plat::Log("script: the Lua state could not be made");
    return nullptr;
  }
  lua_atpanic(L, LuaPanic);
  if (!LuaRunProtected(L, SetUpState, nullptr, "state set-up")) {
    lua_close(L);
    return nullptr;
  }
  // Published once the set-up has succeeded, so a failure leaves no half-built state behind, and
  // before util.lua runs. An error in util.lua is not fatal: the state is kept.
  g_mgr.L = L;
  LuaRunProtected(L, RunUtil, nullptr, "util.lua");
  lua_settop(L, 0);
  LuaCollectGarbage(L, false, "collection after util.lua");
  return L;
}

void CScriptMgr::RegisterFunctions(lua_State* L, const luaL_Reg* table) {
  for (; table && table->func; ++table) {
    lua_pushcfunction(L, table->func);
    lua_setglobal(L, table->name);
  }
}

void CScriptMgr::CreateLookupTable(lua_State* L, const char* name, lua_CFunction fn) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_setglobal(L, name);
}

lua_State* CScriptMgr::GetLuaState() { return g_mgr.L; }

void SetScriptMemoryBudget(size_t bytes) { g_memory.budget = bytes ? bytes : kScriptMemoryBudget; }
size_t GetScriptMemoryBudget() { return g_memory.budget; }
size_t GetScriptMemoryUsed() { return g_memory.used; }
uint64_t GetScriptAllocatorCalls() { return g_allocatorCalls; }
// Counted, so scopes may nest. While one is alive, AllowedPastBudget opens the reserve and
// LuaAlloc charges no work.
ScriptHostWork::ScriptHostWork() { ++g_memory.hostWork; }
ScriptHostWork::~ScriptHostWork() { --g_memory.hostWork; }
void CollectIfNearMemoryBudget() {
  if (!g_mgr.L || g_memory.used <= g_memory.budget / 4 * 3) return;
  // One step, not a whole collection: its work follows what was allocated
  // since the last step, more of it as the headroom shrinks, so a cycle ends
  // before the budget is reached without every resume marking all that lives.
  const size_t headroom =
      std::max(g_memory.budget - std::min(g_memory.used, g_memory.budget), g_memory.budget / 32);
  // With a budget of 64 MiB and 56 used, the headroom is 8 and the factor 7; 1 MiB grown since the
  // last step then asks for 512 * 7 = 3584 KB. The factor stays between 2 and 32, and the step is
  // 16 KB or more.
  const size_t factor = std::clamp<size_t>(g_memory.used / headroom, 2, 32);
  const size_t kb = std::max<size_t>(16, g_shares.grownSinceStep / 2048 * factor);
  g_shares.grownSinceStep = 0;
  LuaCollectStep(g_mgr.L, static_cast<int>(std::min<size_t>(kb, INT32_MAX / 2)), "collection step");
}

// Names the thread whose growth is being counted, for the lifetime of this object. The previous
// owner is put back at the end, so resumes may nest as long as the objects end in reverse order.
// The thread's entry is reused if it has one; otherwise the first free entry is taken.
ScriptMemoryOwner::ScriptMemoryOwner(lua_State* thread) : m_previous(g_shares.owner) {
  int at = -1, free = -1;
  for (int i = 0; i < kMemoryShareCapacity && at < 0; ++i) {
    if (g_shares.entries[i].thread == thread) at = i;
    if (!g_shares.entries[i].thread && free < 0) free = i;
  }
  if (at < 0 && free >= 0 && thread) {
    at = free;
    g_shares.entries[at] = MemoryShare{thread, 0, false};
  }
  g_shares.owner = at;  // none when the table is full: the thread goes uncounted
}
ScriptMemoryOwner::~ScriptMemoryOwner() { g_shares.owner = m_previous; }

// To be called when a thread ends: entries are found by address, and a new thread at the same
// address would inherit the old count and mark. The held bytes move to orphaned, as they stay
// allocated until a collection. Dropping the mark closes the reserve again.
void ReleaseScriptMemoryShare(lua_State* thread) {
  if (!thread) return;
  for (MemoryShare& e : g_shares.entries) {
    if (e.thread != thread) continue;
    g_shares.orphaned += e.held;
    if (e.doomed) --g_shares.doomed;
    e = MemoryShare{};
  }
}

size_t GetScriptMemoryHeldBy(lua_State* thread) {
  SettleShares();
  for (const MemoryShare& e : g_shares.entries)
    if (thread && e.thread == thread) return e.held;
  return 0;
}

bool IsScriptThreadOverShare(lua_State* thread) {
  for (const MemoryShare& e : g_shares.entries)
    if (thread && e.thread == thread) return e.doomed;
  return false;
}

bool AnyScriptThreadOverShare() { return g_shares.doomed > 0; }

// --- Manager --------------------------------------------------------------------------

void CScriptMgr::Initialise() {
  Shutdown();
  OpenScriptDirectory();
  if (!CreateLuaState()) return;
  // main.lua gets no "main" thread: its chunk runs inside LoadScript, and "gamemain" is started
  // after it.
  CLuaScript* main = LoadScript("main.lua", false);
  if (main) main->StartThread("gamemain");
}

void CScriptMgr::Shutdown() {
  if (!g_mgr.L) return;
  svc::World().UnloadWorldData(2);
  svc::World().UnloadWorldData(0);
  ReleaseAllCallbacks();
  // All scripts are ended and cleaned up before the first is destroyed, so whatever runs from
  // Terminate or Cleanup still finds the others. current is set each time so that commands run
  // from there act for the right script.
  for (int i = 0; i < g_mgr.count; ++i) {
    CLuaScript* s = g_mgr.scripts[i];
    g_mgr.current = i;
    s->Terminate(true);
    svc::AI().RemoveCoverPoints(s->m_id);
    s->Cleanup();
  }
  for (int i = 0; i < g_mgr.count; ++i) {
    DestroyScript(g_mgr.scripts[i]);
    g_mgr.scripts[i] = nullptr;
  }
  g_mgr.count = 0;
  g_mgr.current = -1;
  ClearCollisionExclusions();
  // The scripts' social switches and their held speech line go with them.
  ResetPedSocialScriptState();
  ResetMissionCriticalCalls();
  ResetDeathCallbacks();
  ResetSpeechPreload();
  // The state is closed last, after the callbacks and scripts that refer to it are gone. Streamed
  // records and the archive directory stay for the next Initialise.
  lua_State* L = g_mgr.L;
  LuaCollectGarbage(L, false, "collection at shutdown");
  lua_close(L);
  g_mgr.L = nullptr;
}

void CScriptMgr::Destroy() {
  Shutdown();
  CloseScriptDirectory();
}

namespace {
// A thread marked while another ran is ended now, in whichever script, and
// what it held is collected, so the asker's reserve is given back at once.
void EndThreadsOverShare() {
  if (!AnyScriptThreadOverShare()) return;
  for (int k = 0; k < g_mgr.count; ++k) {
    CLuaScript* s = g_mgr.scripts[k];
    for (int i = 0; i < s->m_threadCount;) {
      // A script's current thread is left alone here. The index does not advance after an ending:
      // the loop relies on EndThreadOverShare taking the thread out of the list, which brings the
      // next one to i.
      if (i != s->m_currentThread && IsScriptThreadOverShare(s->m_threads[i].L))
        EndThreadOverShare(s, i);
      else
        ++i;
    }
  }
  CScriptMgr::CollectGarbage();
}
}  // namespace

void CScriptMgr::Update(bool drawLoading) {
  // Keeps a script command that leads back here from stepping the scripts inside a step; the inner
  // call does nothing.
  if (g_mgr.inUpdate) return;
  g_mgr.inUpdate = true;
  RunDeathCallbacks();
  RunMissionCriticalCalls();
  for (int i = 0; i < g_mgr.count;) {
    CLuaScript* s = g_mgr.scripts[i];
    g_mgr.current = i;
    if (drawLoading) svc::Shell().DrawLoadingScreen();
    LuaScript_Update(s, drawLoading);
    if (drawLoading) svc::Shell().DrawLoadingScreen();
    EndThreadsOverShare();
    // The step may have removed or added scripts; find this one again.
    int at = -1;
    for (int j = 0; j < g_mgr.count; ++j)
      if (g_mgr.scripts[j] == s) at = j;
    // s is compared but not read until it has been found, since it may be freed. If it is gone, i
    // stays, because removing slot i has moved the next script there.
    if (at < 0) continue;
    i = at;
    if (s->m_state == kScriptDead) {
      const HashID key = ComputeNameHash(s->m_name);
      bool keepWorldData = false;
      // The script that belongs to the running scenario is known by its name's hash, and its world
      // data is left loaded. A key of 0 means no scenario and does not match.
      if (key != 0 && key == g_mgr.scenarioKey) {
        svc::AI().EndScenario();
        g_mgr.scenarioKey = 0;
        keepWorldData = true;
      }
      if (drawLoading) svc::Shell().DrawLoadingScreen();
      g_mgr.current = i;
      RemoveCurrentScript(keepWorldData);
      continue;
    }
    ++i;
  }
  g_mgr.current = -1;
  g_mgr.inUpdate = false;
}

void CScriptMgr::UpdateScriptNow(CLuaScript* script) {
  SetCurrentScript(script);
  if (g_mgr.current < 0) return;
  LuaScript_Update(script, false);
  // Looked up a second time because the step may have removed the script; its state is read just
  // when it was found. Afterwards no script is current, even if one was before the call.
  SetCurrentScript(script);
  if (g_mgr.current >= 0 && script->m_state == kScriptDead) RemoveCurrentScript(false);
  g_mgr.current = -1;
}

CLuaScript* CScriptMgr::LoadScript(const char* name, bool startMain) {
  if (!name || !g_mgr.L) return nullptr;
  // A script already loaded is returned as it is: its chunk does not run again and startMain has
  // no effect.
  if (CLuaScript* found = FindScript(name)) return found;
  if (std::strlen(name) >= kScriptNameSize) {
    plat::Log("script name '%.64s...' longer than %d characters; not loaded", name,
              kScriptNameSize - 1);
    return nullptr;
  }
  if (g_mgr.count >= kMaxLoadedScripts) {
    plat::Log("script %s: %d scripts loaded already; not loaded", name, kMaxLoadedScripts);
    return nullptr;
  }
  CLuaScript* script = NewScript(name);
  if (!script) return nullptr;
  // Entered in the list and made current before its chunk runs, so commands in the chunk act for
  // this script, and a load of the same name from within finds it instead of starting over.
  g_mgr.scripts[g_mgr.count++] = script;
  const int previous = g_mgr.current;
  g_mgr.current = g_mgr.count - 1;
  script->RunChunk(g_mgr.L);
  if (startMain) script->StartThread("main");
  g_mgr.current = previous;
  return script;
}

CLuaScript* CScriptMgr::LoadAreaScript(const char* name, bool startMain) {
  CLuaScript* s = LoadScript(name, startMain);
  // Set after LoadScript returns, so the chunk itself runs before the mark is there; a script
  // loaded earlier as an ordinary one becomes an area script too.
  if (s) s->m_isAreaScript = 1;
  return s;
}

CLuaScript* CScriptMgr::FindScript(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < g_mgr.count; ++i)
    if (SameScriptName(g_mgr.scripts[i]->m_name, name)) return g_mgr.scripts[i];
  return nullptr;
}

CLuaScript* CScriptMgr::FindScriptById(int32_t id) {
  for (int i = 0; i < g_mgr.count; ++i)
    if (g_mgr.scripts[i]->m_id == id) return g_mgr.scripts[i];
  return nullptr;
}

CLuaScript* CScriptMgr::GetScript(int index) {
  return index >= 0 && index < g_mgr.count ? g_mgr.scripts[index] : nullptr;
}
int CScriptMgr::GetScriptCount() { return g_mgr.count; }
CLuaScript* CScriptMgr::GetCurrentScript() { return GetScript(g_mgr.current); }
// Callers run inside a script; outside one this still answers null rather
// than reading before the array.
CLuaScript* CScriptMgr::GetCurrentScriptFast() { return GetCurrentScript(); }
int CScriptMgr::GetCurrentScriptIndex() { return g_mgr.current; }
void CScriptMgr::SetCurrentScriptIndex(int index) {
  g_mgr.current = index >= 0 && index < g_mgr.count ? index : -1;
}
void CScriptMgr::SetCurrentScript(CLuaScript* script) {
  g_mgr.current = -1;
  for (int i = 0; script && i < g_mgr.count; ++i)
    if (g_mgr.scripts[i] == script) g_mgr.current = i;
}

CLuaScript* CScriptMgr::FindScriptForThread(lua_State* L) {
  for (int i = 0; L && i < g_mgr.count; ++i)
    for (int t = 0; t < g_mgr.scripts[i]->m_threadCount; ++t)
      if (g_mgr.scripts[i]->m_threads[t].L == L) return g_mgr.scripts[i];
  return nullptr;
}

// Streamed names carry no extension, so this finds scripts loaded without ".lua". Case is ignored,
// but slashes must agree, unlike in FindScript.
CLuaScript* CScriptMgr::FindScriptByStreamedIndex(int i) {
  const char* name = GetStreamedScriptName(i);
  if (!name) return nullptr;
  for (int s = 0; s < g_mgr.count; ++s)
    if (strcasecmp(g_mgr.scripts[s]->m_name, name) == 0) return g_mgr.scripts[s];
  return nullptr;
}

void CScriptMgr::CollectGarbage() { LuaCollectGarbage(g_mgr.L, false, "forced collection"); }

void CScriptMgr::RemoveCurrentScript(bool keepWorldData) {
  // Works on the slot in current and leaves current unchanged: afterwards it names the script that
  // moved down, or equals the count. Callers have to set it again before using it.
  const int i = g_mgr.current;
  if (i < 0 || i >= g_mgr.count) return;
  CLuaScript* s = g_mgr.scripts[i];
  if (!keepWorldData) {
    svc::World().UnloadWorldData(2);
    svc::World().UnloadWorldData(0);
  }
  svc::AI().RemoveCoverPoints(s->m_id);
  s->Cleanup();
  // Whatever of its threads is left goes with it.
  while (s->m_threadCount > 0) s->KillThread(s->m_threadCount - 1);
  ReleaseScriptCallbacks(s->m_id);
  DestroyScript(s);
  for (int j = i; j + 1 < g_mgr.count; ++j) g_mgr.scripts[j] = g_mgr.scripts[j + 1];
  g_mgr.scripts[--g_mgr.count] = nullptr;
}

// --- Streamed scripts -------------------------------------------------------------------

int CScriptMgr::AddStreamedScript(const char* name) {
  if (!name) return -1;
  if (g_mgr.streamedCount >= kMaxStreamedScripts) {
    plat::Log("streamed script %s: all %d records in use", name, kMaxStreamedScripts);
    return -1;
  }
  auto* rec = new StreamedScriptRecord;
  std::strncpy(rec->name, name, sizeof rec->name - 1);
  // The name is kept up to its last dot: "shop.lur" is stored as "shop", the form in which
  // LoadCompiledScript looks for streamed scripts.
  if (char* dot = std::strrchr(rec->name, '.')) *dot = 0;
  rec->index = static_cast<uint32_t>(g_mgr.streamedCount);
  g_mgr.streamed[g_mgr.streamedCount] = rec;
  return g_mgr.streamedCount++;
}

int CScriptMgr::FindStreamedScript(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < g_mgr.streamedCount; ++i)
    if (strcasecmp(g_mgr.streamed[i]->name, name) == 0) return i;
  return -1;
}

void CScriptMgr::RequestAllStreamedScripts() {
  for (int i = 0; i < g_mgr.streamedCount; ++i)
    CStreaming::RequestModel(kStreamedScriptFirstId + i, 9);
}

const char* CScriptMgr::GetStreamedScriptName(int i) {
  return i >= 0 && i < g_mgr.streamedCount ? g_mgr.streamed[i]->name : nullptr;
}
const uint8_t* CScriptMgr::GetStreamedScriptData(int i) {
  return i >= 0 && i < g_mgr.streamedCount ? g_mgr.streamed[i]->data : nullptr;
}
uint32_t CScriptMgr::GetStreamedScriptSize(int i) {
  return i >= 0 && i < g_mgr.streamedCount ? g_mgr.streamed[i]->size : 0;
}

bool CScriptMgr::StoreStreamedScript(int i, const uint8_t* bytes, uint32_t size) {
  if (i < 0 || i >= g_mgr.streamedCount || (!bytes && size)) return false;
  // The old copy goes first, so storing again replaces it; if the allocation then fails, the
  // record is left empty, not half filled.
  FreeStreamedScript(i);
  StreamedScriptRecord* rec = g_mgr.streamed[i];
  // At least one byte, so that an empty script still has a data pointer; StreamedScriptHeld reads
  // a null pointer as nothing held.
  rec->data = new (std::nothrow) uint8_t[size ? size : 1];
  if (!rec->data) return false;
  if (size) std::memcpy(rec->data, bytes, size);
  rec->size = size;
  rec->loaded = 1;
  return true;
}

void CScriptMgr::FreeStreamedScript(int i) {
  if (i < 0 || i >= g_mgr.streamedCount) return;
  StreamedScriptRecord* rec = g_mgr.streamed[i];
  delete[] rec->data;
  rec->data = nullptr;
  rec->size = 0;
  rec->loaded = 0;
}

// Streaming's side of the records: slots by name, bytes kept and dropped.
namespace {
int32_t StreamedScriptSlot(const char* name) {
  const int i = CScriptMgr::FindStreamedScript(name);
  return i >= 0 ? i : CScriptMgr::AddStreamedScript(name);
}
bool StreamedScriptConvert(int32_t slot, const uint8_t* data, uint32_t size) {
  return CScriptMgr::StoreStreamedScript(slot, data, size);
}
void StreamedScriptRemove(int32_t slot) { CScriptMgr::FreeStreamedScript(slot); }
bool StreamedScriptHeld(int32_t slot) { return CScriptMgr::GetStreamedScriptData(slot) != nullptr; }
}  // namespace

void RegisterStreamedScriptHandler() {
  StreamedKindHandler h;
  h.slotForName = StreamedScriptSlot;
  h.convert = StreamedScriptConvert;
  h.remove = StreamedScriptRemove;
  h.holdsData = StreamedScriptHeld;
  SetStreamedKindHandler(StreamingKind::Script, h);
}

// --- Area scripts and shared lists --------------------------------------------------------

bool CScriptMgr::IsAreaScriptLoaded() {
  for (int i = 0; i < g_mgr.count; ++i)
    if (g_mgr.scripts[i]->m_isAreaScript) return true;
  return false;
}

void CScriptMgr::BeginAreaScriptExit() {
  for (int i = 0; i < g_mgr.count; ++i)
    if (g_mgr.scripts[i]->m_isAreaScript) g_mgr.scripts[i]->m_areaExit = 1;
}

void CScriptMgr::RemovePedFromScripts(const void* ped) {
  if (!ped) return;
  for (int i = 0; i < g_mgr.count; ++i) {
    CLuaScript* s = g_mgr.scripts[i];
    for (int p = 0; p < s->m_peds.count; ++p) {
      // Compares by resolving each handle, so this has to run while the handle still leads to the
      // ped. One entry per script is dropped at most, and leaving the loop avoids walking the list
      // after it has shifted.
      if (svc::Peds().PedFromScriptHandle(s->m_peds.items[p], 2) != ped) continue;
      s->m_peds.RemoveAt(p);
      break;
    }
  }
}

void CScriptMgr::RemoveBlipFromScripts(int32_t handle) {
  for (int i = 0; i < g_mgr.count; ++i) g_mgr.scripts[i]->RemoveBlip(handle);
}

void CScriptMgr::SetScenarioKey(uint32_t key) { g_mgr.scenarioKey = key; }

void CScriptMgr::HandleLoadGame() {
  // Script 0 is the first in the list, main.lua after Initialise. The update that follows lets
  // scripts react at once, unless one is already running, in which case it returns without a step.
  if (CLuaScript* first = GetScript(0)) first->CallFunctionForNumber("F_HandleLoadGame", 0, true);
  Update(false);
  CollectGarbage();
}

// --- Process-wide state --------------------------------------------------------------------

void ResetScriptState() {
  // Records still pointing into the state go first, then the state.
  ResetScriptEvents();
  ResetScriptCallbacks();
  g_mgr.inUpdate = false;
  for (int i = 0; i < g_mgr.count; ++i) DestroyScript(g_mgr.scripts[i]);
  if (g_mgr.L) lua_close(g_mgr.L);
  for (int i = 0; i < g_mgr.streamedCount; ++i) {
    delete[] g_mgr.streamed[i]->data;
    delete g_mgr.streamed[i];
  }
  g_mgr = Manager{};
  // Cleared after lua_close, which frees its blocks through LuaAlloc: with used already at 0 the
  // subtraction there would wrap.
  g_memory = MemoryBudget{};
  g_shares = MemoryShares{};
  SetScriptInstructionBudget(kScriptInstructionBudget);
  CloseScriptDirectory();
  ResetScriptThreadState();
  CActionTreeFileList::Reset();
  ResetGeneralCommandState();
  ResetMissionCommandState();
  ResetButtonHistoryCommandState();
  ResetCameraCommandState();
  ResetPlayerCommandState();
  ResetClockCutsceneCommandState();
  ResetObjectCommandState();
  ResetTextCommandState();
  ResetTutorialTaggingCommandState();
  ResetCreditCommandState();
  ResetEffectPathCommandState();
  ResetClothingCollectibleCommandState();
  ResetShopCommandState();
  ResetPropPathCallbacks();
  ResetPhotoWalk();
  ResetGeometryCommandState();
}

uint64_t HashScriptState(uint64_t h) {
  // Folds each value in byte by byte, lowest first, in the manner of FNV-1a, so the result does
  // not depend on the machine's byte order. The hash covers names, states, thread counts and
  // wake-up times in list order, not the values the scripts hold.
  auto mix = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 0x100000001b3ull;
    }
  };
  mix(static_cast<uint32_t>(g_mgr.count));
  for (int i = 0; i < g_mgr.count; ++i) {
    const CLuaScript* s = g_mgr.scripts[i];
    mix(ComputeNameHash(s->m_name));
    mix(static_cast<uint32_t>(s->m_state));
    mix(static_cast<uint32_t>(s->m_threadCount));
    for (int t = 0; t < s->m_threadCount; ++t) mix(s->m_threads[t].wakeUpTime);
  }
  return h;
}

void ReleaseScriptEventTables(int table) { ReleaseEventTable(table); }

// --- Action-tree loads made by scripts --------------------------------------------------------

namespace {
// The bank just below the global root that holds the node; null for the
// root itself or a node outside it.
ActionNode* TopBankOf(ActionNode* node) {
  // With the root above A, A above B and B above the node, this climbs to A, whose parent is the
  // root. The guard ends the climb after 4096 steps, should the parents form a loop.
  int guard = 0;
  while (node && node != gGlobalBank && guard++ < 4096) {
    ActionNode* parent = node->GetParent(-1);
    if (parent == gGlobalBank) return node;
    node = parent;
  }
  return nullptr;
}

bool IsListedFile(const char* fileName, const void* topBank) {
  const uint32_t key = ActionTreeFileKey(fileName);
  for (int i = 0; i < CActionTreeFileList::GetCount(); ++i) {
    const ActionTreeFileRecord* r = CActionTreeFileList::Get(i);
    if (r && (r->key == key || r->bank == topBank)) return true;
  }
  return false;
}

// A streamed tree is named in the streaming directory by its file's last
// part without the extension.
bool IsStreamedTreeFile(const char* fileName) {
  const char* base = fileName;
  for (const char* p = fileName; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  // "Act/Trees/Shop.act" gives "Shop". The copy ends at the first dot or after 63 characters, and
  // the zeroed array keeps it terminated.
  char name[64] = {};
  size_t n = 0;
  while (base[n] && base[n] != '.' && n < sizeof name - 1) {
    name[n] = base[n];
    ++n;
  }
  return n > 0 && ActTreeRefPoolFind(name) >= 0;
}
}  // namespace

void CScriptMgr::NoteActionTreeLoad(const void* entity, const char* nodePath, const char* fileName,
                                    ActionNode* node) {
  // Books a tree load with the current script through RegisterBranch, but just when nothing else
  // accounts for it: not the entity's own model file, the file list or the streaming directory.
  // Outside a script the load goes unrecorded.
  if (!fileName) return;
  if (entity) {
    const char* own = svc::ActionTrees().ModelTreeFileName(static_cast<const CEntity*>(entity));
    if (own && std::strstr(own, fileName)) return;
  }
  ActionNode* found = nodePath ? FindActionNode(nodePath, nullptr) : node;
  ActionNode* top = TopBankOf(found);
  if (!top || IsListedFile(fileName, top) || IsStreamedTreeFile(fileName)) return;
  if (CLuaScript* script = GetCurrentScript()) script->RegisterBranch(top, fileName);
}
