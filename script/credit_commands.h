#pragma once
// The credits roll as scripts describe it line by line: its text table,
// the lines with their style, and the texts read as keys or numbers.
#include <cstdint>

extern "C" {
#include <lua.h>
}

// The clip range scripts last set (the roll keeps none of its own yet).
void ScriptCreditClipRange(int32_t* a, int32_t* b);
void ResetCreditCommandState();

int ScriptCmd_CreditLoadDB(lua_State* L);
int ScriptCmd_CreditUnLoadDB(lua_State* L);
int ScriptCmd_CreditReset(lua_State* L);
int ScriptCmd_CreditSetup(lua_State* L);
int ScriptCmd_CreditPrintText(lua_State* L);
int ScriptCmd_CreditFindText(lua_State* L);
int ScriptCmd_CreditGetInteger(lua_State* L);
int ScriptCmd_SetClipRange(lua_State* L);
