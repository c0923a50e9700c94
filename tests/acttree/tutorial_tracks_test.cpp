// The tutorial tracks against stand-ins of the HUD's tutorial box and the
// missions: the hint and its keyboard forms, the box kept up while the node
// runs, the pause of the frame timer, the done mark and the forced tutorial.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/tutorial_tracks.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "services/hud_service.h"
#include "services/story_service.h"
#include "tests/acttree/track_texts.h"
#include "tests/support/scoped_service.h"

namespace {

// Runs the tutorial tracks by hand through Start, Update and End, and reads the results from two
// recording fakes and the global frame timer. An Update that returns true keeps a track running
// and false ends it. The message track shows its key again on each update while the box is free;
// the other tracks act once in Start.
struct FakeHud : HudService {
  bool busy = false;
  std::vector<std::string> shown;
  bool evenWhenHidden = false;
  int resets = 0;
  bool TutorialBoxBusy() override { return busy; }
  void ShowTutorialBox(const char* key, bool hidden) override {
    // A null key is recorded as an empty text, since a std::string must not be built from null.
    shown.emplace_back(key ? key : "");
    evenWhenHidden = hidden;
  }
  void ResetTutorialBox() override { ++resets; }
};

struct FakeStory : StoryService {
  int completed = 0;
  // -1 means never called, which tells a missing call from an explicit 0.
  int pause = -1;
  std::vector<HashID> forced;
  void CompleteActiveTutorial() override { ++completed; }
  void SetTutorialPause(bool on) override { pause = on; }
  void ForceTutorialAvailable(HashID key) override { forced.push_back(key); }
};

class TutorialTracks : public ::testing::Test {
 protected:
  // The fakes come before the guards that point to them, so they are destroyed after them. Each
  // test gets new ones with empty records.
  FakeHud hud;
  FakeStory story;
  ScopedService<HudService> hudGuard{&hud};
  ScopedService<StoryService> storyGuard{&story};
};

TEST_F(TutorialTracks, ShowMessageKeepsItsHintUpAndSwapsTheKeyboardForms) {
  using Img = TutorialShowMessageTrackImage;
  // The first two keys gain the `_DI` ending and the third has no such form. The last begins like
  // the first but stays as it is, so the whole key is compared and not its beginning.
  const Texts texts({"TUT_WW1", "TUT_SKATE01", "TUT_BIKE3", "TUT_WW1_X"});
  const struct {
    int text;
    const char* want;
  } kCases[] = {{0, "TUT_WW1_DI"}, {1, "TUT_SKATE01_DI"}, {2, "TUT_BIKE3"}, {3, "TUT_WW1_X"}};
  for (const auto& c : kCases) {
    // The fake outlives the loop's track, so its list is emptied to count only this row's two
    // updates.
    hud.shown.clear();
    CTutorialShowMessageTrack t;
    texts.Bind(t, offsetof(Img, key), c.text);
    t.Image().Set<uint8_t>(offsetof(Img, evenWhenHidden), 1);
    ASSERT_TRUE(t.Start(nullptr));
    EXPECT_TRUE(t.Update(0.0f));
    EXPECT_TRUE(t.Update(0.0f));  // a closed hint comes back the next frame
    ASSERT_EQ(hud.shown.size(), 2u) << c.want;
    EXPECT_EQ(hud.shown[0], c.want);
    EXPECT_EQ(hud.shown[1], c.want);
    EXPECT_TRUE(hud.evenWhenHidden);
  }
}

// With a gamepad in record 1 playing, the primary pad is that gamepad: the
// hint keeps its pad wording.
TEST_F(TutorialTracks, ShowMessageKeepsThePadWordingWhenAGamepadRecordPlays) {
  using Img = TutorialShowMessageTrackImage;
  const Texts texts({"TUT_WW1"});
  // The pad records are global; the old value is put back below.
  const uint8_t wasXInput = g_pads[1].isXInput;
  g_pads[1].isXInput = 1;
  SetXInputPlayingPad(1, true);
  CTutorialShowMessageTrack t;
  texts.Bind(t, offsetof(Img, key), 0);
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_TRUE(t.Update(0.0f));
  // Undone before the checks, because a failing ASSERT leaves the function at once and would skip
  // it.
  SetXInputPlayingPad(1, false);
  g_pads[1].isXInput = wasXInput;
  ASSERT_EQ(hud.shown.size(), 1u);
  EXPECT_EQ(hud.shown[0], "TUT_WW1");
}

TEST_F(TutorialTracks, ShowMessageWaitsWhileTheBoxIsBusyAndClearsItAtTheEnd) {
  using Img = TutorialShowMessageTrackImage;
  const Texts texts({"TUT_BIKE3"});
  CTutorialShowMessageTrack t;
  texts.Bind(t, offsetof(Img, key), 0);
  t.Start(nullptr);
  hud.busy = true;
  // Waiting still counts as running: a false here would end the track before its hint was ever
  // shown.
  EXPECT_TRUE(t.Update(0.0f));
  EXPECT_TRUE(hud.shown.empty());
  hud.busy = false;
  EXPECT_TRUE(t.Update(0.0f));
  ASSERT_EQ(hud.shown.size(), 1u);
  // The flag was not set on this track, so its default of off reaches the HUD.
  EXPECT_FALSE(hud.evenWhenHidden);
  EXPECT_TRUE(t.End());
  EXPECT_EQ(hud.resets, 1);
}

TEST_F(TutorialTracks, PauseStopsAndRestartsTheFrameTimer) {
  CTutorialPauseTrack pause;
  // The word is the wanted pause state. The second track leaves it at its default of 0 and so
  // resumes.
  pause.Image().Set<uint8_t>(offsetof(TutorialTrackImage, word), 1);
  ASSERT_TRUE(pause.Start(nullptr));
  EXPECT_EQ(story.pause, 1);
  EXPECT_TRUE(CFrameTimer::IsAnyPauseSet());
  EXPECT_FALSE(pause.Update(0.0f));
  CTutorialPauseTrack resume;
  // Also brings the static frame timer back to running for the tests that follow.
  ASSERT_TRUE(resume.Start(nullptr));
  EXPECT_EQ(story.pause, 0);
  EXPECT_EQ(CFrameTimer::m_userPause, 0);
}

TEST_F(TutorialTracks, CompleteAndStartReachTheMissionsOnceAndEndAtOnce) {
  CTutorialCompleteActiveTrack done;
  EXPECT_TRUE(done.Start(nullptr));
  EXPECT_FALSE(done.Update(0.0f));
  EXPECT_EQ(story.completed, 1);
  CTutorialStartTrack start;
  // For this track the same word is the tutorial's key, passed on unchanged.
  start.Image().Set<uint32_t>(offsetof(TutorialTrackImage, word), 0xBEEFu);
  EXPECT_TRUE(start.Start(nullptr));
  EXPECT_FALSE(start.Update(0.0f));
  ASSERT_EQ(story.forced.size(), 1u);
  EXPECT_EQ(story.forced[0], 0xBEEFu);
}

}  // namespace
