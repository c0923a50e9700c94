#pragma once
// Real peds in a world with a floor, point lists in the world data pools, a
// Lua state to call commands on, and the script host's ped resolver answered
// from the test's own handle table (the handle each ped reports). Slot 0
// holds the player, far from the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "script/ped_lifetime_commands.h"
#include "script/ped_movement_commands.h"
#include "script/script_binding.h"
#include "script/script_mgr.h"
#include "script/script_provider.h"
#include "services/ped_service.h"
#include "tools/lib/script_archive_writer.h"
#include "tests/ai/ai_world_support.h"
#include "tests/support/scoped_service.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

struct PedHandleTable {
  std::vector<std::pair<int32_t, CPed*>> peds;
  CPed* player = nullptr;
};
inline PedHandleTable& TestPedHandles() {
  static PedHandleTable table;
  return table;
}

// The host's ped resolver answered from the test's handle table; a test
// that needs more of the peds derives from it.
struct HandleTablePeds : PedService {
  CPed* PedFromScriptHandle(int32_t handle, int32_t kind) override {
    if (kind == 3) return TestPedHandles().player;
    for (auto& [h, ped] : TestPedHandles().peds)
      if (h == handle) return ped;
    return nullptr;
  }
};

class PedCommandTest : public AiWorldTest {
 protected:
  static constexpr int32_t kFloorModel = 33;
  HandleTablePeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  // The orders' callback slots hold the scripts' callback references.
  ScopedProvider<ScriptService, ScriptProvider> scripts_;

  void SetUp() override {
    AiWorldTest::SetUp();
    ReleaseAllPedAI();
    ResetScriptCallbacks();
    TestPedHandles() = PedHandleTable{};
    DATManager::Initialise();
    // A floor whose top is z = 0 round the origin.
    BoxModel(kFloorModel, CVector(-50, -50, -1), CVector(50, 50, 0));
    Building(kFloorModel, CVector(0, 0, 0));
    L = luaL_newstate();
    player_ = MakePed({500, 500, 0}, 0, kPedTypePlayer1);
    TestPedHandles().player = player_;
    playerHandle_ = ScriptHandleOfPed(player_);
    TestPedHandles().peds.push_back({playerHandle_, player_});
  }
  void TearDown() override {
    lua_close(L);
    ReleaseAllPedAI();
    ResetScriptCallbacks();
    ResetDatManagerState();
    TestPedHandles() = PedHandleTable{};
    AiWorldTest::TearDown();
  }

  // A ped known to the resolver under the handle it reports.
  int32_t HandledPed(const CVector& at, float heading = 0.0f) {
    CPed* p = MakePed(at, heading);
    if (!p) return -1;
    const int32_t handle = ScriptHandleOfPed(p);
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

  // A ped whose handle no longer names it: made and deleted at once, as a
  // ped freed in the frame the script still holds its handle.
  int32_t FreedHandle() {
    CPed* p = MakePed({3, 3, 0}, 0);
    const int32_t handle = ScriptHandleOfPed(p);
    auto& made = AiWorldTest::peds_;
    made.erase(std::find(made.begin(), made.end(), p));
    delete p;
    return handle;
  }
  // Argument lists no command may act on, beside `live`: nothing, NaN and
  // infinities, a dead ped (`dead`), a freed handle, the player where
  // another entity is asked, and huge numbers in every place.
  std::vector<std::vector<double>> HostileLists(int32_t live, int32_t dead, int32_t freed) const {
    const double nan = std::nan(""), inf = INFINITY;
    std::vector<std::vector<double>> lists = {{},
                                              {nan},
                                              {inf, inf, inf},
                                              {-inf, -1, -1, -1},
                                              {double(freed), 1, 1, 1, 1},
                                              {double(dead), nan, inf, -inf, 1e30},
                                              {double(live), double(playerHandle_), 1e30, -1e30},
                                              {double(live), nan, nan, nan, nan, nan, nan, nan},
                                              {double(live), 1e12, -1e12, 4e9, 65536, 99999}};
    for (double a : {0.0, -1.0, 1e30}) lists.push_back({a, double(live), a, a, a});
    return lists;
  }

  lua_State* L = nullptr;
  CPed* player_ = nullptr;
  int32_t playerHandle_ = -1;
};

// With the script host running main.lua as the current script.
class PedCommandHostTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    ResetScriptState();
    const std::vector<uint8_t> util = CompiledScriptBytes("util");
    const std::vector<uint8_t> main = CompiledScriptBytes("test_main");
    ASSERT_TRUE(WriteScriptArchive(root_, {{"util.lur", util}, {"main.lur", main}}));
    CScriptMgr::Initialise();
    script_ = CScriptMgr::FindScript("main.lua");
    ASSERT_NE(script_, nullptr);
    CScriptMgr::SetCurrentScript(script_);
    H = CScriptMgr::GetLuaState();
  }
  void TearDown() override {
    ReleaseAllPedAI();
    ResetScriptState();
    PedCommandTest::TearDown();
  }
  int HostCall(int (*command)(lua_State*), const std::vector<double>& args) {
    lua_settop(H, 0);
    for (double a : args) lua_pushnumber(H, a);
    return command(H);
  }
  CLuaScript* script_ = nullptr;
  lua_State* H = nullptr;
};
