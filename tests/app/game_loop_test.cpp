/*
 * Checks the frame loop and the session around it by running them under a harness that records
 * named calls, then comparing the record with the expected steps. The frame tests start the game
 * without its loop and run single frames after arranging pauses, fades, menus or failures. The
 * session tests run the whole program for a set number of frames, covering start, restart and
 * quit. Both work through shared globals such as the front end flags, the timer and the camera, so
 * a condition has to be arranged before the frame that should see it.
 */
#include "tests/support/case_names.h"
#include "hud/hud_diary.h"
#include "render/render_services_test_control.h"
#include "story/missions/mission_mgr_test_control.h"
#include "tests/support/test_gamepad.h"
#include "app/game_loop.h"

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad_buttons.h"
#include "app/game.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "app/movie_player.h"
#include "app/credits.h"
#include "app/game_logic.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "world/entities/world.h"
#include "world/entities/object.h"
#include "world/entities/accessories.h"
#include "world/entities/rides.h"
#include "world/region/area_transitions.h"
#include "world/region/leaf_effect_areas.h"
#include "world/models/model_info.h"
#include "app/win_main.h"
#include "camera/camera_manager.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "hud/hud_manager.h"
#include "platform/window_control.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/colour_rgba.h"
#include "render/render_services.h"
#include "render/rw_camera.h"
#include "expected_calls.h"
#include "shell_harness.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "story/save/save_game_mgr.h"
#include "story/speech/lip_sync_table.h"
#include "tests/support/call_sequence.h"

namespace {
using shelltest::Contains;
using shelltest::CountOf;
using shelltest::IndexOf;

// Starts the game once per test but leaves the loop unrun, so a test decides when a frame happens.
// OneFrame records a single ProcessFrame, without the message pump and frame start of a session
// frame.
class FrameTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    shelltest::StartUpWithoutLoop();
  }
  // The game is shut down before the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    shelltest::ShutDownHarness();
    shelltest::ShellTest::TearDown();
  }
  static std::vector<std::string> OneFrame() { return shelltest::ShellStepsOf(ProcessFrame); }
};

// The frame's own steps, whole: the update, the world drawing, the 2D
// passes and the end of the frame.
TEST_F(FrameTest, FrameStepsInOrder) {
  const auto steps = shelltest::ShellStepsOf(ProcessFrame);
  // SameCalls compares the whole list, so an extra step fails here. EXPECT_IN_ORDER, used further
  // down, lets other calls stand in between.
  EXPECT_TRUE(SameCalls(steps, shelltest::kFrameSteps));
}

// What a frame runs under each freeze rule.
struct FreezeCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and have to work on
  // globals.
  void (*arrange)();
  bool gameUpdate;   // pads, front end, streaming
  bool worldUpdate;  // the world's managers
  bool drawn;
  bool timerUpdated;
};

// The three plain pauses stop the world's managers but still draw and tick the timer. A failed
// read also stops drawing and the timer, while a requested restart lets both updates run and ends
// the frame before drawing.
const FreezeCase kFreezeCases[] = {
    {"normal", [] {}, true, true, true, true},
    {"user_pause", [] { CFrameTimer::Pause(); }, true, false, true, true},
    {"inactive_window_pause", [] { CFrameTimer::m_inactiveWindowPause = 1; }, true, false, true,
     true},
    {"read_failure_pause", [] { CFrameTimer::m_readFailurePause = 1; }, true, false, true, true},
    {"failed_channel",
     [] {
       // A read given 3,000 retries: streaming has stopped game time.
       CStreaming::s_readErrorChannel = 1;
       CStreaming::ms_channel[1].ids[0] = 0;
       CStreaming::ms_channel[1].retryCount = 3000;
       CFrameTimer::m_readFailurePause = 1;
     },
     true, false, false, false},
    {"channel_still_retrying",
     [] {
       CStreaming::s_readErrorChannel = 0;
       // One short of the 3,000 that counts as failed in the row above, so the frame must run as
       // normal.
       CStreaming::ms_channel[0].retryCount = 2999;
     },
     true, true, true, true},
    {"restart_requested", [] { CurrentFrontEnd().restart = 1; }, true, true, false, false},
};

