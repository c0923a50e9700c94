/*
 * Runs single steps of the game object, such as one frame update, a restart, a memory tidy-up or a
 * script start, and checks which calls were recorded and what state is left. The fixture starts
 * the shell without its loop, so a test sets globals, runs a step and reads the returned list of
 * step names. Several tests run two or more steps in a row, because presses and flags carry over
 * from one frame to the next. The prop hierarchy tests at the end start the shell themselves,
 * since their data files must exist before start-up reads them.
 */
#include "tests/support/case_names.h"
#include "tests/support/anim_records.h"
#include "tools/lib/anim_writers.h"
#include "app/game_test_control.h"
#include "hud/hud_manager.h"
#include "services/minigame_service.h"
#include "tests/support/scoped_service.h"
#include "story/missions/mission_mgr_test_control.h"
#include "world/streaming/streaming_test_control.h"
#include "tests/support/test_gamepad.h"
#include "platform/disk_file.h"
#include "app/game.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ai/population/population_manager.h"
#include "anim/am_manager.h"
#include "app/core/frame_timer.h"
#include "audio/bank_manager.h"
#include "app/core/pad.h"
#include "app/core/user_input.h"
#include "app/game_logic.h"
#include "world/streaming/streaming.h"
#include "world/region/world_streaming.h"
#include "world/entities/world.h"
#include "world/entities/accessories.h"
#include "world/entities/door_manager.h"
#include "world/queries/col_store.h"
#include "world/loading/file_loader.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/liquids.h"
#include "world/models/model_info.h"
#include "app/core/pad_buttons.h"
#include "camera/camera_manager.h"
#include "app/game_loop.h"
#include "frontend/front_end.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "expected_calls.h"
#include "shell_harness.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/mission_mgr.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/call_sequence.h"

namespace {
using shelltest::Contains;
using shelltest::CountOf;

// The base fixture is set up before the shell starts and torn down after the shell stops, so a
// derived fixture that adds its own SetUp must keep this nesting.
class GameTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    shelltest::StartUpWithoutLoop();
  }
  void TearDown() override {
    shelltest::ShutDownHarness();
    shelltest::ShellTest::TearDown();
  }
  // Runs one frame update and gives back the names of the steps it recorded, in call order.
  // Calling it twice steps two frames, which the press and release tests rely on.
  static std::vector<std::string> Process() { return shelltest::ShellStepsOf(CGame::Process); }
};

// One row: the streaming cost and fade state going in, and the flag the population update is
// expected to receive.
struct PopulationCase {
  double streamingMs;
  int fadeState;
  int flag;
};
class PopulationTest : public GameTest, public ::testing::WithParamInterface<PopulationCase> {};

TEST_P(PopulationTest, ArgumentFollowsTheStreamingTime) {
  const PopulationCase& c = GetParam();
  // The cost has to be set before the step, because the step measures it and passes the result on
  // to the population update.
  SetStreamingUpdateCostMs(c.streamingMs);
  TheCamera.fadeState = c.fadeState;
  Process();
  EXPECT_EQ(CGame::s_lastStreamingUpdateMs, static_cast<uint32_t>(c.streamingMs));
  EXPECT_EQ(CPopulationManager::s_lastUpdateFlag, c.flag);
}

// The rows pin the limit at 5 ms. At 4 ms the flag is 1 whatever the fade state; at 5 ms it drops
// to 0 with fade state 0 but stays 1 with fade state 1 or 2.
INSTANTIATE_TEST_SUITE_P(Table, PopulationTest,
                         ::testing::Values(PopulationCase{0, 0, 1}, PopulationCase{4, 0, 1},
                                           PopulationCase{4, 2, 1}, PopulationCase{5, 0, 0},
                                           PopulationCase{5, 1, 1}, PopulationCase{5, 2, 1},
                                           PopulationCase{40, 0, 0}),
                         CaseName());

