/*
 * Tests the grades screen and the completion message, along with what they touch: the player's
 * records, the HUD, the camera fade and the school rules. Time passes only through the render
 * functions, each call counting as a frame of 0.02 s. Both screens are global state read back
 * through getters, so a test first shows one, then renders frames and looks at what is left. Where
 * a service is needed, a scoped guard registers a provider for the length of the test.
 */
#include <gtest/gtest.h>

#include "camera/camera_manager.h"
#include "hud/hud_provider.h"
#include "minigames/framework/completion_message.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/player_slot.h"
#include "services/ped_service.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/support/scoped_service.h"

namespace {

class GradesTest : public MinigameTest {};

// The input is let go before each frame, so an accept held earlier isn't seen again while the
// delay runs down.
void Frames(int n) {
  for (int i = 0; i < n; ++i) {
    MinigameTest::Release();
    RenderGradesScreen();
  }
}

TEST_F(GradesTest, AcceptWorksOnlyAfterTheDelay) {
  ShowGrades(2, 1, nullptr);
  EXPECT_TRUE(IsShowingGrades());
  MinigameTest::Hold({7});
  RenderGradesScreen();
  EXPECT_TRUE(IsShowingGrades());
  Frames(100);  // two seconds
  EXPECT_FLOAT_EQ(GetGradesScreen().timer, 0.0f);
  // Frames has released the button, so this is a new press, now with the timer at zero.
  MinigameTest::Hold({7});
  RenderGradesScreen();
  EXPECT_FALSE(IsShowingGrades());
}

TEST_F(GradesTest, PassRuleAndResultBits) {
  struct Case {
    int recorded, grade;
    bool pass, bit;
  };
  // The cases fit a pass only where the shown grade is below the recorded one: 0 against 1 passes,
  // while 1 against 1 and 5 against 3 don't.
  for (const Case c : {Case{1, 0, true, false}, Case{1, 1, false, true}, Case{3, 5, false, true}}) {
    CPlayerSlot::SetClassGrade(4, c.recorded);
    ShowGrades(4, c.grade, "TITLE");
    EXPECT_EQ(GradesPassed(), c.pass) << c.recorded << " " << c.grade;
    // Bit 4 belongs to subject 4 and is set where the grade did not pass; the shift binds tighter
    // than the mask.
    EXPECT_EQ((GradeResultBits() >> 4 & 1) != 0, c.bit);
  }
}

TEST_F(GradesTest, SubjectOutsideIsRefused) {
  ShowGrades(10, 1, nullptr);
  EXPECT_FALSE(IsShowingGrades());
  ShowGrades(-1, 1, nullptr);
  EXPECT_FALSE(IsShowingGrades());
}

class CompletionTest : public MinigameTest {
 protected:
  // Returns the time left, which counts down by 0.02 s a frame unless the message is held.
  static float Run(int frames) {
    for (int i = 0; i < frames; ++i) RenderCompletionMessage();
    return GetCompletionMessage().time;
  }
};

TEST_F(CompletionTest, FadesByTheirLook) {
  EXPECT_FLOAT_EQ(CompletionAlpha(2.0f, 0.5f), 1.0f);
  // With half of the fade left the message is still at 0.75, where a straight line would give 0.5.
  EXPECT_FLOAT_EQ(CompletionAlpha(0.25f, 0.5f), 0.75f);
  ShowCompletionMessage("PASSED", true, 0.0f, nullptr, nullptr, 0);
  EXPECT_TRUE(IsShowingCompletionMessage());
  EXPECT_FALSE(IsFadingCompletionMessage());
  Run(76);  // 1.52 s
  EXPECT_TRUE(IsFadingCompletionMessage());
  // Another 0.6 s, longer than the half second that the fade takes.
  Run(30);
  EXPECT_FALSE(IsShowingCompletionMessage());
  ShowCompletionMessage("FAILED", false, 0.0f, nullptr, nullptr, 0);
  EXPECT_TRUE(IsFadingCompletionMessage());  // a failed one fades from the start
}

TEST_F(CompletionTest, HoldAndQueuedLinesKeepItUp) {
  ShowCompletionMessage("PASSED", true, 0.0f, nullptr, nullptr, 0);
  HoldCompletionMessage(true);
  Run(500);
  // Ten seconds have gone by, yet a held message stops its clock at 0.5, just where the fade would
  // begin.
  EXPECT_FLOAT_EQ(GetCompletionMessage().time, 0.5f);
  HoldCompletionMessage(false);
  Run(30);
  EXPECT_FALSE(IsShowingCompletionMessage());

  ShowCompletionMessage("PASSED", true, 0.0f, nullptr, nullptr, 0);
  for (const char* k : {"L1", "L2", "L3", "L4", "L5", "L6"}) AddCompletionLine(k, 1);
  EXPECT_EQ(GetCompletionMessage().lineCount, 5);  // the sixth is ignored
  // 101 frames are 2.02 s, enough to use up one queued line; the message stays up until the last
  // line is gone and then fades.
  Run(101);
  EXPECT_EQ(GetCompletionMessage().lineCount, 4);
  EXPECT_TRUE(IsShowingCompletionMessage());
  Run(4 * 101);
  EXPECT_EQ(GetCompletionMessage().lineCount, 0);
  Run(30);
  EXPECT_FALSE(IsShowingCompletionMessage());
}

TEST_F(CompletionTest, ErrandCountsAndAnnouncementIsNotACompletion) {
  SetErrandCompletion(3, "ERRAND", true, 5.0f, nullptr, 0);
  EXPECT_EQ(CPlayerSlot::GetErrandAttempts(3), 1);
  EXPECT_EQ(CPlayerSlot::GetErrandCompletion(3), 1);
  EXPECT_TRUE(GetCompletionMessage().errand);
  const CColourRGBA gold{166, 147, 63, 210};
  // Replaces the errand message. A colour is passed here, and customColour shows that the message
  // took it up.
  ShowCompletionMessage("ANNOUNCE", false, 0.0f, nullptr, &gold, 0);
  EXPECT_TRUE(IsShowingCompletionMessage());
  EXPECT_TRUE(GetCompletionMessage().customColour);
}

// The missions' banner through the HUD is this message: "M_PASS" passed, anything else failed,
// and a mission waiting on it goes on once it fades.
TEST_F(CompletionTest, MissionBannerThroughTheHud) {
  MinigameProvider games;
  // Declared after the provider, so the registration is undone before the provider is destroyed.
  ScopedService<MinigameService> guard{&games};
  HudProvider hud;
  hud.ShowCompletionMessage("M_PASS", "REWARD");
  EXPECT_TRUE(hud.CompletionMessageShowing());
  EXPECT_TRUE(GetCompletionMessage().passed);
  EXPECT_STREQ(GetCompletionMessage().detailKey, "REWARD");
  // A passed message holds the mission back until its fade starts, 76 frames later; the failed one
  // below fades from the start and so lets it go on at once.
  EXPECT_FALSE(hud.CompletionMessageAllowsContinue());
  Run(76);
  EXPECT_TRUE(hud.CompletionMessageAllowsContinue());
  Run(30);
  EXPECT_FALSE(hud.CompletionMessageShowing());
  hud.ShowCompletionMessage("M_FAIL", nullptr);
  EXPECT_FALSE(GetCompletionMessage().passed);
  EXPECT_TRUE(hud.CompletionMessageAllowsContinue());
}

// A player who is dead when a plain failure ends: the screen goes to black.
class DeadPlayer : public PedService {
 public:
  // Only a non-null pointer is needed. There is no CPed behind it, so nothing may read through it.
  CPed* PlayerPed() override { return reinterpret_cast<CPed*>(&stand_); }
  bool IsDead(CPed* /*ped*/) override { return dead; }
  bool dead = true;

