// The state's libraries and the registered command names.
#include <cmath>
#include <random>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "script/script_commands.h"
#include "services/world_service.h"
#include "tests/script/script_test_support.h"
#include "tests/support/scoped_service.h"

namespace {
// Checks what a Lua state built for game scripts offers: registered commands as globals, trimmed
// standard libraries, altered string and math functions, and tables that look names up in the
// world service. Each fixture test starts with a new state in L. Call empties the stack, finds a
// function, lets the test push arguments and runs it protected, so results are read from index 1
// and an error message from the top. The command table test needs no state, and the random
// argument test swaps the script host's state into L.
class ScriptStateTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    L = CreateLuaState();
    // A fatal failure here keeps the test body from running with a null state.
    ASSERT_NE(L, nullptr);
  }
  // Calls table.name (or the global `name` when table is null) with the
  // pushed arguments; the status, results left on the stack.
  int Call(const char* table, const char* name, std::function<void()> push) {
    // Drops what the previous call left, so the results of this one start at index 1.
    lua_settop(L, 0);
    if (table) {
      lua_getglobal(L, table);
      lua_getfield(L, -1, name);
      // Takes the table out from under the function, leaving the function at index 1 and
      // everything pushed after it as an argument.
      lua_remove(L, -2);
    } else {
      lua_getglobal(L, name);
    }
    push();
    // The top minus the function itself is the argument count. On failure the results are replaced
    // by one error message.
    return lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  }
  lua_State* L = nullptr;
};

TEST_F(ScriptStateTest, EveryCommandIsAGlobalFunctionAndPrintDoesNothing) {
  int count = 0;
  const ScriptCommandInfo* commands = ScriptCommands(&count);
  ASSERT_EQ(count, 1508);
  for (int i = 0; i < count; ++i) {
    lua_getglobal(L, commands[i].name);
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION) << commands[i].name;
    lua_pop(L, 1);
  }
  lua_getglobal(L, "print");
  // Compares the function pointer itself, so a different print that merely stayed quiet would
  // fail.
  EXPECT_EQ(lua_tocfunction(L, -1), &LuaNoOp);
  lua_pop(L, 1);
  EXPECT_EQ(Call(nullptr, "print", [&] { lua_pushstring(L, "hi"); }), 0);
  // An empty stack after a call with LUA_MULTRET shows that the command returned no values.
  EXPECT_EQ(lua_gettop(L), 0);
  // A false condition must not raise an error in the calling script.
  EXPECT_EQ(Call(nullptr, "DebugAssert", [&] { lua_pushboolean(L, 0); }), 0);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptStateTest, NoScriptReachesFilesOrCompilesText) {
  for (const char* name :
       {"dofile", "loadfile", "load", "loadstring", "require", "io", "os", "package", "newproxy"}) {
    lua_getglobal(L, name);
    EXPECT_TRUE(lua_isnil(L, -1)) << name;
    lua_pop(L, 1);
  }
  lua_getglobal(L, "debug");
  // Fatal because lua_getfield on nil would raise an error with no protected call around it, and
  // Lua would then panic.
  ASSERT_TRUE(lua_istable(L, -1));
  for (const char* name : {"getregistry", "getfenv", "setfenv", "debug", "sethook", "getlocal"}) {
    lua_getfield(L, -1, name);
    EXPECT_TRUE(lua_isnil(L, -1)) << name;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  lua_getglobal(L, "coroutine");
  EXPECT_TRUE(lua_istable(L, -1));
}

// The command tables as registered, checked against the table of counts and
// first and last names written out by hand.
TEST(ScriptCommandTable, TablesHaveTheirCountsAndEnds) {
  struct TableEnds {
    int table, count;
    const char *first, *last;
  } ends[] = {
      {0, 55, "GetTimer", "SetPopulationFastCulling"},
      {1, 70, "PlayerClearLastVehicle", "PlayerDoneLoading"},
      {5, 23, "BlipAddXYZ", "RadarBusBlipSetVisible"},
      {7, 97, "AreaRegisterAnimProps", "AreaTriggerIsValid"},
      {13, 304, "PedModelNotNeededAmbient", "PedSetHealthBarQuiet"},
      {25, 7, "print", "DebugMenuAddItem"},
      {46, 55, "MGArcadeStart", "MGArcade_StartIntro"},
      {50, 53, "StruggleButtonSetText", "HUDSetEnableInputIgnoredDisplay"},
      {56, 9, "RegisterGlobalEventHandler", "SetNumberOfHandledPedEventObjects"},
      {57, 19, "SystemShouldMovePlayer", "GetRequestedSubMPGame"},
  };
  int count = 0;
  const ScriptCommandInfo* commands = ScriptCommands(&count);
  for (const TableEnds& e : ends) {
    int n = 0;
    const char *first = nullptr, *last = nullptr;
    for (int i = 0; i < count; ++i) {
      // Keeps only this table's entries, so first and last become its ends in registration order.
      if (commands[i].table != e.table) continue;
      if (!first) first = commands[i].name;
      last = commands[i].name;
      ++n;
    }
    EXPECT_EQ(n, e.count) << "table " << e.table;
    // With no entries first is still null, which EXPECT_STREQ reports as a mismatch instead of
    // reading through it.
    EXPECT_STREQ(first, e.first) << "table " << e.table;
    EXPECT_STREQ(last, e.last) << "table " << e.table;
  }
  int lastTable = 0, shared = 0;
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(commands[i].table, lastTable);  // registration order
    lastTable = commands[i].table;
    if (commands[i].kind == ScriptCommandKind::Noop) ++shared;
  }
  EXPECT_EQ(lastTable, 57);
  EXPECT_EQ(shared, 29);
}

