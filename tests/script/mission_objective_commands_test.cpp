// The objective and countdown commands as a mission script calls them.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <initializer_list>

#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "minigames/framework/completion_message.h"
#include "script/script_command_handlers.h"
#include "story/missions/mission_objectives.h"
#include "tests/support/case_names.h"

namespace {

// Runs the objective and mission timer commands against the game's global objective list and
// countdown, and reads results from the Lua stack or from the list. That state outlives a test, so
// it is reset before and after each one. Time moves only when a test writes the frame timer, which
// makes remaining seconds exact. The parameterised fixture at the end adds the game clock, for a
// countdown to a time of day.
class MissionObjectiveCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A completion message left up by an earlier test refuses every objective.
    ResetCompletionMessageState();
    CMissionObjectiveMgr::Reset();
    g_MissionTimer = CPausableCountdown{};
    // Not zero, so a due time kept as a point in time can be told from a bare duration.
    CFrameTimer::m_gameTimeMs = 10000;
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    CMissionObjectiveMgr::Reset();
    g_MissionTimer = CPausableCountdown{};
    CFrameTimer::m_gameTimeMs = 0;
    // Only the fixed-time cases set the clock, but the shared fixture puts it back for them.
    CGameClock::s_hours = CGameClock::s_minutes = CGameClock::s_seconds = 0;
  }
  // Runs a command with number arguments; the first result as a number.
  double Run(int (*command)(lua_State*), std::initializer_list<double> args) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    // Taken before the call, because results are pushed above the arguments: with two arguments
    // the first result is at index 3.
    const int base = lua_gettop(L);
    const int results = command(L);
    return results > 0 ? lua_tonumber(L, base + 1) : 0.0;
  }
  // Returns the slot of the new objective, or 255 when the list refused it.
  int32_t Add(const char* key) {
    lua_settop(L, 0);
    lua_pushstring(L, key);
    EXPECT_EQ(ScriptCmd_MissionObjectiveAdd(L), 1);
    return static_cast<int32_t>(lua_tonumber(L, -1));
  }
  lua_State* L = nullptr;
};

TEST_F(MissionObjectiveCommandsTest, TheEleventhObjectiveIsRefusedWith255) {
  // The same key goes in each time, so equal texts are not merged: each takes a slot of its own.
  for (int i = 0; i < kMissionObjectives; ++i) EXPECT_NE(Add("M_OBJ"), 255);
  EXPECT_EQ(Add("M_MORE"), 255);
  EXPECT_EQ(CMissionObjectiveMgr::Count(), kMissionObjectives);
}

TEST_F(MissionObjectiveCommandsTest, CompleteRemoveAndParametersReachTheList) {
  const int32_t first = Add("M_FIRST");
  const int32_t second = Add("M_SECOND");
  // The cast is needed, as a braced list of doubles rejects a variable int32_t as a narrowing
  // conversion.
  Run(ScriptCmd_MissionObjectiveComplete, {double(first)});
  EXPECT_EQ(CMissionObjectiveMgr::GetObjective(first)->completed, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, second);
  lua_pushnumber(L, 0);
  // A string argument makes this a text parameter, whereas the number passed for parameter 1 below
  // is stored as a float. 2.5 has an exact float form, so it can be compared for equality.
  lua_pushstring(L, "M_NAME");
  ScriptCmd_MissionObjectiveUpdateParam(L);
  EXPECT_EQ(CMissionObjectiveMgr::GetObjective(second)->params[0].type, CObjectiveParam::kText);
  Run(ScriptCmd_MissionObjectiveUpdateParam, {double(second), 1, 2.5});
  EXPECT_EQ(CMissionObjectiveMgr::GetObjective(second)->params[1].f, 2.5f);
  // Slots and parameter numbers outside the list change nothing.
  Run(ScriptCmd_MissionObjectiveUpdateParam, {double(second), 6, 1});
  // The first slot past the end of the list, followed by one below its start.
  Run(ScriptCmd_MissionObjectiveComplete, {10});
  Run(ScriptCmd_MissionObjectiveRemove, {-1});
  Run(ScriptCmd_MissionObjectiveRemove, {double(first)});
  EXPECT_FALSE(CMissionObjectiveMgr::IsListed(first));
  EXPECT_EQ(CMissionObjectiveMgr::Count(), 1);
  // The freed slot is taken before the next unused one, so a slot number a script kept after
  // removal can come to mean another objective.
  EXPECT_EQ(Add("M_THIRD"), first) << "a removed slot is used again";
}

