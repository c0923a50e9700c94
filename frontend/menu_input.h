#pragma once
// Menu input for pads 0-3: the four navigation directions with their key
// repeat, the new-input flag screens act on, and the navigation sound.
#include <cstdint>

constexpr int kMenuPads = 4;
enum MenuDirection : int { kMenuDown = 0, kMenuUp, kMenuRight, kMenuLeft };

struct MenuPadInput {
  bool nav[4] = {};
  bool previous[4] = {};
  bool newInput = false;
  bool repeatActive = false;
  bool repeatFired = false;
  uint32_t repeatDue = 0;
  bool soundPending = false;
  int soundCode = 0;
};

bool ReadMenuInput();
void StartMenuInputRepeat(int pad);
void StartMenuInputRepeatWithSound(int code, int pad);
bool IsMenuInputRepeatDue(int pad);
void RequestMenuSound(int code);
void RequestNavSound();
void PlayMenuInputSound();
void SetMenuNewInput();
void SetMenuNewInputSilent();
void ClearMenuNewInput();
// The front-end sound of a navigation code, -1 for none.
int MenuSoundForCode(int code);

const MenuPadInput& GetMenuPadInput(int pad);
void ClearMenuInputRepeat();
// Every pad's directions, new-input flag, repeat and pending sound cleared.
void ClearMenuInputState();
void ResetMenuInputState();
