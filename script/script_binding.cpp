#include "script/script_binding.h"

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "platform/log.h"
#include "script/script_mgr.h"

namespace {
bool Present(lua_State* L, int i) { return i >= 0 && i < lua_gettop(L); }
int Slot(int i) { return i + 1; }

CScriptCallback g_callbacks[kScriptCallbackCount];

// The thread a state belongs to inside its script, or null.
CScriptThread* ThreadOf(CLuaScript* script, int32_t threadId) {
  if (!script || threadId < 0) return nullptr;
  for (int i = 0; i < script->m_threadCount; ++i)
    if (script->m_threads[i].id == threadId) return &script->m_threads[i];
  return nullptr;
}
}  // namespace

int LuaGetArgCount(lua_State* L) { return lua_gettop(L); }
bool LuaIsNil(lua_State* L, int i) { return Present(L, i) && lua_isnil(L, Slot(i)); }
bool LuaIsBoolean(lua_State* L, int i) { return Present(L, i) && lua_isboolean(L, Slot(i)); }
bool LuaIsString(lua_State* L, int i) {
  return Present(L, i) && lua_type(L, Slot(i)) == LUA_TSTRING;
}
bool LuaIsFunction(lua_State* L, int i) { return Present(L, i) && lua_isfunction(L, Slot(i)); }
bool LuaIsPointer(lua_State* L, int i) { return Present(L, i) && lua_islightuserdata(L, Slot(i)); }
bool LuaIsNumber(lua_State* L, int i) { return Present(L, i) && lua_isnumber(L, Slot(i)); }

float LuaNarrowFloat(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return static_cast<float>(v);
}

