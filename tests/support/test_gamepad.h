#pragma once
// Drives the primary pad through the headless input devices: a gamepad in
// slot 0, attached as the primary pad, whose logical buttons and left stick
// a test holds. Its reads reach the pads at the next pad update.
#include <initializer_list>

#include "app/core/controller_settings.h"
#include "app/core/pad.h"
#include "platform/input.h"
#include "platform/input_control.h"

inline void AttachTestGamepad() {
  plat::input::Open();
  plat::input::ConnectGamepad(0, plat::input::GamepadCaps{1, 100, 100});
  EnumerateGameControllers();
}

// Logical buttons 0-15 through the default masks; the trigger buttons
// through full triggers.
inline void HoldTestGamepad(std::initializer_list<int> buttons, float leftStickY = 0.0f) {
  plat::input::GamepadState st;
  for (int b : buttons) {
    if (kDefaultPadMasks[b] == 1024)
      st.leftTrigger = 255;
    else if (kDefaultPadMasks[b] == 2048)
      st.rightTrigger = 255;
    else
      st.buttons = static_cast<uint16_t>(st.buttons | kDefaultPadMasks[b]);
  }
  st.thumbLY = static_cast<int16_t>(leftStickY * 32767.0f);
  plat::input::SetGamepadState(0, st);
}
