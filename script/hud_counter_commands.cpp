// The generic counter's commands, the mission clock's title, the inventory
// notice a script asks for, photo mode's verdict and settings, and the paper
// route, monitor and struggle button components' commands.
// Every command reads its arguments through the binding's checked readers:
// nil, NaN and huge numbers arrive as 0 or clamped, and absent keys as null.
#include <algorithm>
#include <cstdint>

#include "app/core/name_hash.h"
#include "hud/hud_diary.h"
#include "hud/hud_generic_counter.h"
#include "hud/hud_inventory.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_mission_timer.h"
#include "hud/hud_photo.h"
#include "hud/hud_secondary_bar.h"
#include "hud/hud_signs.h"
#include "hud/hud_social.h"
#include "hud/hud_small_components.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"

namespace {
// Null when the manager has no such component, so each command below tests it: setters then do
// nothing and getters answer 0.
HUDGenericCounter* Counter() { return HUDManager::Get<HUDGenericCounter>(kHudGenericCounter); }
// Held to 0 to 255 before the cast, so 256 stays at full strength instead of wrapping to 0.
uint8_t Channel(lua_State* L, int i) {
  return static_cast<uint8_t>(std::clamp<int32_t>(LuaGetInt(L, i), 0, 255));
}
}  // namespace