// One call to string.format: the numbers follow fmt, and the format is applied once per number
// with the pieces joined, so "%5.1f" with 1 and 2 gives "  1.0  2.0". When ok is false the call
// must raise an error and result is unused.
struct FormatCase {
  const char* fmt;
  std::vector<double> numbers;
  bool ok;
  const char* result;
};

TEST_F(ScriptStateTest, FormatTakesExactlyOneNumericConversion) {
  const FormatCase cases[] = {
      {"%5.1f", {1, 2}, true, "  1.0  2.0"},
      {"%d", {2.7}, true, "2"},
      {"%03d%%", {7}, true, "007%"},
      {"x=%g", {}, true, ""},
      {"%x", {255}, true, "ff"},
      {"%s", {1}, false, nullptr},
      {"%n", {1}, false, nullptr},
      {"%p", {1}, false, nullptr},
      {"%*d", {1}, false, nullptr},
      {"%d %d", {1, 2}, false, nullptr},
      {"plain", {1}, false, nullptr},
      {"%9999d", {1}, false, nullptr},
      {"%", {1}, false, nullptr},
  };
  for (const FormatCase& c : cases) {
    const int status = Call("string", "format", [&] {
      lua_pushstring(L, c.fmt);
      for (double v : c.numbers) lua_pushnumber(L, v);
    });
    EXPECT_EQ(status == 0, c.ok) << c.fmt;
    // After a failed call the top holds the error message, so the text is compared only on
    // success.
    if (c.ok && status == 0) {
      EXPECT_STREQ(lua_tostring(L, -1), c.result) << c.fmt;
    }
  }
  // One piece never passes 511 characters.
  ASSERT_EQ(Call("string", "format",
                 [&] {
                   // Written out in full this would be 301 digits, a point and 999 decimals, 1301
                   // characters, well past the limit.
                   lua_pushstring(L, "%999.999f");
                   lua_pushnumber(L, 1e300);
                 }),
            0);
  EXPECT_EQ(lua_objlen(L, -1), 511u);
}

TEST_F(ScriptStateTest, FindIsPlainAndMathHasTheGameForms) {
  ASSERT_EQ(Call("string", "find",
                 [&] {
                   lua_pushstring(L, "abc");
                   lua_pushstring(L, "");
                 }),
            0);
  // A start of 1 with an end of 0 is a match of no characters.
  EXPECT_EQ(lua_tonumber(L, 1), 1);
  EXPECT_EQ(lua_tonumber(L, 2), 0);
  ASSERT_EQ(Call("string", "find",
                 [&] {
                   lua_pushstring(L, "abc");
                   lua_pushstring(L, ".");
                 }),
            0);
  // The dot is taken literally; as a Lua pattern it would have matched the "a".
  EXPECT_TRUE(lua_isnil(L, 1));
  ASSERT_EQ(Call("string", "find",
                 [&] {
                   lua_pushstring(L, "a.b.c");
                   lua_pushstring(L, ".c");
                 }),
            0);
  EXPECT_EQ(lua_tonumber(L, 1), 4);
  EXPECT_EQ(lua_tonumber(L, 2), 5);
  // A partial match that must fall back within the pattern.
  ASSERT_EQ(Call("string", "find",
                 [&] {
                   // Tries at 1 and 4 each match five characters and fail on the sixth. The real
                   // match at 7 begins inside text the second try had already matched.
                   lua_pushstring(L, "aabaabaabaaab");
                   lua_pushstring(L, "aabaaab");
                 }),
            0);
  EXPECT_EQ(lua_tonumber(L, 1), 7);
  EXPECT_EQ(lua_tonumber(L, 2), 13);

  // These forms accept input outside the usual domain: sqrt of -4 gives 2, and acos of 2 and -2
  // gives the values for 1 and -1. The result of mod takes the sign of the dividend, so -7 and 3
  // give -1, where Lua's % operator gives 2.
  struct MathCase {
    const char* fn;
    std::vector<double> args;
    double result;
  } cases[] = {
      {"sqrt", {-4}, 2},
      {"acos", {2}, 0},
      {"acos", {-2}, 3.1415927f},
      {"min", {2, 1, 1}, 1},
      {"max", {1, 3, 2}, 3},
      {"mod", {-7, 3}, -1},
      {"deg", {3.1415927}, 180.0f},
      {"floor", {-1.5}, -2},
  };
  for (const MathCase& c : cases) {
    ASSERT_EQ(Call("math", c.fn,
                   [&] {
                     for (double v : c.args) lua_pushnumber(L, v);
                   }),
              0)
        << c.fn;
    EXPECT_NEAR(lua_tonumber(L, -1), c.result, 1e-4) << c.fn;
  }
  // A single argument is the upper bound of a range from 1, so 0 leaves nothing to draw from.
  EXPECT_NE(Call("math", "random", [&] { lua_pushnumber(L, 0); }), 0);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("interval is empty"), std::string::npos);
  EXPECT_NE(Call("math", "random",
                 [&] {
                   lua_pushnumber(L, 3);
                   lua_pushnumber(L, 2);
                 }),
            0);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("interval is empty"), std::string::npos);
  EXPECT_NE(Call("math", "max", [] {}), 0);
  // Both bounds are included and results are whole; the draws need not cover all three values.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Call("math", "random",
                   [&] {
                     lua_pushnumber(L, 2);
                     lua_pushnumber(L, 4);
                   }),
              0);
    const double v = lua_tonumber(L, -1);
    EXPECT_TRUE(v == 2 || v == 3 || v == 4) << v;
  }
  for (const char* gone : {"log", "log10", "frexp", "ldexp"}) {
    lua_getglobal(L, "math");
    lua_getfield(L, -1, gone);
    EXPECT_TRUE(lua_isnil(L, -1)) << gone;
    lua_pop(L, 2);
  }
}