// The dump acts on the moment the three buttons become held together. Holding them for three
// frames gives one dump, and letting a single button go is enough to arm it again.
TEST_F(GameTest, StreamingDumpActsOncePerPress) {
  AttachTestGamepad();
  HoldTestGamepad({kPadRightTrigger, kPadRightShoulder, kPadDpadDown});
  EXPECT_EQ(CountOf(Process(), "CWorldStreaming::DumpStreamingInfo"), 1u);
  EXPECT_EQ(CountOf(Process(), "CWorldStreaming::DumpStreamingInfo"), 0u);
  EXPECT_EQ(CountOf(Process(), "CWorldStreaming::DumpStreamingInfo"), 0u);
  HoldTestGamepad({kPadRightTrigger, kPadRightShoulder});  // one button let go
  EXPECT_EQ(CountOf(Process(), "CWorldStreaming::DumpStreamingInfo"), 0u);
  HoldTestGamepad({kPadRightTrigger, kPadRightShoulder, kPadDpadDown});
  EXPECT_EQ(CountOf(Process(), "CWorldStreaming::DumpStreamingInfo"), 1u);
  HoldTestGamepad({kPadRightTrigger});
  EXPECT_EQ(CountOf(Process(), "CWorldStreaming::DumpStreamingInfo"), 0u);
}

// Scripted events carry a time in milliseconds, and the frame update is what feeds them to the
// pads. The script's key 57 arrives as kPadB on the primary pad.
TEST_F(GameTest, ScriptedKeyReachesThePadsInTheGameUpdate) {
  std::vector<plat::input::InputEvent> events;
  ASSERT_TRUE(plat::input::ParseScript("0 key 57 down\n40 key 57 up\n", &events));
  plat::input::SetScript(events);
  Process();
  EXPECT_EQ(GetPadButtonValue(kPadB, kPrimaryPad), 1.0f);
  int32_t next = 0;
  // The history entry is a bit mask with one bit per button, and the next index has moved from 0
  // to 1 after a single update.
  EXPECT_EQ(GetPadButtonHistory(0, &next)[0], 1u << kPadB);
  EXPECT_EQ(next, 1);
  // The key-up event is stamped 40, so the clock must reach it before the second update. That
  // update sees the button go from held to free, which is what counts as being released.
  plat::clock::AdvanceMs(40);
  Process();
  EXPECT_EQ(GetPadButtonValue(kPadB, kPrimaryPad), 0.0f);
  EXPECT_TRUE(IsPadButtonBeingReleased(kPadB, kPrimaryPad));
}

// Loaded cutscene data holds back the front end, the missions and the clothing, while the world
// and the car generators go on.
TEST_F(GameTest, CutsceneHoldsTheFrontEndAndMissionSteps) {
  CCutsceneMgr::s_dataLoaded = 1;
  auto calls = Process();
  EXPECT_FALSE(Contains(calls, "ProcessFrontEnd"));
  EXPECT_FALSE(Contains(calls, "CMissionMgr::Update"));
  EXPECT_FALSE(Contains(calls, "CClothingManager::Update"));
  EXPECT_TRUE(Contains(calls, "CCarGenerators::Update"));
  EXPECT_TRUE(Contains(calls, "CWorld::Process"));
  // The cutscene data stays loaded here, so these two flags alone account for the front end coming
  // back and the car generators stopping.
  CCutsceneMgr::s_allowsFrontEnd = 1;
  CCutsceneMgr::s_forbidsCarGenerators = 1;
  calls = Process();
  EXPECT_TRUE(Contains(calls, "ProcessFrontEnd"));
  EXPECT_FALSE(Contains(calls, "CCarGenerators::Update"));
}

// A minigame that is running, and active when the test says so.
struct RunningMinigame : MinigameService {
  // Starts false, so the first update meets a minigame that runs but is not active, and must leave
  // it alone.
  bool active = false;
  bool MinigameRunning() override { return true; }
  bool MinigameActive() override { return active; }
};

