#pragma once
// The modal box minigames (and the mission manager's exit question) open
// over their screen. While any is open the frame timer is paused; the owner
// keeps calling Update from its own update and draws it from its render.
#include <cstdint>

class NiTexture;

// Pad 0 as the minigames read it: a button went down this frame, is held,
// and an input value (16/17 left stick, 18/19 right stick).
bool MGButtonPressed(int32_t button);
bool MGButtonHeld(int32_t button);
float MGPadValue(int32_t input);
// The direction the pad steers a cursor (x to the right, y downwards): the
// direction buttons give whole steps, either stick its own deflection.
void GetPadDirection(float* x, float* y);

class MGDialog {
 public:
  static constexpr int32_t kKeySize = 32;

  MGDialog();
  void Open(int32_t style, const char* titleKey, const char* textKey, int32_t selectButton,
            int32_t backButton);
  // 0 no answer this frame, 1 the lower choice (or the back button), 2 the upper.
  int32_t Update();
  void Render();
  // Closes an open box with no answer, as its owner goes: the count, the
  // frame timer's pause and the audio pause byte are let go as on a close.
  void Dismiss();

  int32_t style = 0;
  int32_t selectButton = -1;
  int32_t backButton = -1;
  int32_t selection = 2;
  char titleKey[kKeySize] = {};
  char textKey[kKeySize] = {};
  uint8_t open = 0;
  uint8_t answerPending = 0;
  int32_t answer = 0;
  NiTexture* panel = nullptr;
  NiTexture* panelWide = nullptr;

 private:
  void Close();
  void Release();
};

// Dialogs open at once (a minigame's and the mission manager's).
int32_t OpenDialogCount();
void ResetOpenDialogCount();
