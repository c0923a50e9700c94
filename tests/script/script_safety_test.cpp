// A script is outside input: whatever it does, the host logs, ends what must
// end and the game goes on.
extern "C" {
#include <lauxlib.h>
}

#include "tests/script/script_test_support.h"
#include "tests/support/log_lines.h"

namespace {

int FailingFinaliser(lua_State* L) { return luaL_error(L, "finaliser fails on purpose"); }

// Leaves one unreachable value whose finaliser raises an error, as a script
// could once newproxy was there.
void LeaveFailingFinaliser(lua_State* L) {
  lua_newuserdata(L, 4);
  lua_newtable(L);
  lua_pushcfunction(L, FailingFinaliser);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

TEST_F(ScriptHostTest, FailingFinalisersAreLoggedWhereverTheHostCollects) {
  CScriptMgr::Initialise();
  ASSERT_NE(CScriptMgr::GetLuaState(), nullptr);

  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  CScriptMgr::CollectGarbage();
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));

  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  CScriptMgr::HandleLoadGame();
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));

  // A script's start collects too.
  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  ASSERT_NE(CScriptMgr::LoadScript("second.lua", false), nullptr);
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));

  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  CScriptMgr::Shutdown();
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));
  EXPECT_EQ(CScriptMgr::GetLuaState(), nullptr);

  // Restart: the host comes back whole and runs.
  CScriptMgr::Initialise();
  ASSERT_NE(Main(), nullptr);
  Main()->StartThread("quick");
  Frame(1);
  EXPECT_EQ(Counter(5), 1);
}

}  // namespace