TEST_F(GameTest, BusyHudHoldsMissionsAndMinigameRunsOnlyWhenActive) {
  RunningMinigame minigame;
  // The minigame is declared before its guard, so the guard is destroyed first and the service
  // never points at a dead object.
  ScopedService<MinigameService> minigameGuard{&minigame};
  // An open shop screen keeps the HUD busy.
  HUDManager::Initialise();
  HUDManager::GetComponent(kHudClothing)->SetVisible(true);
  auto calls = Process();
  EXPECT_FALSE(Contains(calls, "CMissionMgr::Update"));
  EXPECT_FALSE(Contains(calls, "Minigame::Update"));
  // Both conditions change before the second update: the HUD is free again, which lets the
  // missions run, and the minigame is active, which lets it update.
  HUDManager::GetComponent(kHudClothing)->SetVisible(false);
  minigame.active = true;
  calls = Process();
  EXPECT_TRUE(Contains(calls, "CMissionMgr::Update"));
  EXPECT_TRUE(Contains(calls, "Minigame::Update"));
}

struct PauseMenuCase {
  int state;
  bool saveStep;
};
class PauseMenuSaveTest : public GameTest, public ::testing::WithParamInterface<PauseMenuCase> {};
TEST_P(PauseMenuSaveTest, SaveManagerStepsInSomeStates) {
  CurrentFrontEnd().pauseMenuShowing = 1;
  CurrentFrontEnd().pauseMenuState = GetParam().state;
  EXPECT_EQ(Contains(Process(), "CSaveGameMgr::Process"), GetParam().saveStep);
}
// The load, photo album and save states step the save manager; states 1 and 7 show that a visible
// pause menu alone is not enough.
INSTANTIATE_TEST_SUITE_P(Table, PauseMenuSaveTest,
                         ::testing::Values(PauseMenuCase{kPauseMenuLoad, true},
                                           PauseMenuCase{kPauseMenuPhotoAlbum, true},
                                           PauseMenuCase{kPauseMenuSave, true},
                                           PauseMenuCase{1, false}, PauseMenuCase{7, false}),
                         CaseName());

// With the timer paused the world is not processed, yet the tutorial controllers are still
// stepped, and as the last call of the frame.
TEST_F(GameTest, TutorialStepRunsEvenWhilePaused) {
  CMissionMgr::s_tutorialPause = 1;
  CFrameTimer::Pause();
  const auto calls = Process();
  EXPECT_FALSE(Contains(calls, "CWorld::Process"));
  EXPECT_EQ(calls.back(), "CMissionMgr::UpdateTutorialControllers");
}

// The counter is set by hand before each update: 64 is a multiple of 64 and refreshes the board,
// 65 is not and leaves it.
TEST_F(GameTest, BulletinBoardEverySixtyFourthFrame) {
  CFrameTimer::m_frameCounter = 64;
  EXPECT_TRUE(Contains(Process(), "UpdateBulletinBoard"));
  CFrameTimer::m_frameCounter = 65;
  EXPECT_FALSE(Contains(Process(), "UpdateBulletinBoard"));
}

TEST_F(GameTest, ShutDownForRestartOrder) {
  // Mission 0 is marked as introduced and put in the primary slot first, so the 0 and the -1 read
  // back below show that the restart cleared them.
  SetInterimMissions({"1_01"});
  CMissionMgr::GetMissionData(0)->SetIntroPlayed(1);
  RunInterimMissionInSlot(CMissionMgr::GetPrimarySlot(), 0);
  const auto steps = shelltest::ShellStepsOf(CGame::ShutDownForRestart);
  EXPECT_TRUE(SameCalls(steps, shelltest::kShutDownForRestartSteps));
  EXPECT_EQ(CMissionMgr::GetMissionData(0)->IntroPlayed(), 0);
  EXPECT_EQ(CMissionMgr::GetPrimarySlot()->mission, -1);
  EXPECT_TRUE(IsCachedMemoryPurgeFinished());
}