// WithParamInterface adds the table row to a fixture that already has its own base, so FrameTest's
// start-up still runs before each case.
class FreezeTest : public FrameTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FreezeTest, FrameFollowsTheRule) {
  const FreezeCase& c = GetParam();
  c.arrange();
  const auto calls = OneFrame();
  // Expected under each rule: a freeze holds back steps inside the frame, not the game's process
  // call itself.
  EXPECT_TRUE(Contains(calls, "CGame::Process"));
  EXPECT_EQ(Contains(calls, "DispatchAllPadEvents"), c.gameUpdate);
  EXPECT_EQ(Contains(calls, "CStreaming::Update"), c.gameUpdate);
  EXPECT_EQ(Contains(calls, "ProcessPendingObstacles"), c.gameUpdate);
  EXPECT_EQ(Contains(calls, "g_GameLogic.Update"), c.gameUpdate);
  // The read-failure pause also holds the front end back.
  EXPECT_EQ(Contains(calls, "ProcessFrontEnd"), CFrameTimer::m_readFailurePause == 0);
  EXPECT_EQ(Contains(calls, "CWorld::Process"), c.worldUpdate);
  EXPECT_EQ(Contains(calls, "AreaTransitionManager::Update"), c.worldUpdate);
  EXPECT_EQ(Contains(calls, "CPopulationManager::Update"), c.worldUpdate);
  EXPECT_EQ(Contains(calls, "TheCamera.Process"), c.worldUpdate);
  // Audio and the objects' step run whatever happens.
  EXPECT_TRUE(Contains(calls, "cSNDAudioManager::Update"));
  EXPECT_TRUE(Contains(calls, "CObject::ProcessAll"));
  EXPECT_EQ(Contains(calls, "VisibilityScan"), c.drawn);
  EXPECT_EQ(Contains(calls, "EndAndDisplayFrame"), c.drawn);
  // In the present table this column agrees with drawn in each row; keeping them apart lets a
  // future rule stop one without the other.
  EXPECT_EQ(Contains(calls, "CFrameTimer::Update"), c.timerUpdated);
}

// The last argument builds the test names. GoogleTest wants these unique and made of letters,
// digits and underscores, so a new row's name has to follow that.
INSTANTIATE_TEST_SUITE_P(Table, FreezeTest, ::testing::ValuesIn(kFreezeCases), CaseName());

TEST_F(FrameTest, InactiveWindowRunsOnlyMessagesAndTheTimer) {
  plat::window::SetActive(false);
  AttachTestGamepad();
  const uint32_t gameTime = CFrameTimer::m_gameTimeMs;
  // A pad left rumbling while the window is away would rumble on unheard.
  StartPadVibration(0, 1000, 200, true);
  // Makes sure the rumble really started, so that finding it stopped afterwards says something
  // about the inactive frames.
  ASSERT_TRUE(IsPadZeroVibrating());
  const auto calls = shelltest::ShellStepsOf([] {
    for (int i = 0; i < 3; ++i) {
      // The platform clock moves 150 ms over the three frames, yet the game time compared below
      // must stand still.
      plat::clock::AdvanceMs(50);
      RunSessionFrame();
    }
  });
  EXPECT_FALSE(IsPadZeroVibrating());
  const std::vector<std::string> expected = {"PumpMessages", "CFrameTimer::Update",
                                             "PumpMessages", "CFrameTimer::Update",
                                             "PumpMessages", "CFrameTimer::Update"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(CFrameTimer::m_inactiveWindowPause, 1);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, gameTime);

  plat::window::SetActive(true);
  // A single frame after the window returns must take the full path again and lift the pause.
  EXPECT_IN_ORDER(
      shelltest::ShellStepsOf(RunSessionFrame),
      {"PumpMessages", "FrameStart", "RenderPreFrame", "CGame::Process", "RenderPostFrame"});
  EXPECT_EQ(CFrameTimer::m_inactiveWindowPause, 0);
}

