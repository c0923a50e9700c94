/*
 * Drives the pause, select, title and save menus one step at a time and checks which menu, page
 * and screen result. A test sets pad state, clocks, request flags or services, calls ProcessMenus,
 * and reads the answer from the current front-end state, the menu lists and the timer's pause
 * flag. Steps within a test build on each other, since a button means different things depending
 * on which menu is already up. Game time and real time are set separately, because the title's
 * deadline follows only the real clock.
 */
#include "frontend/menu_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "frontend/front_end_screen.h"
#include "app/core/name_hash.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/shell_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "tests/support/scoped_service.h"

namespace {

// `running` can be changed by a test, so one service covers both answers.
struct Minigame : MinigameService {
  bool running = false;
  bool MinigameRunning() override { return running; }
};

// Plays and fades go into one list, so their order is checked too. The unnamed float is left out
// of the text; an entry reads like "fade 6 500", player first and milliseconds second.
struct StreamLog : AudioService {
  std::vector<std::string> calls;
  void PlayStream(int32_t player, const char* name, float, bool loop) override {
    calls.push_back("play " + std::to_string(player) + " " + name + (loop ? " loop" : ""));
  }
  void FadeOutStream(int32_t player, int32_t ms) override {
    calls.push_back("fade " + std::to_string(player) + " " + std::to_string(ms));
  }
};

class MenuStateTest : public ::testing::Test {
 protected:
  // The screens are created before the front end is reset. Game flow control has to be on, since
  // Start is refused without it. Both clocks start at 1000, the base for the deadlines worked out
  // below.
  void SetUp() override {
    ResetAllGameState();
    CPreferences::SetDefaults();
    CreateFrontEndScreens();
    ResetFrontEnd();
    UserInputManager::SetGameFlowControl(true);
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_realTimeMs = 1000;
  }
  void TearDown() override { ResetAllGameState(); }

