/*
 * Runs modal message boxes, either yes/no or with a single button, and wraps the primary pad's
 * input for minigames. Open pauses the game and stores the texts and buttons; Update is then
 * polled for the answer while Render draws the box. Update returns 0 for no answer yet, 1 for no
 * or back and 2 for yes. The boxes share one open count, and the pause ends when the last of them
 * is released, so an opened box must end in Close or Dismiss.
 */
#include "minigames/framework/mg_dialog.h"

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "frontend/font.h"
#include "frontend/front_end.h"
#include "minigames/framework/minigame_draw.h"
#include "services/audio_service.h"

namespace {
int32_t g_openDialogs = 0;

constexpr int32_t kSoundNavUp = 12;
constexpr int32_t kSoundNavDown = 13;
constexpr int32_t kPadUp = 2;
constexpr int32_t kPadDown = 3;
constexpr int32_t kLeftStickY = 17;

bool FrontEndUp() {
  const FrontEndState& fe = CurrentFrontEnd();
  return fe.pauseMenuShowing || fe.pauseMenuActive || IsAnyFrontEndMenuShowing() ||
         IsFrontEndPauseShowing();
}
}  // namespace

bool MGButtonPressed(int32_t button) { return IsPadButtonBeingPressed(button, kPrimaryPad); }
bool MGButtonHeld(int32_t button) { return GetPadButtonValue(button, kPrimaryPad) != 0.0f; }
float MGPadValue(int32_t input) { return GetPadButtonValue(input, kPrimaryPad); }

void GetPadDirection(float* x, float* y) {
  constexpr float kStick = 0.05f;
  const float h0 = MGPadValue(16), v0 = MGPadValue(17), h1 = MGPadValue(18), v1 = MGPadValue(19);
  float sx = 0.0f, sy = 0.0f;
  if (MGButtonHeld(1) || h0 < -kStick || h1 < -kStick) sx = MGButtonHeld(1) ? 1.0f : -(h0 + h1);
  // Comes after the test for button 1 and overwrites its result, so with both buttons held sx is
  // -1. The vertical pair works the same way, with button 3 winning.
  if (MGButtonHeld(0) || h0 > kStick || h1 > kStick) sx = MGButtonHeld(0) ? -1.0f : -(h0 + h1);
  if (MGButtonHeld(2) || v0 > kStick || v1 > kStick) sy = MGButtonHeld(2) ? -1.0f : -(v0 + v1);
  if (MGButtonHeld(3) || v0 < -kStick || v1 < -kStick) sy = MGButtonHeld(3) ? 1.0f : -(v0 + v1);
  *x = sx;
  *y = sy;
}

int32_t OpenDialogCount() { return g_openDialogs; }
void ResetOpenDialogCount() { g_openDialogs = 0; }

MGDialog::MGDialog() = default;

void MGDialog::Open(int32_t style_, const char* title, const char* text, int32_t select,
                    int32_t back) {
  StopAllPadVibration();
  CFrameTimer::m_userPause = 1;
  // Opening a box that is already open replaces its contents but must not count twice, since one
  // Release takes off just one.
  if (!open) ++g_openDialogs;
  svc::Audio().PlayFrontEndSound(kSoundNavDown);
  MGCopyKey(titleKey, title, kKeySize);
  MGCopyKey(textKey, text, kKeySize);
  style = style_;
  selectButton = select;
  backButton = back;
  open = 1;
  // Without a back button the answer is fixed at 2, as Update then skips navigation. A yes/no box
  // starts on NO.
  selection = back == -1 ? 2 : 1;
  // The press that opened the box is not its answer.
  DispatchAllPadEvents();
  TheCamera.Fade(0.0f, false);
}

void MGDialog::Close() {
  DispatchAllPadEvents();
  Release();
}

// Closes without an answer and without dispatching pad events. The test for open matters because
// Release would otherwise take another box off the count.
void MGDialog::Dismiss() {
  if (open) Release();
}

void MGDialog::Release() {
  open = 0;
  // ResetOpenDialogCount may have zeroed the count while a box was open; the guard keeps it from
  // going negative, and the pause is still lifted below.
  if (g_openDialogs > 0) --g_openDialogs;
  // With two boxes open, closing one leaves the count at 1 and the game paused.
  if (g_openDialogs == 0) {
    CFrameTimer::m_userPause = 0;
    svc::Audio().ClearAudioPauseFlag();
    // The paused time is not one long frame.
    CFrameTimer::SyncPreviousTime();
  }
}

