// What the rest of the game calls in the scripts through the host's
// answers: the restart callback, a condition's or a track's function, and
// the button lock on the stick's axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/pad.h"
#include "peds/player_ped.h"
#include "script/mission_script_binding.h"
#include "script/player_commands.h"
#include "script/script_command_handlers.h"
#include "script/script_provider.h"
#include "services/script_service.h"
#include "story/missions/mission_mgr.h"
#include "tests/script/script_test_support.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"

namespace {

class ScriptCallsTest : public ScriptHostTest {
 protected:
  // The stored counter starts at -7, a value the script functions here do not write, so finding it
  // later means that no script function ran.
  void SetUp() override {
    ScriptHostTest::SetUp();
    CScriptMgr::Initialise();
    ResetMissionScriptBinding();
    CPlayerSlot::SetStoredCounter(0, -7);
  }
  // The mission binding is reset while the script host still stands, in the reverse order of
  // SetUp.
  void TearDown() override {
    ResetMissionScriptBinding();
    ScriptHostTest::TearDown();
  }
  // Runs the thread body of main.lua that registers what the test needs.
  void Start(const char* thread) {
    // A failed ASSERT leaves only this helper and not the test that called it. The frame
    // afterwards gives the thread its chance to run and register its callback.
    ASSERT_NE(Main()->StartThread(thread), nullptr);
    Frame(0);
  }
  ScopedProvider<ScriptService, ScriptProvider> scripts_;
  static ScriptService& Scripts() { return svc::Script(); }
};

// The script records 2 when told the player was busted and 1 when not, so the counter shows both
// that the callback ran and which argument it received.
TEST_F(ScriptCallsTest, TheRestartCallbackHearsWhetherThePlayerWasBusted) {
  EXPECT_FALSE(Scripts().CallRestartCallback(true));  // none registered
  Start("restarts");
  EXPECT_TRUE(Scripts().CallRestartCallback(true));
  EXPECT_EQ(Counter(0), 2);
  EXPECT_TRUE(Scripts().CallRestartCallback(false));
  EXPECT_EQ(Counter(0), 1);
  Scripts().ReleaseRestartCallback();
  // Putting -7 back makes a callback that still ran after its release show up in the counter.
  CPlayerSlot::SetStoredCounter(0, -7);
  EXPECT_FALSE(Scripts().CallRestartCallback(true));
  EXPECT_EQ(Counter(0), -7);
}

TEST_F(ScriptCallsTest, ARestartCallbackThatNeverReturnsIsEndedAndLetGo) {
  Start("spinrestarts");
  // The call is reported as made even though the host had to end it.
  EXPECT_TRUE(Scripts().CallRestartCallback(false));
  // Past its budget once, it would be at every restart: it is gone.
  EXPECT_FALSE(Scripts().CallRestartCallback(false));
  Frame(0);  // the host goes on
  EXPECT_NE(Main(), nullptr);
}

// A callback belongs to the script that registered it, so it must go when that script ends, even
// though the host and the main script carry on.
TEST_F(ScriptCallsTest, TheRestartCallbackOfAnEndedScriptIsLetGo) {
  CLuaScript* second = CScriptMgr::LoadScript("second.lua", false);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->StartThread("restarts"), nullptr);
  Frame(0);
  second->Terminate(false);
  Frame(1);
  Frame(1);
  // The script has to be gone from the manager first; otherwise the refusal below would not show
  // that its end released the callback.
  ASSERT_EQ(CScriptMgr::FindScript("second.lua"), nullptr);
  EXPECT_FALSE(Scripts().CallRestartCallback(true));
  EXPECT_EQ(Counter(0), -7);
}

// --- A condition's and a track's function --------------------------------------

struct CallCase {
  const char* name;
  const char* script;  // null: none given
  const char* function;
  bool track;
  // These three are passed only by track cases; a condition's function is called without
  // arguments.
  int32_t argCount, first;
  float number;
  bool called;
  int32_t counter;  // -7: the function did not run
  int32_t result;
};
// GoogleTest finds this by argument type and prints the case's name in failures instead of its raw
// bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class ScriptFunctionCallTest : public ScriptCallsTest,
                               public ::testing::WithParamInterface<CallCase> {};

