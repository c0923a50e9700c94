// The button history's commands: its two lines, the sequence the player must
// press, and the three callbacks it reports to.
#include <cmath>
#include <cstdint>

#include "hud/hud_button_history.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "script/mission_commands.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"

namespace {
// Script access to the button history of the HUD, with one callback slot for each kind of report,
// indexed by ButtonHistoryCallback. Commands pass lines, steps and settings on to HUDButtonHistory
// and do nothing while that component is absent. Reports travel the other way:
// CallButtonHistoryCallback picks the slot by kind and calls the Lua function stored there by one
// of the callback setters.
CScriptCallbackRef g_callbacks[3];

HUDButtonHistory* History() { return HUDManager::Get<HUDButtonHistory>(kHudButtonHistory); }

// An action argument: a number, else none (-1), which adds nothing.
int32_t Action(lua_State* L, int i) { return LuaIsNumber(L, i) ? LuaGetInt(L, i) : -1; }

// Seconds from a script as whole milliseconds: NaN and negatives give 0, a
// huge value stops at about three weeks.
int32_t Milliseconds(float seconds) {
  // Written as a negated test because every comparison with NaN is false, so NaN lands here too.
  if (!(seconds > 0.0f)) return 0;
  // Multiplied out, 2.0e6 seconds is 2000000000 ms, which still fits an int32_t. Converting a
  // float beyond that range would be undefined, so larger values stop here. Below the limit 1.5
  // gives 1500.
  if (seconds > 2.0e6f) return 2000000000;
  return static_cast<int32_t>(seconds * 1000.0f);
}

int StoreCallback(lua_State* L, ButtonHistoryCallback kind) {
  CScriptCallbackRef& slot = g_callbacks[kind];
  // The old reference goes first, so replacing a callback does not leak it. An argument that is
  // not a function, such as nil, just unregisters the callback.
  slot.Release();
  if (LuaIsFunction(L, 0)) LuaStoreCallback(L, 0, &slot);
  return 0;
}

// Carries the report through the untyped argument of LuaCallCallback to PushReport.
struct Report {
  int32_t button;
  bool timedOut;
  bool withTimeout;
};
void PushReport(lua_State* L, void* arg) {
  const Report* r = static_cast<const Report*>(arg);
  LuaPushInt(L, r->button);
  // Only a failed report has this second value, which tells whether the time ran out.
  if (r->withTimeout) LuaPushBool(L, r->timedOut);
}
}  // namespace

void CallButtonHistoryCallback(int32_t kind, int32_t button, bool timedOut) {
  // The kind arrives as a plain integer and indexes the three slots, so it is checked first.
  if (kind < 0 || kind > 2) return;
  Report r{button, timedOut, kind == kButtonHistoryFailed};
  const int nargs = kind == kButtonHistoryPassed ? 0 : kind == kButtonHistoryFailed ? 2 : 1;
  LuaCallCallback(&g_callbacks[kind], PushReport, &r, nargs);
}
void ResetButtonHistoryCommandState() {
  for (CScriptCallbackRef& c : g_callbacks) c.callback = nullptr;
}

int ScriptCmd_ButtonHistorySetTimeDisplayed(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->SetTimeDisplayed(LuaGetInt(L, 0), LuaGetFloat(L, 1));
  return 0;
}
int ScriptCmd_ButtonHistorySetNumButtonsDisplayed(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->SetNumButtonsDisplayed(LuaGetInt(L, 0), LuaGetInt(L, 1));
  return 0;
}
int ScriptCmd_ButtonHistoryClearLine(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->ClearLine(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ButtonHistoryAddButton(lua_State* L) {
  if (HUDButtonHistory* h = History())
    h->AddButton(LuaGetInt(L, 0), Action(L, 1), LuaGetBoolOrDefault(L, 2, false));
  return 0;
}
int ScriptCmd_ButtonHistoryGetFromHistory(lua_State* L) {
  // These are the answers when there is no history, so two results are pushed on every path.
  int32_t action = -1;
  bool held = false;
  if (HUDButtonHistory* h = History())
    h->GetFromHistory(LuaGetInt(L, 0), LuaGetInt(L, 1), &action, &held);
  LuaPushInt(L, action);
  LuaPushBool(L, held);
  return 2;
}
int ScriptCmd_ButtonHistoryIgnoreController(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->IgnoreController(LuaGetBool(L, 0));
  return 0;
}
int ScriptCmd_ButtonHistorySetCallbackCorrectButton(lua_State* L) {
  return StoreCallback(L, kButtonHistoryCorrect);
}
int ScriptCmd_ButtonHistorySetCallbackPassed(lua_State* L) {
  return StoreCallback(L, kButtonHistoryPassed);
}
int ScriptCmd_ButtonHistorySetCallbackFailed(lua_State* L) {
  return StoreCallback(L, kButtonHistoryFailed);
}
int ScriptCmd_ButtonHistoryClearSequence(lua_State*) {
  if (HUDButtonHistory* h = History()) h->ClearSequence();
  return 0;
}
int ScriptCmd_ButtonHistorySetSequenceTime(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->SetSequenceTime(LuaGetFloat(L, 0));
  return 0;
}
int ScriptCmd_ButtonHistoryAddSequence(lua_State* L) {
  HUDButtonHistory* h = History();
  const int n = LuaGetArgCount(L);
  // Arguments come in pairs of action and held flag. An incomplete last pair is dropped: five
  // arguments give two steps. A missing history ends the loop at once.
  for (int i = 0; h && i + 1 < n; i += 2)
    h->AddStep(Action(L, i), LuaGetBool(L, i + 1), HUDButtonHistory::kDefaultStepMs, -1, -1);
  return 0;
}
int ScriptCmd_ButtonHistoryAddSequenceTimeInterval(lua_State* L) {
  HUDButtonHistory* h = History();
  const int n = LuaGetArgCount(L);
  // Groups of three, the third being the step's time in seconds. Seven arguments give two steps
  // and the last one is ignored.
  for (int i = 0; h && i + 2 < n; i += 3)
    h->AddStep(Action(L, i), LuaGetBool(L, i + 1), Milliseconds(LuaGetFloat(L, i + 2)), -1, -1);
  return 0;
}
int ScriptCmd_ButtonHistoryAddSequenceTimeIntervalCharge(lua_State* L) {
  HUDButtonHistory* h = History();
  const int n = LuaGetArgCount(L);
  // Groups of four: an action and three times in seconds. The last two take the places the other
  // sequence commands fill with -1, and the held flag is fixed at false.
  for (int i = 0; h && i + 3 < n; i += 4)
    h->AddStep(Action(L, i), false, Milliseconds(LuaGetFloat(L, i + 1)),
               Milliseconds(LuaGetFloat(L, i + 2)), Milliseconds(LuaGetFloat(L, i + 3)));
  return 0;
}
int ScriptCmd_ButtonHistoryIgnoreSequence(lua_State* L) {
  HUDButtonHistory* h = History();
  const int n = LuaGetArgCount(L);
  // Here each argument is an action of its own.
  for (int i = 0; h && i < n; ++i) h->IgnoreAction(Action(L, i));
  return 0;
}
int ScriptCmd_ButtonHistoryAddChargeText(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->AddChargeText(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ButtonHistoryEnableActionTreeInput(lua_State* L) {
  if (HUDButtonHistory* h = History()) h->actionTreeInput = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_ButtonHistoryAddSequenceLocalText(lua_State* L) {
  // The key is only ever looked up, never formatted.
  if (HUDButtonHistory* h = History()) h->SetLocalText(LuaGetString(L, 0));
  return 0;
}