int32_t LuaRoundToInt(float f) {
  if (std::isnan(f)) return 0;
  const double r = f >= 0.0f ? static_cast<double>(f) + 0.5 : static_cast<double>(f) - 0.5;
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

namespace {
// The argument as a number (a numeric string converted), 0 when it is none:
// the language's own conversion answers 0 for anything else, which is the
// default every getter gives, so one call does both the test and the read.
// NaN is no number a command can act on: it reads as 0 too, and says so (the log folds a run
// of the same line).
double ReadNumber(lua_State* L, int i) {
  if (!Present(L, i)) return 0.0;
  const double v = lua_tonumber(L, Slot(i));
  if (std::isnan(v)) {
    plat::Log("script: argument %d of a command is NaN; it reads as 0", i + 1);
    return 0.0;
  }
  return v;
}
}  // namespace

int32_t LuaGetInt(lua_State* L, int i) { return LuaRoundToInt(LuaNarrowFloat(ReadNumber(L, i))); }
int32_t LuaGetIntOrDefault(lua_State* L, int i, int32_t d) {
  return Present(L, i) ? LuaGetInt(L, i) : d;
}
float LuaGetFloat(lua_State* L, int i) { return LuaNarrowFloat(ReadNumber(L, i)); }
bool LuaGetFiniteFloat(lua_State* L, int i, float* out) {
  if (!LuaIsNumber(L, i)) return false;
  const double v = lua_tonumber(L, Slot(i));
  if (!(std::fabs(v) <= 3.4028234663852886e38)) return false;
  *out = static_cast<float>(v);
  return true;
}
float LuaGetFloatOrDefault(lua_State* L, int i, float d) {
  return Present(L, i) ? LuaGetFloat(L, i) : d;
}

bool LuaGetBool(lua_State* L, int i) {
  if (!Present(L, i)) return false;
  if (LuaIsNumber(L, i)) return LuaGetInt(L, i) != 0;
  return lua_toboolean(L, Slot(i)) != 0;
}
bool LuaGetBoolOrDefault(lua_State* L, int i, bool d) {
  if (!Present(L, i)) return d;
  const int t = lua_type(L, Slot(i));
  if (t == LUA_TBOOLEAN || t == LUA_TNUMBER) return LuaGetBool(L, i);
  return d;
}

const char* LuaGetString(lua_State* L, int i) {
  if (!Present(L, i)) return nullptr;
  const int t = lua_type(L, Slot(i));
  if (t == LUA_TSTRING) return lua_tostring(L, Slot(i));
  if (t != LUA_TNUMBER) return nullptr;
  // Numbers read as the game prints them; the text replaces the argument so
  // that it lives as long as the argument would.
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", lua_tonumber(L, Slot(i)));
  lua_pushstring(L, text);
  lua_replace(L, Slot(i));
  return lua_tostring(L, Slot(i));
}
const char* LuaGetStringOrDefault(lua_State* L, int i, const char* d) {
  return Present(L, i) ? LuaGetString(L, i) : d;
}

void LuaGetVector(lua_State* L, int i, float* x, float* y, float* z) {
  *x = LuaGetFloat(L, i);
  *y = LuaGetFloat(L, i + 1);
  *z = LuaGetFloat(L, i + 2);
}
void LuaGetVectorOrDefault(lua_State* L, int i, float* x, float* y, float* z, float dx, float dy,
                           float dz) {
  *x = LuaGetFloatOrDefault(L, i, dx);
  *y = LuaGetFloatOrDefault(L, i + 1, dy);
  *z = LuaGetFloatOrDefault(L, i + 2, dz);
}
void* LuaGetPointer(lua_State* L, int i) {
  return LuaIsPointer(L, i) ? lua_touserdata(L, Slot(i)) : nullptr;
}

bool LuaCopyString(lua_State* L, int i, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  const char* s = LuaGetString(L, i);
  if (!s) return false;
  const size_t n = std::strlen(s);
  const size_t keep = n < outSize ? n : outSize - 1;
  std::memcpy(out, s, keep);
  out[keep] = 0;
  return keep == n;
}

void LuaPushBool(lua_State* L, int32_t v) { lua_pushboolean(L, (v & 0xff) != 0); }
void LuaPushInt(lua_State* L, int32_t v) { lua_pushnumber(L, static_cast<float>(v)); }
void LuaPushFloat(lua_State* L, float v) { lua_pushnumber(L, v); }
void LuaPushString(lua_State* L, const char* s) {
  if (s)
    lua_pushstring(L, s);
  else
    lua_pushnil(L);
}
void LuaPushVector(lua_State* L, float x, float y, float z) {
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  lua_pushnumber(L, z);
}
void LuaPushPointer(lua_State* L, void* p) { lua_pushlightuserdata(L, p); }
void LuaPushNil(lua_State* L) { lua_pushnil(L); }
void LuaNewTable(lua_State* L) { lua_newtable(L); }
void LuaSetTableItem(lua_State* L, int t, int n) { lua_rawseti(L, t, n); }
void LuaPushRegistryRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

namespace {
// Runs a script's error handler (the upvalue, or the global "__onerror") only
// while the entry is within its budget: an error the budget raised arrives
// with the VM's hooks off, so a handler that never returned would hang.
// The host's own handler (no upvalue) hands back the error as raised after
// the script's "__onerror" has seen it, so the host can log it.
int GuardedErrorHandler(lua_State* L) {
  lua_settop(L, 1);
  if (LuaEntryScope::Exceeded()) return 1;
  const bool host = lua_isnoneornil(L, lua_upvalueindex(1));
  if (host)
    lua_getglobal(L, "__onerror");
  else
    lua_pushvalue(L, lua_upvalueindex(1));
  if (!lua_isfunction(L, -1)) return host ? 1 : 0;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  if (host) lua_settop(L, 1);
  return 1;
}
}  // namespace

namespace {
// Made once, with the state: a new closure per call would be garbage per frame.
const char kErrorHandlerKey = 0;
}  // namespace

void LuaKeepErrorHandler(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kErrorHandlerKey));
  lua_pushcfunction(L, GuardedErrorHandler);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void LuaPushErrorHandler(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kErrorHandlerKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

int LuaGuardedXpcall(lua_State* L) {
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_pushcclosure(L, GuardedErrorHandler, 1);
  lua_insert(L, 1);
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  lua_pushboolean(L, status == 0);
  lua_replace(L, 1);
  return lua_gettop(L);
}

void LuaLogCallError(lua_State* L, int status, const char* what) {
  // Past the budget the outermost entry has its own line already.
  if (status == 0 || LuaEntryScope::Exceeded()) return;
  const CLuaScript* script = CScriptMgr::GetCurrentScript();
  plat::Log("script %s: %s failed: %s", script ? script->m_name : "(no script)",
            what ? what : "call",
            lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)");
}

int LuaCallProtected(lua_State* L, int nargs, int nresults) {
  const int funcIndex = lua_gettop(L) - nargs;
  const int handlerIndex = funcIndex - 1;
  const int status = lua_pcall(L, nargs, nresults, handlerIndex);
  lua_remove(L, handlerIndex);
  return status;
}

// --- The instruction budget ----------------------------------------------------

namespace {
// The hook runs every slice of instructions on whichever state is running.
constexpr int kBudgetSlice = 1000;

struct BudgetState {
  uint64_t budget = kScriptInstructionBudget;
  int depth = 0;
  uint64_t spent = 0;
  bool exceeded = false;
  char script[64] = {};
  char what[40] = {};
  lua_State* entered = nullptr;  // the outermost entry's state
};
BudgetState g_budget;

void MarkExceeded() {
  if (g_budget.exceeded) return;
  g_budget.exceeded = true;
  const CLuaScript* script = CScriptMgr::GetCurrentScript();
  std::snprintf(g_budget.script, sizeof g_budget.script, "%s",
                script ? script->m_name : "(no script)");
}

void BudgetHook(lua_State* L, lua_Debug*) {
  g_budget.spent += static_cast<uint64_t>(lua_gethookcount(L));
  if (g_budget.depth == 0 || (!g_budget.exceeded && g_budget.spent <= g_budget.budget)) {
    if (lua_gethookcount(L) != kBudgetSlice)
      lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kBudgetSlice);
    return;
  }
  MarkExceeded();
  // From here every instruction on this state fails, so a pcall or a
  // coroutine cannot catch the error and carry on.
  lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "script ran past its instruction budget");
}
}  // namespace