TEST_F(FrameTest, WindowInactiveDuringFrameSkipsDrawing) {
  plat::window::SetActive(false);
  // In a session frame the pump comes before the game's process call. OneFrame skips it, so the
  // test pumps by hand to have the lost window noticed first.
  PumpMessages();
  const auto calls = OneFrame();
  EXPECT_TRUE(Contains(calls, "CGame::Process"));
  // The update and the visibility scan still run; only the drawing after them drops out, and the
  // end-of-frame steps must follow all the same.
  EXPECT_TRUE(Contains(calls, "VisibilityScan"));
  EXPECT_FALSE(Contains(calls, "SetupFrustum"));
  EXPECT_FALSE(Contains(calls, "DrawFadeOverlay"));
  EXPECT_IN_ORDER(calls, {"AM_Manager::EndFrame", "HUDEndOfFrame", "CFrameTimer::Update"});
}

struct HiddenWorldCase {
  const char* name;
  void (*arrange)();
};
// Three separate reasons for the world to be covered: an open menu, a HUD page that fills the
// screen, and a finished fade to opaque black.
const HiddenWorldCase kHiddenWorld[] = {
    {"menu", [] { CurrentFrontEnd().menu[0] = 1; }},
    {"full_screen_hud", [] { HUDManager::Get<HUDDiary>(kHudDiary)->SetVisible(true); }},
    {"faded_black",
     [] {
       TheCamera.SetFadeColour(0, 0, 0, 255);
       // A fade time of zero finishes at once, so the next frame already sees a black screen.
       TheCamera.Fade(0.0f, 1, 0);
     }},
};
class HiddenWorldTest : public FrameTest, public ::testing::WithParamInterface<HiddenWorldCase> {};
TEST_P(HiddenWorldTest, WorldIsNotDrawn) {
  GetParam().arrange();
  const auto calls = OneFrame();
  // The world passes are gone, but the frame still opens the screen target, draws the fade overlay
  // and is displayed, or a menu would have nothing to appear on.
  EXPECT_FALSE(Contains(calls, "SelectMirror"));
  EXPECT_FALSE(Contains(calls, "SetupFrustum"));
  EXPECT_FALSE(Contains(calls, "RenderWorldList1"));
  EXPECT_IN_ORDER(calls, {"BeginRendererFrame", "BeginScreenRenderTarget", "SetProjection",
                          "PrepareCamera", "RwCamera::BeginRendering", "DrawFadeOverlay",
                          "EndAndDisplayFrame", "CFrameTimer::Update"});
}
INSTANTIATE_TEST_SUITE_P(Table, HiddenWorldTest, ::testing::ValuesIn(kHiddenWorld), CaseName());

TEST_F(FrameTest, FadedBlackWithClearColourStillDrawsTheWorld) {
  // The same finished fade as in the table above, but with alpha 0 instead of 255. The overlay
  // hides nothing, so the fade state alone must not switch the world off.
  TheCamera.SetFadeColour(0, 0, 0, 0);
  TheCamera.Fade(0.0f, 1, 0);
  EXPECT_TRUE(Contains(OneFrame(), "RenderWorldList1"));
}

TEST_F(FrameTest, FailedWorldFrameOnlyEndsTheFrame) {
  // An ASSERT, because the next line writes through the pointer.
  ASSERT_NE(g_pMainCamera, nullptr);
  // A null result reports that the camera could not begin. The frame must then skip the world and
  // the fade overlay but still run its end steps, including the timer.
  g_pMainCamera->beginCallback = [](RwCamera*) -> RwCamera* { return nullptr; };
  const auto calls = OneFrame();
  EXPECT_FALSE(Contains(calls, "RenderWorldList1"));
  EXPECT_FALSE(Contains(calls, "DrawFadeOverlay"));
  EXPECT_IN_ORDER(calls, {"RwCamera::BeginRendering", "AM_Manager::EndFrame", "HUDEndOfFrame",
                          "CFrameTimer::Update"});
}

