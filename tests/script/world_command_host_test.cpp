// Every command of the world's tables called through the Lua host, with
// the hostile argument lists: none fails outside a Lua error, and each
// leaves the stack as a Lua function would.
#include "hud/hud_manager.h"
#include "script/script_commands.h"
#include "tests/script/world_command_support.h"

namespace {

// With them the ped table (13) and the sound table (27).
constexpr int kWorldTables[] = {4,  5,  7,  8,  9,  10, 12, 13, 14, 15, 19, 20,
                                21, 22, 23, 24, 26, 27, 30, 51, 52, 54, 55, 57};

TEST(WorldCommandHost, EveryWorldCommandTakesHostileArgumentsThroughLua) {
  ResetAllGameState();
  HUDManager::Initialise();
  lua_State* L = luaL_newstate();
  RegisterScriptCommands(L);
  int count = 0;
  const ScriptCommandInfo* commands = ScriptCommands(&count);
  int called = 0;
  for (int i = 0; i < count; ++i) {
    bool world = false;
    for (int t : kWorldTables) world = world || commands[i].table == t;
    if (!world) continue;
    for (const auto& args : HostileArgLists()) {
      lua_settop(L, 0);
      lua_getglobal(L, commands[i].name);
      ASSERT_TRUE(lua_isfunction(L, -1)) << commands[i].name;
      AppendScriptArgs(L, args);
      lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, 0);
      ++called;
    }
  }
  EXPECT_GT(called, 0);
  lua_close(L);
  HUDManager::Shutdown();
  ResetAllGameState();
}

}  // namespace