// One body covers both entry points. The counter shows which arguments reached the script, while
// the return value shows whether a call was made at all.
TEST_P(ScriptFunctionCallTest, CallsTheNamedScriptsFunctionWithItsArguments) {
  const CallCase& c = GetParam();
  // A call that is not made must leave the caller's result alone, so it starts at -9 and has to
  // stay there.
  int32_t result = -9;
  const bool called = c.track ? Scripts().CallTrackFunction(c.script, c.function, c.argCount,
                                                            c.first, c.number, &result)
                              : Scripts().CallScriptFunction(c.script, c.function, &result);
  EXPECT_EQ(called, c.called);
  EXPECT_EQ(Counter(0), c.counter);
  EXPECT_EQ(result, c.called ? c.result : -9);
  // The Lua state is shared, so every path, including a failing or ended function, must leave its
  // stack empty.
  EXPECT_EQ(lua_gettop(CScriptMgr::GetLuaState()), 0);
}

// The expected counters follow 10000 * count + 100 * first argument + second argument. With one
// argument the number is passed alone: 10000 + 100 * 5 = 10500. With two, the integer goes ahead
// of it: 20000 + 100 * 12 + 5 = 21205. A function that is missing, fails or never returns still
// counts as called and reads as 0, whereas an absent function name or an argument count of 3 is
// refused before any call.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptFunctionCallTest,
    ::testing::Values(
        CallCase{"ConditionByName", "main.lua", "F_Passed", false, 0, 0, 0.0f, true, 0, 3},
        CallCase{"ConditionUnknownScriptFallsToTheFirst", "nosuch", "F_Passed", false, 0, 0, 0.0f,
                 true, 0, 3},
        CallCase{"ConditionNoMissionRuns", "mission", "F_Passed", false, 0, 0, 0.0f, false, -7, 0},
        CallCase{"ConditionNoFunction", "main.lua", nullptr, false, 0, 0, 0.0f, false, -7, 0},
        CallCase{"ConditionMissingFunctionReadsZero", "main.lua", "F_NoSuch", false, 0, 0, 0.0f,
                 true, -7, 0},
        CallCase{"ConditionFailingFunctionReadsZero", "main.lua", "F_Fails", false, 0, 0, 0.0f,
                 true, -7, 0},
        CallCase{"ConditionSpinningFunctionIsEnded", "main.lua", "F_Spin", false, 0, 0, 0.0f, true,
                 -7, 0},
        CallCase{"TrackNoArguments", "main.lua", "F_Passed", true, 0, 12, 5.0f, true, 0, 3},
        CallCase{"TrackTheNumber", "main.lua", "F_Passed", true, 1, 12, 5.0f, true, 10500, 3},
        CallCase{"TrackFirstAndNumber", "main.lua", "F_Passed", true, 2, 12, 5.0f, true, 21205, 3},
        CallCase{"TrackLoadsAScriptNotLoaded", "second.lua", "F_Passed", true, 1, 0, 7.0f, true,
                 10700, 3},
        CallCase{"TrackNoScriptNameTakesTheFirst", nullptr, "F_Passed", true, 0, 0, 0.0f, true, 0,
                 3},
        CallCase{"TrackEmptyFunction", "main.lua", "", true, 0, 0, 0.0f, false, -7, 0},
        CallCase{"TrackBadArgumentCount", "main.lua", "F_Passed", true, 3, 0, 0.0f, false, -7, 0}),
    CaseName());

TEST_F(ScriptCallsTest, ATrackLoadsItsScriptWithoutStartingItsMain) {
  // Other scripts may already have moved this counter, so the test compares it with its starting
  // value rather than with a fixed number.
  const int32_t mains = Counter(11);
  int32_t result = 0;
  ASSERT_TRUE(Scripts().CallTrackFunction("second.lua", "F_Passed", 0, 0, 0.0f, &result));
  CLuaScript* second = CScriptMgr::FindScript("second.lua");
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->IsThreadRunning("main"));
  // With no thread running the step may end the script: it is looked up again.
  Frame(0);
  EXPECT_EQ(Counter(11), mains);
  if (CLuaScript* after = CScriptMgr::FindScript("second.lua"))
    EXPECT_FALSE(after->IsThreadRunning("main"));
}