TEST_F(FrameTest, RestartPendingEndsTheFrameAfterTheFrontEndOverlay) {
  CurrentFrontEnd().restartPending = 1;
  // Gives the frame a front end overlay to draw, which shows how far it gets before the pending
  // restart cuts it off ahead of the fade and the timer.
  CurrentFrontEnd().menu[1] = 1;
  const auto calls = OneFrame();
  EXPECT_TRUE(Contains(calls, "RenderFrontEndPause"));
  EXPECT_FALSE(Contains(calls, "DrawFadeOverlay"));
  EXPECT_FALSE(Contains(calls, "CFrameTimer::Update"));
}

TEST_F(FrameTest, LoadedSaveIsHandedOverWhenScriptsAreReady) {
  // A loaded block alone is not enough: it waits, frame after frame, until g_bSaveReady is set
  // too.
  CSaveGameMgr::s_saveBlockLoaded = 1;
  auto calls = OneFrame();
  EXPECT_FALSE(Contains(calls, "DistributeSaveBlock"));  // scripts not ready yet
  g_bSaveReady = 1;
  calls = OneFrame();
  EXPECT_IN_ORDER(calls, {"CScriptMgr::Update", "DistributeSaveBlock", "FontFrameStep"});
  // Both flags are used up by the handover, so the next frame does not hand the same block over
  // again.
  EXPECT_EQ(CSaveGameMgr::s_saveBlockLoaded, 0);
  EXPECT_EQ(g_bSaveReady, 0);
  EXPECT_EQ(g_bSystemReady, 1);
}

TEST_F(FrameTest, InputIgnoredIconShowsAfterABlockedPress) {
  // The icon needs the display switched on and an input made while the player has no control, so
  // both are arranged before the first frame.
  g_bInputIgnoredDisplay = 1;
  UserInputManager::SetPlayerControl(false);
  AttachTestGamepad();
  // The brightness overlay draws a full-screen quad every frame; the icon is
  // the small white one.
  auto iconDrawn = [] {
    for (const RecordedDraw& d : InterimDrawList())
      if (d.kind == RecordedDraw::Kind::Quad && d.left == 35.0f &&
          d.colour == CColourRGBA{255, 255, 255, 192})
        return true;
    return false;
  };
  // Drops quads recorded during start-up, which could otherwise be taken for the icon. The list is
  // not cleared again, so the second check relies on the first having found none.
  ClearInterimDrawList();
  OneFrame();
  EXPECT_FALSE(iconDrawn());
  // No button is held; the full value in the second argument is enough to count as a blocked
  // press.
  HoldTestGamepad({}, 1.0f);
  DispatchAllPadEvents();
  EXPECT_TRUE(CheckInputIgnored());
  EXPECT_EQ(g_fInputIgnoredAge, 0.0f);
  // The input is let go before the frame, so the icon has to come from the remembered press, whose
  // age grows from 0.
  HoldTestGamepad({}, 0.0f);
  OneFrame();
  EXPECT_TRUE(iconDrawn());
  EXPECT_GT(g_fInputIgnoredAge, 0.0f);
  // With the display off, the result is the blocked test alone.
  g_bInputIgnoredDisplay = 0;
  EXPECT_TRUE(CheckInputIgnored());
  UserInputManager::SetPlayerControl(true);
  // With control given back the same call turns false, although the pad has not changed.
  EXPECT_FALSE(CheckInputIgnored());
}

// --- Outer loop ---------------------------------------------------------------------

class SessionTest : public shelltest::ShellTest {};

