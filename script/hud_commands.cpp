// The HUD commands on the components' shared states (visible, locked,
// flashing), saving and restoring visibility around scripted scenes, and the
// pad's vibration. Component numbers outside the table are ignored.
#include <cstdint>

#include "app/core/pad.h"
#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_money.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"

namespace {

HUDComponent* Component(lua_State* L) {
  const int32_t kind = LuaGetInt(L, 0);
  return kind >= 0 && kind < kHudKindCount ? HUDManager::GetComponent(kind) : nullptr;
}

int Answer(lua_State* L, bool value) {
  LuaPushBool(L, value ? 1 : 0);
  return 1;
}

// Vibration modes: the first motor, the second motor for no time, the second
// motor, and stop.
enum VibrationMode : int32_t {
  kFirstMotor = 0,
  kSecondMotorNoTime = 1,
  kSecondMotor = 2,
  kStop = 3
};

}  // namespace

// The money counter decides its own visibility: showing it forces it on.
int ScriptCmd_ToggleHUDComponentVisibility(lua_State* L) {
  HUDComponent* c = Component(L);
  if (!c) return 0;
  if (LuaGetInt(L, 0) == kHudMoney) {
    if (LuaGetBool(L, 1)) static_cast<HUDMoney*>(c)->ShowForced();
    return 0;
  }
  c->SetVisible(LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_ToggleHUDComponentLocked(lua_State* L) {
  if (HUDComponent* c = Component(L)) c->locked = LuaGetBool(L, 1);
  return 0;
}

int ScriptCmd_ToggleHUDComponentFlashing(lua_State* L) {
  HUDComponent* c = Component(L);
  if (!c) return 0;
  c->flashing = LuaGetBool(L, 1);
  c->flashStart = c->flashing ? HUDFlashClockMs() : 0;
  if (LuaGetInt(L, 0) == kHudMoney) static_cast<HUDMoney*>(c)->ShowForced();
  return 0;
}

int ScriptCmd_HUDComponentGetVisibility(lua_State* L) {
  const HUDComponent* c = Component(L);
  return Answer(L, c && c->IsVisible());
}
int ScriptCmd_HUDComponentGetFlashing(lua_State* L) {
  const HUDComponent* c = Component(L);
  return Answer(L, c && c->flashing);
}
int ScriptCmd_HUDComponentGetLocked(lua_State* L) {
  const HUDComponent* c = Component(L);
  return Answer(L, c && c->locked);
}

int ScriptCmd_HUDSaveVisibility(lua_State*) {
  HUDManager::SaveVisibility(-1);
  return 0;
}
int ScriptCmd_HUDRestoreVisibility(lua_State*) {
  HUDManager::RestoreVisibility(-1);
  return 0;
}
int ScriptCmd_HUDClearAllElements(lua_State*) {
  for (int kind = 0; kind < kHudKindCount; ++kind)
    if (HUDComponent* c = HUDManager::GetComponent(kind)) c->SetVisible(false);
  return 0;
}

int ScriptCmd_StartVibration(lua_State* L) {
  const int32_t mode = LuaGetInt(L, 0);
  // The script's strength is 16-bit, the pad's 8-bit; the time is the
  // duration value's low byte.
  const int32_t strength = (LuaGetInt(L, 1) & 0xFFFF) >> 8;
  const int32_t time = LuaGetInt(L, 2) & 0xFF;
  switch (mode) {
    case kFirstMotor:
      StartPadVibration(0, time, strength, true);
      break;
    case kSecondMotorNoTime:
      StartPadVibration(0, 0, strength, false);
      break;
    case kSecondMotor:
      StartPadVibration(0, time, strength, false);
      break;
    case kStop:
      StopPadVibration(0);
      break;
    default:
      break;
  }
  return 0;
}

int ScriptCmd_StopVibration(lua_State*) {
  StopPadVibration(0);
  return 0;
}
