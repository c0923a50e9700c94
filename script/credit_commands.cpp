/*
 * Lets scripts feed the credits roll. The commands convert Lua arguments and hand lines, style and
 * number lookups to the shell service, while CTextDatabase loads, unloads and searches the credits
 * text. Loading and unloading both clear the queued lines first. The clip range is the one piece
 * of state held here, set by script and read through ScriptCreditClipRange.
 */
#include "script/credit_commands.h"

#include "frontend/text_database.h"
#include "script/script_binding.h"
#include "services/shell_service.h"

namespace {
int32_t g_clip[2] = {0, 0};

uint32_t Byte(lua_State* L, int i) {
  // Limits the value to 0..255 so that it cannot spill into a neighbouring colour channel once
  // shifted: 300 becomes 255 and -5 becomes 0.
  const int32_t v = LuaGetInt(L, i);
  return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
}  // namespace

void ScriptCreditClipRange(int32_t* a, int32_t* b) {
  *a = g_clip[0];
  *b = g_clip[1];
}
void ResetCreditCommandState() { g_clip[0] = g_clip[1] = 0; }

int ScriptCmd_CreditLoadDB(lua_State* L) {
  svc::Shell().ResetCreditLines();
  LuaPushBool(L, CTextDatabase::LoadCredits() ? 1 : 0);
  return 1;
}

int ScriptCmd_CreditUnLoadDB(lua_State*) {
  svc::Shell().ResetCreditLines();
  CTextDatabase::UnloadCredits();
  return 0;
}

int ScriptCmd_CreditReset(lua_State*) {
  svc::Shell().ResetCreditLines();
  return 0;
}

int ScriptCmd_CreditSetup(lua_State* L) {
  // Packs four bytes with the first argument lowest: 255, 128, 0, 255 gives 0xFF0080FF. The bytes
  // are unsigned, so the shift by 24 cannot overflow a signed int.
  const uint32_t colour = Byte(L, 0) | Byte(L, 1) << 8 | Byte(L, 2) << 16 | Byte(L, 3) << 24;
  svc::Shell().SetNextCreditStyle(colour, LuaGetFloat(L, 4), LuaGetInt(L, 5));
  return 0;
}

int ScriptCmd_CreditPrintText(lua_State* L) {
  const char* key = LuaGetString(L, 3);
  // A null key adds no line at all.
  if (key) svc::Shell().AddCreditLine(LuaGetFloat(L, 0), LuaGetFloat(L, 1), key);
  return 0;
}

int ScriptCmd_CreditFindText(lua_State* L) {
  const char* key = LuaGetString(L, 0);
  LuaPushBool(L, key && CTextDatabase::Contains(key) ? 1 : 0);
  return 1;
}

int ScriptCmd_CreditGetInteger(lua_State* L) {
  const char* key = LuaGetString(L, 0);
  uint32_t value = 0;
  // Resets the value on failure, so the script gets 0 for a missing key or a failed lookup.
  if (!key || !svc::Shell().CreditInteger(key, &value)) value = 0;
  LuaPushInt(L, static_cast<int32_t>(value));
  return 1;
}

int ScriptCmd_SetClipRange(lua_State* L) {
  g_clip[0] = LuaGetInt(L, 0);
  g_clip[1] = LuaGetInt(L, 1);
  return 0;
}