 private:
  int64_t stand_ = 0;
};

TEST_F(CompletionTest, FailureOverADeadPlayerFadesToBlack) {
  struct Case {
    bool dead, passed;
    bool black;
  };
  for (const Case c :
       {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    DeadPlayer peds;
    peds.dead = c.dead;
    ScopedService<PedService> guard{&peds};
    // Puts the fade into a known state before it is recorded, so that one case's black screen
    // doesn't carry into the next.
    TheCamera.Fade(0.0f, false);
    const int before = TheCamera.GetFadeState();
    ShowCompletionMessage("END", c.passed, 0.0f, nullptr, nullptr, 0);
    // 2.4 s outlasts a passed message as well as a failed one, so the end has been reached in all
    // three cases.
    Run(120);
    EXPECT_FALSE(IsShowingCompletionMessage());
    EXPECT_EQ(TheCamera.GetFadeState() != before, c.black) << c.dead << " " << c.passed;
  }
}

// While a minigame lives the school rules are told to track nothing.
TEST_F(CompletionTest, SchoolRulesSuspendedWhileAMinigameLives) {
  MinigameProvider games;
  EXPECT_FALSE(games.SchoolRulesSuspended());
  // Creating the game is enough to suspend the rules; it is never started here.
  ASSERT_TRUE(CreateMinigameOfKind(FindMinigameKind("CHEM")));
  EXPECT_TRUE(games.SchoolRulesSuspended());
  DestroyCurrentMinigame(false);
  EXPECT_FALSE(games.SchoolRulesSuspended());
}

}  // namespace
