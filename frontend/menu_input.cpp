#include "frontend/menu_input.h"

#include "app/core/frame_timer.h"
#include "frontend/front_end_layout.h"

namespace {
MenuPadInput g_pads[kMenuPads];
MenuInputHooks g_hooks;
constexpr int kRepeatSound = 20;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
uint32_t CurrentDelay(const MenuPadInput& p) {
  return p.repeatFired ? g_FrontEndRecord.inputDelayMs : g_FrontEndRecord.inputDelayFirstMs;
}
bool Valid(int pad) { return pad >= 0 && pad < kMenuPads; }
}  // namespace

void SetMenuInputHooks(const MenuInputHooks& hooks) { g_hooks = hooks; }
const MenuInputHooks& GetMenuInputHooks() { return g_hooks; }

bool ReadMenuInput() {
  for (int pad = 0; pad < kMenuPads; ++pad) {
    MenuPadInput& p = g_pads[pad];
    const bool allowed = !g_hooks.inputAllowed || g_hooks.inputAllowed(pad);
    bool any = false;
    for (int d = 0; d < 4; ++d) {
      p.nav[d] = allowed && g_hooks.directionHeld && g_hooks.directionHeld(pad, d);
      any = any || p.nav[d];
    }
    p.repeatFired = false;
    if (!any) p.repeatDue = 0;
    if (p.repeatActive && IsMenuInputRepeatDue(pad)) {
      for (bool& prev : p.previous) prev = false;
      p.repeatActive = false;
      p.repeatFired = true;
    }
    bool fresh = false;
    for (int d = 0; d < 4; ++d) fresh = fresh || (p.nav[d] && !p.previous[d]);
    const bool buttons = allowed && g_hooks.buttonPressed && g_hooks.buttonPressed(pad);
    p.newInput = fresh || buttons;
    for (int d = 0; d < 4; ++d) p.previous[d] = p.nav[d];
    p.soundPending = false;
  }
  return true;
}

void StartMenuInputRepeat(int pad) {
  if (!Valid(pad)) return;
  MenuPadInput& p = g_pads[pad];
  p.repeatActive = true;
  p.repeatDue = Now() + CurrentDelay(p);
  if (pad == 0) RequestNavSound();
}

void StartMenuInputRepeatWithSound(int code, int pad) {
  if (!Valid(pad)) return;
  MenuPadInput& p = g_pads[pad];
  p.repeatActive = true;
  p.repeatDue = Now() + CurrentDelay(p);
  if (pad == 0) RequestMenuSound(code);
}

bool IsMenuInputRepeatDue(int pad) {
  if (!Valid(pad)) return false;
  const MenuPadInput& p = g_pads[pad];
  return Now() >= p.repeatDue || p.repeatDue == Now() + CurrentDelay(p);
}

void RequestMenuSound(int code) {
  g_pads[0].soundPending = true;
  g_pads[0].soundCode = code;
}
void RequestNavSound() { RequestMenuSound(0); }

int MenuSoundForCode(int code) {
  static const int kSounds[15] = {-1, 12, 13, 1, 0, 14, 15, 16, 17, 18, 19, 24, 25, 0, 26};
  return code >= 0 && code < 15 ? kSounds[code] : -1;
}

void PlayMenuInputSound() {
  // Pad 0 is the active pad after the reset.
  MenuPadInput& p = g_pads[0];
  if (!p.newInput) return;
  if (p.soundPending) {
    p.soundPending = false;
    int code = p.soundCode;
    if (code == 0) {
      if (p.nav[kMenuLeft] || p.nav[kMenuUp])
        code = 1;
      else if (p.nav[kMenuRight] || p.nav[kMenuDown])
        code = 2;
      else
        code = g_hooks.backPressed && g_hooks.backPressed(0) ? 3 : 4;
      p.soundCode = code;
    }
    const int sound = MenuSoundForCode(code);
    if (sound >= 0 && g_hooks.playFrontEndSound) g_hooks.playFrontEndSound(sound);
    return;
  }
  if (IsMenuInputRepeatDue(0)) {
    if (g_hooks.playFrontEndSound) g_hooks.playFrontEndSound(kRepeatSound);
    p.repeatActive = false;
  }
}

void SetMenuNewInput() { g_pads[0].newInput = true; }
void SetMenuNewInputSilent() {
  g_pads[0].newInput = true;
  g_pads[0].soundPending = false;
}
void ClearMenuNewInput() { g_pads[0].newInput = false; }

const MenuPadInput& GetMenuPadInput(int pad) { return g_pads[Valid(pad) ? pad : 0]; }

void ClearMenuInputRepeat() {
  for (MenuPadInput& p : g_pads) {
    p.repeatActive = false;
    p.repeatFired = false;
    p.repeatDue = 0;
  }
}

void ClearMenuInputState() {
  for (MenuPadInput& p : g_pads) p = MenuPadInput{};
}

void ResetMenuInputState() {
  ClearMenuInputState();
  g_hooks = MenuInputHooks{};
}