  // One menu step with a pad button going down in it.
  void Press(int button) {
    // Zero before and one now makes the button count as newly pressed. It is let go after the
    // step, so a later ProcessMenus does not see it held.
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
    ProcessMenus();
    g_pads[0].current.actions[button] = 0.0f;
  }
  FrontEndState& fe() { return CurrentFrontEnd(); }
  // Lists the screen number behind each pause row from top to bottom, so a comparison covers both
  // the rows and their order.
  std::vector<int> PauseScreens() {
    std::vector<int> out;
    for (int i = 0; i < GetPauseMenuList().GetCount(); ++i)
      out.push_back(MenuEntryScreen(kMenuPagePause, i));
    return out;
  }
};

// The same button opens and closes, and the timer's user pause has to follow the menu both ways; a
// pause left behind would keep the game stopped.
TEST_F(MenuStateTest, StartOpensThePauseMenuAndStartAgainClosesIt) {
  Press(kPadStart);
  EXPECT_TRUE(fe().pauseMenuActive);
  EXPECT_EQ(fe().menuPage, kMenuPagePause);
  EXPECT_TRUE(CFrameTimer::m_userPause);
  // Opening the menu presents two black frames.
  EXPECT_EQ(BlackPresentsMade(), 2u);
  EXPECT_EQ(PauseScreens(), (std::vector<int>{1, 2, 3, 4, 5, 0, 10, 19}));
  EXPECT_TRUE(IsAnyFrontEndMenuShowing());
  Press(kPadStart);
  EXPECT_FALSE(fe().pauseMenuActive);
  EXPECT_FALSE(CFrameTimer::m_userPause);
  EXPECT_EQ(fe().menuPage, kMenuPageNone);
  EXPECT_FALSE(IsAnyFrontEndMenuShowing());
}

// The first flag adds screen 6 and the second screen 14, both after the eight fixed rows. The menu
// is closed before the flags change, so the next Start builds its list with the new ones.
TEST_F(MenuStateTest, TheCameraAndThePhotographyClassAddTheirRows) {
  SetPauseMenuExtras({true, false});
  Press(kPadStart);
  EXPECT_EQ(PauseScreens().back(), 6);
  Press(kPadStart);
  SetPauseMenuExtras({true, true});
  Press(kPadStart);
  EXPECT_EQ(PauseScreens(), (std::vector<int>{1, 2, 3, 4, 5, 0, 10, 19, 6, 14}));
}

// Each flag sets up one condition before Start is pressed; the cases set one at a time, so a
// failure points at the condition that was not honoured.
struct RefusalCase {
  const char* name;
  bool minigame, resume, letterbox, flowOff, userPaused;
};
class StartRefusedTest : public MenuStateTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartRefusedTest, StartLeavesThePauseMenuShut) {
  const RefusalCase& c = GetParam();
  Minigame minigame;
  minigame.running = c.minigame;
  ScopedService<MinigameService> guard{&minigame};
  if (c.resume) fe().resumeRequested = 1;
  if (c.letterbox) TheCamera.letterboxMode = 1;
  if (c.flowOff) UserInputManager::SetGameFlowControl(false);
  if (c.userPaused) CFrameTimer::m_userPause = 1;
  Press(kPadStart);
  EXPECT_FALSE(fe().pauseMenuActive);
  // The camera is global, so the flag is cleared here. The check above is an EXPECT, which lets
  // this line run even when it fails.
  TheCamera.letterboxMode = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusedTest,
    ::testing::Values(RefusalCase{"WhileAMinigameRuns", true, false, false, false, false},
                      RefusalCase{"DuringTheLetterbox", false, false, true, false, false},
                      RefusalCase{"WithoutGameFlowControl", false, false, false, true, false},
                      RefusalCase{"WhileTheTimerIsPaused", false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same minigame that refuses Start in the cases above is running here; the resume request
// outranks it.
TEST_F(MenuStateTest, TheResumeFlagLetsStartThroughAMinigame) {
  Minigame minigame;
  minigame.running = true;
  ScopedService<MinigameService> guard{&minigame};
  fe().resumeRequested = 1;
  Press(kPadStart);
  EXPECT_TRUE(fe().pauseMenuActive);
}

// Changing over closes one menu and opens the other in a single step, so the two flags swap. The
// select menu opens with a screen already showing, whereas the pause menu first shows only its
// list.
TEST_F(MenuStateTest, SelectAndStartSwitchBetweenThePauseAndSelectMenus) {
  Press(kPadStart);
  Press(kPadBack);
  EXPECT_FALSE(fe().pauseMenuActive);
  EXPECT_TRUE(fe().selectMenuActive);
  EXPECT_EQ(fe().menuPage, kMenuPageSelect);
  EXPECT_EQ(fe().currentScreen, 12);  // "Map"
  EXPECT_TRUE(fe().screenOpen);
  Press(kPadStart);
  EXPECT_TRUE(fe().pauseMenuActive);
  EXPECT_FALSE(fe().selectMenuActive);
  EXPECT_EQ(fe().menuPage, kMenuPagePause);
  // Select again from the game itself: opens and closes the select menu.
  Press(kPadStart);
  EXPECT_FALSE(fe().pauseMenuActive);
  Press(kPadBack);
  EXPECT_TRUE(fe().selectMenuActive);
  Press(kPadBack);
  EXPECT_FALSE(fe().selectMenuActive);
  EXPECT_FALSE(CFrameTimer::m_userPause);
}

TEST_F(MenuStateTest, BackWithNoScreenOpenClosesThePauseMenu) {
  Press(kPadStart);
  Press(kPadB);
  EXPECT_FALSE(fe().pauseMenuActive);
}

// Down moves the selection from row 0 to row 1. The pause list starts with screens 1 and 2, so
// accepting opens screen 2.
TEST_F(MenuStateTest, AcceptOpensTheSelectedEntryAndDownMovesFirst) {
  Press(kPadStart);
  g_pads[0].current.actions[kPadDpadDown] = 1.0f;
  ProcessMenus();
  g_pads[0].current.actions[kPadDpadDown] = 0.0f;
  Press(kPadA);
  EXPECT_TRUE(fe().screenOpen);
  EXPECT_EQ(fe().currentScreen, 2);  // "Stats"
  EXPECT_TRUE(fe().menuChanged);
}

// The deadline is real time plus 60000: 1000 gives 61000 at the opening, and a button at 30000
// moves it to 90000. The music starts on stream player 6 and the same player is faded over 500 ms
// when the menu closes.
TEST_F(MenuStateTest, TheTitleOpensTheStartMenuWithItsMusicAndAttractDeadline) {
  StreamLog audio;
  ScopedService<AudioService> guard{&audio};
  // A request flag: the menu opens in the next ProcessMenus, not here.
  fe().titlePending = 1;
  ProcessMenus();
  EXPECT_TRUE(fe().startMenuActive);
  EXPECT_EQ(fe().menuPage, kMenuPageStart);
  EXPECT_EQ(fe().attractDeadline, 61000u);
  EXPECT_EQ(MenuEntryScreen(kMenuPageStart, 0), 15);
  EXPECT_EQ(MenuEntryScreen(kMenuPageStart, 2), 22);
  EXPECT_EQ(GetStartMenuList().emphasised, 1);
  // Start does nothing on the title.
  Press(kPadStart);
  EXPECT_FALSE(fe().pauseMenuActive);
  // Any input pushes the attract deadline back.
  CFrameTimer::m_realTimeMs = 30000;
  Press(kPadX);
  EXPECT_EQ(fe().attractDeadline, 90000u);
  fe().startMenuCloseRequested = 1;
  ProcessMenus();
  EXPECT_FALSE(fe().startMenuActive);
  EXPECT_EQ(audio.calls, (std::vector<std::string>{"play 6 MS_Gobble.rsm loop", "fade 6 500"}));
}

// The deadline runs while the game timer stands paused by the title; left
// alone past it the title opens the attract screen, and once that closes the
// deadline starts again.
TEST_F(MenuStateTest, TheTitleLeftAlonePastItsDeadlineOpensTheAttractScreen) {
  fe().titlePending = 1;
  ProcessMenus();
  ASSERT_TRUE(fe().startMenuActive);
  CFrameTimer::m_gameTimeMs = 500000;  // game time plays no part
  // One millisecond short of the deadline nothing may happen; at exactly 61000 the attract screen
  // opens, so the comparison includes the deadline itself.
  CFrameTimer::m_realTimeMs = 60999;
  ProcessMenus();
  EXPECT_FALSE(fe().screenOpen);
  EXPECT_EQ(AttractsOpened(), 0u);
  CFrameTimer::m_realTimeMs = 61000;
  ProcessMenus();
  EXPECT_TRUE(fe().screenOpen);
  EXPECT_EQ(fe().currentScreen, 20);
  EXPECT_EQ(AttractsOpened(), 1u);
  // The movie ends (the screen clears its flag): the title is back and its
  // deadline a minute on.
  fe().screenOpen = 0;
  CFrameTimer::m_realTimeMs = 70000;
  ProcessMenus();
  EXPECT_FALSE(fe().screenOpen);
  EXPECT_EQ(fe().currentScreen, -1);
  // 70000 + 60000: counted from the step that noticed the screen had closed, not from the old
  // deadline. Without the restart the attract screen would open again at once.
  EXPECT_EQ(fe().attractDeadline, 130000u);
  EXPECT_EQ(AttractsOpened(), 1u);
}

// The front-end condition's answer: whether a menu is up and the game time
// of the last frame one was, which stands still while the menu pauses time.
TEST_F(MenuStateTest, TheFrontEndTellsWhetherAMenuIsUpAndSinceWhen) {
  // Both start at values the first answer must change, which shows that the call writes them.
  bool active = true;
  uint32_t since = 1;
  ASSERT_TRUE(svc::Hud().FrontEndActive(&active, &since));
  EXPECT_FALSE(active);
  EXPECT_EQ(since, 0u);
  CFrameTimer::m_gameTimeMs = 5000;
  Press(kPadStart);
  ASSERT_TRUE(fe().pauseMenuActive);
  ASSERT_TRUE(svc::Hud().FrontEndActive(&active, &since));
  EXPECT_TRUE(active);
  EXPECT_EQ(since, 5000u);
  Press(kPadStart);
  ASSERT_FALSE(fe().pauseMenuActive);
  CFrameTimer::m_gameTimeMs = 9000;
  // A step with no menu up leaves the stored time at 5000 although the clock reads 9000.
  ProcessMenus();
  ASSERT_TRUE(svc::Hud().FrontEndActive(&active, &since));
  EXPECT_FALSE(active);
  EXPECT_EQ(since, 5000u) << "closed since the last menu frame";
}

// Start would normally close a pause menu, but on the save page it is ignored. CloseFrontEnd then
// clears the menu, the screen and the pause together; a current screen of -1 means none.
TEST_F(MenuStateTest, TheSaveScreenHoldsTheMenusUntilCloseFrontEnd) {
  EXPECT_TRUE(OpenSaveScreen());
  EXPECT_EQ(fe().menuPage, kMenuPageSave);
  EXPECT_EQ(fe().currentScreen, 8);
  EXPECT_TRUE(fe().pauseMenuActive);
  Press(kPadStart);
  EXPECT_TRUE(fe().pauseMenuActive);
  CloseFrontEnd();
  EXPECT_FALSE(fe().pauseMenuActive);
  EXPECT_FALSE(fe().screenOpen);
  EXPECT_EQ(fe().currentScreen, -1);
  EXPECT_FALSE(CFrameTimer::m_userPause);
}

// Languages 2 and 7 have movies of their own; 5 and 0 both fall back to the common one.
TEST_F(MenuStateTest, TheAttractMovieFollowsTheSecondLanguage) {
  EXPECT_STREQ(AttractMovieForLanguage(2), "Movies\\AttractModeG.wmv");
  EXPECT_STREQ(AttractMovieForLanguage(7), "Movies\\AttractModeJ.wmv");
  EXPECT_STREQ(AttractMovieForLanguage(5), "Movies\\AttractMode.wmv");
  EXPECT_STREQ(AttractMovieForLanguage(0), "Movies\\AttractMode.wmv");
}

}  // namespace

namespace {

struct CameraOwner : GameplayService {
  bool PlayerHasCamera() override { return true; }
};
// View mode 2 is the full-size map, during which the menus leave their buttons to the map.
struct FullMap : HudService {
  int32_t RadarViewMode() override { return 2; }
};
struct Ready : ShellService {
  bool SystemReady() override { return true; }
};

// Gives the same extra row as the first pause-menu flag, but from the gameplay service, so either
// source is enough to add screen 6.
TEST_F(MenuStateTest, TheCameraTheGameplayManagersKnowOfAddsTheAlbum) {
  CameraOwner owner;
  ScopedService<GameplayService> guard{&owner};
  Press(kPadStart);
  EXPECT_EQ(PauseScreens(), (std::vector<int>{1, 2, 3, 4, 5, 0, 10, 19, 6}));
}

TEST_F(MenuStateTest, TheTasksEntryOffersTasksWhileNoneRuns) {
  Press(kPadBack);
  ASSERT_TRUE(fe().selectMenuActive);
  EXPECT_EQ(GetSelectMenuList().GetItemKey(1), ComputeNameHash("FE_AVAIL_TASKS"));
}

TEST_F(MenuStateTest, TheFullMapKeepsTheSelectMenuAsItIs) {
  Press(kPadBack);
  ASSERT_TRUE(fe().selectMenuActive);
  const int current = fe().currentScreen;
  // Put in place only after the select menu has opened, so the opening itself runs without the
  // full map.
  FullMap map;
  ScopedService<HudService> guard{&map};
  // Back and the category moves belong to the map while it is full size.
  Press(kPadB);
  EXPECT_TRUE(fe().selectMenuActive);
  Press(kPadDpadRight);
  EXPECT_EQ(fe().currentScreen, current);
  EXPECT_EQ(GetSelectMenuList().GetSelected(), 0);
}

// The menu opens here without a button, yet pauses and presents black just as Start does. Every
// pad record is marked lost, and all are restored before the last press, because input is held
// back while the pad is missing.
TEST_F(MenuStateTest, ALostPadBringsThePauseMenuUpOnceTheGameIsReady) {
  Ready ready;
  ScopedService<ShellService> guard{&ready};
  for (CPad& pad : g_pads) pad.status[2] = 0;
  ProcessMenus();
  EXPECT_TRUE(fe().pauseMenuActive);
  EXPECT_EQ(fe().menuPage, kMenuPagePause);
  EXPECT_TRUE(CFrameTimer::m_userPause);
  EXPECT_EQ(BlackPresentsMade(), 2u);
  // While it stays lost nothing else moves; back again, Start closes the menu.
  ProcessMenus();
  EXPECT_TRUE(fe().pauseMenuActive);
  for (CPad& pad : g_pads) pad.status[2] = 1;
  Press(kPadStart);
  EXPECT_FALSE(fe().pauseMenuActive);
}

}  // namespace