TEST_F(MissionObjectiveCommandsTest, ANegativeReminderTimeHidesTheReminder) {
  Add("M_OBJ");
  // Cutting -0.5 to an integer would give 0, so the sign has to be judged before the fraction is
  // dropped.
  Run(ScriptCmd_MissionObjectiveReminderTime, {-0.5});
  EXPECT_EQ(CMissionObjectiveMgr::ReminderTime(), -1);
  // Given in seconds and kept in milliseconds: 30 becomes 30000, added to the current time of
  // 10000.
  Run(ScriptCmd_MissionObjectiveReminderTime, {30});
  // The list keeps the game clock's time.
  EXPECT_EQ(CMissionObjectiveMgr::ReminderDue(), 10000u + 30000u);
}

TEST_F(MissionObjectiveCommandsTest, TheCountdownRunsPausesAndEnds) {
  Run(ScriptCmd_MissionTimerStart, {20});
  EXPECT_EQ(Run(ScriptCmd_MissionTimerGetTimeRemaining, {}), 20);
  // At 15500 ms the countdown, due at 30000, has 14.5 seconds left, which is reported as 14.
  CFrameTimer::m_gameTimeMs += 5500;
  EXPECT_EQ(Run(ScriptCmd_MissionTimerGetTimeRemaining, {}), 14) << "truncated";
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_MissionTimerPause(L);
  CFrameTimer::m_gameTimeMs += 1000;
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  // Had this moved the pause to the present moment, the second that passed since the first one
  // would count, leaving 13.5 seconds and a reading of 13.
  ScriptCmd_MissionTimerPause(L);  // a second pause keeps the first
  CFrameTimer::m_gameTimeMs += 60000;
  EXPECT_EQ(Run(ScriptCmd_MissionTimerGetTimeRemaining, {}), 14);
  EXPECT_EQ(Run(ScriptCmd_MissionTimerHasFinished, {}), 0);
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  ScriptCmd_MissionTimerPause(L);
  // Twenty seconds against the 14.5 that were left: the remaining time stops at 0 and does not go
  // negative.
  CFrameTimer::m_gameTimeMs += 20000;
  EXPECT_EQ(Run(ScriptCmd_MissionTimerGetTimeRemaining, {}), 0);
  // Called without Run, which reads its result as a number and would turn a boolean into 0.
  lua_settop(L, 0);
  ScriptCmd_MissionTimerHasFinished(L);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Run(ScriptCmd_MissionTimerStop, {});
  Run(ScriptCmd_MissionTimerStart, {7});
  EXPECT_EQ(Run(ScriptCmd_MissionTimerGetTimeRemaining, {}), 7) << "restarts from the new time";
}

struct FixedCase {
  const char* name;
  int hour, minute, second;  // the clock
  double expected;
};

// Inherits the resets and Run from the command fixture and adds only the clock cases.
class MissionTimerFixedTest : public MissionObjectiveCommandsTest,
                              public ::testing::WithParamInterface<FixedCase> {};

TEST_P(MissionTimerFixedTest, CountsDownToEightOClock) {
  CGameClock::s_hours = static_cast<uint8_t>(GetParam().hour);
  CGameClock::s_minutes = static_cast<uint8_t>(GetParam().minute);
  CGameClock::s_seconds = static_cast<uint16_t>(GetParam().second);
  // The target is 8:00:00. From 7:59:00 that is 60 seconds. From 8:00:30 it is 86400 - 30 = 86370,
  // and keeping 16 bits of that leaves 86370 - 65536 = 20834.
  Run(ScriptCmd_MissionTimerStartFixed, {8, 0, 0});
  EXPECT_EQ(Run(ScriptCmd_MissionTimerGetTimeRemaining, {}), GetParam().expected);
}

// After the hour the countdown is tomorrow's, cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(Clock, MissionTimerFixedTest,
                         ::testing::Values(FixedCase{"OneMinuteBefore", 7, 59, 0, 60},
                                           FixedCase{"OnTheHour", 8, 0, 0, 0},
                                           FixedCase{"HalfAMinuteAfter", 8, 0, 30, 20834}),
                         CaseName());

}  // namespace
