/*
 * Builds one constant table of script commands from the included list and publishes every row as a
 * Lua global. A row with a handler is registered directly. A row without one gets a closure over
 * its answer letters, which pushes neutral values.
 */
#include "script/script_commands.h"

#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/text_commands.h"

namespace {
// SCRIPT_COMMAND picks one of these by pasting the kind's name, so a new kind needs its own
// SCRIPT_FN_ macro.
#define SCRIPT_FN_Own(name) &ScriptCmd_##name
#define SCRIPT_FN_Neutral(name) nullptr
#define SCRIPT_FN_Noop(name) &LuaNoOp
#define SCRIPT_FN_ReturnTop(name) &LuaReturnTop
#define SCRIPT_COMMAND(table, name, neutral, kind) \
  {table, #name, neutral, ScriptCommandKind::kind, SCRIPT_FN_##kind(name)},
const ScriptCommandInfo kCommands[] = {
#include "script/script_command_list.h"
};
#undef SCRIPT_COMMAND
constexpr int kCount = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
static_assert(kCount == kScriptCommandCount);

// Answers as the command's letters say while its owner is missing.
int NeutralAnswer(lua_State* L) {
  const auto* letters = static_cast<const char*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = 0;
  // Letters "bih" push false, 0 and -1 and return 3; a null or empty string returns no values.
  for (const char* p = letters; p && *p; ++p, ++n) {
    switch (*p) {
      case 'b':
        lua_pushboolean(L, 0);
        break;
      case 'i':
      case 'f':
        lua_pushnumber(L, 0);
        break;
      case 'h':
        lua_pushnumber(L, -1);
        break;
      default:
        lua_pushnil(L);
        break;
    }
  }
  return n;
}
}  // namespace

const ScriptCommandInfo* ScriptCommands(int* count) {
  if (count) *count = kCount;
  return kCommands;
}

void RegisterScriptCommands(lua_State* L) {
  for (const ScriptCommandInfo& c : kCommands) {
    if (c.fn) {
      lua_pushcfunction(L, c.fn);
    } else {
      // Light userdata holds only the pointer, so the letters must outlive the Lua state.
      lua_pushlightuserdata(L, const_cast<char*>(c.neutral));
      lua_pushcclosure(L, NeutralAnswer, 1);
    }
    lua_setglobal(L, c.name);
  }
}
