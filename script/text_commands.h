#pragma once
// The text commands: a text key or a literal string printed on the HUD for
// some seconds with up to three parameters, clearing the printed texts, the
// font styles and the language.
#include <cstddef>
#include <cstdint>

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
  kTextStyleGenericWithId = 6,
};

// The parameters a script adds before a print: three at most, a string
// entry keeping its first 127 characters.
constexpr int32_t kTextParamCount = 3;
constexpr size_t kTextParamChars = 127;
// The key a literal string is shown under.
constexpr const char* kUnlocalisedKey = "UNLOCALIZED_HACK";

// Hands the waiting parameters, in order, to the big (small false) or small
// script text, then empties the list.
void FlushTextParams(bool small);
int32_t TextParamCount();
void ResetTextCommandState();

int ScriptCmd_TextPrintBig(lua_State* L);
int ScriptCmd_TextPrint(lua_State* L);
int ScriptCmd_TextPrintF(lua_State* L);
int ScriptCmd_TextClear(lua_State* L);
int ScriptCmd_TextPrintString(lua_State* L);
int ScriptCmd_TextAddParamNum(lua_State* L);
int ScriptCmd_TextAddParamString(lua_State* L);
int ScriptCmd_TextAddNonLocalizedString(lua_State* L);
int ScriptCmd_LoadFontStyle(lua_State* L);
int ScriptCmd_UnloadFontStyle(lua_State* L);
int ScriptCmd_GetLanguage(lua_State* L);
