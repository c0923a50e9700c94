/*
 * Runs a script's Lua coroutines one step per update and gives back what the script acquired when
 * it is torn down. Slot 0 of the thread list is treated as the name space thread; LuaScript_Update
 * resumes the slots after it, and kills slot 0 once nothing else is left if the script ends when
 * idle. CallFunction enters the name space from outside and needs RegisterCallTrampoline to have
 * run on the state first. The Add and Register methods record handles and indexes that Cleanup
 * later releases. Ids, the ped check cursor and the branch registry are shared by all scripts.
 */
#include "script/lua_script.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "platform/log.h"
#include "script/action_tree_file_list.h"
#include "script/script_events.h"
#include "script/script_mgr.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/animation_service.h"
#include "services/shell_service.h"

namespace {
// Scripts and threads draw from this one counter, so a thread's id differs from its script's.
// ResetScriptThreadState leaves it running.
int32_t g_nextId = 0;
// One cursor serves the ped lists of all scripts, so CheckOnePed must test it against the current
// list before using it.
int g_pedCheckIndex = 0;
constexpr float kDegToRad = 3.1415927f / 180.0f;

// Truncates to size - 1 characters; strncpy writes no terminator when the source fills the space,
// hence the explicit one. size must be at least 1, and a null name becomes the empty string.
void CopyName(char* out, size_t size, const char* in) {
  if (!in) in = "";
  std::strncpy(out, in, size - 1);
  out[size - 1] = 0;
}

// One entry per bank, counted once for each script that lists it. A null bank marks an entry that
// Cleanup has dropped but not yet squeezed out.
struct BranchEntry {
  int32_t refCount;
  void* bank;
  HashID key;
};
// Room for every loaded script to fill its own branch list with banks no other script shares.
constexpr int kBranchRegistryCapacity = kMaxLoadedScripts * kScriptBranchCapacity;
BranchEntry g_branchRegistry[kBranchRegistryCapacity];
int g_branchCount = 0;

}  // namespace

int32_t NextScriptId() { return g_nextId++; }

int BranchRegistryCount() { return g_branchCount; }
// The number of scripts holding the bank, or 0 when it is not registered.
int32_t BranchRegistryRefCount(void* bank) {
  for (int i = g_branchCount - 1; i >= 0; --i)
    if (g_branchRegistry[i].bank == bank) return g_branchRegistry[i].refCount;
  return 0;
}
bool BranchRegistryHasKey(uint32_t key) {
  for (int i = 0; i < g_branchCount; ++i)
    if (g_branchRegistry[i].bank && g_branchRegistry[i].key == key) return true;
  return false;
}
// Forgets the registry entries without unloading their banks, so a script cleaned up afterwards
// finds no entry to count down.
void ResetScriptThreadState() {
  g_pedCheckIndex = 0;
  g_branchCount = 0;
}

CLuaScript::CLuaScript(const char* name) {
  CopyName(m_name, sizeof m_name, name);
  // The Lua side receives m_name in ThreadNameSpace, NSCall and KillNameSpace, so one spelling is
  // fixed here: "a\b" becomes "a/b".
  for (char* p = m_name; *p; ++p)
    if (*p == '\\') *p = '/';
  m_id = NextScriptId();
  // LuaScript_Update ends such a script as soon as fewer than two threads remain.
  m_endWhenIdle = 1;
}

// --- Threads ------------------------------------------------------------------

