// The dodgeball commands as scripts call them, without a world: the life
// cycle and the refusals.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"
#include "minigames/dodgeball/dodgeball_game.h"
#include "script/script_command_handlers.h"

namespace {
class DodgeballCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  // The top result as a number (booleans 0 or 1), or -100 for none.
  double Call(int (*command)(lua_State*), std::initializer_list<double> args = {}) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    const int n = command(L);
    if (n == 0) return -100.0;
    if (lua_isboolean(L, -1)) return lua_toboolean(L, -1);
    return lua_tonumber(L, -1);
  }
  lua_State* L = nullptr;
};

TEST_F(DodgeballCommandsTest, AGameIsMadeOnceAndStartsOnlyWithAllNine) {
  EXPECT_EQ(Call(ScriptCmd_DodgeballIsActive), 0.0);
  EXPECT_EQ(Call(ScriptCmd_DodgeballGetWinner), -1.0);
  Call(ScriptCmd_DodgeballInit);
  CDodgeballGame* first = CurrentDodgeballGame();
  ASSERT_NE(first, nullptr);
  Call(ScriptCmd_DodgeballInit);
  EXPECT_EQ(CurrentDodgeballGame(), first) << "a second game is refused";
  // No player ped: the participant is refused, and the match does not start.
  Call(ScriptCmd_DodgeballSetPed, {0, 0, 0});
  EXPECT_EQ(first->GetPlayerPed(0), nullptr);
  Call(ScriptCmd_DodgeballStartGame, {0, 1});
  EXPECT_EQ(Call(ScriptCmd_DodgeballIsActive), 0.0);
  // Its frame step is refused too, and nothing breaks.
  ProcessDodgeball();
  ProcessDodgeball();
  EXPECT_EQ(Call(ScriptCmd_DodgeballGetWinner), -1.0);
  Call(ScriptCmd_DodgeballPause, {1});
  EXPECT_TRUE(first->GetGameFlags() & kDbgPaused);
  Call(ScriptCmd_DodgeballTerm);
  EXPECT_EQ(CurrentDodgeballGame(), nullptr);
  Call(ScriptCmd_DodgeballTerm);
  Call(ScriptCmd_DodgeballEndGame);
  Call(ScriptCmd_DodgeballHelpMsg, {1});
  EXPECT_EQ(Call(ScriptCmd_DodgeballIsActive), 0.0);
}
}  // namespace
