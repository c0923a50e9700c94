/*
 * Samples four pads once a frame and turns held directions into first presses and timed repeats,
 * reported through the new-input flag. ReadMenuInput has to run first in the frame, because it
 * drops any sound request left over from the last one. Code that moves a selection then starts the
 * repeat, which for pad 0 also asks for the navigation sound, and PlayMenuInputSound resolves that
 * request. All of it works on the shared g_menuPads array.
 */
#include "frontend/menu_input.h"

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "frontend/front_end_layout.h"
#include "services/audio_service.h"

namespace {
MenuPadInput g_menuPads[kMenuPads];
constexpr int kRepeatSound = 20;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
// repeatFired holds only for the frame in which a repeat came due, so a repeat restarted then
// waits inputDelayMs, while one started by a fresh press waits inputDelayFirstMs.
uint32_t CurrentDelay(const MenuPadInput& p) {
  return p.repeatFired ? g_FrontEndRecord.inputDelayMs : g_FrontEndRecord.inputDelayFirstMs;
}
bool Valid(int pad) { return pad >= 0 && pad < kMenuPads; }

bool DirectionHeld(int pad, int direction) {
  switch (direction) {
    case kMenuDown:
      return IsMenuDownPressed(pad);
    case kMenuUp:
      return IsMenuUpPressed(pad);
    case kMenuRight:
      return IsMenuRightPressed(pad);
    default:
      return IsMenuLeftPressed(pad);
  }
}

// Buttons 4-15 pressed this frame.
bool ButtonPressed(int pad) {
  for (int button = 4; button <= 15; ++button)
    if (IsPadButtonBeingPressed(button, pad)) return true;
  return false;
}
}  // namespace

bool ReadMenuInput() {
  for (int pad = 0; pad < kMenuPads; ++pad) {
    MenuPadInput& p = g_menuPads[pad];
    bool any = false;
    for (int d = 0; d < 4; ++d) {
      p.nav[d] = DirectionHeld(pad, d);
      any = any || p.nav[d];
    }
    p.repeatFired = false;
    // With no direction held the deadline counts as passed, so the next press need not wait out
    // the old delay.
    if (!any) p.repeatDue = 0;
    if (p.repeatActive && IsMenuInputRepeatDue(pad)) {
      // Forgetting the previous state makes a direction that is still held count as fresh below,
      // which is how a repeat raises newInput.
      for (bool& prev : p.previous) prev = false;
      p.repeatActive = false;
      p.repeatFired = true;
    }
    bool fresh = false;
    for (int d = 0; d < 4; ++d) fresh = fresh || (p.nav[d] && !p.previous[d]);
    const bool buttons = ButtonPressed(pad);
    p.newInput = fresh || buttons;
    for (int d = 0; d < 4; ++d) p.previous[d] = p.nav[d];
    p.soundPending = false;
  }
  return true;
}

void StartMenuInputRepeat(int pad) {
  if (!Valid(pad)) return;
  MenuPadInput& p = g_menuPads[pad];
  p.repeatActive = true;
  p.repeatDue = Now() + CurrentDelay(p);
  if (pad == 0) RequestNavSound();
}

void StartMenuInputRepeatWithSound(int code, int pad) {
  if (!Valid(pad)) return;
  MenuPadInput& p = g_menuPads[pad];
  p.repeatActive = true;
  p.repeatDue = Now() + CurrentDelay(p);
  if (pad == 0) RequestMenuSound(code);
}

bool IsMenuInputRepeatDue(int pad) {
  if (!Valid(pad)) return false;
  const MenuPadInput& p = g_menuPads[pad];
  // The second test keeps the answer true at the very time a repeat is started. With a delay of
  // 300 started at 1000, it is due at 1000, not at 1001, and due again from 1300.
  return Now() >= p.repeatDue || p.repeatDue == Now() + CurrentDelay(p);
}

void RequestMenuSound(int code) {
  g_menuPads[0].soundPending = true;
  g_menuPads[0].soundCode = code;
}
void RequestNavSound() { RequestMenuSound(0); }

int MenuSoundForCode(int code) {
  static const int kSounds[15] = {-1, 12, 13, 1, 0, 14, 15, 16, 17, 18, 19, 24, 25, 0, 26};
  return code >= 0 && code < 15 ? kSounds[code] : -1;
}

void PlayMenuInputSound() {
  // Pad 0 is the active pad after the reset.
  MenuPadInput& p = g_menuPads[0];
  if (!p.newInput) return;
  if (p.soundPending) {
    p.soundPending = false;
    int code = p.soundCode;
    if (code == 0) {
      // Code 0 lets the input choose: left gives code 1 and so sound 12, while neither a direction
      // nor back gives code 4 and so sound 0.
      if (p.nav[kMenuLeft] || p.nav[kMenuUp])
        code = 1;
      else if (p.nav[kMenuRight] || p.nav[kMenuDown])
        code = 2;
      else
        code = IsMenuBackPressed(0) ? 3 : 4;
      p.soundCode = code;
    }
    const int sound = MenuSoundForCode(code);
    if (sound >= 0) svc::Audio().PlayFrontEndSound(sound);
    return;
  }
  if (IsMenuInputRepeatDue(0)) {
    svc::Audio().PlayFrontEndSound(kRepeatSound);
    p.repeatActive = false;
  }
}

void SetMenuNewInput() { g_menuPads[0].newInput = true; }
void SetMenuNewInputSilent() {
  g_menuPads[0].newInput = true;
  g_menuPads[0].soundPending = false;
}
void ClearMenuNewInput() { g_menuPads[0].newInput = false; }

const MenuPadInput& GetMenuPadInput(int pad) { return g_menuPads[Valid(pad) ? pad : 0]; }

void ClearMenuInputRepeat() {
  for (MenuPadInput& p : g_menuPads) {
    p.repeatActive = false;
    p.repeatFired = false;
    p.repeatDue = 0;
  }
}

void ClearMenuInputState() {
  for (MenuPadInput& p : g_menuPads) p = MenuPadInput{};
}

void ResetMenuInputState() { ClearMenuInputState(); }
