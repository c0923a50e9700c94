// Ped commands: 1,000, 10,000 and 100,000 calls of four ped commands (a
// position query, a facing test, a turn and a tether) on eight peds made
// through the binding layer from Lua, beside the same calls from Lua to bare
// C functions doing the same work, and the same work done by calling the
// commands' own routines directly from C++. A mission-style frame of 10,
// 100 and 1,000 health queries and sets from a compiled chunk stands beside
// the same frame calling a C function that only reads its arguments.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "script/ped_movement_commands.h"
#include "script/script_mgr.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/script_archive_writer.h"
#include "world/entities/pools.h"
#include "world/entities/world.h"

void StartBenchWorld();
std::string StartBenchScripts(const char* name, void (*before)());

namespace {
constexpr int kPeds = 8;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// A ped resolves when its slot is in use and its ped reports the handle.
struct BenchPeds : PedService {
  CPed* PedFromScriptHandle(int32_t handle, int32_t) override {
    CPool* pool = CPools::GetPedPool();
    auto* ped = pool && handle >= 0 ? static_cast<CPed*>(pool->GetAt(handle >> 8)) : nullptr;
    return ped && ScriptHandleOfPed(ped) == handle ? ped : nullptr;
  }
};

struct PedCommandBenchHost {
  PedCommandBenchHost() : root(StartBenchScripts("ped_command_bench", StartBenchWorld)) {
    for (int i = 0; i < kPeds; ++i) {
      CPed* p = new CPed(-1, kPedCreatedScript);
      if (!p) break;
      p->SetPositionXYZ(static_cast<float>(i), 2.0f * static_cast<float>(i), 0.0f);
      handles.push_back(ScriptHandleOfPed(p));
      peds.push_back(p);
    }
  }
  ~PedCommandBenchHost() {
    ReleaseAllPedAI();
    for (CPed* p : peds) delete p;
    ResetScriptState();
    CWorld::ShutDown();
    CPools::ShutDown();
    plat::SetDataRoot("");
    std::filesystem::remove_all(root);
  }
  std::string root;
  BenchPeds resolver;
  ScopedService<PedService> resolverGuard{&resolver};
  std::vector<CPed*> peds;
  std::vector<int32_t> handles;
};

void Push(lua_State* L, std::initializer_list<double> args) {
  for (double a : args) lua_pushnumber(L, a);
}

// The four calls in turn, each by its global name, so the binding and its peer
// do the same work from Lua.
void RunFourCalls(benchmark::State& state, const PedCommandBenchHost& host,
                  const char* const (&names)[4]) {
  lua_State* L = CScriptMgr::GetLuaState();
  const int64_t calls = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < calls; ++i) {
      const double h = host.handles[static_cast<size_t>(i) % host.handles.size()];
      switch (i & 3) {
        case 0:
          lua_getglobal(L, names[0]);
          Push(L, {h});
          lua_call(L, 1, 3);
          benchmark::DoNotOptimize(lua_tonumber(L, -1));
          lua_pop(L, 3);
          break;
        case 1:
          lua_getglobal(L, names[1]);
          Push(L, {h, 5.0, 5.0, 0.0, 90.0});
          lua_call(L, 5, 1);
          benchmark::DoNotOptimize(lua_toboolean(L, -1));
          lua_pop(L, 1);
          break;
        case 2:
          lua_getglobal(L, names[2]);
          Push(L, {h, static_cast<double>(i & 255), 0.0});
          lua_call(L, 3, 0);
          break;
        default:
          lua_getglobal(L, names[3]);
          Push(L, {h, 1.0, 2.0, 3.0, 10.0});
          lua_call(L, 5, 0);
          break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * calls);
}

void BM_PedCommandsThroughBinding(benchmark::State& state) {
  PedCommandBenchHost host;
  RunFourCalls(state, host,
               {"PedGetPosXYZ", "PedIsFacingXYZ", "PedFaceHeading", "PedSetTetherToXYZ"});
}
BENCHMARK(BM_PedCommandsThroughBinding)->Arg(1000)->Arg(10000)->Arg(100000);

// The peer for the binding: the same four calls from Lua to bare C
// functions that read their arguments straight off the stack, so only the
// binding's own cost differs.
int BareGetPos(lua_State* L) {
  CPed* ped = ScriptPedFromHandle(static_cast<int32_t>(lua_tonumber(L, 1)), 2);
  const CVector at = ped ? ped->GetPosition() : CVector();
  lua_pushnumber(L, at.x);
  lua_pushnumber(L, at.y);
  lua_pushnumber(L, at.z);
  return 3;
}
int BareIsFacing(lua_State* L) {
  CPed* ped = ScriptPedFromHandle(static_cast<int32_t>(lua_tonumber(L, 1)), 2);
  const CVector at(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                   static_cast<float>(lua_tonumber(L, 4)));
  lua_pushboolean(L, ped && IsPedFacingPoint(ped, static_cast<float>(lua_tonumber(L, 5)), at));
  return 1;
}
int BareFaceHeading(lua_State* L) {
  if (CPed* ped = ScriptPedFromHandle(static_cast<int32_t>(lua_tonumber(L, 1)), 2))
    FacePedToHeading(ped, 0, static_cast<float>(lua_tonumber(L, 2)) * kDegreesToRadians);
  return 0;
}
int BareTether(lua_State* L) {
  if (CPed* ped = ScriptPedFromHandle(static_cast<int32_t>(lua_tonumber(L, 1)), 2))
    ped->tether.SetToPoint(
        CVector(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                static_cast<float>(lua_tonumber(L, 4))),
        static_cast<float>(lua_tonumber(L, 5)));
  return 0;
}

void BM_PedCommandsBareLuaC(benchmark::State& state) {
  PedCommandBenchHost host;
  lua_State* L = CScriptMgr::GetLuaState();
  lua_register(L, "BareGetPos", BareGetPos);
  lua_register(L, "BareIsFacing", BareIsFacing);
  lua_register(L, "BareFaceHeading", BareFaceHeading);
  lua_register(L, "BareTether", BareTether);
  RunFourCalls(state, host, {"BareGetPos", "BareIsFacing", "BareFaceHeading", "BareTether"});
}
BENCHMARK(BM_PedCommandsBareLuaC)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_PedCommandsDirect(benchmark::State& state) {
  PedCommandBenchHost host;
  const int64_t calls = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < calls; ++i) {
      CPed* ped =
          ScriptPedFromHandle(host.handles[static_cast<size_t>(i) % host.handles.size()], 2);
      if (!ped) continue;
      switch (i & 3) {
        case 0:
          benchmark::DoNotOptimize(ped->GetPosition().z);
          break;
        case 1:
          benchmark::DoNotOptimize(IsPedFacingPoint(ped, 90.0f, CVector(5.0f, 5.0f, 0.0f)));
          break;
        case 2:
          FacePedToHeading(ped, 0, static_cast<float>(i & 255) * kDegreesToRadians);
          break;
        default:
          ped->tether.SetToPoint(CVector(1.0f, 2.0f, 3.0f), 10.0f);
          break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_PedCommandsDirect)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

namespace {
// A frame of mission script from a compiled chunk: n calls, half health
// queries and half health sets, on the eight peds; its peer hands the same
// frame a C function that only reads its arguments.
int PlainReadArguments(lua_State* L) {
  double sum = 0.0;
  for (int i = 1; i <= lua_gettop(L); ++i) sum += lua_tonumber(L, i);
  lua_pushnumber(L, sum);
  return 1;
}

void RunPedFrame(benchmark::State& state, const PedCommandBenchHost& host, const char* get,
                 const char* set) {
  lua_State* L = CScriptMgr::GetLuaState();
  lua_newtable(L);
  for (size_t i = 0; i < host.handles.size(); ++i) {
    lua_pushnumber(L, host.handles[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  const int peds = lua_gettop(L);
  const std::vector<uint8_t> chunk = CompiledScriptBytes("ped_frame");
  if (chunk.empty() ||
      luaL_loadbuffer(L, reinterpret_cast<const char*>(chunk.data()), chunk.size(), "ped_frame") ||
      lua_pcall(L, 0, 1, 0) || !lua_isfunction(L, -1)) {
    lua_settop(L, peds - 1);
    state.SkipWithError("the frame's chunk did not load");
    return;
  }
  const int frame = lua_gettop(L);
  const int64_t calls = state.range(0);
  for (auto _ : state) {
    lua_pushvalue(L, frame);
    lua_pushvalue(L, peds);
    lua_pushnumber(L, static_cast<double>(calls));
    lua_getglobal(L, get);
    lua_getglobal(L, set);
    if (lua_pcall(L, 4, 1, 0) != 0) {
      state.SkipWithError("the frame failed");
      break;
    }
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  lua_settop(L, peds - 1);
  state.SetItemsProcessed(state.iterations() * calls);
}

void BM_MissionFramePedCommands(benchmark::State& state) {
  PedCommandBenchHost host;
  RunPedFrame(state, host, "PedGetHealth", "PedSetHealth");
}
BENCHMARK(BM_MissionFramePedCommands)->Arg(10)->Arg(100)->Arg(1000);

void BM_MissionFramePlainCFunction(benchmark::State& state) {
  PedCommandBenchHost host;
  lua_register(CScriptMgr::GetLuaState(), "PlainReadArguments", PlainReadArguments);
  RunPedFrame(state, host, "PlainReadArguments", "PlainReadArguments");
}
BENCHMARK(BM_MissionFramePlainCFunction)->Arg(10)->Arg(100)->Arg(1000);
}  // namespace
