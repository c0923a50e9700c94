#pragma once
// Calling the world's command families with argument lists as scripts
// give them: numbers, booleans, strings, nil, and the hostile values (NaN,
// infinities, 1e30, a 64 KiB string).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"

struct ScriptNil {};
using ScriptArg = std::variant<double, bool, std::string, ScriptNil>;

inline const std::vector<std::vector<ScriptArg>>& HostileArgLists() {
  static const std::vector<std::vector<ScriptArg>> lists = {
      {},
      {ScriptNil{}, ScriptNil{}, ScriptNil{}},
      {std::nan(""), std::nan(""), std::nan(""), std::nan("")},
      {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e30,
       -1e30},
      {-1.0, -1.0, -1.0, -1.0, -1.0},
      {65535.0, 2147483647.0, -2147483648.0, 1e9},
      {true, false, true},
      {std::string(65536, 'x'), std::string(65536, 'y')},
      {std::string("abc"), 1.0, std::string(""), ScriptNil{}, 2.0},
  };
  return lists;
}

// Pushes the arguments onto the stack, as a script's call hands them over.
inline void AppendScriptArgs(lua_State* L, const std::vector<ScriptArg>& args) {
  for (const ScriptArg& a : args) {
    if (const double* d = std::get_if<double>(&a))
      lua_pushnumber(L, *d);
    else if (const bool* b = std::get_if<bool>(&a))
      lua_pushboolean(L, *b ? 1 : 0);
    else if (const std::string* s = std::get_if<std::string>(&a))
      lua_pushlstring(L, s->data(), s->size());
    else
      lua_pushnil(L);
  }
}

// Replaces the stack with the arguments.
inline void PushScriptArgs(lua_State* L, const std::vector<ScriptArg>& args) {
  lua_settop(L, 0);
  AppendScriptArgs(L, args);
}

// Every command with every hostile list on a bare state: none may fail, and each reports no more
// results than it pushed.
inline void CallHostileOn(lua_State* L, const std::vector<int (*)(lua_State*)>& commands) {
  for (auto c : commands)
    for (const auto& args : HostileArgLists()) {
      PushScriptArgs(L, args);
      const int n = c(L);
      EXPECT_GE(n, 0);
      EXPECT_EQ(lua_gettop(L), static_cast<int>(args.size()) + n);
    }
}

class WorldCommandTest : public ::testing::Test {
 protected:
  using Command = int (*)(lua_State*);
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  // Calls with the list; the number of results the command reports.
  int Call(Command command, const std::vector<ScriptArg>& args) {
    PushScriptArgs(L, args);
    return command(L);
  }
  // Result i (1-based) of the last call, counted from the first result.
  double Number(int first, int i) const { return lua_tonumber(L, first + i); }
  bool Bool(int first, int i) const { return lua_toboolean(L, first + i) != 0; }
  // Every command of a family is called with every hostile list: none may
  // fail, and each reports no more results than it pushed.
  void CallHostile(const std::vector<Command>& commands) {
    for (Command c : commands)
      for (const auto& args : HostileArgLists()) {
        const int before = static_cast<int>(args.size());
        const int n = Call(c, args);
        EXPECT_GE(n, 0);
        EXPECT_EQ(lua_gettop(L), before + n);
      }
  }
  lua_State* L = nullptr;
};
