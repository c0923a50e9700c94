/*
 * Shows a tutorial hint for as long as its track runs, and triggers one-off tutorial actions. The
 * hint track works in Update, offering its key to the HUD again whenever the tutorial box is free,
 * and End resets the box. The other tracks act once in Start on story or timer state; only the
 * hint track carries a member of its own, the swapped key.
 */
#include "acttree/controller/tutorial_tracks.h"

#include <cstddef>
#include <cstring>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "services/hud_service.h"
#include "services/story_service.h"

namespace {
// Hints whose pad wording has a keyboard form.
struct KeyboardForm {
  const char* key;
  const char* keyboard;
};
constexpr KeyboardForm kKeyboardForms[] = {{"TUT_SKATE01", "TUT_SKATE01_DI"},
                                           {"TUT_WW1", "TUT_WW1_DI"}};
// Hints that only make sense while the movement is not on the keyboard.
constexpr const char* kPadOnlyKeys[] = {"TUT_BKTR1", "TUT_BKTR2"};

// A null on either side, or both, counts as different, so a hint without a key matches no table
// entry.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

CTutorialShowMessageTrack::CTutorialShowMessageTrack()
    : Track(sizeof(TutorialShowMessageTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

const char* CTutorialShowMessageTrack::Key() const {
  return m_swapped ? m_swapped : TextField(offsetof(TutorialShowMessageTrackImage, key));
}

bool CTutorialShowMessageTrack::Start(ActionContext*) { return true; }

bool CTutorialShowMessageTrack::Update(float) {
  HudService& hud = svc::Hud();
  if (hud.TutorialBoxBusy()) return true;
  const int pad = kPrimaryPad;  // a pad argument, not the primary's record
  if (!IsPadXInput(pad)) {
    bool swapped = false;
    for (const KeyboardForm& form : kKeyboardForms) {
      if (!Same(Key(), form.key)) continue;
      // From now on Key() returns the keyboard form, which matches no table key, so later updates
      // find nothing to swap and show it directly.
      m_swapped = form.keyboard;
      swapped = true;
      break;
    }
    if (!swapped && IsPadUsingKeyboardMovement(pad, false)) {
      // Nothing is shown but the track keeps running, so the hint can still appear once movement
      // leaves the keyboard.
      for (const char* padOnly : kPadOnlyKeys)
        if (Same(Key(), padOnly)) return true;
    }
  }
  hud.ShowTutorialBox(
      Key(), Image().Get<uint8_t>(offsetof(TutorialShowMessageTrackImage, evenWhenHidden)));
  return true;
}

bool CTutorialShowMessageTrack::End() {
  svc::Hud().ResetTutorialBox();
  return true;
}

CTutorialCompleteActiveTrack::CTutorialCompleteActiveTrack()
    : Track(sizeof(TutorialCompleteActiveTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool CTutorialCompleteActiveTrack::Start(ActionContext*) {
  svc::Story().CompleteActiveTutorial();
  return true;
}

CTutorialPauseTrack::CTutorialPauseTrack() : Track(sizeof(TutorialTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

// Pausing also stops pad vibration, and resuming does not bring it back.
bool CTutorialPauseTrack::Start(ActionContext*) {
  if (Image().Get<uint8_t>(offsetof(TutorialTrackImage, word))) {
    svc::Story().SetTutorialPause(true);
    StopAllPadVibration();
    CFrameTimer::Pause();
  } else {
    svc::Story().SetTutorialPause(false);
    CFrameTimer::Unpause();
    CFrameTimer::Update(false);
  }
  return true;
}

CTutorialStartTrack::CTutorialStartTrack() : Track(sizeof(TutorialTrackImage)) {
  Image().Set<uint8_t>(kTrackKeepAliveOffset, 1);
}

bool CTutorialStartTrack::Start(ActionContext*) {
  svc::Story().ForceTutorialAvailable(Image().Get<uint32_t>(offsetof(TutorialTrackImage, word)));
  return true;
}