CScriptThread* CLuaScript::RecordThread(lua_State* L, const char* name) {
  // Consumes the value on top of the stack on both paths, so callers must always leave exactly one
  // there, nil included.
  if (m_threadCount >= kMaxScriptThreads) {
    lua_pop(L, 1);
    plat::Log("script %s: %d threads already; thread '%s' refused", m_name, kMaxScriptThreads,
              name ? name : "<none>");
    return nullptr;
  }
  // luaL_ref pops what it stores, so it gets a copy. The reference keeps the coroutine from being
  // collected while the record holds only a raw pointer. For nil it gives a negative ref and co
  // stays null; the record is still made, and LuaScript_Update ends it as not resumable.
  lua_pushvalue(L, -1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_State* co = lua_type(L, -1) == LUA_TTHREAD ? lua_tothread(L, -1) : nullptr;
  lua_pop(L, 1);
  // The returned pointer is good only until KillThread shifts the array.
  CScriptThread& t = m_threads[m_threadCount++];
  t = CScriptThread{};
  t.L = co;
  t.ref = ref;
  t.creator = L;
  t.script = this;
  t.id = NextScriptId();
  CopyName(t.name, sizeof t.name, name ? name : "<none>");
  return &t;
}

namespace {
// A null function means the global is called with the script's name alone; otherwise the
// function's name follows as a second argument.
struct ThreadCall {
  CLuaScript* script;
  const char* global;
  const char* function;
  CScriptThread* result;
};
void CallForThread(lua_State* L, void* p) {
  auto* c = static_cast<ThreadCall*>(p);
  LuaPushErrorHandler(L);
  const int handler = lua_gettop(L);
  lua_getglobal(L, c->global);
  lua_pushstring(L, c->script->m_name);
  int nargs = 1;
  if (c->function) {
    lua_pushstring(L, c->function);
    nargs = 2;
  }
  // On failure the message is replaced by nil, so RecordThread has its one value to consume either
  // way.
  if (lua_pcall(L, nargs, 1, handler) != 0) {
    LuaLogCallError(L, LUA_ERRRUN, c->global);
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  c->result = c->script->RecordThread(L, c->function);
  lua_remove(L, handler);
}
}  // namespace

CScriptThread* CLuaScript::CreateThread(const char* name) {
  lua_State* L = CScriptMgr::GetLuaState();
  if (!L) return nullptr;
  // Tested before entering Lua, so ThreadNameSpace does not run for a thread that could not be
  // recorded.
  if (m_threadCount >= kMaxScriptThreads) {
    plat::Log("script %s: %d threads already; thread '%s' refused", m_name, kMaxScriptThreads,
              name ? name : "<none>");
    return nullptr;
  }
  // A null name becomes "" here because a null function would make CallForThread drop the second
  // argument.
  ThreadCall call{this, "ThreadNameSpace", name ? name : "", nullptr};
  const int top = lua_gettop(L);
  LuaRunProtected(L, CallForThread, &call, "ThreadNameSpace");
  lua_settop(L, top);
  return call.result;
}

// Nothing is resumed here. The record waits for LuaScript_Update, whose loop rereads the count and
// so can reach a new thread in the same pass.
CScriptThread* CLuaScript::StartThread(const char* name) { return CreateThread(name); }

// The name comes from m_name, not the parameter. This has to be the script's first thread, since
// KillThread and the update loop give slot 0 its special role.
void CLuaScript::CreateNameSpace(lua_State* L, const char*) {
  ThreadCall call{this, "CreateNameSpace", nullptr, nullptr};
  const int top = lua_gettop(L);
  LuaRunProtected(L, CallForThread, &call, "CreateNameSpace");
  lua_settop(L, top);
}

void CLuaScript::RunChunk(lua_State* L) {
  CreateNameSpace(L, m_name);
  // One full collection now; the VM then keeps its own threshold (twice the
  // memory in use) until the next forced collection stops it again.
  LuaCollectGarbage(L, true, "collection after a script's start");
}

namespace {
// Lua reports status 0 both before a coroutine starts and after it returns, so an empty stack is
// what rules one out. One that ended in an error has another status and is refused.
bool Resumable(lua_State* co) {
  if (!co) return false;
  const int status = lua_status(co);
  if (status == LUA_YIELD) return true;
  // A coroutine not yet started holds its function and nothing else.
  return status == 0 && lua_gettop(co) > 0;
}

struct KillCall {
  const char* name;
};
void KillNameSpaceIn(lua_State* L, void* p) {
  lua_getglobal(L, "KillNameSpace");
  lua_pushstring(L, static_cast<KillCall*>(p)->name);
  LuaLogCallError(L, lua_pcall(L, 1, 0, 0), "KillNameSpace");
}
void UnrefIn(lua_State* L, void* p) { luaL_unref(L, LUA_REGISTRYINDEX, *static_cast<int*>(p)); }
}  // namespace

// Removes slot i and moves the later ones down, so indexes above i and pointers into the array no
// longer mean the same thread. Killing slot 0 also takes the script's event handlers and
// callbacks. An index out of range does nothing, which lets the update pass 0 for a script with no
// threads.
void CLuaScript::KillThread(int i) {
  if (i < 0 || i >= m_threadCount) return;
  CScriptThread& t = m_threads[i];
  ReleaseThreadCallbacks(m_id, t.id);
  lua_State* root = CScriptMgr::GetLuaState();
  if (i == 0) {
    RemoveScriptEventHandlers(m_id);
    ReleaseScriptCallbacks(m_id);
    if (Resumable(t.L)) {
      LuaEntryScope entry(t.L, "name space");
      // The name space thread gets one last resume before its name space is killed. If it yields
      // again that changes nothing, as the record goes below either way.
      const int status = lua_resume(t.L, 0);
      if (status != LUA_YIELD) t.state = kThreadFinished;
      if (status != LUA_YIELD) LuaLogCallError(t.L, status, "name space");
    }
    if (t.creator) {
      ScriptHostWork host;
      KillCall call{m_name};
      const int top = lua_gettop(t.creator);
      LuaRunProtected(t.creator, KillNameSpaceIn, &call, "KillNameSpace");
      lua_settop(t.creator, top);
    }
  }
  // Dropping the registry reference is what lets the coroutine be collected. A negative ref has
  // nothing to release.
  if (t.ref >= 0 && root) {
    int ref = t.ref;
    ScriptHostWork host;
    LuaRunProtected(root, UnrefIn, &ref, "thread release");
  }
  t.ref = -1;
  // Must come before the shift: t refers to the slot, which holds the next thread's record
  // afterwards.
  ReleaseScriptMemoryShare(t.L);
  for (int j = i; j + 1 < m_threadCount; ++j) m_threads[j] = m_threads[j + 1];
  --m_threadCount;
  m_threads[m_threadCount] = CScriptThread{};
}

// Returns true whether or not a thread matched. After a kill i stays put, because the next thread
// has moved into that slot.
bool CLuaScript::TerminateThreadsWithKey(int32_t id) {
  for (int i = 0; i < m_threadCount;) {
    if (m_threads[i].id == id) {
      m_threads[i].state = kThreadKilled;
      // The thread being resumed keeps its record until its resume returns.
      if (i == m_currentThread) {
        m_threads[i].stopMark = 1;
        ++i;
        continue;
      }
      // Keeps the index on the thread being resumed: with slot 4 current and slot 2 killed, it
      // becomes 3. LuaScript_Update reads it back after the resume.
      if (m_currentThread > i) --m_currentThread;
      KillThread(i);
      continue;
    }
    ++i;
  }
  return true;
}

// Ends nothing at once. Threads carry a stop mark until the next LuaScript_Update acts on it, and
// kScriptEnding also stops threads created after this call.
void CLuaScript::Terminate(bool forShutdown) {
  StopThreads();
  m_state = forShutdown ? kScriptEndingForShutdown : kScriptEnding;
}

void CLuaScript::StopThreads() {
  // Starts at 1 so that the name space outlives the threads that use it.
  for (int i = 1; i < m_threadCount; ++i) m_threads[i].stopMark = 1;
}

// The first thread with the name decides, even if a later one shares it. Stopping and killed
// threads still count as running, and slot 0 is not considered.
bool CLuaScript::IsThreadRunning(const char* name) const {
  if (!name) return false;
  for (int i = 1; i < m_threadCount; ++i)
    if (std::strcmp(m_threads[i].name, name) == 0) return m_threads[i].state != kThreadFinished;
  return false;
}

CScriptThread* CLuaScript::GetCurrentThread() {
  return m_currentThread >= 0 && m_currentThread < m_threadCount ? &m_threads[m_currentThread]
                                                                 : nullptr;
}
int32_t CLuaScript::GetCurrentThreadId() const {
  return m_currentThread >= 0 && m_currentThread < m_threadCount ? m_threads[m_currentThread].id
                                                                 : -1;
}
// -1 clears the current thread; an id that matches nothing leaves it unchanged.
void CLuaScript::SetCurrentThreadById(int32_t id) {
  if (id == -1) {
    m_currentThread = -1;
    return;
  }
  for (int i = 0; i < m_threadCount; ++i)
    if (m_threads[i].id == id) m_currentThread = i;
}
lua_State* CLuaScript::GetThreadState(int32_t id) const {
  for (int i = 0; i < m_threadCount; ++i)
    if (m_threads[i].id == id) return m_threads[i].L;
  return nullptr;
}

// --- Calls into the name space ----------------------------------------------------

namespace {
char g_callKey;  // registry key of the call trampoline

// Runs inside the outer protected call: [args][script][name][flag][nresults].
int CallFunctionIn(lua_State* L) {
  // The last four slots are the trailer CallFunction pushed. With two arguments the top is 6, so
  // argc is 2, the script sits at 3 and nresults at 6.
  const int argc = lua_gettop(L) - 4;
  auto* script = static_cast<CLuaScript*>(lua_touserdata(L, argc + 1));
  const auto* name = static_cast<const char*>(lua_touserdata(L, argc + 2));
  const bool flag = lua_toboolean(L, argc + 3) != 0;
  const int nresults = static_cast<int>(lua_tonumber(L, argc + 4));
  LuaPushErrorHandler(L);
  const int handler = lua_gettop(L);
  lua_getglobal(L, "NSCall");
  lua_pushstring(L, script->m_name);
  lua_pushstring(L, name ? name : "");
  lua_pushboolean(L, flag);
  for (int i = 0; i < argc; ++i) lua_pushvalue(L, 1 + i);
  // The script's name, the function's name and the flag come ahead of the arguments, hence argc +
  // 3.
  const int status = lua_pcall(L, argc + 3, nresults, handler);
  if (status != 0) {
    LuaLogCallError(L, status, name ? name : "call");
    // The caller reads a failed call's result as nil.
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  // Everything above the handler is a result. The status goes on top of them, where CallFunction
  // picks it off first.
  const int results = lua_gettop(L) - handler;
  lua_pushnumber(L, status);
  return results + 1;
}
struct StackRoom {
  int slots;
  bool ok;
};
void MakeStackRoom(lua_State* L, void* p) {
  auto* r = static_cast<StackRoom*>(p);
  r->ok = lua_checkstack(L, r->slots) != 0;
}
}  // namespace

// Needed once for each Lua state before CallFunction; without it the lookup there yields nil and
// the call fails.
void RegisterCallTrampoline(lua_State* L) {
  lua_pushlightuserdata(L, &g_callKey);
  lua_pushcfunction(L, CallFunctionIn);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Takes argc arguments from the top of the main stack and leaves them there, with the results
// above. Returns a Lua status; the early returns leave the stack untouched, with no result on it.
int CLuaScript::CallFunction(const char* name, int argc, int nresults, bool flag) {
  lua_State* L = CScriptMgr::GetLuaState();
  if (!L || argc < 0 || lua_gettop(L) < argc) return LUA_ERRRUN;
  // Growing the stack may allocate, so it happens under protection first;
  // the check after it only raises the limit.
  StackRoom room{argc + 8, false};
  bool made;
  {
    ScriptHostWork host;
    made = LuaRunProtected(L, MakeStackRoom, &room, "call set-up");
  }
  if (!made || !room.ok || !lua_checkstack(L, argc + 8)) return LUA_ERRMEM;
  // The height below the arguments: with a top of 5 and two arguments, base is 3 and they sit at 4
  // and 5.
  const int base = lua_gettop(L) - argc;
  // Nothing below allocates before the protected call: the trampoline was
  // made with the state, and the rest are plain values.
  lua_pushlightuserdata(L, &g_callKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  for (int i = 0; i < argc; ++i) lua_pushvalue(L, base + 1 + i);
  lua_pushlightuserdata(L, this);
  lua_pushlightuserdata(L, const_cast<char*>(name));
  lua_pushboolean(L, flag);
  lua_pushnumber(L, nresults);
  int status;
  {
    LuaEntryScope entry(L, name);
    status = lua_pcall(L, argc + 4, LUA_MULTRET, 0);
  }
  if (status == 0) {
    // The outer call succeeded, so the value on top is the status of the inner one, which may
    // itself be a failure.
    status = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  } else {
    lua_settop(L, base + argc);
  }
  // Pads with nil or trims to exactly nresults, so a failed call that asked for two still leaves
  // two. LUA_MULTRET is negative and keeps whatever came back.
  if (nresults >= 0) lua_settop(L, base + argc + nresults);
  return status;
}

// Unlike CallFunction this also removes the arguments. The script is made current for the call and
// the previous one is put back afterwards.
int32_t CLuaScript::CallFunctionForNumber(const char* name, int argc, bool flag) {
  lua_State* L = CScriptMgr::GetLuaState();
  if (!L) return 0;
  const int base = lua_gettop(L) - argc;
  CLuaScript* previous = CScriptMgr::GetCurrentScript();
  CScriptMgr::SetCurrentScript(this);
  CallFunction(name, argc, 1, flag);  // a failed call leaves nil: 0
  int32_t result = 0;
  // When CallFunction returned early nothing lies above the arguments, and the result stays 0.
  if (lua_gettop(L) > base + argc) {
    const double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    const float f = LuaNarrowFloat(v);
    // 2147483647.0f rounds up to 2147483648, the first float an int32_t cannot hold, so >= catches
    // it; casting such a value would be undefined. Within range the fraction is cut: 2.9 gives 2.
    result = f >= 2147483647.0f    ? INT32_MAX
             : f <= -2147483648.0f ? INT32_MIN
                                   : static_cast<int32_t>(f);
  }
  // base is negative when fewer than argc values were there, and lua_settop would read that as an
  // offset from the top.
  lua_settop(L, base >= 0 ? base : 0);
  CScriptMgr::SetCurrentScript(previous);
  return result;
}

// --- The step -------------------------------------------------------------------

namespace {
struct AliveArgs {
  int ref;
  bool alive;
};
// "Alive" in the globals the thread sees.
void SetAliveIn(lua_State* L, void* p) {
  auto* a = static_cast<AliveArgs*>(p);
  lua_rawgeti(L, LUA_REGISTRYINDEX, a->ref);
  // A coroutine has its own environment, which may differ from the globals of the calling state.
  // The fallback covers a ref that holds no thread.
  if (lua_type(L, -1) == LUA_TTHREAD)
    lua_getfenv(L, -1);
  else
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushboolean(L, a->alive);
  lua_setfield(L, -2, "Alive");
  // lua_setfield took the boolean; the environment and the referenced value remain.
  lua_pop(L, 2);
}

void DrawLoading(bool drawLoading) {
  if (drawLoading) svc::Shell().DrawLoadingScreen();
}
}  // namespace

// Logs first, because KillThread releases the share being reported and overwrites the record t
// refers to.
void EndThreadOverShare(CLuaScript* script, int i) {
  CScriptThread& t = script->m_threads[i];
  plat::Log(
      "script %s: thread '%s' held %zu bytes when the %zu scripts may hold ran out, and "
      "was ended",
      script->m_name, t.name, GetScriptMemoryHeldBy(t.L), GetScriptMemoryBudget());
  t.state = kThreadKilled;
  script->KillThread(i);
}

void LuaScript_Update(CLuaScript* script, bool drawLoading) {
  if (!script) return;
  lua_State* root = CScriptMgr::GetLuaState();
  if (script->m_state == kScriptNew) script->m_state = kScriptRunning;
  // No step in the header: a kill moves the next thread into slot i, so only paths that keep the
  // thread advance.
  for (int i = 1; i < script->m_threadCount;) {
    CScriptThread& t = script->m_threads[i];
    DrawLoading(drawLoading);
    // Once m_areaExit is set, a flagged thread has a few updates to finish. Counting from 0, it is
    // turned to stopping in the fifth, asleep or not.
    if (script->m_areaExit && t.countdownFlag && t.countdown < 5) ++t.countdown;
    if ((t.state == kThreadNew || t.state == kThreadRunning) &&
        (t.stopMark || script->m_state == kScriptEnding || t.countdown >= 5))
      t.state = kThreadStopping;
    const uint32_t now = CFrameTimer::m_gameTimeMs;
    // The comparison is strict: a wake time of 1000 still sleeps at 1000 and runs at 1001. A
    // stopping thread is resumed regardless, so that it can see Alive turn false.
    if (!(now > t.wakeUpTime) && t.state != kThreadStopping) {
      ++i;
      continue;
    }
    if (t.state == kThreadNew) t.state = kThreadRunning;
    // A record whose coroutine could not be made, or has ended, is finished.
    if (!Resumable(t.L)) {
      t.state = kThreadFinished;
      script->KillThread(i);
      continue;
    }
    if (IsScriptThreadOverShare(t.L)) {
      EndThreadOverShare(script, i);
      continue;
    }
    CollectIfNearMemoryBudget();
    AliveArgs alive{t.ref, t.state != kThreadStopping};
    {
      ScriptHostWork host;
      LuaRunProtected(root, SetAliveIn, &alive, "Alive");
    }
    DrawLoading(drawLoading);
    // The index may shift while commands run inside the resume; the id tells afterwards whether
    // the slot still holds this thread.
    const int32_t id = t.id;
    script->m_currentThread = i;
    int status;
    bool pastBudget;
    {
      ScriptMemoryOwner owner(t.L);
      LuaEntryScope entry(t.L, t.name);
      status = lua_resume(t.L, 0);
      // Read while the entry scope is still open. A resume that went past its budget gets no
      // failure line below.
      pastBudget = LuaEntryScope::Exceeded();
    }
    // Commands inside the resume may have removed threads below this one.
    if (script->m_currentThread >= 0) i = script->m_currentThread;
    script->m_currentThread = -1;
    DrawLoading(drawLoading);
    // The record is gone or the slot holds another thread, so i is examined afresh without
    // advancing.
    if (i >= script->m_threadCount || script->m_threads[i].id != id) continue;
    // The thread may have been terminated by a command inside its resume.
    CScriptThread& after = script->m_threads[i];
    if (status == LUA_ERRMEM)
      plat::Log("script %s: thread '%s' ran out of the %zu bytes scripts may hold and was ended",
                script->m_name, after.name, GetScriptMemoryBudget());
    else if (status != 0 && status != LUA_YIELD && !pastBudget)
      plat::Log("script %s: thread '%s' failed and was ended: %s", script->m_name, after.name,
                lua_type(after.L, -1) == LUA_TSTRING ? lua_tostring(after.L, -1) : "(no message)");
    // Anything but a yield means the coroutine cannot go on. A thread that yielded after being
    // terminated from inside its own resume is removed here too.
    if (status != LUA_YIELD || after.state == kThreadKilled) {
      if (after.state != kThreadKilled) after.state = kThreadFinished;
      if (status == LUA_YIELD) lua_settop(after.L, 0);
      script->KillThread(i);
      // What a thread that ran out held comes back at once, not step by step.
      if (status == LUA_ERRMEM) CScriptMgr::CollectGarbage();
      continue;
    }
    lua_settop(after.L, 0);  // values passed to yield are not kept
    // A stopping thread gets one resume to wind up and is killed if it yields. MissionCleanup is
    // exempt and is resumed on every update until it ends by itself.
    if (after.state == kThreadStopping && std::strcmp(after.name, "MissionCleanup") != 0) {
      after.state = kThreadKilled;
      script->KillThread(i);
      continue;
    }
    ++i;
  }
  DrawLoading(drawLoading);
  script->CheckOnePed();
  // Fewer than two threads means only the name space is left, or nothing.
  if (script->m_endWhenIdle && script->m_threadCount < 2) {
    script->KillThread(0);
    script->m_state = kScriptDead;
  }
  script->UpdateBlipMarkers();
}

// --- Resources -------------------------------------------------------------------

void CLuaScript::AddBlip(int32_t handle, uint8_t markerKind, float angleDegrees, float size) {
  // A zero handle or a full list is ignored. The angle is stored in radians, so 90 degrees becomes
  // about 1.571.
  if (handle == 0 || m_blipCount >= kScriptBlipLimit) return;
  m_blips[m_blipCount++] = ScriptBlipEntry{handle, markerKind, size, angleDegrees * kDegToRad};
}
void CLuaScript::AddPed(int32_t handle) {
  // Listed once however often it is added, so Cleanup handles it once. Models and animation groups
  // follow the same rule; objects, vehicles and pickups are appended unchecked.
  if (m_peds.Find(handle) < 0) m_peds.Append(handle);
}
void CLuaScript::AddModel(int32_t index) {
  if (m_models.Find(index) < 0) m_models.Append(index);
}
void CLuaScript::AddAnimGroup(int32_t index) {
  if (m_animGroups.Find(index) < 0) m_animGroups.Append(index);
}
void CLuaScript::AddObject(int32_t handle) { m_objects.Append(handle); }
void CLuaScript::AddVehicle(int32_t handle) { m_vehicles.Append(handle); }
void CLuaScript::AddPickup(int32_t handle) {
  svc::Gameplay().SetPickupOwner(handle, m_id);
  m_pickups.Append(handle);
}
// Returns the position in the script's list, or -1 when it is full. The reference is taken only on
// the first add, matching the single release in Cleanup.
int CLuaScript::AddActionTree(int32_t index) {
  int at = m_actionTrees.Find(index);
  if (at >= 0) return at;
  if (!m_actionTrees.Append(index)) return -1;
  svc::ActionTrees().AddActionTreeRef(index);
  return m_actionTrees.count - 1;
}

namespace {
// A number already listed keeps its first bank, and the position of that entry is returned. -1
// means the list is full.
int AddOverride(ScriptSocialOverride* list, int32_t* count, int capacity, int32_t n, void* bank) {
  for (int i = 0; i < *count; ++i)
    if (list[i].number == n && list[i].bank) return i;
  if (*count >= capacity) return -1;
  list[*count] = ScriptSocialOverride{n, bank};
  return (*count)++;
}
}  // namespace

int CLuaScript::AddPedSocialOverride(int32_t n, void* bank) {
  return AddOverride(m_pedOverrides, &m_pedOverrideCount, kScriptPedOverrideCapacity, n, bank);
}
int CLuaScript::AddPlayerSocialOverride(int32_t n, void* bank) {
  return AddOverride(m_playerOverrides, &m_playerOverrideCount, kScriptPlayerOverrideCapacity, n,
                     bank);
}

void CLuaScript::RegisterBranch(void* bank, const char* fileName) {
  // A script counts a bank once, however often it registers it. Two scripts sharing a bank give a
  // refCount of 2, so cleaning up the first leaves it loaded for the second.
  if (!bank || m_branches.Find(bank) >= 0 || m_branches.Full()) return;
  int found = -1;
  for (int i = 0; i < g_branchCount; ++i)
    if (g_branchRegistry[i].bank == bank) found = i;
  if (found >= 0) {
    ++g_branchRegistry[found].refCount;
  } else {
    // Leaves before the append, so the script does not list a bank that the registry is not
    // counting.
    if (g_branchCount >= kBranchRegistryCapacity) return;
    g_branchRegistry[g_branchCount++] = BranchEntry{1, bank, ActionTreeFileKey(fileName)};
  }
  m_branches.Append(bank);
}

// Drops only the list entry; the ped itself stays, and Cleanup will no longer delete it.
void CLuaScript::RemovePed(int32_t handle) { m_peds.RemoveAt(m_peds.Find(handle)); }

void CLuaScript::DeleteOwnPeds() {
  for (int i = 0; i < m_peds.count; ++i) {
    if (!svc::Peds().PedFromScriptHandle(m_peds.items[i], 2)) continue;
    // The model is looked up while the ped still exists, since deleting it would leave nothing to
    // ask.
    const int32_t model = svc::Peds().ScriptPedModel(m_peds.items[i], 2);
    if (model >= 0) svc::World().ReleaseMissionModel(model);
    svc::Peds().DeleteScriptPed(m_peds.items[i], 2);
  }
  m_peds.count = 0;
}
void CLuaScript::RemoveVehicle(int32_t handle) { m_vehicles.RemoveAt(m_vehicles.Find(handle)); }
void CLuaScript::ReleaseModel(int32_t index) {
  svc::World().ReleaseMissionModel(index);
  // Taken off the list so that Cleanup does not release it a second time.
  m_models.RemoveAt(m_models.Find(index));
}
void CLuaScript::ReleaseAnimGroup(int32_t index) {
  if (m_animGroups.count == 0) return;
  svc::Animation().ReleaseAnimGroup(index);
  m_animGroups.RemoveAt(m_animGroups.Find(index));
}
void CLuaScript::RemoveObject(int32_t handle) { m_objects.RemoveAt(m_objects.Find(handle)); }
// With keepPickup the pickup outlives the script, as Cleanup no longer knows of it. A handle that
// is not listed is left alone.
void CLuaScript::RemovePickup(int32_t handle, bool keepPickup) {
  const int at = m_pickups.Find(handle);
  if (at < 0) return;
  m_pickups.RemoveAt(at);
  if (!keepPickup) svc::Gameplay().DeletePickup(handle);
}
void CLuaScript::RemoveBlip(int32_t handle) {
  for (int i = 0; i < m_blipCount; ++i) {
    if (m_blips[i].handle != handle) continue;
    for (int j = i; j + 1 < m_blipCount; ++j) m_blips[j] = m_blips[j + 1];
    --m_blipCount;
    return;
  }
}

// Checks one ped per update to spread the cost. A stale entry is overwritten by the last one and
// the cursor stays: with five peds and entry 1 stale, entry 4 moves to 1, the count drops to 4,
// and the moved ped is next in line.
void CLuaScript::CheckOnePed() {
  if (g_pedCheckIndex >= m_peds.count) g_pedCheckIndex = 0;
  if (m_peds.count == 0) return;
  if (!svc::Peds().PedFromScriptHandle(m_peds.items[g_pedCheckIndex], 2)) {
    m_peds.items[g_pedCheckIndex] = m_peds.items[m_peds.count - 1];
    --m_peds.count;
  } else {
    ++g_pedCheckIndex;
  }
}

void CLuaScript::UpdateBlipMarkers() {
  for (int i = 0; i < m_blipCount; ++i) {
    const ScriptBlipEntry& b = m_blips[i];
    // 255 marks a blip that gets no marker in the world.
    if (b.markerKind == 255) continue;
    CVector at;
    if (svc::Hud().BlipPosition(b.handle, at))
      svc::Hud().RequestWorldMarker(b.markerKind, at, b.size, b.angle);
  }
}

// The order matters for banks: their users are reset before anything is unloaded or reloaded. Each
// list is emptied as it is dealt with, so a second call finds nothing more to release from them.
void CLuaScript::Cleanup() {
  // 1. Branches: users let go, then the registry drops what no script holds.
  if (m_branches.count > 0) {
    svc::ActionTrees().ResetUsersOfScriptTrees(m_branches.items, m_branches.count,
                                               m_actionTrees.items, m_actionTrees.count);
    // Backwards, because RemoveAt(b) disturbs only positions already visited.
    for (int b = m_branches.count - 1; b >= 0; --b) {
      void* bank = m_branches.items[b];
      for (int r = g_branchCount - 1; r >= 0; --r) {
        if (g_branchRegistry[r].bank != bank) continue;
        --g_branchRegistry[r].refCount;
        m_branches.RemoveAt(b);
        // A tree the game preloaded or bound on demand is never a script's
        // to unload, whatever the registry says.
        if (g_branchRegistry[r].refCount <= 0) {
          if (!CActionTreeFileList::HoldsBank(bank)) svc::ActionTrees().UnloadBank(bank);
          // Only blanked here; the loop after this one closes the gaps once all of the script's
          // branches are counted down.
          g_branchRegistry[r].bank = nullptr;
          g_branchRegistry[r].key = 0;
        }
        break;
      }
    }
    for (int r = g_branchCount - 1; r >= 0; --r) {
      if (g_branchRegistry[r].bank) continue;
      for (int j = r; j + 1 < g_branchCount; ++j) g_branchRegistry[j] = g_branchRegistry[j + 1];
      --g_branchCount;
    }
  }
  // 2. Social overrides get their default trees back; only peds play them.
  for (int i = 0; i < m_pedOverrideCount; ++i) {
    if (!m_pedOverrides[i].bank) continue;
    // Peds must stop using the bank before the override is reloaded.
    svc::Peds().ResetPedsUsingBank(m_pedOverrides[i].bank);
    svc::ActionTrees().ReloadSocialOverride(false, m_pedOverrides[i].number,
                                            m_pedOverrides[i].bank);
    m_pedOverrides[i] = ScriptSocialOverride{-1, nullptr};
  }
  for (int i = 0; i < m_playerOverrideCount; ++i) {
    if (!m_playerOverrides[i].bank) continue;
    svc::Peds().ResetPedsUsingBank(m_playerOverrides[i].bank);
    svc::ActionTrees().ReloadSocialOverride(true, m_playerOverrides[i].number,
                                            m_playerOverrides[i].bank);
    m_playerOverrides[i] = ScriptSocialOverride{-1, nullptr};
  }
  m_pedOverrideCount = 0;
  m_playerOverrideCount = 0;
  // 3. Blips: each leaves the radar and every script's list (this one's
  // itself when the manager does not hold this script).
  for (int guard = m_blipCount; m_blipCount > 0 && guard >= 0; --guard) {
    // The guard bounds the number of passes. The count from before the removal shows whether the
    // manager reached this script's list; if not, the entry is removed directly, so the list
    // shrinks each time.
    const int before = m_blipCount;
    const int32_t blip = m_blips[0].handle;
    svc::Hud().RemoveBlip(blip);
    CScriptMgr::RemoveBlipFromScripts(blip);
    if (m_blipCount == before) RemoveBlip(blip);
  }
  m_blipCount = 0;
  // 4. Peds that still resolve.
  DeleteOwnPeds();
  // 5. Objects whose slot and generation still match: never another owner's.
  for (int i = 0; i < m_objects.count; ++i)
    if (svc::World().ObjectResolves(m_objects.items[i]))
      svc::World().DeleteScriptObject(m_objects.items[i]);
  m_objects.count = 0;
  // 6. Vehicles: the one the player drives stays as an ambient vehicle.
  for (int i = 0; i < m_vehicles.count; ++i) {
    const int32_t h = m_vehicles.items[i];
    // The vehicle may already be gone, in which case its handle no longer resolves.
    if (!svc::Vehicles().VehicleFromHandle(h)) continue;
    if (svc::Vehicles().IsPlayerVehicle(h))
      svc::Vehicles().MakeVehicleAmbient(h);
    else
      svc::Vehicles().DeleteScriptVehicle(h);
  }
  m_vehicles.count = 0;
  // 7. Pickups.
  for (int i = 0; i < m_pickups.count; ++i) svc::Gameplay().DeletePickup(m_pickups.items[i]);
  m_pickups.count = 0;
  // 8. Models.
  for (int i = 0; i < m_models.count; ++i) {
    if (svc::World().IsWeaponModel(m_models.items[i]))
      svc::World().ReleaseWeaponModel(m_models.items[i]);
    else
      svc::World().ReleaseMissionModel(m_models.items[i]);
  }
  m_models.count = 0;
  // 9. Animation groups.
  for (int i = 0; i < m_animGroups.count; ++i)
    svc::Animation().ReleaseAnimGroup(m_animGroups.items[i]);
  m_animGroups.count = 0;
  // 10. Streamed action trees.
  for (int i = 0; i < m_actionTrees.count; ++i)
    svc::ActionTrees().ReleaseActionTree(m_actionTrees.items[i]);
  m_actionTrees.count = 0;
  // 11. Spawners, docks and patrol paths.
  svc::AI().RemoveScriptAreaObjects(m_id);
  // Clears branches that had no registry entry, which step 1 leaves in the list.
  m_branches.count = 0;
}