TEST_F(GameTest, ReInitialiseOrder) {
  // Start-up has already run in SetUp, so the record is emptied first; otherwise a load made by
  // start-up could be taken for one made by the reinitialisation.
  plat::ClearRecordedCalls();
  const auto steps = shelltest::ShellStepsOf(CGame::ReInitialise);
  EXPECT_TRUE(SameCalls(steps, shelltest::kReInitialiseSteps));
  // Nothing below loads the level, streaming, audio or fonts again.
  const auto calls = plat::RecordedCalls();
  EXPECT_FALSE(Contains(calls, "CFileLoader::LoadLevel"));
  EXPECT_FALSE(Contains(calls, "CStreaming::Init"));
  EXPECT_FALSE(Contains(calls, "cSNDAudioManager::Initialise"));
  EXPECT_FALSE(Contains(calls, "LoadFonts"));
}

TEST_F(GameTest, ReInitialiseStopsTheMissionTimer) {
  g_MissionTimer.SetDuration(30);
  g_MissionTimer.SetRunning(true);
  CGame::ReInitialise();
  EXPECT_EQ(g_MissionTimer.running, 0);
}

// One row: the largest free block reported to the tidy-up, how many cache purges it should make,
// and whether it should drop the collision data.
struct TidyCase {
  uint32_t largestFreeBlock;
  size_t purges;
  bool collisionReloaded;
};
class DrasticTidyUpTest : public GameTest, public ::testing::WithParamInterface<TidyCase> {};
TEST_P(DrasticTidyUpTest, PurgesAndReloads) {
  SetLargestFreeBlockOverride(GetParam().largestFreeBlock);
  const auto calls = shelltest::ShellStepsOf(CGame::DrasticTidyUpMemory);
  EXPECT_EQ(CountOf(calls, "FreeCachedMemory"), GetParam().purges);
  EXPECT_EQ(Contains(calls, "CColStore::RemoveAllCollision"), GetParam().collisionReloaded);
  EXPECT_EQ(calls.back(), "RefreshLoadingScreen");
  EXPECT_TRUE(Contains(calls, "CStreaming::LoadAllRequestedModels"));
  EXPECT_EQ(CGame::s_drasticTidyUpGuard, 0);
}
// The limit is 500000 bytes. A block of exactly that size needs one purge and keeps the collision;
// at 499999 a second purge follows and all collision is removed.
INSTANTIATE_TEST_SUITE_P(Table, DrasticTidyUpTest,
                         ::testing::Values(TidyCase{64u << 20, 1, false},
                                           TidyCase{500000, 1, false}, TidyCase{499999, 2, true}),
                         CaseName());

// A set guard makes the call return before it records anything. The guard must stay 1, since
// clearing it belongs to the tidy-up that is still running.
TEST_F(GameTest, DrasticTidyUpReentryReturnsAtOnce) {
  CGame::s_drasticTidyUpGuard = 1;  // as while a tidy-up runs
  plat::ClearRecordedCalls();
  CGame::DrasticTidyUpMemory();
  EXPECT_TRUE(plat::RecordedCalls().empty());
  EXPECT_EQ(CGame::s_drasticTidyUpGuard, 1);
}

TEST_F(GameTest, StartScriptsOrder) {
  // Set to 1 beforehand so that the 0 below shows the script start cleared it.
  g_bSystemReady = 1;
  const auto steps = shelltest::ShellStepsOf(CGame::StartScripts);
  EXPECT_TRUE(SameCalls(steps, shelltest::kStartScriptsSteps));
  EXPECT_EQ(g_bSystemReady, 0);
}

