// Printing a text key: the style picks the HUD component. The parameter
// list the print would flush into the script texts is not kept yet (its
// commands answer neutrally), so nothing is flushed.
#include "script/text_commands.h"

#include "camera/camera_manager.h"
#include "frontend/text_database.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_script_text.h"
#include "script/script_binding.h"

namespace {

void Print(const char* key, float seconds, int style) {
  switch (style) {
    case kTextStyleGeneric:
      if (auto* lines = HUDManager::Get<HUDGenericText>(kHudGenericText))
        lines->AddText(CTextDatabase::Lookup(key), seconds, -1);
      break;
    case kTextStyleBig:
      PrintBigScriptText(key, seconds);
      break;
    case kTextStyleSmall:
      PrintSmallScriptText(key, seconds);
      break;
    case kTextStylePrompt1:
      HUDManager::SetPromptKeyTimed(key, seconds);
      break;
    case kTextStylePrompt2:
      HUDManager::SetPromptSecondKey(key, seconds);
      break;
    case kTextStylePrompt3:
      HUDManager::SetPromptThirdKey(key, seconds);
      break;
    default:
      break;
  }
}

}  // namespace

int ScriptCmd_TextPrintBig(lua_State* L) {
  const char* key = LuaGetString(L, 0);
  if (!key) return 0;
  const float seconds = LuaGetFloat(L, 1);
  // The style counts only as the third and last argument; without it the
  // widescreen bars choose the small script text.
  const int style = LuaGetArgCount(L) == 3         ? LuaGetInt(L, 2)
                    : TheCamera.letterboxMode != 0 ? kTextStyleSmall
                                                   : kTextStyleGeneric;
  Print(key, seconds, style);
  return 0;
}

int ScriptCmd_TextPrint(lua_State* L) { return ScriptCmd_TextPrintBig(L); }
int ScriptCmd_TextPrintF(lua_State* L) { return ScriptCmd_TextPrintBig(L); }

int ScriptCmd_TextClear(lua_State*) {
  if (auto* lines = HUDManager::Get<HUDGenericText>(kHudGenericText))
    for (int i = 0; i < kGenericTextLines; ++i) lines->ClearLine(i);
  for (int kind : {kHudSmallScriptText, kHudBigScriptText})
    if (auto* text = HUDManager::Get<HUDScriptText>(kind)) text->Clear();
  return 0;
}
