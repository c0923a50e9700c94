// The darts, lock and keep-ups commands through the Lua host with hostile
// argument lists, on each of their own games (started and running) and on
// none: no command fails outside a Lua error, and the games keep running.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>
#include <vector>

#include "minigames/fairground/keep_ups.h"
#include "minigames/fairground/lock_picking.h"
#include "minigames/framework/minigame_factory.h"
#include "script/script_commands.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/script/world_command_support.h"

namespace {

// The parameter is the minigame kind to run under, with kMinigameNone for calls made while no
// minigame exists.
class FairgroundCommandsTest : public MinigameLuaTest,
                               public ::testing::WithParamInterface<int32_t> {};

TEST_P(FairgroundCommandsTest, HostileArgumentsNeverBreakTheGame) {
  RegisterScriptCommands(L);
  if (GetParam() != kMinigameNone) {
    ASSERT_TRUE(CreateMinigameOfKind(GetParam()));
    StartCurrentMinigame();
  }
  int count = 0;
  const ScriptCommandInfo* commands = ScriptCommands(&count);
  int called = 0;
  for (int i = 0; i < count; ++i) {
    const int t = commands[i].table;
    // Commands from every other table are left out; the count checked after the loop proves that
    // these three still supply 15 commands.
    if (t != 40 && t != 41 && t != 48) continue;
    for (const auto& args : HostileArgLists()) {
      // LUA_MULTRET leaves however many results the last call returned, or its error message, so
      // the stack is emptied before each call.
      lua_settop(L, 0);
      lua_getglobal(L, commands[i].name);
      ASSERT_TRUE(lua_isfunction(L, -1)) << commands[i].name;
      AppendScriptArgs(L, args);
      // The status is ignored on purpose, since a Lua error is an acceptable answer to bad
      // arguments.
      lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, 0);
      ++called;
      // Updating after every call makes the game use whatever the command stored before the next
      // call can overwrite it. The pointer is fetched anew each time, so a command that ends the
      // game is tolerated.
      if (Minigame* m = GetCurrentMinigame()) m->Update();
    }
  }
  EXPECT_EQ(called, 15 * static_cast<int>(HostileArgLists().size()));
  if (MGLock* lock = CurrentLock())
    for (int32_t n : lock->combination) EXPECT_TRUE(n >= 0 && n < 40) << n;
  if (MGKeepUps* k = CurrentKeepUps())
    for (int32_t n : k->entryCount) EXPECT_LE(n, MGKeepUps::kEntries);
  // Further updates let damage that only shows after some frames come out.
  for (int f = 0; f < 300; ++f)
    if (Minigame* m = GetCurrentMinigame()) m->Update();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FairgroundCommandsTest,
                         ::testing::Values(kMinigameNone, kMinigameDarts, kMinigameLock,
                                           kMinigameKeepUps),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                           // The suffix becomes part of the test's name, which must be unique
                           // within the suite.
                           return i.param == kMinigameNone ? std::string("none")
                                                           : std::string(MinigameKindName(i.param));
                         });

}  // namespace
