#pragma once
// The text commands that print a text key on the HUD for some seconds, and
// the one that clears the printed texts.
extern "C" {
#include <lua.h>
}

// Text styles: the generic text lines, the big and the small script text,
// and the prompt's three lines.
enum ScriptTextStyle : int {
  kTextStyleGeneric = 0,
  kTextStyleBig = 1,
  kTextStyleSmall = 2,
  kTextStylePrompt1 = 3,
  kTextStylePrompt2 = 4,
  kTextStylePrompt3 = 5,
};

int ScriptCmd_TextPrintBig(lua_State* L);
int ScriptCmd_TextPrint(lua_State* L);
int ScriptCmd_TextPrintF(lua_State* L);
int ScriptCmd_TextClear(lua_State* L);