int ScriptCmd_CounterMakeHUDVisible(lua_State* L) {
  HUDGenericCounter* c = Counter();
  if (!c) return 0;
  c->SetVisible(LuaGetBool(L, 0));
  // With one argument the maximum's display stays as it was; only a second argument changes it.
  if (LuaGetArgCount(L) > 1) c->showMaximum = LuaGetBool(L, 1);
  return 0;
}
int ScriptCmd_CounterSetIcon(lua_State* L) {
  if (HUDGenericCounter* c = Counter()) c->SetIcon(LuaGetString(L, 0));
  return 0;
}
int ScriptCmd_CounterClearIcon(lua_State*) {
  if (HUDGenericCounter* c = Counter()) c->ClearIcon();
  return 0;
}
int ScriptCmd_CounterSetText(lua_State* L) {
  if (HUDGenericCounter* c = Counter()) c->SetText(LuaGetString(L, 0));
  return 0;
}
int ScriptCmd_CounterClearText(lua_State*) {
  if (HUDGenericCounter* c = Counter()) c->ClearText();
  return 0;
}
int ScriptCmd_CounterSetTextXYOffset(lua_State* L) {
  // Both offsets are replaced together, so a script that wants to move one axis must pass the
  // other again.
  if (HUDGenericCounter* c = Counter()) c->textOffset = {LuaGetFloat(L, 0), LuaGetFloat(L, 1)};
  return 0;
}
int ScriptCmd_CounterSetTextColour(lua_State* L) {
  if (HUDGenericCounter* c = Counter())
    c->textColour = {Channel(L, 0), Channel(L, 1), Channel(L, 2), Channel(L, 3)};
  return 0;
}
int ScriptCmd_CounterSetMax(lua_State* L) {
  if (HUDGenericCounter* c = Counter()) c->SetMax(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_CounterGetMax(lua_State* L) {
  const HUDGenericCounter* c = Counter();
  // A script cannot tell a missing counter from a maximum of 0; CounterGetCurrent answers in the
  // same way.
  LuaPushInt(L, c ? c->maximum : 0);
  return 1;
}
int ScriptCmd_CounterGetCurrent(lua_State* L) {
  const HUDGenericCounter* c = Counter();
  LuaPushInt(L, c ? c->current : 0);
  return 1;
}
int ScriptCmd_CounterSetCurrent(lua_State* L) {
  if (HUDGenericCounter* c = Counter()) c->SetCurrent(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_CounterIncrementCurrent(lua_State* L) {
  if (HUDGenericCounter* c = Counter()) c->IncrementCurrent(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_CounterEnableRoll(lua_State* L) {
  HUDGenericCounter* c = Counter();
  if (!c) return 0;
  // The third argument is looked at only when it was passed; otherwise the counter is given a null
  // key for the maximum.
  const char* maxKey = LuaGetArgCount(L) > 2 ? LuaGetString(L, 2) : nullptr;
  // The arguments are the switch, a text key, the key for the maximum and a number that is 0 when
  // left out. EnableRoll(true, "A") thus passes true, "A", null and 0.
  c->EnableRoll(LuaGetBool(L, 0), LuaGetString(L, 1), maxKey, LuaGetFloatOrDefault(L, 3, 0.0f));
  return 0;
}
int ScriptCmd_CounterUseMeter(lua_State* L) {
  // Only the mode flag changes; the current value and the maximum are left alone.
  if (HUDGenericCounter* c = Counter()) c->meterMode = LuaGetBool(L, 0);
  return 0;
}

int ScriptCmd_HUDInventoryDisplayChange(lua_State* L) {
  // The three numbers come from the script in order, while the last argument is fixed at false for
  // calls made this way.
  if (auto* inv = HUDManager::Get<HUDInventory>(kHudInventory))
    inv->ShowItemChange(LuaGetInt(L, 0), LuaGetInt(L, 1), LuaGetInt(L, 2), false);
  return 0;
}

int ScriptCmd_ObjTimerSetText(lua_State* L) {
  if (auto* timer = HUDManager::Get<HUDMissionTimer>(kHudMissionTimer))
    timer->SetTitle(LuaGetString(L, 0));
  return 0;
}

namespace {
HUDPhoto* Photo() { return HUDManager::Get<HUDPhoto>(kHudPhotography); }
// A key that is absent, nil or empty becomes 0, so the caller needs only one test for "no key";
// any other text becomes its name hash.
HashID KeyArg(lua_State* L, int i) {
  const char* key = LuaGetArgCount(L) > i ? LuaGetString(L, i) : nullptr;
  return key && key[0] ? ComputeNameHash(key) : 0;
}
}  // namespace

int ScriptCmd_PhotoSetValid(lua_State* L) {
  // Both keys are optional: with the verdict alone, each of them arrives as 0.
  if (HUDPhoto* p = Photo()) p->SetValid(LuaGetBool(L, 0), KeyArg(L, 1), KeyArg(L, 2));
  return 0;
}
int ScriptCmd_PhotoIsSetValid(lua_State* L) {
  const HUDPhoto* p = Photo();
  // Without the photo component the answer is false.
  LuaPushBool(L, p && p->GetValid() ? 1 : 0);
  return 1;
}
// Whether a shot was taken since the last ask (the ask clears it), and its verdict.
int ScriptCmd_PhotoHasBeenTaken(lua_State* L) {
  HUDPhoto* p = Photo();
  // The flag is copied before it is cleared. After one shot the first call returns true and the
  // verdict, and the next returns false, false until another shot sets the flag.
  const bool taken = p && p->photoTaken;
  if (p) p->photoTaken = false;
  LuaPushBool(L, taken ? 1 : 0);
  // The verdict is reported only along with a shot, so an old photoValid does not show through
  // when nothing was taken.
  LuaPushBool(L, taken && p->photoValid ? 1 : 0);
  return 2;
}
int ScriptCmd_PhotoShowExitString(lua_State* L) {
  if (HUDPhoto* p = Photo()) p->showExitPrompt = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_HUDPhotographySetColourUpgrade(lua_State* L) {
  // The upgrade and the two save levels live in the shared settings, not in the photo component,
  // so these three commands need no null test.
  ThePhotoSettings().colourUpgrade = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_HUDPhotographySetSaveLevel1(lua_State* L) {
  ThePhotoSettings().saveLevel1 = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_HUDPhotographySetSaveLevel2(lua_State* L) {
  ThePhotoSettings().saveLevel2 = LuaGetBool(L, 0);
  return 0;
}

namespace {
// These accessors follow the rule of Counter and Photo: the result may be null, and the caller
// must test it.
HUDNewspaper* Paper() { return HUDManager::Get<HUDNewspaper>(kHudNewspaper); }
HUDMonitor* Monitor() { return HUDManager::Get<HUDMonitor>(kHudMonitor); }
HUDStruggleButton* Struggle() { return HUDManager::Get<HUDStruggleButton>(kHudStruggleButton); }
HUDDiary* Diary() { return HUDManager::Get<HUDDiary>(kHudDiary); }
HUD2DSigns* Signs() { return HUDManager::Get<HUD2DSigns>(kHud2DSigns); }
// Shared by both machines' key counts: -5 becomes 0 and 5000 becomes 1000.
int32_t SignKeyCount(lua_State* L) { return std::clamp<int32_t>(LuaGetInt(L, 0), 0, 1000); }
}  // namespace

int ScriptCmd_HUDDiaryVisible(lua_State* L) {
  if (HUDDiary* d = Diary()) d->SetVisible(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_DoSocialErrands(lua_State* L) {
  HUDSocialErrands* e = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  if (!e) return 0;
  // The component is made visible before its errand is set, and this command has no way to hide it
  // again.
  e->SetVisible(true);
  // Only a call with exactly three arguments passes 1; two or four pass 0. The number in argument
  // 2 is handed over in each case, as 0 when it is missing.
  const bool three = LuaGetArgCount(L) == 3;
  e->SetErrand(LuaGetBoolOrDefault(L, 0, false), LuaGetString(L, 1), three ? 1 : 0,
               LuaGetFloatOrDefault(L, 2, 0.0f));
  return 0;
}

// More keys than the three-digit key names hold are held there.
int ScriptCmd_HUDSetNumGlobeKeys(lua_State* L) {
  // Globe and fortune teller are two counts within the one signs component, so setting one leaves
  // the other alone.
  if (HUD2DSigns* s = Signs()) s->globe.count = SignKeyCount(L);
  return 0;
}
int ScriptCmd_HUDSetNumFortuneTellerKeys(lua_State* L) {
  if (HUD2DSigns* s = Signs()) s->fortune.count = SignKeyCount(L);
  return 0;
}

int ScriptCmd_HUDSetFightStyle(lua_State* L) {
  // Without an argument the fight layout is switched on; a script must pass false to turn it off.
  if (HUDSecondaryHealthBar* bar = HUDManager::Get<HUDSecondaryHealthBar>(kHudSecondaryBar))
    bar->fightLayout = LuaGetBoolOrDefault(L, 0, true);
  return 0;
}

int ScriptCmd_NewspaperMakeHUDVisible(lua_State* L) {
  if (HUDNewspaper* p = Paper()) p->SetVisible(LuaGetBool(L, 0));
  return 0;
}
int ScriptCmd_NewspaperSetPaperVisible(lua_State* L) {
  // A flag inside the component, apart from the component's own visibility, which
  // NewspaperMakeHUDVisible sets.
  if (HUDNewspaper* p = Paper()) p->paperVisible = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_NewspaperThrowPaper(lua_State*) {
  // Only raises the flag; no command here lowers it.
  if (HUDNewspaper* p = Paper()) p->throwing = true;
  return 0;
}
int ScriptCmd_NewspaperSetMaxPapers(lua_State* L) {
  // The maximum and the delivered count are set independently, and neither command compares one
  // with the other.
  if (HUDNewspaper* p = Paper()) p->maxPapers = LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_NewspaperSetDeliveredPapers(lua_State* L) {
  if (HUDNewspaper* p = Paper()) p->delivered = LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_NewspaperAddDeliverdPaper(lua_State*) {
  // Stops at the largest 32-bit value, because adding one to it would be signed overflow, which
  // C++ leaves undefined. At 2147483647 the count stays put.
  if (HUDNewspaper* p = Paper())
    p->delivered = p->delivered < INT32_MAX ? p->delivered + 1 : p->delivered;
  return 0;
}
int ScriptCmd_NewspaperGetMaxPapers(lua_State* L) {
  const HUDNewspaper* p = Paper();
  // As with the counter, 0 also stands for a missing component.
  LuaPushInt(L, p ? p->maxPapers : 0);
  return 1;
}
int ScriptCmd_NewspaperGetNumDeliveredPapers(lua_State* L) {
  const HUDNewspaper* p = Paper();
  LuaPushInt(L, p ? p->delivered : 0);
  return 1;
}
int ScriptCmd_MonitorSetText(lua_State* L) {
  // The number comes first and the text second; MonitorSetGreyed takes its number in the same
  // place.
  if (HUDMonitor* m = Monitor()) m->SetText(LuaGetInt(L, 0), LuaGetString(L, 1));
  return 0;
}
int ScriptCmd_MonitorSetGreyed(lua_State* L) {
  if (HUDMonitor* m = Monitor()) m->SetGreyed(LuaGetInt(L, 0), LuaGetBool(L, 1));
  return 0;
}
int ScriptCmd_StruggleButtonSetText(lua_State* L) {
  if (HUDStruggleButton* b = Struggle()) b->SetText(LuaGetString(L, 0));
  return 0;
}
int ScriptCmd_StruggleButtonSetButton(lua_State* L) {
  // Stored as the script's plain number, without any conversion here; the display mode below is
  // kept in the same way.
  if (HUDStruggleButton* b = Struggle()) b->action = LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_StruggleButtonSetDisplay(lua_State* L) {
  if (HUDStruggleButton* b = Struggle()) b->displayMode = LuaGetInt(L, 0);
  return 0;
}
