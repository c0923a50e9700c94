/*
 * Calls the system script commands directly on a Lua state and checks what they return or change
 * in the game's globals: the front end, the load flags, the player's unlock words, the statistics
 * and the collision exclusions. No game loop or script runs here, so a test sets by hand whatever
 * the rest of the game would have set. Each test starts and ends with a full reset of the game
 * state, since the commands write to data shared by the whole process. Many tests first store a
 * value that differs from the expected one, so that a command which does nothing is noticed.
 */
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <limits>
#include <lua.h>

#include "app/game_loop.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "gameplay/stats.h"
#include "peds/player_slot.h"
#include "script/script_command_handlers.h"
#include "story/missions/mission_mgr.h"
#include "world/queries/col_store.h"

namespace {

// The Lua state is created after the first reset and closed before the last one.
class SystemCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  lua_State* L = nullptr;
};

TEST_F(SystemCommandsTest, TitleMenuFollowsTheFrontEndsTitleStates) {
  struct Case {
    uint8_t title, pending, startMenu;
    bool expected;
  };
  // Each of the three fields is enough alone: the rows set none of them, then one at a time.
  for (const Case& c :
       {Case{0, 0, 0, false}, Case{1, 0, 0, true}, Case{0, 1, 0, true}, Case{0, 0, 1, true}}) {
    FrontEndState& fe = CurrentFrontEnd();
    fe.title = c.title;
    fe.titlePending = c.pending;
    fe.startMenuActive = c.startMenu;
    lua_settop(L, 0);
    ASSERT_EQ(ScriptCmd_IsInTitleMenu(L), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.expected);
  }
}

TEST_F(SystemCommandsTest, TheMenuSwitchTakesTruthValuesAndIgnoresTheRest) {
  FrontEndState& fe = CurrentFrontEnd();
  fe.enabled = 1;
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  ScriptCmd_SystemEnableFrontEndAndSelectScreens(L);
  EXPECT_EQ(fe.enabled, 0);
  // Kind 0 passes nil, kind 1 a string and kind 2 nothing at all. The switch is at 0 here, so a
  // string counted as true, as Lua itself would count it, would show up as 1.
  for (int kind = 0; kind < 3; ++kind) {
    lua_settop(L, 0);
    if (kind == 0) lua_pushnil(L);
    if (kind == 1) lua_pushstring(L, "yes");
    ScriptCmd_SystemEnableFrontEndAndSelectScreens(L);
    EXPECT_EQ(fe.enabled, 0) << kind;
  }
  lua_settop(L, 0);
  // A number is accepted as a truth value, unlike the string above.
  lua_pushnumber(L, 1.0);
  ScriptCmd_SystemEnableFrontEndAndSelectScreens(L);
  EXPECT_EQ(fe.enabled, 1);
}