LuaEntryScope::LuaEntryScope(lua_State* L, const char* what) {
  if (g_budget.depth++ == 0) {
    g_budget.spent = 0;
    g_budget.exceeded = false;
    // Copied as snprintf's "%s" would copy it: an entry is made for each script every frame.
    const char* from = what ? what : "call";
    size_t i = 0;
    for (; i + 1 < sizeof g_budget.what && from[i]; ++i) g_budget.what[i] = from[i];
    g_budget.what[i] = '\0';
    g_budget.entered = L;
  }
  if (L) lua_sethook(L, BudgetHook, LUA_MASKCOUNT, kBudgetSlice);
}

LuaEntryScope::~LuaEntryScope() {
  if (--g_budget.depth == 0) g_budget.entered = nullptr;
  if (g_budget.depth > 0 || !g_budget.exceeded) return;
  plat::Log("script %s: '%s' ran past %llu instructions without waiting and was ended",
            g_budget.script, g_budget.what, static_cast<unsigned long long>(g_budget.budget));
}

bool LuaEntryScope::Exceeded() { return g_budget.exceeded; }

bool LuaChargeWork(uint64_t units) {
  if (g_budget.depth == 0) return true;
  g_budget.spent += units;
  if (g_budget.spent > g_budget.budget && !g_budget.exceeded) {
    MarkExceeded();
    // The entry's next instruction raises the error (an allocator may not).
    if (g_budget.entered) lua_sethook(g_budget.entered, BudgetHook, LUA_MASKCOUNT, 1);
  }
  return !g_budget.exceeded;
}

void LuaChargeWorkOrFail(lua_State* L, uint64_t units) {
  if (LuaChargeWork(units)) return;
  lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "script ran past its instruction budget");
}
void SetScriptInstructionBudget(uint64_t instructions) {
  g_budget.budget = instructions ? instructions : kScriptInstructionBudget;
}
uint64_t GetScriptInstructionBudget() { return g_budget.budget; }

namespace {
struct ProtectedCall {
  void (*fn)(lua_State*, void*);
  void* arg;
};
int ProtectedTrampoline(lua_State* L) {
  auto* call = static_cast<ProtectedCall*>(lua_touserdata(L, 1));
  lua_pop(L, 1);
  call->fn(L, call->arg);
  return 0;
}

// The trampoline kept in the registry under this key's address: the VM's own
// protected entry makes a new function object per call, which steady frames
// (a call per thread woken) would turn into garbage every frame.
const char kTrampolineKey = 0;

int KeepTrampoline(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kTrampolineKey));
  lua_pushcfunction(L, ProtectedTrampoline);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes the kept trampoline, making it first (in a protected call of its
// own, so a memory error only leaves it unmade); false when there is none.
bool PushTrampoline(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kTrampolineKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_type(L, -1) == LUA_TFUNCTION) return true;
  lua_pop(L, 1);
  if (lua_cpcall(L, KeepTrampoline, nullptr) != 0) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushlightuserdata(L, const_cast<char*>(&kTrampolineKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_type(L, -1) == LUA_TFUNCTION) return true;
  lua_pop(L, 1);
  return false;
}
}  // namespace