TEST_F(ScriptCallsTest, MissionNamesTheActiveSlotsScript) {
  // The name "mission" stands for whatever script the active slot holds, so one has to be loaded
  // there first; the table above covers the refusal when there is none.
  ASSERT_TRUE(Scripts().LoadMissionScript(CMissionMgr::GetPrimarySlot(), "Scripts/second.lua"));
  int32_t result = 0;
  ASSERT_TRUE(Scripts().CallTrackFunction("mission", "F_Passed", 1, 0, 4.0f, &result));
  // One argument of 4 gives 10000 + 100 * 4.
  EXPECT_EQ(Counter(0), 10400);
  EXPECT_EQ(CScriptMgr::GetCurrentScript(), nullptr);  // put back as it was
}

// --- The stick under the button lock ----------------------------------------------

struct AxisCase {
  // The allowed numbers are doubles because they are pushed as Lua numbers, and held lists the
  // axes that must remain locked.
  const char* name;
  bool lock;
  std::vector<double> allowed;
  std::vector<int32_t> held;  // of axes 16..19
};
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class StickLockTest : public ::testing::TestWithParam<AxisCase> {
 protected:
  // The lock lives in state shared by the whole program, so it is cleared on both sides of each
  // case.
  void SetUp() override { ResetPlayerCommandState(); }
  void TearDown() override { ResetPlayerCommandState(); }
};

TEST_P(StickLockTest, ALockedAxisIsLeftOutUnlessExcepted) {
  const AxisCase& c = GetParam();
  lua_State* L = luaL_newstate();
  // The command reads the lock flag as its first argument and takes the inputs after it as
  // exceptions.
  lua_pushboolean(L, c.lock);
  for (double b : c.allowed) lua_pushnumber(L, b);
  ScriptCmd_PlayerLockButtonInputsExcept(L);
  // The state can be closed before the questions are asked, because the command keeps the lock on
  // its own side and not in Lua.
  lua_close(L);
  ScriptProvider scripts;
  std::vector<int32_t> held, overridden;
  for (int32_t axis = 16; axis <= 19; ++axis) {
    // The two queries are collected separately because both must report the same axes.
    if (scripts.StickAxisLocked(axis)) held.push_back(axis);
    if (scripts.PadAxisOverridden(axis)) overridden.push_back(axis);
  }
  EXPECT_EQ(held, c.held);
  EXPECT_EQ(overridden, c.held);
}

// Exceptions mean nothing without the lock, as the first case shows. Input 3 in the last case lies
// outside the four axes and must not disturb them.
INSTANTIATE_TEST_SUITE_P(Table, StickLockTest,
                         ::testing::Values(AxisCase{"Unlocked", false, {16, 17}, {}},
                                           AxisCase{"LockedAll", true, {}, {16, 17, 18, 19}},
                                           AxisCase{"LeftStickExcepted", true, {16, 17}, {18, 19}},
                                           AxisCase{
                                               "RightStickExcepted", true, {18, 19, 3}, {16, 17}}),
                         CaseName());

// The player's stick reads the right-hand axes through the lock.
TEST(StickLock, ThePlayersStickLeavesOutTheLockedAxes) {
  ResetPlayerCommandState();
  ScopedProvider<ScriptService, ScriptProvider> scripts;
  // The pad is global, so the whole of it is saved here and put back at the end.
  const CPad saved = g_pads[ResolvePad(0)];
  // With both axes read the length is sqrt(0.36 + 0.64) = 1. With axis 19 locked only 0.6 is left,
  // and with both locked it is 0.
  g_pads[ResolvePad(0)].current.values[18] = 0.6f;
  g_pads[ResolvePad(0)].current.values[19] = 0.8f;
  struct Case {
    bool lock;
    std::vector<double> allowed;
    float magnitude;
  } cases[] = {{false, {}, 1.0f}, {true, {18, 19}, 1.0f}, {true, {18}, 0.6f}, {true, {}, 0.0f}};
  // The lock is not reset between cases, so each call must replace the exceptions of the one
  // before it.
  for (const Case& c : cases) {
    lua_State* L = luaL_newstate();
    lua_pushboolean(L, c.lock);
    for (double b : c.allowed) lua_pushnumber(L, b);
    ScriptCmd_PlayerLockButtonInputsExcept(L);
    lua_close(L);
    CVector d;
    EXPECT_FLOAT_EQ(GetLeftStickDirection(d), c.magnitude) << c.allowed.size();
  }
  g_pads[ResolvePad(0)] = saved;
  ResetPlayerCommandState();
}

}  // namespace
