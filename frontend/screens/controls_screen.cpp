#include "frontend/screens/controls_screen.h"

#include <algorithm>
#include <cmath>

#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "frontend/menu_input.h"

namespace {
constexpr float kMinSensitivity = 0.4f;
constexpr float kMaxSensitivity = 5.0f;
constexpr int kKeyboardPad = 0;

bool Due(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }

// Stores `code` for entry `index` of `map`; the entry that held it takes the old code.
void Bind(int32_t* map, int entries, int index, int32_t code, int pad) {
  const int32_t old = map[index];
  for (int i = 0; i < entries; ++i)
    if (i != index && map[i] == code) map[i] = old;
  map[index] = code;
  SwapInputs(pad, old, code);
}
}  // namespace

bool FEControls::DIButtonMap::HandleInput(int) {
  if (button < 0 || button >= kKeyMapActions) return true;
  const int32_t code = GetFirstChangedInput(kKeyboardPad);
  if (code < 0 || code >= kInputCodeLimit) return false;
  Bind(CControllerSettings::s_keyMap, kKeyMapActions, button, code, kKeyboardPad);
  return true;
}

bool FEControls::XButtonMap::HandleInput(int xinputPad) {
  if (button < 0 || button >= kLogicalPadButtons || xinputPad < 0) return true;
  const int32_t mask = GetFirstChangedInput(xinputPad);
  if (mask <= 0) return false;
  Bind(CControllerSettings::s_padMasks, kLogicalPadButtons, button, mask, xinputPad);
  return true;
}

void FEControls::CMouseSensitivityOption::Refresh() {
  value = CControllerSettings::s_savedSensitivity > 0.0f ? CControllerSettings::s_savedSensitivity
                                                         : CControllerSettings::s_mouseSensitivity;
}

bool FEControls::CMouseSensitivityOption::HandleInput(int) {
  if (Due(kMenuLeft) || Due(kMenuRight)) {
    // Tenths, so repeated steps land on the bounds exactly.
    const float step = Due(kMenuRight) ? 1.0f : -1.0f;
    value = std::clamp(std::round(value * 10.0f + step) / 10.0f, kMinSensitivity, kMaxSensitivity);
    StartMenuInputRepeat(0);
  }
  if (IsMenuAcceptReleased(0)) {
    float& stored = CControllerSettings::s_savedSensitivity > 0.0f
                        ? CControllerSettings::s_savedSensitivity
                        : CControllerSettings::s_mouseSensitivity;
    stored = value;
    RequestNavSound();
    return true;
  }
  if (IsMenuBackPressed(0)) {
    Refresh();
    RequestNavSound();
    return true;
  }
  return false;
}

void FEControls::CSteeringFlagOption::Refresh() {
  value =
      vehicle ? CControllerSettings::s_camControlSteering : CControllerSettings::s_lockMovementDir;
}

bool FEControls::CSteeringFlagOption::HandleInput(int) {
  if (Due(kMenuLeft) || Due(kMenuRight)) {
    value = value ? 0 : 1;
    StartMenuInputRepeat(0);
  }
  if (IsMenuAcceptReleased(0)) {
    (vehicle ? CControllerSettings::s_camControlSteering : CControllerSettings::s_lockMovementDir) =
        value;
    RequestNavSound();
    return true;
  }
  if (IsMenuBackPressed(0)) {
    Refresh();
    RequestNavSound();
    return true;
  }
  return false;
}

bool FEControls::CResetKeyMapOption::HandleInput(int) {
  if (IsMenuAcceptReleased(0)) {
    if (xinput)
      CControllerSettings::SetDefaultPadMasks();
    else
      CControllerSettings::SetDefaultKeyMap();
    return true;
  }
  return IsMenuBackPressed(0);
}