bool LuaRunProtected(lua_State* L, void (*fn)(lua_State*, void*), void* arg, const char* what) {
  if (!L) return false;
  ProtectedCall call{fn, arg};
  const int top = lua_gettop(L);
  LuaEntryScope entry(L, what);
  int status;
  if (PushTrampoline(L)) {
    lua_pushlightuserdata(L, &call);
    status = lua_pcall(L, 1, 0, 0);
  } else {
    status = lua_cpcall(L, ProtectedTrampoline, &call);
  }
  if (status != 0) {
    const char* msg = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
    plat::Log("script: %s failed inside the VM (%d): %s", what, status, msg);
    lua_settop(L, top);
    return false;
  }
  return true;
}

namespace {
void CollectIn(lua_State* L, void*) { lua_gc(L, LUA_GCCOLLECT, 0); }
void StepIn(lua_State* L, void* kb) { lua_gc(L, LUA_GCSTEP, *static_cast<int*>(kb)); }
uint64_t g_fullCollections = 0;
}  // namespace

uint64_t GetScriptFullCollections() { return g_fullCollections; }

void LuaCollectStep(lua_State* L, int kb, const char* what) {
  if (!L) return;
  {
    ScriptHostWork host;
    LuaRunProtected(L, StepIn, &kb, what);
  }
  // A step sets the VM's own threshold again: keep automatic collection off.
  lua_gc(L, LUA_GCSTOP, 0);
}

void LuaCollectGarbage(lua_State* L, bool restart, const char* what) {
  if (!L) return;
  ++g_fullCollections;
  {
    ScriptHostWork host;
    LuaRunProtected(L, CollectIn, nullptr, what);
  }
  // Outside the call on purpose: neither allocates, and a collection cut
  // short by an error leaves the VM's own threshold behind.
  lua_gc(L, restart ? LUA_GCRESTART : LUA_GCSTOP, 0);
}

int LuaNoOp(lua_State*) { return 0; }
int LuaReturnTop(lua_State* L) {
  // With no argument there is nothing of the caller's to hand back: nil.
  if (lua_gettop(L) == 0) lua_pushnil(L);
  return 1;
}

// --- Callbacks ----------------------------------------------------------------

int32_t CScriptCallbackRef::GetScriptId() const { return IsSet() ? callback->scriptId : -1; }
int32_t CScriptCallbackRef::GetThreadId() const { return IsSet() ? callback->threadId : -1; }
int32_t CScriptCallbackRef::GetFunctionRef() const { return IsSet() ? callback->ref : -1; }
bool CScriptCallbackRef::IsSet() const { return callback && callback->owner == this; }
lua_State* CScriptCallbackRef::GetLuaThread() const {
  if (!IsSet()) return nullptr;
  CLuaScript* script = CScriptMgr::FindScriptById(callback->scriptId);
  CScriptThread* thread = ThreadOf(script, callback->threadId);
  return thread ? thread->L : nullptr;
}
void CScriptCallbackRef::Release() {
  // A slot whose record has been handed to another owner only forgets it.
  if (IsSet()) callback->Release();
  callback = nullptr;
}

namespace {
void UnrefIn(lua_State* L, void* arg) { luaL_unref(L, LUA_REGISTRYINDEX, *static_cast<int*>(arg)); }
}  // namespace

void CScriptCallback::Release() {
  if (!owner) return;
  lua_State* L = CScriptMgr::GetLuaState();
  if (L && ref >= 0 && CScriptMgr::FindScriptById(scriptId)) {
    int r = ref;
    ScriptHostWork host;
    LuaRunProtected(L, UnrefIn, &r, "callback release");
  }
  scriptId = -1;
  threadId = -1;
  ref = -1;
  owner->callback = nullptr;
  owner = nullptr;
}

bool AllocateScriptCallback(int32_t scriptId, int32_t threadId, int32_t ref,
                            CScriptCallbackRef* slot) {
  if (!slot) return false;
  for (CScriptCallback& c : g_callbacks) {
    if (!c.IsFree()) continue;
    c.scriptId = scriptId;
    c.threadId = threadId;
    c.ref = ref;
    c.owner = slot;
    slot->callback = &c;
    return true;
  }
  return false;
}