TEST_F(SystemCommandsTest, TheDemoBuildNeverPicksAMission) {
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_DemoBuildGetSelectedMission(L), 1);
  EXPECT_EQ(lua_tonumber(L, -1), -1.0);
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_IsDemoBuildEnabled(L), 1);
  // The type is checked as well, because lua_toboolean also gives false for nil or for a missing
  // value.
  EXPECT_TRUE(lua_isboolean(L, -1));
  EXPECT_FALSE(lua_toboolean(L, -1));
  // The debug dumps push nothing, whatever they are given.
  lua_settop(L, 0);
  lua_pushnumber(L, 1e30);
  EXPECT_EQ(ScriptCmd_zmDumpMemUsage(L), 0);
  EXPECT_EQ(ScriptCmd_zmDumpRunTimeMetrics(L), 0);
  // The one argument is still alone on the stack after both calls, so neither pushed a result or
  // removed its input.
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(SystemCommandsTest, YearbookResetClearsThePhotoWordsAndBadModelsUnlockNothing) {
  // Words 20 to 22 are given some set bits first; otherwise the zeros after the reset would prove
  // nothing.
  for (int32_t w = 20; w <= 22; ++w) CPlayerSlot::SetUnlockSet(w, 0x55);
  lua_settop(L, 0);
  ScriptCmd_ResetYearbookPhotos(L);
  for (int32_t w = 20; w <= 22; ++w) EXPECT_EQ(CPlayerSlot::GetUnlockSet(w), 0) << w;
  // NaN and 1e30 cannot be converted to a 32-bit integer, -1 is negative, and 123456 converts well
  // but must still unlock nothing.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), 1e30, -1.0, 123456.0};
  for (double v : bad) {
    lua_settop(L, 0);
    lua_pushnumber(L, v);
    ScriptCmd_UnlockYearbookPicture(L);
  }
  lua_settop(L, 0);
  lua_pushnil(L);
  ScriptCmd_UnlockYearbookPicture(L);
  for (int32_t w = 20; w <= 22; ++w) EXPECT_EQ(CPlayerSlot::GetUnlockSet(w), 0) << w;
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_YearbookIsFull(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(SystemCommandsTest, NoPedRegistersNoSweetheart) {
  // A bit is set beforehand so that the last check catches both a bit added and a word cleared.
  CPlayerSlot::SetUnlockSet(27, 0x20);
  // The first two do not fit an integer handle. The others do, but this test creates no ped for
  // them to name.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), 1e30, -1.0, 0.0, 4242.0};
  for (double v : bad) {
    lua_settop(L, 0);
    lua_pushnumber(L, v);
    EXPECT_EQ(ScriptCmd_RegisterAsGirlfriend(L), 0);
  }
  lua_settop(L, 0);
  lua_pushstring(L, "her");
  ScriptCmd_RegisterAsGirlfriend(L);
  lua_settop(L, 0);
  ScriptCmd_RegisterAsGirlfriend(L);
  EXPECT_EQ(CPlayerSlot::GetUnlockSet(27), 0x20);
}

// The load hand-over: the scripts say they are ready, the frame hands the
// save over and then reports the system ready.
TEST_F(SystemCommandsTest, ReadyToLoadAndSystemIsReadyMeetTheFramesFlags) {
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_SystemIsReady(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  ScriptCmd_ReadyToLoad(L);
  EXPECT_EQ(g_bSaveReady, 1);
  // The test plays the frame's part here: ReadyToLoad raises only the save flag, and SystemIsReady
  // answers true once this second flag is set.
  g_bSystemReady = 1;
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_SystemIsReady(L), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  g_bSaveReady = g_bSystemReady = 0;
}

TEST_F(SystemCommandsTest, SwitchesAndFlagsOfTheSystemTable) {
  CMissionMgr::s_forceRunAllowed = 0;
  ScriptCmd_SystemAllowMissionManagerToForceRunMissions(L);
  EXPECT_EQ(CMissionMgr::s_forceRunAllowed, 1);
  // Put back by hand, so the permission does not stay on for the checks that follow.
  CMissionMgr::s_forceRunAllowed = 0;

  for (uint8_t picked : {0, 1}) {
    CurrentFrontEnd().storyModeSelected = picked;
    lua_settop(L, 0);
    ASSERT_EQ(ScriptCmd_HasStoryModeBeenSelected(L), 1);
    EXPECT_EQ(lua_toboolean(L, -1) != 0, picked != 0);
  }
  // No script runs the command here: nothing is being left.
  lua_settop(L, 0);
  ASSERT_EQ(ScriptCmd_SystemShouldEndScript(L), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(SystemCommandsTest, TheArrestFlagAndTheDemoBuildsWayBack) {
  // The flag has to start at 0 for the 1 below to be the command's doing.
  EXPECT_EQ(g_bBustedTransitionHandled, 0);
  ScriptCmd_SystemBustedAreaTransitionHandled(L);
  EXPECT_EQ(g_bBustedTransitionHandled, 1);
  // Back to the demo build's menu: asked, the menus shut, the statistics afresh.
  CurrentFrontEnd().pauseMenuActive = 1;
  CurrentFrontEnd().menuPage = kMenuPagePause;
  // Statistic 40 is given a 7 so that the return to the menu can be seen to clear it.
  CStats::SetStatInt(40, 7);
  ScriptCmd_DemoBuildReturnToMain(L);
  EXPECT_EQ(CurrentFrontEnd().returnToMainRequested, 1);
  EXPECT_EQ(CurrentFrontEnd().pauseMenuActive, 0);
  EXPECT_EQ(CurrentFrontEnd().menuPage, kMenuPageNone);
  EXPECT_EQ(CStats::GetStatInt(40), 0);
}

// The count reaches 1 with the string and stays there for a nil and for an empty stack. The list
// is emptied at both ends of the test so that the counts are exact.
TEST_F(SystemCommandsTest, CollisionExclusionsTakeNamesOnly) {
  ClearCollisionExclusions();
  lua_settop(L, 0);
  lua_pushstring(L, "YARD");
  ScriptCmd_SystemMarkCollisionForExclusion(L);
  EXPECT_EQ(GetCollisionExclusionCount(), 1);
  lua_settop(L, 0);
  lua_pushnil(L);
  ScriptCmd_SystemMarkCollisionForExclusion(L);
  lua_settop(L, 0);
  ScriptCmd_SystemMarkCollisionForExclusion(L);
  EXPECT_EQ(GetCollisionExclusionCount(), 1);
  ClearCollisionExclusions();
}

}  // namespace
