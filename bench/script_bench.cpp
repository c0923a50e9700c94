// The script step with 64 threads all waiting, against a bare loop over 64
// wake-up times (the least such a step can cost); and a command call through
// the binding layer, against a plain Lua C function doing the same sum.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "app/core/frame_timer.h"
#include "app/game_wiring.h"
#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "script/script_mgr.h"
#include "tools/lib/script_archive_writer.h"

// Wires the hooks, runs `before` (null for nothing), then starts the script
// manager over a new temporary data root holding the test scripts; the ped
// command benchmark starts from it too. The root, empty when none was made.
std::string StartBenchScripts(const char* name, void (*before)()) {
  WireGame();
  if (before) before();
  std::string root = std::string("/tmp/") + name + "_XXXXXX";
  if (!mkdtemp(root.data())) {
    plat::Log("bench: no temporary folder for the scripts");
    return std::string();
  }
  plat::SetLogMuted(true);
  plat::SetDataRoot(root);
  ResetScriptState();
  WriteScriptArchive(root, {{"util.lur", CompiledScriptBytes("util")},
                            {"main.lur", CompiledScriptBytes("test_main")}});
  CFrameTimer::m_gameTimeMs = 1000;
  CScriptMgr::Initialise();
  return root;
}

namespace {
struct ScriptBenchHost {
  ScriptBenchHost() : root(StartBenchScripts("script_bench", nullptr)) {}
  ~ScriptBenchHost() {
    ResetScriptState();
    plat::SetDataRoot("");
    std::filesystem::remove_all(root);
  }
  std::string root;
};

void BM_ScriptStep64Waiting(benchmark::State& state) {
  ScriptBenchHost host;
  CLuaScript* main = CScriptMgr::GetScript(0);
  while (main && main->m_threadCount < kMaxScriptThreads) main->StartThread("gamemain");
  CScriptMgr::Update(false);  // every thread now waits far ahead
  for (auto _ : state) {
    ++CFrameTimer::m_gameTimeMs;
    CScriptMgr::Update(false);
  }
  state.counters["threads"] = main ? main->m_threadCount : 0;
}
BENCHMARK(BM_ScriptStep64Waiting);

// Steady frames of the demo's main script (a thread woken every frame, one
// every 100 ms calling a command) and of 16 more threads woken every frame
// calling two commands each: the VM's allocator calls per frame once warm,
// where the peer is none.
void BM_ScriptFrameAllocatorCalls(benchmark::State& state) {
  ScriptBenchHost host;
  WriteScriptArchive(host.root, {{"util.lur", CompiledScriptBytes("util")},
                                 {"main.lur", CompiledScriptBytes("main")},
                                 {"test.lur", CompiledScriptBytes("test_main")}});
  ResetScriptState();
  CScriptMgr::Initialise();
  CLuaScript* test = CScriptMgr::LoadScript("test.lua", false);
  for (int i = 0; test && i < 16; ++i) test->StartThread("wait0");
  for (int i = 0; i < 200; ++i) {
    CFrameTimer::m_gameTimeMs += 33;
    CScriptMgr::Update(false);
  }
  const uint64_t before = GetScriptAllocatorCalls();
  uint64_t frames = 0;
  for (auto _ : state) {
    CFrameTimer::m_gameTimeMs += 33;
    CScriptMgr::Update(false);
    ++frames;
  }
  state.counters["allocator_calls_per_frame"] =
      frames ? static_cast<double>(GetScriptAllocatorCalls() - before) / frames : 0.0;
  state.counters["threads"] = test ? test->m_threadCount : 0;
}
BENCHMARK(BM_ScriptFrameAllocatorCalls);

void BM_PlainWakeCheck64(benchmark::State& state) {
  uint32_t wake[64];
  for (uint32_t& w : wake) w = 0xF0000000u;
  uint32_t now = 1000;
  for (auto _ : state) {
    ++now;
    int due = 0;
    for (uint32_t w : wake) due += now > w;
    benchmark::DoNotOptimize(due);
  }
}
BENCHMARK(BM_PlainWakeCheck64);

int PlainDistance(lua_State* L) {
  const double dx = lua_tonumber(L, 1) - lua_tonumber(L, 4);
  const double dy = lua_tonumber(L, 2) - lua_tonumber(L, 5);
  const double dz = lua_tonumber(L, 3) - lua_tonumber(L, 6);
  lua_pushnumber(L, std::sqrt(dx * dx + dy * dy + dz * dz));
  return 1;
}

void CallSix(benchmark::State& state, lua_State* L, const char* global) {
  for (auto _ : state) {
    lua_getglobal(L, global);
    for (int i = 0; i < 6; ++i) lua_pushnumber(L, i * 1.5);
    lua_call(L, 6, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
}

void BM_CommandThroughBinding(benchmark::State& state) {
  ScriptBenchHost host;
  CallSix(state, CScriptMgr::GetLuaState(), "DistanceBetweenCoords3d");
}
BENCHMARK(BM_CommandThroughBinding);

void BM_PlainLuaCFunction(benchmark::State& state) {
  ScriptBenchHost host;
  lua_State* L = CScriptMgr::GetLuaState();
  lua_register(L, "PlainDistance", PlainDistance);
  CallSix(state, L, "PlainDistance");
}
BENCHMARK(BM_PlainLuaCFunction);
}  // namespace
