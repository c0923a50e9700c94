// Printing a text key: the style picks the HUD component. The parameters a
// script adds wait in this family's list until a print to one of the two
// script texts hands them over.
#include "script/text_commands.h"

#include <cstring>

#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "hud/hud_generic_text.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_script_text.h"
#include "script/script_binding.h"

namespace {

enum ParamKind : int32_t { kParamInteger = 1, kParamNumber = 2, kParamString = 3, kParamWide = 4 };
struct TextParam {
  // Zero matches no case in FlushTextParams, so an entry without a kind adds nothing.
  int32_t kind = 0;
  float number = 0.0f;
  char text[kTextParamChars + 1] = {};
  char16_t wide[kTextParamChars + 1] = {};
};
struct TextParams {
  TextParam items[kTextParamCount];
  int32_t count = 0;
};
// One list for all callers. Generic and prompt prints leave it alone, so parameters added before
// one of those are still waiting at the next keyed big or small print.
TextParams g_params;

// An 8-bit text widened unit by unit, cut to what the entry holds.
void Widen(const char* in, char16_t* out, size_t outUnits) {
  // Stops one unit short so the terminator fits: 128 units hold 127 characters. Null input gives
  // an empty text. The unsigned cast keeps byte 0xE9 as 0x00E9, where a signed char would widen to
  // 0xFFE9.
  size_t n = 0;
  for (; in && in[n] && n + 1 < outUnits; ++n) out[n] = static_cast<unsigned char>(in[n]);
  out[n] = 0;
}

TextParam* NewParam(int32_t kind) {
  // A fourth parameter is dropped. The count rises before the caller fills the entry, so the
  // string commands check their argument first; a null string must not use up a place.
  if (g_params.count >= kTextParamCount) return nullptr;
  TextParam* p = &g_params.items[g_params.count++];
  *p = TextParam{};
  p->kind = kind;
  return p;
}

HUDScriptText* ScriptText(bool small) {
  return HUDManager::Get<HUDScriptText>(small ? kHudSmallScriptText : kHudBigScriptText);
}

void AddGenericLine(const char16_t* text, float seconds, int id) {
  if (auto* lines = HUDManager::Get<HUDGenericText>(kHudGenericText))
    lines->AddText(text, seconds, id);
}

void Print(const char* key, float seconds, int style) {
  switch (style) {
    case kTextStyleGeneric:
      AddGenericLine(CTextDatabase::Lookup(key), seconds, -1);
      break;
    case kTextStyleBig:
      // Flushing comes first because the print call carries only the key and the time; the
      // parameters reach the text through its HUD component.
      FlushTextParams(false);
      PrintBigScriptText(key, seconds);
      break;
    case kTextStyleSmall:
      FlushTextParams(true);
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
    // kTextStyleGenericWithId lands here too: only ScriptCmd_TextPrintString handles it.
    default:
      break;
  }
}

int DefaultStyle() { return TheCamera.letterboxMode != 0 ? kTextStyleSmall : kTextStyleGeneric; }

}  // namespace

void FlushTextParams(bool small) {
  HUDScriptText* text = ScriptText(small);
  // Without the HUD component the loop is skipped but the count is still zeroed, so the parameters
  // are lost and do not turn up in a later print.
  for (int32_t i = 0; text && i < g_params.count; ++i) {
    const TextParam& p = g_params.items[i];
    switch (p.kind) {
      case kParamInteger:
      case kParamNumber:
        text->AddNumber(p.number);
        break;
      case kParamString:
        text->AddKey(p.text);
        break;
      case kParamWide:
        text->AddString(p.wide);
        break;
      default:
        break;
    }
  }
  g_params.count = 0;
}

int32_t TextParamCount() { return g_params.count; }
void ResetTextCommandState() { g_params = TextParams{}; }

int ScriptCmd_TextPrintBig(lua_State* L) {
  const char* key = LuaGetString(L, 0);
  if (!key) return 0;
  const float seconds = LuaGetFloat(L, 1);
  // The style counts only as the third and last argument; without it the
  // widescreen bars choose the small script text.
  const int style = LuaGetArgCount(L) == 3 ? LuaGetInt(L, 2) : DefaultStyle();
  Print(key, seconds, style);
  return 0;
}