TEST_F(SessionTest, QuitTearsDownOnceAndReturns) {
  // Runs four frames and then quits, hence the four FrameStart entries.
  const auto calls = shelltest::ShellStepsOf([] { shelltest::RunWinMain(4); });
  EXPECT_EQ(CountOf(calls, "CGame::Initialise"), 1u);
  // A quit goes through the restart teardown too, and the final CGame::ShutDown follows it.
  EXPECT_EQ(CountOf(calls, "CGame::ShutDownForRestart"), 1u);
  EXPECT_EQ(CountOf(calls, "CGame::ReInitialise"), 0u);
  EXPECT_EQ(CountOf(calls, "FrameStart"), 4u);
  EXPECT_EQ(CountOf(calls, "LoadZoomMasks"), 1u);
  EXPECT_IN_ORDER(calls, {"RunGameSession",
                          "CGame::Initialise",
                          "DrawFadeOverlay",
                          "DrawFadeOverlay",
                          "CFrameTimer::Update",
                          "RenderPerPassReset",
                          "LoadFrontEndTextures",
                          "LoadColourRamps",
                          "CStreaming::SetFrontEndFlag",
                          "TheCamera.Fade",
                          "PumpMessages",
                          "FrameStart",
                          "RenderPreFrame",
                          "RenderPostFrame",
                          "RenderEndOfPlay",
                          "TheCamera.Fade",
                          "DrawFadeOverlay",
                          "app->ClearBackground",
                          "Begin2DFrontEndPass",
                          "End2DFrontEndPass",
                          "app->ClearBackground",
                          "Begin2DFrontEndPass",
                          "End2DFrontEndPass",
                          "ShowLoadingScreen",
                          "CGame::ShutDownForRestart",
                          "FreeCachedMemory",
                          "CFrameTimer::SyncPreviousTime",
                          "CGame::ShutDown"});
  // The session leaves the screen fully faded.
  EXPECT_EQ(TheCamera.GetFadeState(), 1);
}

TEST_F(SessionTest, RestartReinitialisesWithoutASecondInitialise) {
  // The story intro depends on this mission being found; without it the restart plays no second
  // movie, as a later test shows.
  SetInterimMissions({"1_01"});
  // The restart comes after 2 of the 5 frames, which leaves 3 for the second pass.
  ScheduleHeadlessRestart(2, false);
  const auto steps = shelltest::ShellStepsOf([] { shelltest::RunWinMain(5); });
  const auto& calls = steps;
  EXPECT_EQ(CountOf(calls, "CGame::Initialise"), 1u);
  EXPECT_EQ(CountOf(calls, "CGame::ReInitialise"), 1u);
  // One teardown for the restart and one for the quit.
  EXPECT_EQ(CountOf(calls, "CGame::ShutDownForRestart"), 2u);
  EXPECT_IN_ORDER(
      calls, {"CGame::Initialise", "CGame::ShutDownForRestart",
              "CWorldStreaming::RemoveAllStreamedModels", "CFrameTimer::Initialise",
              "TheCamera.Reset", "CGame::ReInitialise", "UserInputManager::Initialise",
              "CFrameTimer::Update", "CMissionMgr::FindMission", "GetMoviePlayer.Play",
              "TheCamera.Fade", "RequestResume", "CGame::ShutDownForRestart", "CGame::ShutDown"});
  // The restart path whole, apart from the teardown and the re-initialise
  // themselves, which game_test pins.
  EXPECT_TRUE(SameCalls(CallsBetween(steps, "RenderEndOfPlay", "CGame::ShutDownForRestart"),
                        shelltest::kEndOfPlaySteps));
  EXPECT_TRUE(SameCalls(CallsBetween(steps, "CFrameTimer::SyncPreviousTime", "CGame::ReInitialise"),
                        shelltest::kRestartGameSteps));
  // The search begins at CGame::ReInitialise, so that a matching step from the first pass is not
  // picked up by mistake.
  EXPECT_TRUE(SameCalls(CallsBetween(steps, "UserInputManager::Initialise", "RenderPreFrame",
                                     IndexOf(steps, "CGame::ReInitialise")),
                        shelltest::kNextPassSteps));
  // The logo movie, then the story intro after the restart.
  EXPECT_EQ(CountOf(calls, "GetMoviePlayer.Play"), 2u);
  EXPECT_EQ(g_bGameRestarted, 1);
  EXPECT_EQ(g_nShouldMovePlayerMode, 2);
  EXPECT_EQ(CurrentFrontEnd().restart, 0);
  // Two passes of 2 and 3 frames.
  EXPECT_EQ(CountOf(calls, "FrameStart"), 5u);
  // The masks outlive a restart: two passes, one load.
  EXPECT_EQ(CountOf(calls, "LoadZoomMasks"), 1u);
}

