// The world managers' commands with the arguments scripts hand them: the
// clock and the weather, the chapter, fires, script effects, window glows and
// the pickups a script makes.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"
#include "gameplay/chapter_info.h"
#include "gameplay/fires.h"
#include "gameplay/game_clock.h"
#include "gameplay/pickups.h"
#include "gameplay/weather.h"
#include "gameplay/window_glows.h"
#include "script/script_command_handlers.h"

namespace {

using Command = int (*)(lua_State*);

// Calls the clock, weather, chapter, fire, window glow and pickup commands directly as C functions
// on a bare Lua state, then compares what they push with the static state of the managers behind
// them. Call clears the stack, pushes the numbers and returns the count of results. After a call
// without arguments the results start at index 1; otherwise they are read from the top. Because
// the managers are static, the game state is reset before and after each test.
class WorldManagerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  // Clearing the stack drops the last answer too, so a test has to read it before the next call.
  int Call(Command command, std::initializer_list<double> numbers) {
    lua_settop(L, 0);
    for (double n : numbers) lua_pushnumber(L, n);
    return command(L);
  }
  lua_State* L = nullptr;
};

TEST_F(WorldManagerCommandsTest, TheClockGoesForwardAndATimeOfNoDayIsRefused) {
  CGameClock::s_hours = 12;
  CGameClock::s_minutes = 0;
  Call(ScriptCmd_ClockSet, {18, 0});
  ASSERT_EQ(Call(ScriptCmd_ClockGet, {}), 2);
  EXPECT_EQ(lua_tonumber(L, 1), 18.0);
  EXPECT_EQ(lua_tonumber(L, 2), 0.0);
  Call(ScriptCmd_ClockSet, {25, 0});
  // The hour 10 is valid but the minute is not, and the whole time is refused. The hour still
  // reads 18, so it is not taken over before the minute has been checked.
  Call(ScriptCmd_ClockSet, {10, -1});
  EXPECT_EQ(CGameClock::GetHours(), 18);
}

TEST_F(WorldManagerCommandsTest, ForcedRainHoldsUntilReleased) {
  Call(ScriptCmd_WeatherSet, {2});
  EXPECT_EQ(CWeather::s_forcedType, 2);
  CWeather::Update(true, false, 1.0f);  // what is shown turns at the next update
  ASSERT_EQ(Call(ScriptCmd_WeatherGet, {}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 2.0);
  Call(ScriptCmd_WeatherRelease, {});
  // -1 means that no type is forced. The release does not change the weather shown, which stays at
  // 2 here because no update has run since.
  EXPECT_EQ(CWeather::s_forcedType, -1);
  EXPECT_EQ(CWeather::s_currentType, 2);
}

TEST_F(WorldManagerCommandsTest, ChapterGetAnswersTheChapter) {
  CChapterInfo::s_chapter = 4;
  ASSERT_EQ(Call(ScriptCmd_ChapterGet, {}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 4.0);
}

TEST_F(WorldManagerCommandsTest, AFireOnNoLiveTriggerIsNotLit) {
  // After the reset no trigger is live, so -1 and the ordinary looking 7 get the same answer and
  // no fire burns.
  ASSERT_EQ(Call(ScriptCmd_FireCreate, {-1, 1000, 10, 100, 100}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), -1.0);
  ASSERT_EQ(Call(ScriptCmd_FireCreate, {7, 1000, 10, 100, 100}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), -1.0);
  EXPECT_EQ(CFireManager::BurningCount(), 0);
  Call(ScriptCmd_FireDestroy, {-3});  // ignored
  ASSERT_EQ(Call(ScriptCmd_FireGetHealth, {12}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
}

TEST_F(WorldManagerCommandsTest, AFireHealthReadsTruncated) {
  // Lit through the manager because the command wants a live trigger. The health of 99.7 then
  // reads as 99, cut and not rounded to 100.
  const int32_t fire = CFireManager::CreateFire(CVector(), nullptr, nullptr);
  CFireManager::Get(fire)->health = 99.7f;
  ASSERT_EQ(Call(ScriptCmd_FireGetHealth, {double(fire)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 99.0);
}

TEST_F(WorldManagerCommandsTest, AWindowGlowTakesItsNineteenArguments) {
  // The order is the area, four corners of three numbers, then six more values: 1 + 12 + 6 = 19.
  // The second corner is (2, 0, 2), and of the last six 5 is the beam length, 10 the tilt, and 1,
  // 0, 1 the day flag, the extended flag and the kind.
  Call(ScriptCmd_EffectAddWindowGlowInArea,
       {3, 0, 0, 2, 2, 0, 2, 2, 0, 0, 0, 0, 0, 5, 1.5, 10, 1, 0, 1});
  // One call on a reset list gives a count of 2 and puts the glow in record 1, so code that walks
  // the records must not expect the first one at 0.
  ASSERT_EQ(CWindowGlows::Count(), 2);
  const CWindowGlow& g = CWindowGlows::Record(1);
  EXPECT_EQ(g.area, 3);
  EXPECT_FLOAT_EQ(g.corners[1].x, 2.0f);
  EXPECT_FLOAT_EQ(g.beamLength, 5.0f);
  EXPECT_FLOAT_EQ(g.beamTilt, 10.0f);
  EXPECT_TRUE(g.dayOnly);
  EXPECT_FALSE(g.extended);
  EXPECT_EQ(g.kind, 1);
}

TEST_F(WorldManagerCommandsTest, AScriptsPickupReadsBackAndGoes) {
  ASSERT_EQ(Call(ScriptCmd_PickupCreateXYZ, {12, 1, 2, 3}), 1);
  const int32_t handle = static_cast<int32_t>(lua_tonumber(L, -1));
  ASSERT_GE(handle, 0);
  ASSERT_EQ(Call(ScriptCmd_PickupGetXYZ, {double(handle)}), 3);
  EXPECT_EQ(lua_tonumber(L, -3), 1.0);
  EXPECT_EQ(lua_tonumber(L, -2), 2.0);
  Call(ScriptCmd_PickupIsPickedUp, {double(handle)});
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_PickupDelete, {double(handle)});
  // A deleted pickup answers as picked up, and its position still comes back as three results,
  // with x at 0.
  Call(ScriptCmd_PickupIsPickedUp, {double(handle)});
  EXPECT_TRUE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PickupGetXYZ, {double(handle)}), 3);
  EXPECT_EQ(lua_tonumber(L, -3), 0.0);
}

}  // namespace