// Start-up has already stored the first name. A name of 100 characters is then kept as its first
// 63.
TEST_F(GameTest, LevelNameIsKeptAndCut) {
  EXPECT_STREQ(CGame::s_levelName, "Config\\world.dat");
  const std::string longName(100, 'x');
  CGame::Initialise(longName.c_str());
  EXPECT_EQ(std::string(CGame::s_levelName), std::string(63, 'x'));
}

TEST_F(GameTest, TheSoundBanksHearOfTheStartingArea) {
  // The reset forgets the area noted during start-up, so the match below must come from this
  // second initialisation.
  BankManager().Reset();
  CGame::Initialise("Config\\world.dat");
  EXPECT_EQ(BankManager().CurrentArea(), GetCurrentArea());
}

// --- Prop hierarchies ---------------------------------------------------------------

class PropHierarchyTest : public shelltest::ShellTest {
 protected:
  // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on, with the failure
  // recorded.
  static void WriteData(const char* name, const std::string& text) {
    auto path = plat::ResolveDataPath(name, true);
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(plat::WriteFileAtomic(*path, text.data(), text.size()));
  }
};

// One prop hierarchy's bytes as the prop data file holds them.
std::string PropHierarchyBytes(const char* name) {
  HxdSpec spec;
  // The key is hashed from the upper-case path without extension, while the list file writes mixed
  // case with .HXD. The loader finds an entry when both lead to the same key.
  spec.nameKey = ComputeNameHash(name);
  spec.weightSets.push_back({"All", 0.0f, {}});
  spec.joints = {"Root"};
  spec.rest = {{0.0f, 0.0f, 0.0f}};
  const std::vector<uint8_t> bytes = WriteHxd(spec);
  // Built from a range, so zero bytes inside the binary data do not end the string.
  return std::string(bytes.begin(), bytes.end());
}

struct PropCase {
  const char* list;
  bool oversized;  // the data file beyond the shared buffer: files read instead
  size_t hierarchies;
};
class PropHierarchyTable : public PropHierarchyTest,
                           public ::testing::WithParamInterface<PropCase> {};
TEST_P(PropHierarchyTable, LoadsTheListedHierarchies) {
  WriteData("Config\\Dat\\PropHXDs.dat", GetParam().list);
  std::string data =
      std::string(4, '\0') + PropHierarchyBytes("ANIM\\PROPA") + PropHierarchyBytes("ANIM\\PROPB");
  if (GetParam().oversized) {
    // Zeros pad the data to 0x1c001, or 114689, bytes. The padded file is not used, so PropA gets
    // a file of its own; PropB needs none, as the oversized row does not list it.
    data.resize(0x1c001, '\0');
    WriteData("ANIM\\PropA.HXD", PropHierarchyBytes("ANIM\\PROPA"));
  }
  WriteData("Anim\\hxds.dat", data);
  // Start-up reads the files written above, so it has to come after them, which is why this
  // fixture does not start the shell in SetUp.
  shelltest::StartUpWithoutLoop();
  // 18 standard ones, the motion-control rig, the demo ped model's skeleton
  // (its description names it) and the props.
  EXPECT_EQ(static_cast<size_t>(AM_Manager::HierarchiesInUse()), 20 + GetParam().hierarchies);
  shelltest::ShutDownHarness();
}
// The first line of the list is the count. In the first row the comment, the indented line and the
// blank line do not use it up, so a count of 2 still reaches PropB. A count that is no number, or
// an empty list, loads nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PropHierarchyTable,
    ::testing::Values(
        PropCase{"2\nANIM\\PropA.HXD\n#comment\n\tindented\n\nANIM\\PropB.HXD\n", false, 2},
        PropCase{"1\r\nANIM\\PropA.HXD\r\nANIM\\PropB.HXD\r\n", false, 1},  // past the count
        PropCase{"x\nANIM\\PropA.HXD\n", false, 0},                         // bad count
        PropCase{"", false, 0}, PropCase{"1\nANIM\\PropA.HXD\n", true, 1}),
    CaseName());  // data too big: read from the hierarchy's own file
}  // namespace
