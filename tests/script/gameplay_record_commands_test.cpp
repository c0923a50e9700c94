// The record and school-rule commands with the arguments scripts hand them:
// the board, the statistics layout, the upgrades and the punishment switches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/core/name_hash.h"
#include "app/game_state.h"
#include "gameplay/bulletin_board.h"
#include "gameplay/punishment_system.h"
#include "gameplay/stats.h"
#include "gameplay/unlocks.h"
#include "script/script_command_handlers.h"

namespace {

using Command = int (*)(lua_State*);

class GameplayRecordCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  int CallText(Command command, std::initializer_list<const char*> texts) {
    lua_settop(L, 0);
    for (const char* t : texts) t ? lua_pushstring(L, t) : lua_pushnil(L);
    return command(L);
  }
  int CallNumbers(Command command, std::initializer_list<double> numbers) {
    lua_settop(L, 0);
    for (double n : numbers) lua_pushnumber(L, n);
    return command(L);
  }
  lua_State* L = nullptr;
};

TEST_F(GameplayRecordCommandsTest, TheBoardTakesItsTextureAndMessages) {
  CallText(ScriptCmd_BulletinSetupTexture, {"bboard"});
  EXPECT_EQ(CBulletinBoard::TextureKey(), ComputeNameHash("bboard"));
  ASSERT_EQ(CallText(ScriptCmd_BulletinSetupMessage, {"None", "BB_HELLO"}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  ASSERT_EQ(CallText(ScriptCmd_BulletinSetupMessage, {nullptr, nullptr}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 1.0);
  EXPECT_EQ(CBulletinBoard::GetMessageText(0), ComputeNameHash("BB_HELLO"));
  EXPECT_EQ(CBulletinBoard::GetMessageText(1), 0u);
}

TEST_F(GameplayRecordCommandsTest, TheLayoutGrowsByWhatScriptsAdd) {
  CallText(ScriptCmd_StatLayoutAddGroup, {"G"});
  CallText(ScriptCmd_StatLayoutAddHeading, {"H"});
  lua_settop(L, 0);
  lua_pushstring(L, "S");
  lua_pushnumber(L, 40);
  ScriptCmd_StatLayoutAddStat(L);
  lua_settop(L, 0);
  lua_pushstring(L, "S");
  lua_pushnumber(L, 1e30);  // no such statistic
  ScriptCmd_StatLayoutAddStat(L);
  ASSERT_EQ(CallNumbers(ScriptCmd_StatGetNumLayoutItems, {}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 3.0);
  EXPECT_TRUE(CStats::IsLayoutStat(2));
}

TEST_F(GameplayRecordCommandsTest, AnUpgradeWithoutAnEntryIsNotUnlocked) {
  CUnlocks::ReadTable("", 0);
  CallText(ScriptCmd_PlayerUnlockUpgrade, {"UpgradeCamera"});
  ASSERT_EQ(CallText(ScriptCmd_PlayerHasUnlockedUpgrade, {"UpgradeCamera"}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  ASSERT_EQ(CallText(ScriptCmd_PlayerHasUnlockedUpgrade, {nullptr}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(GameplayRecordCommandsTest, ThePunishmentSwitchesAndTablesFollowTheScripts) {
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_DisablePunishmentSystem(L);
  EXPECT_TRUE(CPunishmentSystem::IsDisabled());
  EXPECT_TRUE(CPunishmentSystem::RespondsToPlayerOnly());
  lua_settop(L, 0);
  lua_pushboolean(L, 0);
  ScriptCmd_PunishersRespondToPlayerOnly(L);
  EXPECT_TRUE(CPunishmentSystem::IsDisabled());
  EXPECT_FALSE(CPunishmentSystem::RespondsToPlayerOnly());
  CallNumbers(ScriptCmd_PlayerSetHighRisk, {2});
  EXPECT_TRUE(CPunishmentSystem::IsHighRisk());
  CallNumbers(ScriptCmd_PlayerSetClassSkipCount, {3});
  EXPECT_EQ(CPunishmentSystem::ClassSkipCount(), 3);
  CallNumbers(ScriptCmd_AreaSetPunishmentAlertLevels, {50, 150, 250});
  EXPECT_EQ(CPunishmentSystem::AlertLevel(1), 100);
  EXPECT_EQ(CPunishmentSystem::AlertLevel(3), 250);
  CallNumbers(ScriptCmd_AreaResetPunishmentAlertLevels, {});
  EXPECT_EQ(CPunishmentSystem::AlertLevel(3), 300);
  CallNumbers(ScriptCmd_AreaSetPunishmentPedType, {40, 7});
  CallNumbers(ScriptCmd_AreaSetPunishmentPedType, {1e30, 7});
  EXPECT_EQ(CPunishmentSystem::AreaPedType(40), 7);
  CallNumbers(ScriptCmd_AreaResetPunishmentPedTypes, {});
  EXPECT_EQ(CPunishmentSystem::AreaPedType(40), kNoPunishmentFaction);
}

}  // namespace

TEST_F(GameplayRecordCommandsTest, TheStatisticsCommandsReadAndWriteTheRecord) {
  auto number = [&](Command c, std::initializer_list<double> args) {
    EXPECT_EQ(CallNumbers(c, args), 1);
    return lua_tonumber(L, -1);
  };
  CallNumbers(ScriptCmd_StatSetAsInt, {200, 7});
  CallNumbers(ScriptCmd_StatAddToInt, {200});
  CallNumbers(ScriptCmd_StatAddToInt, {200, 3});
  EXPECT_EQ(number(ScriptCmd_StatGetAsInt, {200}), 11.0);

  CallNumbers(ScriptCmd_StatSetAsFloat, {201, 2.5});
  CallNumbers(ScriptCmd_StatAddToFloat, {201});
  CallNumbers(ScriptCmd_StatSetAsFloat, {201, HUGE_VAL});  // refused
  CallNumbers(ScriptCmd_StatAddToFloat, {201, NAN});       // refused
  EXPECT_EQ(number(ScriptCmd_StatGetAsFloat, {201}), 3.5);

  CallNumbers(ScriptCmd_StatSetAsInt, {5000, 1});  // no such statistic
  EXPECT_EQ(number(ScriptCmd_StatGetAsInt, {5000}), 0.0);

  CallNumbers(ScriptCmd_StatUpdatePrincipalStats, {});
  CallNumbers(ScriptCmd_StatAddToInt, {double(CStats::GetSnapshotStat(1)), 4});
  EXPECT_EQ(number(ScriptCmd_StatGetPrincipalDiffAsInt, {1}), 4.0);
  EXPECT_EQ(number(ScriptCmd_StatGetPrincipalDiffAsFloat, {1}), 4.0);
  EXPECT_EQ(number(ScriptCmd_StatGetPrincipalDiffAsInt, {99}), 0.0);

  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_StatSetIsTrackingEnabled(L);
  EXPECT_TRUE(CStats::IsTracking());
  CallNumbers(ScriptCmd_StatResetAll, {});
  EXPECT_FALSE(CStats::IsTracking());
  EXPECT_EQ(number(ScriptCmd_StatGetAsInt, {200}), 0.0);
  EXPECT_EQ(number(ScriptCmd_StatGetGameCompletion, {}), 0.0);
  EXPECT_EQ(number(ScriptCmd_GameGetPedStat, {12345, 3}), 0.0) << "no such ped";
}
