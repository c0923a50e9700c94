/*
 * Exercises the front-end screens that do their work as they open: some leave the title and let
 * the world stream again, one runs a movie until a pad release or the movie's end, and one starts
 * the story. Results travel through the shared front-end state, so the tests preset its fields and
 * read them back after the call. The second fixture also swaps in a shell and an audio service
 * that record what they are asked, which lets a test compare the exact order of calls.
 */
#include "frontend/screens/start_screens.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/pad.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "gameplay/mission_data.h"
#include "services/audio_service.h"
#include "services/shell_service.h"
#include "story/save/save_game_mgr.h"
#include "platform/paths_control.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "story/missions/mission_mgr.h"
#include "story/missions/mission_mgr_test_control.h"
#include "world/streaming/streaming.h"

namespace {

// Global state is reset on both sides of a test, so neither an earlier suite nor this one leaks
// missions or title flags into the next test.
class StartScreensTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllGameState(); }
  void TearDown() override { ResetAllGameState(); }
};

TEST_F(StartScreensTest, TheStartScreensLeaveTheTitleInTheirOpen) {
  SetInterimMissions({"C_Biology_1"});
  FEBiology biology;
  FEGeography geography;
  FESaveAmbrose ambrose;
  for (FrontEndScreen* screen :
       {static_cast<FrontEndScreen*>(&biology), static_cast<FrontEndScreen*>(&geography),
        static_cast<FrontEndScreen*>(&ambrose)}) {
    FrontEndState& fe = CurrentFrontEnd();
    // Every pass puts the title state back, because the previous screen's Open has just cleared
    // it. Without this the second and third screens would meet the expectations without doing
    // anything.
    fe.title = 1;
    fe.screenOpen = 1;
    fe.startMenuCloseRequested = 0;
    CStreaming::SetFrontEndFlag(true);
    screen->Open();
    EXPECT_EQ(fe.title, 0);
    EXPECT_EQ(fe.screenOpen, 0);
    EXPECT_EQ(fe.startMenuCloseRequested, 1);
    EXPECT_EQ(CStreaming::s_frontEndFlag, 0) << "the world streams again";
  }
  // Leaving the title is not the whole effect: by the end of the loop the mission, looked up by
  // its name hash, must also carry the forced-available flag.
  const CMissionStatus* status =
      CMissionMgr::GetMissionStatus(CMissionMgr::FindMission(ComputeNameHash("C_Biology_1")));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->flags & kMissionForcedAvailable);
}

TEST_F(StartScreensTest, BiologyWithoutItsMissionOnlyLeavesTheTitle) {
  // An empty mission table makes the lookup of the biology mission fail, and Open must still get
  // the player out of the title.
  SetInterimMissions({});
  FEBiology biology;
  CurrentFrontEnd().title = 1;
  biology.Open();
  EXPECT_EQ(CurrentFrontEnd().title, 0);
}

// The shell's movie player and game start as the start screens see them.
class RecordingShell : public ShellService {
 public:
  // Besides recording the call this sets state to 1, so the movie counts as running until
  // StopMovie or the test itself sets it back to 0.
  bool StartMovie(const char* name, int32_t mode) override {
    calls.push_back("start:" + std::string(name) + ":" + std::to_string(mode));
    state = 1;
    return true;
  }
  // Unlike StartMovie this leaves state alone, so a played movie never looks like one that is
  // still running.
  bool PlayMovie(const char* name, int32_t mode) override {
    calls.push_back("play:" + std::string(name) + ":" + std::to_string(mode));
    return true;
  }
  void StopMovie() override {
    calls.push_back("stop");
    state = 0;
  }
  // Polling is not recorded, so a screen may ask for the state any number of times without
  // upsetting the expected call list.
  int32_t MovieState() override { return state; }
  void StartGame() override { calls.push_back("startgame"); }
  void SetGameStarted(bool on) override { calls.push_back(on ? "started:1" : "started:0"); }
  void SetFirstMissionStart(int32_t mode, bool newStart) override {
    calls.push_back("first:" + std::to_string(mode) + ":" + std::to_string(newStart));
  }
  std::vector<std::string> calls;
  int32_t state = 0;
};

struct CountingAudio : AudioService {
  void UpdateOnce() override { ++updates; }
  int updates = 0;
};