namespace {
struct RefArgs {
  int index;
  int ref;
};
void TakeRef(lua_State* L, void* arg) {
  auto* a = static_cast<RefArgs*>(arg);
  lua_pushvalue(L, a->index);
  a->ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

bool StoreCallback(lua_State* L, int i, CScriptCallbackRef* slot, bool nilClears) {
  if (!slot) return false;
  RefArgs args{Slot(i), LUA_REFNIL};
  if (Present(L, i) && !lua_isnil(L, Slot(i))) TakeRef(L, &args);
  slot->Release();
  if (nilClears && args.ref == LUA_REFNIL) return true;
  CLuaScript* script = CScriptMgr::FindScriptForThread(L);
  if (!script) script = CScriptMgr::GetCurrentScript();
  const int32_t scriptId = script ? script->m_id : -1;
  const int32_t threadId = script ? script->GetCurrentThreadId() : -1;
  if (!AllocateScriptCallback(scriptId, threadId, args.ref, slot)) {
    // Nobody would hold the reference: let it go.
    if (args.ref >= 0) luaL_unref(L, LUA_REGISTRYINDEX, args.ref);
    plat::Log("script: all %d callback records in use; callback not stored", kScriptCallbackCount);
  }
  return true;
}
}  // namespace

bool LuaStoreCallback(lua_State* L, int i, CScriptCallbackRef* slot) {
  return StoreCallback(L, i, slot, false);
}
bool LuaStoreCallbackIfPresent(lua_State* L, int i, CScriptCallbackRef* slot) {
  if (!Present(L, i)) return true;
  return StoreCallback(L, i, slot, true);
}

void ReleaseThreadCallbacks(int32_t scriptId, int32_t threadId) {
  for (CScriptCallback& c : g_callbacks)
    if (c.owner && c.scriptId == scriptId && c.threadId == threadId) c.Release();
}
void ReleaseScriptCallbacks(int32_t scriptId) {
  for (CScriptCallback& c : g_callbacks)
    if (c.owner && c.scriptId == scriptId) c.Release();
}
void ReleaseAllCallbacks() {
  for (int i = kScriptCallbackCount - 1; i >= 0; --i)
    if (g_callbacks[i].owner) g_callbacks[i].Release();
}
int CountLiveCallbacks() {
  int n = 0;
  for (const CScriptCallback& c : g_callbacks)
    if (c.owner) ++n;
  return n;
}
void ResetScriptCallbacks() {
  // Owner slots may be gone already; a slot still pointing here reads as
  // empty once its record no longer names it.
  for (CScriptCallback& c : g_callbacks) c = CScriptCallback{};
}

namespace {
struct CallbackCall {
  int ref;
  void (*pushArgs)(lua_State*, void*);
  void* arg;
  int nargs;
};
void CallCallbackIn(lua_State* L, void* p) {
  auto* c = static_cast<CallbackCall*>(p);
  LuaPushErrorHandler(L);
  LuaPushRegistryRef(L, c->ref);
  if (c->pushArgs) c->pushArgs(L, c->arg);
  LuaLogCallError(L, LuaCallProtected(L, c->nargs, 0), "event callback");
}
}  // namespace

bool LuaCallCallback(CScriptCallbackRef* slot, void (*pushArgs)(lua_State*, void*), void* arg,
                     int nargs) {
  if (!slot || !slot->IsSet()) return false;
  CLuaScript* script = CScriptMgr::FindScriptById(slot->GetScriptId());
  if (!script) {
    slot->Release();
    return false;
  }
  lua_State* L = slot->GetLuaThread();
  lua_State* root = CScriptMgr::GetLuaState();
  // A suspended coroutine cannot take a call; its script's root state can.
  if (!L || lua_status(L) != 0) L = root;
  if (!L) return false;
  CLuaScript* previous = CScriptMgr::GetCurrentScript();
  CScriptMgr::SetCurrentScript(script);
  CallbackCall call{slot->GetFunctionRef(), pushArgs, arg, nargs};
  const int top = lua_gettop(L);
  LuaRunProtected(L, CallCallbackIn, &call, "event callback");
  lua_settop(L, top);
  // A callback that ran past the budget would do so at every event: it goes.
  if (LuaEntryScope::Exceeded()) slot->Release();
  CScriptMgr::SetCurrentScript(previous);
  return true;
}
