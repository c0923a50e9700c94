#pragma once
// The command tables: every name of script/script_command_list.h made a Lua
// global in registration order. Commands whose owner is not built yet read
// nothing they need and answer neutrally (their letters in the list).
#include <cstdint>

extern "C" {
#include <lua.h>
}

constexpr int kScriptCommandTableCount = 58;
constexpr int kScriptCommandCount = 1508;

enum class ScriptCommandKind : uint8_t { Own, Neutral, Noop, ReturnTop };

struct ScriptCommandInfo {
  int table;
  const char* name;
  const char* neutral;  // letters of the neutral answer
  ScriptCommandKind kind;
  lua_CFunction fn;  // the handler; null for Neutral (a closure answers)
};

// All 1,508 in registration order.
const ScriptCommandInfo* ScriptCommands(int* count);
// Sets every command as a global of L, table by table. Call inside a
// protected call.
void RegisterScriptCommands(lua_State* L);
