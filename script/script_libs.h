#pragma once
// The libraries a script sees: the base library without its loaders, the
// table library, the game's own math and string libraries and a debug
// library reduced to tracebacks. No input/output, operating-system or
// package library.
extern "C" {
#include <lua.h>
}

// Opens the libraries on L. Call inside a protected call.
void OpenScriptLibraries(lua_State* L);
int luaopen_gamemath(lua_State* L);
int luaopen_gamestring(lua_State* L);

// Checks a script's format: literal text, "%%", and exactly one numeric
// conversion (flags, width and precision allowed). Fills the conversion
// letter; false with a reason otherwise.
bool CheckScriptFormat(const char* fmt, char* conversion, const char** why);
