#pragma once
// Real peds in a world with a floor, point lists in the world data pools, a
// Lua state to call commands on, and the script host's ped resolver answered
// from the test's own handle table (handle = slot + 256 x serial).
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "script/ped_movement_commands.h"
#include "script/script_binding.h"
#include "script/script_hooks.h"
#include "tests/ai/ai_world_support.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

template <>
struct HookTable<ObjectiveScriptHooks>
    : GetSetHookTable<ObjectiveScriptHooks, GetObjectiveScriptHooks, SetObjectiveScriptHooks> {};

struct PedHandleTable {
  std::vector<std::pair<int32_t, CPed*>> peds;
  CPed* player = nullptr;
};
inline PedHandleTable& TestPedHandles() {
  static PedHandleTable table;
  return table;
}

class PedCommandTest : public AiWorldTest {
 protected:
  static constexpr int32_t kFloorModel = 33;
  ScopedHooks<ScriptOwnerHooks> owners_;
  ScopedHooks<ObjectiveScriptHooks> objectiveHooks_;

  void SetUp() override {
    AiWorldTest::SetUp();
    ReleaseAllPedAI();
    ResetScriptCallbacks();
    TestPedHandles() = PedHandleTable{};
    ScriptOwnerHooks h = GetScriptOwnerHooks();
    h.resolvePed = [](int32_t handle, int32_t kind) -> void* {
      if (kind == 3) return TestPedHandles().player;
      for (auto& [h2, ped] : TestPedHandles().peds)
        if (h2 == handle) return ped;
      return nullptr;
    };
    SetScriptOwnerHooks(h);
    InstallScriptObjectiveHooks();
    DATManager::Initialise();
    // A floor whose top is z = 0 round the origin.
    BoxModel(kFloorModel, CVector(-50, -50, -1), CVector(50, 50, 0));
    Building(kFloorModel, CVector(0, 0, 0));
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ReleaseAllPedAI();
    ResetScriptCallbacks();
    ResetDatManagerState();
    TestPedHandles() = PedHandleTable{};
    AiWorldTest::TearDown();
  }

  // A ped known to the resolver under slot + 256 x serial.
  int32_t HandledPed(const CVector& at, float heading = 0.0f, int32_t serial = 1) {
    CPed* p = MakePed(at, heading);
    if (!p) return -1;
    const int32_t handle = CPools::GetPedPool()->GetIndex(p) + 256 * serial;
    TestPedHandles().peds.push_back({handle, p});
    return handle;
  }
  CPed* PedOf(int32_t handle) { return ScriptPedFromHandle(handle, 2); }

  // A point list of the given points (x, y, z, heading in degrees).
  static int32_t List(const std::vector<CVector>& at, const std::vector<float>& headings = {}) {
    auto* list = new PointList(-1);
    EXPECT_NE(list, nullptr);
    if (!list) return -1;
    for (size_t i = 0; i < at.size(); ++i) {
      Point* p = list->AppendPoint();
      EXPECT_NE(p, nullptr);
      if (!p) break;
      p->position = at[i];
      p->heading = i < headings.size() ? headings[i] : 0.0f;
    }
    return DATManager::PointListPool()->GetIndex(list);
  }

  // Calls a command with the given arguments (numbers; nil as NaN marker
  // is not needed: tests push by hand when they need other kinds).
  int Call(int (*command)(lua_State*), const std::vector<double>& args) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    return command(L);
  }

  static ObjectiveQueue& QueueOf(CPed* p) { return GetPedAI(p)->queue; }
  static Objective* Last(CPed* p) {
    ObjectiveQueue& q = QueueOf(p);
    return q.count ? q.items[q.count - 1] : nullptr;
  }

  lua_State* L = nullptr;
};