TEST_F(SessionTest, RestartWhilePendingSkipsTheStoryIntro) {
  // The mission is present, so a missing intro can be due only to the pending flag passed on the
  // next line.
  SetInterimMissions({"1_01"});
  ScheduleHeadlessRestart(2, true);
  const auto calls = shelltest::ShellStepsOf([] { shelltest::RunWinMain(5); });
  EXPECT_EQ(CountOf(calls, "CGame::ReInitialise"), 1u);
  EXPECT_EQ(CountOf(calls, "GetMoviePlayer.Play"), 1u);
  EXPECT_EQ(CurrentFrontEnd().restartPending, 0);
  EXPECT_NE(g_nShouldMovePlayerMode, 2);
}

TEST_F(SessionTest, RestartWithoutTheFirstMissionPlaysNoIntro) {
  // A restart after 1 of 3 frames with no mission set up: the one movie left is the logo.
  ScheduleHeadlessRestart(1, false);
  const auto calls = shelltest::ShellStepsOf([] { shelltest::RunWinMain(3); });
  EXPECT_EQ(CountOf(calls, "GetMoviePlayer.Play"), 1u);
}

TEST_F(SessionTest, PendingSaveSkipsTheTitleAndShowsTheLoadMessage) {
  // Set before the program starts, so the first pass finds a save waiting, goes past the title
  // textures and asks to resume.
  CSaveGameMgr::s_saveBlockLoaded = 1;
  const auto steps = shelltest::ShellStepsOf([] { shelltest::RunWinMain(2); });
  // Reads the platform's own record as well as the step list; the message boxes are counted there.
  const auto calls = plat::RecordedCalls();
  EXPECT_FALSE(Contains(steps, "LoadFrontEndTextures"));
  EXPECT_TRUE(Contains(calls, "RequestResume"));
  EXPECT_EQ(CountOf(calls, "ShowMessageBox"), 2u);  // one per transition frame
  EXPECT_EQ(g_nShouldMovePlayerMode, 2);
}

TEST_F(SessionTest, QuitOrRestartFlags) {
  EXPECT_FALSE(IsQuitOrRestartRequested());
  CurrentFrontEnd().quit = 1;
  EXPECT_TRUE(IsQuitOrRestartRequested());
  // Cleared before the other flag is set, so that each one is shown to be enough by itself.
  CurrentFrontEnd().quit = 0;
  CurrentFrontEnd().restart = 1;
  EXPECT_TRUE(IsQuitOrRestartRequested());
}

TEST_F(SessionTest, ShouldMovePlayerAndLetterbox) {
  SetShouldMovePlayer();
  EXPECT_EQ(ShouldMovePlayer(), 1);
  ClearShouldMovePlayer();
  EXPECT_EQ(ShouldMovePlayer(), 0);
  g_bWidescreen = 0;
  EXPECT_FALSE(IsLetterboxActive());
  TheCamera.letterboxMode = 1;
  TheCamera.letterboxState = 1;
  EXPECT_TRUE(IsLetterboxActive());
  // The mode is off while the state is still 1. Either of them keeps the letterbox active, so it
  // lasts until the closing has finished.
  TheCamera.letterboxMode = 0;
  EXPECT_TRUE(IsLetterboxActive());  // still closing
  // The state is still 1 here, so the false below comes from the widescreen flag alone, which
  // overrules both.
  g_bWidescreen = 1;
  EXPECT_FALSE(IsLetterboxActive());
}

}  // namespace