TEST_F(ScriptStateTest, LookupTablesAskByNameEveryTime) {
  // Static because a local class's methods can't use the enclosing function's automatic variables.
  static std::string asked;
  struct NamedWorld : WorldService {
    int32_t FindModel(const char* name) override {
      asked = name;
      return 7;
    }
    int32_t FindPath(const char* name) override {
      asked = name;
      return 3;
    }
  } world;
  // Declared after world, so the guard is destroyed first.
  ScopedService<WorldService> worldGuard{&world};
  struct LookupCase {
    const char* table;
    const char* key;
    const char* asked;
    double index;
  } cases[] = {{"MODELENUM", "xFOO", "FOO", 7},
               {"PATH", "_A", "A", 3},
               {"PATH", "A", "A", 3},
               {"POI", "_A", "", -1}};
  for (const LookupCase& c : cases) {
    // Both PATH keys ask for "A", so without clearing, an answer remembered from "_A" would pass
    // for a new question.
    asked.clear();
    lua_settop(L, 0);
    lua_getglobal(L, c.table);
    lua_getfield(L, -1, c.key);
    EXPECT_EQ(lua_tonumber(L, -1), c.index) << c.table << "." << c.key;
    EXPECT_EQ(asked, c.asked) << c.table << "." << c.key;
  }
}

// Every command with 0-8 arguments of every kind: nothing crashes and no
// error leaves a command.
TEST_F(ScriptStateTest, EveryCommandTakesAnyArguments) {
  CScriptMgr::Initialise();
  // From here the calls run in the host's state instead of the one SetUp made.
  L = CScriptMgr::GetLuaState();
  // The fixed seed repeats the same arguments on each run, so a failure can be reproduced.
  std::mt19937 rng(23);
  const double inf = std::numeric_limits<double>::infinity();
  auto pushRandom = [&](lua_State* S) {
    switch (rng() % 10) {
      case 0:
        lua_pushnil(S);
        break;
      case 1:
        lua_pushboolean(S, rng() & 1);
        break;
      case 2:
        lua_pushnumber(S, static_cast<int>(rng() % 200) - 100);
        break;
      case 3:
        lua_pushnumber(S, std::nan(""));
        break;
      case 4:
        lua_pushnumber(S, (rng() & 1) ? inf : -inf);
        break;
      case 5:
        // Reaches about 4.3e19, beyond what a 64-bit integer holds.
        lua_pushnumber(S, static_cast<double>(rng()) * 1e10);
        break;
      case 6:
        // The second string would do harm if a command used it as a printf format.
        lua_pushstring(S, (rng() & 1) ? "main.lua" : "%s%n%p");
        break;
      case 7:
        lua_newtable(S);
        break;
      case 8:
        // The address is random bits, so a command that followed it would probably crash.
        lua_pushlightuserdata(S, reinterpret_cast<void*>(static_cast<uintptr_t>(rng())));
        break;
      default:
        lua_pushstring(S, std::string(300, 'x').c_str());
        break;
    }
  };
  int count = 0;
  const ScriptCommandInfo* commands = ScriptCommands(&count);
  for (int i = 0; i < count; ++i) {
    // Nine calls per command, from no arguments to eight.
    for (int n = 0; n <= 8; ++n) {
      lua_settop(L, 0);
      lua_getglobal(L, commands[i].name);
      for (int a = 0; a < n; ++a) pushRandom(L);
      // Asks for no results, so the stack holds a message only after a failure.
      const int status = lua_pcall(L, n, 0, 0);
      EXPECT_EQ(status, 0) << commands[i].name << " with " << n
                           << " arguments: " << (status ? lua_tostring(L, -1) : "");
    }
  }
  lua_settop(L, 0);
}
}  // namespace
