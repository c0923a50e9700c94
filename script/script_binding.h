#pragma once
// What every script command shares: reading and narrowing arguments, pushing
// results, stored script callbacks, protected calls into Lua and the shared
// handlers. Argument positions are zero-based (position i is stack slot i+1).
#include <cstdint>

extern "C" {
#include <lua.h>
}

class CVector;

// --- Argument readers -------------------------------------------------------
int LuaGetArgCount(lua_State* L);
bool LuaIsNil(lua_State* L, int i);  // an absent argument is not nil
bool LuaIsBoolean(lua_State* L, int i);
bool LuaIsString(lua_State* L, int i);
bool LuaIsFunction(lua_State* L, int i);
bool LuaIsPointer(lua_State* L, int i);
bool LuaIsNumber(lua_State* L, int i);

// Script numbers are narrowed through float: NaN gives 0, infinities and
// values beyond the int range clamp to its ends.
float LuaNarrowFloat(double v);
int32_t LuaRoundToInt(float f);  // half away from zero, clamped

int32_t LuaGetInt(lua_State* L, int i);
int32_t LuaGetIntOrDefault(lua_State* L, int i, int32_t d);
float LuaGetFloat(lua_State* L, int i);
float LuaGetFloatOrDefault(lua_State* L, int i, float d);
// A number argument a float holds exactly in range: false (out untouched)
// for NaN, infinities, values past the float range and non-numbers, which
// the commands that store a value refuse rather than clamp.
bool LuaGetFiniteFloat(lua_State* L, int i, float* out);
bool LuaGetBool(lua_State* L, int i);
bool LuaGetBoolOrDefault(lua_State* L, int i, bool d);
// A number argument is given as its "%.10g" text. The pointer lives while
// the argument stays on the stack; null for other types and absent ones.
const char* LuaGetString(lua_State* L, int i);
const char* LuaGetStringOrDefault(lua_State* L, int i, const char* d);
void LuaGetVector(lua_State* L, int i, float* x, float* y, float* z);
void LuaGetVectorOrDefault(lua_State* L, int i, float* x, float* y, float* z, float dx, float dy,
                           float dz);
void* LuaGetPointer(lua_State* L, int i);

// Copies a string argument into a fixed buffer, cut to fit (always ends).
// False when the argument is not a string or number, or was cut.
bool LuaCopyString(lua_State* L, int i, char* out, size_t outSize);

// --- Result pushers ---------------------------------------------------------
void LuaPushBool(lua_State* L, int32_t v);  // low byte, non-zero is true
void LuaPushInt(lua_State* L, int32_t v);   // through float
void LuaPushFloat(lua_State* L, float v);
void LuaPushString(lua_State* L, const char* s);  // null pushes nil
void LuaPushVector(lua_State* L, float x, float y, float z);
void LuaPushPointer(lua_State* L, void* p);
void LuaPushNil(lua_State* L);
void LuaNewTable(lua_State* L);
void LuaSetTableItem(lua_State* L, int t, int n);
void LuaPushRegistryRef(lua_State* L, int ref);

// --- Protected calls --------------------------------------------------------
// The host's error handler: it calls the global "__onerror". Kept once per
// state (inside the state's protected set-up), then pushed by each call.
void LuaKeepErrorHandler(lua_State* L);
void LuaPushErrorHandler(lua_State* L);
// xpcall whose handler, like the one above, is skipped once the entry is
// past its budget.
int LuaGuardedXpcall(lua_State* L);
// Calls the function below the nargs arguments with the handler pushed below
// that function; drops the handler and keeps the results. The call status.
int LuaCallProtected(lua_State* L, int nargs, int nresults);
// One log line naming the script and `what` for a failed call's status, its
// message on top of L; nothing for success or past the budget.
void LuaLogCallError(lua_State* L, int status, const char* what);