class AttractAndStoryTest : public TempDataRootTest {
 protected:
  // The base set-up runs first because root_ is needed for the save folder, which keeps the files
  // of a new game inside the temporary directory.
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::SetSaveFolder(root_ + "/saves");
    // After the reset, which puts every service back to its provider.
    scoped_ = std::make_unique<ScopedService<ShellService>>(&shell_);
    scopedAudio_ = std::make_unique<ScopedService<AudioService>>(&audio_);
  }
  // Undoes SetUp backwards: the recording services are taken out before the state is reset, and
  // the save folder is cleared before the base class finishes with its directory.
  void TearDown() override {
    scopedAudio_.reset();
    scoped_.reset();
    ResetAllGameState();
    plat::SetSaveFolder("");
    TempDataRootTest::TearDown();
  }
  RecordingShell shell_;
  CountingAudio audio_;
  // Declared after the services they point to, so they are destroyed before them even if TearDown
  // did not get to release them.
  std::unique_ptr<ScopedService<ShellService>> scoped_;
  std::unique_ptr<ScopedService<AudioService>> scopedAudio_;
  // Both the previous and the current block are zeroed, so the one value a test sets afterwards is
  // the only press or release on any pad.
  void ClearPads() {
    for (CPad& p : g_pads) {
      p.previous = PadStateBlock{};
      p.current = PadStateBlock{};
    }
  }
};

TEST_F(AttractAndStoryTest, TheAttractMovieEndsOnAReleaseOnAnyPad) {
  FEAttractMode attract;
  CurrentFrontEnd().attractMovie = "Movies\\AttractModeG.wmv";
  CurrentFrontEnd().screenOpen = 1;
  attract.Open();
  ASSERT_EQ(shell_.calls, std::vector<std::string>{"start:Movies\\AttractModeG.wmv:0"});

  ClearPads();
  // Current 1 with previous 0 is a press; the release further down is the reverse, previous 1 with
  // current 0.
  g_pads[1].current.actions[5] = 1.0f;
  attract.Update();
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 1) << "pressed, not released";
  ClearPads();
  g_pads[1].previous.actions[3] = 1.0f;
  attract.Update();
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 1) << "button 3 is not one that ends it";
  ClearPads();
  g_pads[1].previous.actions[5] = 1.0f;
  attract.Update();
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 0);
  EXPECT_EQ(g_pads[1].previous.actions[5], 0.0f) << "the pads' input state is cleared";

  attract.Close();
  EXPECT_EQ(shell_.calls.back(), "stop");
}

TEST_F(AttractAndStoryTest, AnAttractMovieThatEndsClosesTheScreenOnTheNextRender) {
  FEAttractMode attract;
  attract.Open();
  CurrentFrontEnd().screenOpen = 1;
  attract.Render();
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 1);
  // Stands for the movie running out by itself: no StopMovie call is involved, and Render alone
  // has to notice the change from 1 to 0.
  shell_.state = 0;
  attract.Render();
  EXPECT_EQ(CurrentFrontEnd().screenOpen, 0);
}

TEST_F(AttractAndStoryTest, TheStoryStartsANewGameWithItsIntroAndFirstMission) {
  SetInterimMissions({"1_01"});
  FrontEndState& fe = CurrentFrontEnd();
  fe.title = 1;
  fe.screenOpen = 1;
  FEStoryMode story;
  story.Open();
  // The order matters as much as the content: intro movie, first mission start with mode 2 as a
  // new start, started flag, and the game start last.
  const std::vector<std::string> expected = {"play:" + fe.storyIntroMovie + ":2", "first:2:1",
                                             "started:1", "startgame"};
  EXPECT_EQ(shell_.calls, expected);
  EXPECT_EQ(fe.title, 0);
  EXPECT_EQ(fe.screenOpen, 0);
  EXPECT_EQ(fe.startMenuCloseRequested, 1);
  EXPECT_EQ(fe.resumeRequested, 1);
  EXPECT_TRUE(SlotTableFileExists()) << "the new game's files";
  EXPECT_EQ(audio_.updates, 1) << "one audio step before the intro";
  const CMissionData* first =
      CMissionMgr::GetMissionData(CMissionMgr::FindMission(ComputeNameHash("1_01")));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->IntroPlayed(), 1) << "the first mission's start flag";
}

TEST_F(AttractAndStoryTest, StartingTheStoryWhileASaveLoadsSkipsTheNewGame) {
  SetInterimMissions({"1_01"});
  // Set before Open, this selects the other path: no intro, no first mission start and no audio
  // step. The started flag is passed as false, yet the game start and the resume request still
  // happen.
  CSaveGameMgr::s_saveBlockLoaded = 1;
  FEStoryMode story;
  story.Open();
  const std::vector<std::string> expected = {"started:0", "startgame"};
  EXPECT_EQ(shell_.calls, expected);
  EXPECT_EQ(CurrentFrontEnd().resumeRequested, 1);
  EXPECT_EQ(audio_.updates, 0);
}

}  // namespace
