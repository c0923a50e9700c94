/*
 * Runs a modal question from Open through repeated Update and Render calls to an answer. Open
 * pauses the game timer and picks the starting choice. Update reads the pads and, on a button or
 * the time-out, goes through Answer, which closes the box and so lifts the pause. A back button of
 * -1 changes the whole flow: there is no choice to move, and the one answer is the upper one.
 */
#include "frontend/question_dialog.h"

#include <cstdio>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "frontend/font.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/text_database.h"
#include "services/audio_service.h"

namespace {
CQuestionDialog g_dialog;
constexpr int kSoundNavUp = 12, kSoundNavDown = 13;
constexpr int kPadUp = 2, kPadDown = 3;
constexpr int kExpandSize = 512;

void Copy(char* out, const char* key) {
  std::snprintf(out, CQuestionDialog::kKeySize, "%s", key ? key : "");
}

void Print(float x, float y, const char* key, const CColourRGBA& colour) {
  char16_t expanded[kExpandSize];
  CTextFont::ExpandText(expanded, kExpandSize, CTextDatabase::Lookup(key));
  SetTextColour(colour);
  CTextFont::PrintString(x, y, expanded, true);
}

// Fill and border share one colour and the border is 0 wide, which leaves a plain rectangle.
void Box(float x0, float y0, float x1, float y1, const CColourRGBA& c) {
  DrawBorderedBox(x0, y0, x1, y1, 0.0f, c, c);
}
}  // namespace

CQuestionDialog& TheQuestionDialog() { return g_dialog; }
void ResetQuestionDialogState() { g_dialog = CQuestionDialog{}; }

void CQuestionDialog::Open(int32_t openStyle, const char* title, const char* text, int32_t select,
                           int32_t back) {
  StopAllPadVibration();
  CFrameTimer::m_userPause = 1;
  svc::Audio().PlayFrontEndSound(kSoundNavDown);
  Copy(titleKey, title);
  Copy(textKey, text);
  style = openStyle;
  selectButton = select;
  backButton = back;
  open = 1;
  // A two-button question starts on NO, so a hasty select does not confirm it. A one-button box
  // starts on the upper choice, the one its select returns.
  selection = back == -1 ? kQuestionUpper : kQuestionLower;
  stepsWaiting = 0;
  DispatchAllPadEvents();
}

void CQuestionDialog::Close() {
  // Closing a box that is not open leaves m_userPause alone, since something else may be holding
  // the pause.
  if (!open) return;
  open = 0;
  CFrameTimer::m_userPause = 0;
  CFrameTimer::Update(false);
}

int32_t CQuestionDialog::Answer(int32_t value) {
  DispatchAllPadEvents();
  Close();
  answer = value;
  return value;
}

int32_t CQuestionDialog::Update() {
  const FrontEndState& fe = CurrentFrontEnd();
  // While a menu or screen is up the question ignores the pads, and its time-out does not count
  // either.
  if (fe.pauseMenuActive || fe.selectMenuActive || fe.startMenuActive || fe.screenOpen)
    return kQuestionNoAnswer;
  if (!open) {
    if (!answerPending) return kQuestionNoAnswer;
    answerPending = 0;
    return answer;
  }
  // Back is tested before select, so pressing both in one step gives the lower answer.
  if (backButton != -1 && IsPadButtonBeingPressed(backButton, 0)) {
    svc::Audio().PlayFrontEndSound(kSoundNavUp);
    return Answer(kQuestionLower);
  }
  if (selectButton != -1 && IsPadButtonBeingPressed(selectButton, 0)) {
    svc::Audio().PlayFrontEndSound(kSoundNavDown);
    return Answer(selection == kQuestionUpper ? kQuestionUpper : kQuestionLower);
  }
  // Nobody answering: the lower choice (a one-button box: its only one).
  if (++stepsWaiting >= kQuestionTimeoutFrames) {
    // The counter goes up before the test, so the answer falls on the 900th waiting step after
    // Open. Moving the selection does not restart the count.
    ++timedOut;
    return Answer(backButton == -1 ? kQuestionUpper : kQuestionLower);
  }
  // The selection stops at either end instead of wrapping, and a press towards the choice already
  // held makes no sound.
  if (backButton != -1) {
    if (IsPadButtonBeingPressed(kPadUp, 0) && selection != kQuestionUpper) {
      selection = kQuestionUpper;
      svc::Audio().PlayFrontEndSound(kSoundNavUp);
    } else if (IsPadButtonBeingPressed(kPadDown, 0) && selection != kQuestionLower) {
      selection = kQuestionLower;
      svc::Audio().PlayFrontEndSound(kSoundNavDown);
    }
  }
  return kQuestionNoAnswer;
}

void CQuestionDialog::Render() {
  if (!open) return;
  // Set again on every drawn frame, so the pause holds even if other code cleared it after Open.
  CFrameTimer::m_userPause = 1;
  SetFrontEndRenderStates();
  Box(0.0f, 0.0f, 640.0f, 480.0f, CColourRGBA{16, 16, 16, 192});
  Box(160.0f, 120.0f, 480.0f, 360.0f, CColourRGBA{16, 16, 16, 128});
  const CColourRGBA frame{128, 128, 235, 128};
  // The four strips form a frame 4 units thick just outside the panel.
  Box(156.0f, 120.0f, 160.0f, 360.0f, frame);
  Box(480.0f, 120.0f, 484.0f, 360.0f, frame);
  Box(156.0f, 116.0f, 484.0f, 120.0f, frame);
  Box(156.0f, 360.0f, 484.0f, 364.0f, frame);
  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(2);
  CTextFont::SetSize(3);
  CTextFont::State().centreWidth = 448.0f;
  const TextBox extent =
      CTextFont::GetStringExtent(320.0f, 170.0f, CTextDatabase::Lookup(titleKey));
  // Centres the title on y = 180: one 40 high starts at 160. With no YES and NO below it, it moves
  // down to 188.8.
  float y = 180.0f - (extent.bottom - extent.top) / 2.0f;
  if (backButton == -1) y += 28.8f;
  Print(320.0f, y, titleKey, CColourRGBA{235, 235, 128, 255});
  CTextFont::DrawQueuedText();
  if (backButton != -1) {
    const CColourRGBA lit{215, 215, 215, 255}, dim{100, 100, 100, 255};
    const bool yes = selection == kQuestionUpper;
    const float d = CPreferences::s_record.textLanguage == kLanguageJapanese ? -8.0f : 0.0f;
    Print(320.0f + d, yes ? 240.0f : 264.0f, "EXIT_HILITE", lit);
    Print(320.0f, 240.0f, "YES", yes ? lit : dim);
    Print(320.0f, 264.0f, "NO", yes ? dim : lit);
    CTextFont::DrawQueuedText();
  }
  CTextFont::SetSize(1);
  CTextFont::SetFlag(kTextOutline, true);
  Print(320.0f, 400.0f, textKey, CColourRGBA{96, 96, 128, 255});
  CTextFont::DrawQueuedText();
  // The outline comes off only after the queued text is drawn, so that text keeps it and later
  // text does not inherit it.
  CTextFont::SetFlag(kTextOutline, false);
}
