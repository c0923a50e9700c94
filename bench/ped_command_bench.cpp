// Ped commands: 1,000, 10,000 and 100,000 calls of four ped commands (a
// position query, a facing test, a turn and a tether) on eight peds made
// through the binding layer from Lua, beside the same calls from Lua to bare
// C functions doing the same work, and the same work done by calling the
// commands' own routines directly from C++.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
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
