// The object handle look-up a command makes (slot, generation, pool) called
// 100, 1,000 and 10,000 times from one chunk, beside a Lua C function that
// only reads the same two arguments.
#include <benchmark/benchmark.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/object_commands.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"

namespace {

int ReadTwo(lua_State* L) {
  benchmark::DoNotOptimize(lua_tonumber(L, 1) + lua_tonumber(L, 2));
  lua_pushboolean(L, 0);
  return 1;
}

// One chunk calling `name` n times with a handle and a model.
void RunChunk(benchmark::State& state, const char* name, int32_t handle) {
  lua_State* L = luaL_newstate();
  lua_register(L, "ObjectIsModel", ScriptCmd_ObjectIsModel);
  lua_register(L, "ReadTwo", ReadTwo);
  const std::string source = std::string("local n, h = ... for i = 1, n do ") + name + "(h, 3) end";
  if (luaL_loadstring(L, source.c_str()) != 0) {
    state.SkipWithError("the chunk did not load");
    lua_close(L);
    return;
  }
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_pushnumber(L, static_cast<double>(state.range(0)));
    lua_pushnumber(L, handle);
    lua_call(L, 2, 0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  lua_close(L);
}

// A live object when the pools are up (they are left as they were found).
struct BenchObject {
  BenchObject() {
    if (!CPools::IsInitialised()) return;
    object = new CObject;
    if (object) handle = CPools::GetObjectHandle(object);
  }
  ~BenchObject() { delete object; }
  CObject* object = nullptr;
  int32_t handle = 0x100;
};

void BM_ScriptObjectHandleLookUp(benchmark::State& state) {
  BenchObject o;
  RunChunk(state, "ObjectIsModel", o.handle);
}
BENCHMARK(BM_ScriptObjectHandleLookUp)->Arg(100)->Arg(1000)->Arg(10000);

void BM_ScriptReadTwoArguments(benchmark::State& state) {
  BenchObject o;
  RunChunk(state, "ReadTwo", o.handle);
}
BENCHMARK(BM_ScriptReadTwoArguments)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