// A literal string: it goes to the screen as text, never as a key or a
// format.
int ScriptCmd_TextPrintString(lua_State* L) {
  const char* string = LuaGetString(L, 0);
  if (!string) return 0;
  const float seconds = LuaGetFloat(L, 1);
  const int n = LuaGetArgCount(L);
  // A fourth argument is the line id, so the style counts with three or four arguments;
  // ScriptCmd_TextPrintBig takes it with exactly three.
  const int style = n == 3 || n == 4 ? LuaGetInt(L, 2) : DefaultStyle();
  char16_t wide[kTextParamChars + 1];
  Widen(string, wide, kTextParamChars + 1);
  switch (style) {
    case kTextStyleGeneric:
      AddGenericLine(wide, seconds, -1);
      break;
    case kTextStyleGenericWithId:
      AddGenericLine(wide, seconds, LuaGetIntOrDefault(L, 3, -1));
      break;
    case kTextStyleBig:
      // The literal goes straight into the component and is printed under the fixed key, bypassing
      // g_params: waiting parameters stay queued for the next keyed big or small print.
      if (HUDScriptText* text = ScriptText(false)) {
        text->Clear();
        text->AddString(wide);
      }
      PrintBigScriptText(kUnlocalisedKey, seconds);
      break;
    case kTextStyleSmall:
      if (HUDScriptText* text = ScriptText(true)) text->AddString(wide);
      PrintSmallScriptText(kUnlocalisedKey, seconds);
      break;
    default:
      break;
  }
  return 0;
}

int ScriptCmd_TextAddParamNum(lua_State* L) {
  if (TextParam* p = NewParam(kParamNumber)) p->number = LuaGetFloat(L, 0);
  return 0;
}

int ScriptCmd_TextAddParamString(lua_State* L) {
  const char* string = LuaGetString(L, 0);
  if (!string) return 0;
  if (TextParam* p = NewParam(kParamString)) {
    // A 200-character string keeps 127; the terminator then lands in text[127], the last element.
    const size_t n = strnlen(string, kTextParamChars);
    std::memcpy(p->text, string, n);
    p->text[n] = 0;
  }
  return 0;
}

int ScriptCmd_TextAddNonLocalizedString(lua_State* L) {
  const char* string = LuaGetString(L, 0);
  if (!string) return 0;
  // A kind of its own, so that the flush passes it to AddString; the text of
  // ScriptCmd_TextAddParamString goes to AddKey instead.
  if (TextParam* p = NewParam(kParamWide)) Widen(string, p->wide, kTextParamChars + 1);
  return 0;
}

int ScriptCmd_LoadFontStyle(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0);
  // Slots outside 0 to kFontSlotCount - 1 are ignored here, before the number reaches the font
  // code.
  if (slot >= 0 && slot < kFontSlotCount) CTextFont::LoadFontStyle(slot);
  return 0;
}

int ScriptCmd_UnloadFontStyle(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0);
  if (slot >= 0 && slot < kFontSlotCount) CTextFont::UnloadFontStyle(slot);
  return 0;
}

int ScriptCmd_GetLanguage(lua_State* L) {
  LuaPushInt(L, CPreferences::s_record.textLanguage);
  return 1;
}

int ScriptCmd_TextPrint(lua_State* L) { return ScriptCmd_TextPrintBig(L); }
int ScriptCmd_TextPrintF(lua_State* L) { return ScriptCmd_TextPrintBig(L); }

// Covers the generic lines and both script texts. The prompt lines and any parameters still
// waiting in g_params are not touched.
int ScriptCmd_TextClear(lua_State*) {
  if (auto* lines = HUDManager::Get<HUDGenericText>(kHudGenericText))
    for (int i = 0; i < kGenericTextLines; ++i) lines->ClearLine(i);
  for (int kind : {kHudSmallScriptText, kHudBigScriptText})
    if (auto* text = HUDManager::Get<HUDScriptText>(kind)) {
      text->Clear();
      text->SetVisible(false);
    }
  return 0;
}