int32_t MGDialog::Update() {
  // Comes before everything else, so while a front-end menu is up the box ignores the pad and a
  // pending answer is kept for later.
  if (FrontEndUp()) return 0;
  if (!open) {
    // A pending answer on a closed box is handed out once; the next call returns 0.
    if (answerPending) {
      answerPending = 0;
      return answer;
    }
    return 0;
  }
  // Back is tested before select, so pressing both in one frame answers 1 whatever is highlighted.
  if (backButton != -1 && MGButtonPressed(backButton)) {
    svc::Audio().PlayFrontEndSound(kSoundNavUp);
    Close();
    answer = 1;
    return 1;
  }
  if (selectButton != -1 && MGButtonPressed(selectButton)) {
    svc::Audio().PlayFrontEndSound(kSoundNavDown);
    Close();
    answer = selection == 2 ? 2 : 1;
    return answer;
  }
  if (backButton != -1) {
    // The stick is read as a level, not a press, so it stays past 0.5 for many frames. The
    // selection tests below keep the sound from repeating on each of them.
    const float axis = MGPadValue(kLeftStickY);
    if (MGButtonPressed(kPadUp) || axis > 0.5f) {
      if (selection != 2) {
        selection = 2;
        svc::Audio().PlayFrontEndSound(kSoundNavUp);
      }
    } else if (MGButtonPressed(kPadDown) || axis < -0.5f) {
      if (selection != 1) {
        selection = 1;
        svc::Audio().PlayFrontEndSound(kSoundNavDown);
      }
    }
  }
  return 0;
}

void MGDialog::Render() {
  if (!open) return;
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  // Restored at the end of the function; a return added in between would leave Japanese text
  // elsewhere at scale 1.
  const float keptScale = CTextFont::GetGlobalScale();
  if (japanese) CTextFont::SetGlobalScale(1.0f);
  // Set again on each drawn frame, so the pause holds even if something cleared it after Open.
  CFrameTimer::m_userPause = 1;
  if (answerPending) Update();

  NiTexture* background = MGWideScreen() ? panelWide : panel;
  if (background) {
    MGTextureBox(0.0f, 0.0f, 640.0f, 480.0f, background, CColourRGBA{255, 255, 255, 255});
  } else {
    const CColourRGBA frame{128, 128, 235, 128};
    MGFillBox(0.0f, 0.0f, 640.0f, 480.0f, CColourRGBA{16, 16, 16, 192});
    MGFillBox(160.0f, 120.0f, 480.0f, 360.0f, CColourRGBA{16, 16, 16, 128});
    MGFillBox(156.0f, 120.0f, 160.0f, 360.0f, frame);
    MGFillBox(480.0f, 120.0f, 484.0f, 360.0f, frame);
    MGFillBox(156.0f, 116.0f, 484.0f, 120.0f, frame);
    MGFillBox(156.0f, 360.0f, 484.0f, 364.0f, frame);
  }

  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(2);
  CTextFont::SetSize(3);
  CTextFont::State().centreWidth = 448.0f;
  // Centres the title on y = 180: a height of 40 starts it at 160. A single-button box has no YES
  // and NO lines, so its title sits 28.8 lower.
  float y = 180.0f - MGKeyHeight(320.0f, 170.0f, titleKey) / 2.0f;
  if (backButton == -1) y += 28.8f;
  MGPrintKey(320.0f, y, titleKey, CColourRGBA{235, 235, 128, 255});
  CTextFont::DrawQueuedText();

  if (backButton != -1) {
    const CColourRGBA lit{215, 215, 215, 255};
    const CColourRGBA dim{100, 100, 100, 255};
    const float d = japanese ? -8.0f : 0.0f;
    // The highlight goes before its word so that the word is printed over it; in Japanese it is
    // shifted 8 units left.
    if (selection == 2) MGPrintKey(320.0f + d, 240.0f, "EXIT_HILITE", lit);
    MGPrintKey(320.0f, 240.0f, "YES", selection == 2 ? lit : dim);
    if (selection == 1) MGPrintKey(320.0f + d, 264.0f, "EXIT_HILITE", lit);
    MGPrintKey(320.0f, 264.0f, "NO", selection == 1 ? lit : dim);
  }

  CTextFont::SetSize(1);
  CTextFont::SetFlag(kTextOutline, true);
  MGPrintKey(320.0f, 400.0f, textKey, CColourRGBA{96, 96, 128, 255});
  CTextFont::SetFlag(kTextOutline, false);
  if (japanese) CTextFont::SetGlobalScale(keptScale);
}