// Runs fn(L, arg) in protected mode: an error or out-of-memory inside comes
// back as false (logged) instead of reaching the panic handler. fn must not
// hold objects with destructors: an error leaves it by a long jump.
bool LuaRunProtected(lua_State* L, void (*fn)(lua_State*, void*), void* arg, const char* what);

// Every entry into the VM (a resume, a protected call, an event callback)
// runs under one instruction budget, shared by the entries nested inside it
// and by every coroutine they run. Past the budget each further instruction
// raises an error, so the entry ends however the script catches errors; the
// outermost entry then writes one log line naming the script.
constexpr uint64_t kScriptInstructionBudget = 10000000;
class LuaEntryScope {
 public:
  LuaEntryScope(lua_State* L, const char* what);
  ~LuaEntryScope();
  LuaEntryScope(const LuaEntryScope&) = delete;
  LuaEntryScope& operator=(const LuaEntryScope&) = delete;
  // The entry under way has run past its budget.
  static bool Exceeded();
};
void SetScriptInstructionBudget(uint64_t instructions);
uint64_t GetScriptInstructionBudget();

// Work a script causes outside its instructions (bytes it allocates, the
// elements a library call walks) is charged to the same budget: one unit is
// one instruction. False once the entry under way is past its budget.
constexpr uint64_t kScriptBytesPerInstruction = 64;
bool LuaChargeWork(uint64_t units);
// For a library function, before its work: charges, and raises the budget's
// error in L when past it.
void LuaChargeWorkOrFail(lua_State* L, uint64_t units);

// One full collection in protected mode (a failing finaliser or a memory
// error inside is logged), then automatic collection stays stopped, or with
// `restart` runs on the VM's own threshold until the next forced collection.
void LuaCollectGarbage(lua_State* L, bool restart, const char* what);
// One incremental step of about `kb` kilobytes' work, protected like the
// above; automatic collection stays stopped.
void LuaCollectStep(lua_State* L, int kb, const char* what);

// --- Shared handlers --------------------------------------------------------
int LuaNoOp(lua_State* L);       // reads nothing, pushes nothing
int LuaReturnTop(lua_State* L);  // reports one result: the caller's top value

// --- Stored callbacks -------------------------------------------------------
constexpr int kScriptCallbackCount = 1510;

struct CScriptCallback;

// A slot inside a game object that holds a script function.
struct CScriptCallbackRef {
  CScriptCallback* callback = nullptr;

  int32_t GetScriptId() const;
  int32_t GetThreadId() const;
  int32_t GetFunctionRef() const;
  bool IsSet() const;
  // The Lua state of the callback's thread while its script and thread
  // exist, else null.
  lua_State* GetLuaThread() const;
  void Release();
};

struct CScriptCallback {
  int32_t scriptId = -1;
  int32_t threadId = -1;
  int32_t ref = -1;
  CScriptCallbackRef* owner = nullptr;

  bool IsFree() const { return scriptId == -1 && ref == -1 && owner == nullptr; }
  void Release();
};

bool AllocateScriptCallback(int32_t scriptId, int32_t threadId, int32_t ref,
                            CScriptCallbackRef* slot);
bool LuaStoreCallback(lua_State* L, int i, CScriptCallbackRef* slot);
bool LuaStoreCallbackIfPresent(lua_State* L, int i, CScriptCallbackRef* slot);
void ReleaseThreadCallbacks(int32_t scriptId, int32_t threadId);
void ReleaseScriptCallbacks(int32_t scriptId);
void ReleaseAllCallbacks();
// Live records (tests and the state hash).
int CountLiveCallbacks();
void ResetScriptCallbacks();  // every record free; owner slots are not touched

// Pushes the function of a live callback on L and calls it in protected mode
// with the nargs values already pushed above the handler position; used by
// event dispatch. False when the callback is not live.
bool LuaCallCallback(CScriptCallbackRef* slot, void (*pushArgs)(lua_State*, void*), void* arg,
                     int nargs);
