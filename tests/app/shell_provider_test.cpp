// The shell's answers: a game loaded from the menus ends the play pass and
// restarts with the load still pending; the input manager's flags, the pause
// and the restart reasons the missions hand over; the area list the world
// answers from.
#include "app/shell_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acttree/nodes/butes_tree.h"
#include "app/game_world_provider.h"
#include "app/core/frame_timer.h"
#include "app/core/user_input.h"
#include "app/game_logic.h"
#include "app/game_loop.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "gameplay/poi_manager.h"
#include "gameplay/surface_table.h"
#include "world/entities/poi_lists.h"
#include "world/entities/points_of_interest.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"
#include "world/region/area_transitions.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "platform/call_record.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/paths_control.h"
#include "render/renderer_frame.h"
#include "render/rw_camera.h"
#include "story/save/save_game_mgr.h"

namespace {

// The request works through two flags raised together: restart makes IsQuitOrRestartRequested true
// and so ends the pass, and restartPending says that a load is waiting. quit has to stay 0, since
// the pass ends in a restart and not in leaving the game.
TEST(ShellProviderTest, ALoadedGamesRestartEndsThePassWithTheLoadPending) {
  ResetAllGameState();
  ShellProvider shell;
  EXPECT_FALSE(IsQuitOrRestartRequested());
  shell.RequestLoadRestart();
  EXPECT_TRUE(IsQuitOrRestartRequested());
  EXPECT_EQ(CurrentFrontEnd().restart, 1);
  EXPECT_EQ(CurrentFrontEnd().restartPending, 1) << "so the story's intro does not play";
  EXPECT_EQ(CurrentFrontEnd().quit, 0);
  ResetAllGameState();
  EXPECT_FALSE(IsQuitOrRestartRequested());
}

// PlayerInputAllowed is true only while none of the flags tried here is off. Each one is turned
// off alone and given back before the next, so that every false answer has a single cause.
TEST(ShellProviderTest, PlayerInputFollowsTheInputManagersControlFlags) {
  ResetAllGameState();
  ShellProvider shell;
  EXPECT_TRUE(shell.PlayerInputAllowed());
  shell.SetPlayerInputControl(false);
  EXPECT_EQ(UserInputManager::s_controlFlags[kControlPlayer], 0);
  EXPECT_FALSE(shell.PlayerInputAllowed());
  shell.SetPlayerInputControl(true);
  EXPECT_TRUE(shell.PlayerInputAllowed());
  shell.SetGameFlowControl(false);
  EXPECT_FALSE(shell.PlayerInputAllowed()) << "a mission being left holds the game flow";
  shell.SetGameFlowControl(true);
  // This flag is cleared on the input manager itself, past the shell, which shows that the shell
  // reads the manager's flags and keeps no copy of what it was told.
  UserInputManager::SetCutsceneControl(false);
  EXPECT_FALSE(shell.PlayerInputAllowed()) << "every flag counts, not only the two set here";
  ResetAllGameState();
}

TEST(ShellProviderTest, TheGameIsPausedWhileAnyOfTheFrameTimersPausesIsSet) {
  ResetAllGameState();
  ShellProvider shell;
  EXPECT_FALSE(shell.GamePaused());
  CFrameTimer::m_userPause = 1;
  EXPECT_TRUE(shell.GamePaused());
  // The user pause is cleared first, so the inactive window's pause has to give the answer alone.
  CFrameTimer::m_userPause = 0;
  CFrameTimer::m_inactiveWindowPause = 1;
  EXPECT_TRUE(shell.GamePaused());
  ResetAllGameState();
}

// The reasons have a rank: busted wins whatever else is set, and passedOut raises a death from 5
// to 6. With none set the reason is kRestartStay.
TEST(ShellProviderTest, AFailedMissionsReasonsBecomeTheRestartReason) {
  struct Case {
    bool busted, dead, passedOut;
    uint8_t reason;
  };
  const Case cases[] = {
      {true, true, true, kRestartMissionArrested},
      {false, true, true, 6},
      {false, true, false, 5},
      {false, false, false, kRestartStay},
  };
  ShellProvider shell;
  for (const Case& c : cases) {
    // Each row starts from reset state, so a reason left by the row before cannot pass for this
    // row's answer.
    ResetAllGameState();
    shell.SetMissionRestartReasons(c.busted, c.dead, c.passedOut);
    EXPECT_EQ(g_RestartReason, c.reason) << c.busted << c.dead << c.passedOut;
  }
  ResetAllGameState();
}

// What the area switch asks of the effects and the script effects, in order.
struct AreaSwitchRecord {
  // Both recorders below write to this one list, which is what makes the order between calls to
  // two different services comparable.
  std::vector<std::string> steps;
};
class RecordingEffects : public EffectService {
 public:
  explicit RecordingEffects(AreaSwitchRecord& r) : r_(r) {}
  void ResetEffects() override { r_.steps.push_back("effects dropped"); }
  void ResetImpactRings() override { r_.steps.push_back("rings reset"); }

 private:
  AreaSwitchRecord& r_;
};
class RecordingGameplay : public GameplayService {
 public:
  explicit RecordingGameplay(AreaSwitchRecord& r) : r_(r) {}
  void AreaEntered(int32_t area) override {
    // The current area is read at the moment of the call, so the text tells whether the switch had
    // happened yet: "to 2 from 0" is before it, "to 2 from 2" after it.
    r_.steps.push_back("script effects to " + std::to_string(area) + " from " +
                       std::to_string(GetCurrentArea()));
  }

 private:
  AreaSwitchRecord& r_;
};

TEST(ShellProviderTest, AnAreaSwitchHandsTheScriptEffectsTheNewAreaFirst) {
  ResetAllGameState();
  AreaSwitchRecord record;
  RecordingEffects effects{record};
  RecordingGameplay gameplay{record};
  ShellProvider shell;
  // The guards are declared after the services they are given, so they are destroyed first, while
  // those services still exist.
  ScopedService<EffectService> fx{&effects};
  ScopedService<GameplayService> game{&gameplay};
  ScopedService<ShellService> guard{&shell};
  ASSERT_EQ(GetCurrentArea(), 0);
  SwitchCurrentArea(2);
  EXPECT_EQ(GetCurrentArea(), 2);
  // The script effects switch before the area does; the world tells them
  // again once it has.
  const std::vector<std::string> expected{"script effects to 2 from 0", "rings reset",
                                          "script effects to 2 from 2"};
  // The whole list is compared, so a ResetEffects call during the switch would fail here as well:
  // "effects dropped" is not among the expected steps.
  EXPECT_EQ(record.steps, expected);

  record.steps.clear();
  SwitchCurrentArea(2);
  EXPECT_TRUE(record.steps.empty()) << "no switch into the area already current";
  ResetAllGameState();
}

class StartUpLoadTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::clock::Reset();
    CFrameTimer::Initialise();
    // root_ comes from the base fixture, so its SetUp has to run before the save folder is set and
    // the save manager started.
    plat::SetSaveFolder(root_ + "/saves");
    g_pMainCamera = CreateMainCamera(640, 480, true);
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
    // Calls made by the set-up are dropped, so the passes searched for in the test belong to the
    // start-up load.
    plat::ClearRecordedCalls();
  }
  void TearDown() override {
    plat::SetSaveFolder("");
    // The game's state is reset before the base fixture's teardown, the reverse of the order in
    // SetUp.
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
};

// With nothing saved the check runs a step per frame until it has made the
// slot table, and the front end's drawing closes with every frame shown.
TEST_F(StartUpLoadTest, TheGamesShellRunsTheStartUpLoadsFramesToTheEnd) {
  ShellProvider shell;
  ScopedService<ShellService> guard{&shell};
  // The count is compared with its value before the load, so it need not start from zero.
  const uint32_t before = GetRendererFrameCount();
  CSaveGameMgr::RunStartupLoad();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateIdle);
  EXPECT_GE(GetRendererFrameCount(), before + 1);
  EXPECT_EQ(GetRendererFrameState(), kFrameNone) << "no frame is left open";
  EXPECT_FALSE(IsRenderTargetInUse());
  const auto calls = plat::RecordedCalls();
  const auto first = std::find(calls.begin(), calls.end(), "Begin2DFrontEndPass");
  const auto last = std::find(calls.begin(), calls.end(), "End2DFrontEndPass");
  ASSERT_NE(first, calls.end());
  ASSERT_NE(last, calls.end());
  EXPECT_LT(first, last);
  // The search stops at the first closing call, so finding BeginRendering proves that the camera
  // was opened inside the first front-end pass and not merely somewhere in the run.
  EXPECT_NE(std::find(first, last, "RwCamera::BeginRendering"), last);
}

TEST(GameWorldProviderTest, TheWorldAnswersFromTheGamesAreaList) {
  ResetAllGameState();
  GameWorldProvider world;
  EXPECT_EQ(world.AreaCodeFromName("MainMap"), 0);
  // A round trip: the name the game's list gives for 22 must lead back to 22, without the test
  // spelling that name.
  EXPECT_EQ(world.AreaCodeFromName(GetAreaName(22)), 22);
  EXPECT_EQ(world.AreaCodeFromName("NoSuchArea"), -1);
  EXPECT_EQ(world.AreaCodeFromName(nullptr), -1);
  struct Case {
    int32_t area;
    bool exterior;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{22, true},
                        Case{42, true}, Case{63, false}, Case{64, false}, Case{-1, false}})
    EXPECT_EQ(world.IsExteriorArea(c.area), c.exterior) << c.area;

  // The area starts at -1, so an answer of true that leaves it unwritten fails the next check.
  int32_t area = -1;
  EXPECT_TRUE(world.CurrentAreaKnown(&area));
  EXPECT_EQ(area, GetCurrentArea());
  SwitchCurrentArea(2);
  EXPECT_TRUE(world.CurrentAreaKnown(&area));
  EXPECT_EQ(area, 2);
  EXPECT_FALSE(world.CurrentAreaIsExterior());
  EXPECT_FALSE(world.CurrentAreaIsExteriorForPeds());
  SwitchCurrentArea(0);
  EXPECT_TRUE(world.CurrentAreaIsExterior());
  EXPECT_TRUE(world.CurrentAreaIsExteriorForPeds());
  ResetAllGameState();
}

TEST(GameWorldProviderTest, AScriptFindsAPointOfInterestByItsOwnNameOrItsListsName) {
  ResetAllGameState();
  CPOIStore::ResetState();
  GameWorldProvider world;
  ASSERT_NE(CPOIStore::AddList(-1, ComputeNameHash("yard"), 0, 0), nullptr);
  CStaticPOI* first = CPOIStore::AddPoi();
  CStaticPOI* second = CPOIStore::AddPoi();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Points are matched by the hash of their name. The first point gets no name here, so "yard" has
  // to be found through the list, whose first point is the answer, while "bench" finds the second
  // point directly.
  second->nameKey = ComputeNameHash("bench");
  const int32_t listFirst = world.FindPoi("yard");
  EXPECT_GE(listFirst, 0);
  EXPECT_EQ(CPOIStore::GetPoi(listFirst), first);
  EXPECT_EQ(CPOIStore::GetPoi(world.FindPoi("bench")), second);
  EXPECT_EQ(world.FindPoi("nowhere"), -1);
  EXPECT_EQ(world.FindPoi(nullptr), -1);
  CPOIStore::ResetState();
  ResetAllGameState();
}

TEST(GameWorldProviderTest, AModelsOwnObjectSetHoldsTheItemLimit) {
  ResetAllGameState();
  CModelInfo::Initialise();
  ASSERT_NE(CModelInfo::AddSimpleModel(300, "marble"), nullptr);
  ASSERT_NE(CModelInfo::AddSimpleModel(301, "plain"), nullptr);
  ObjectButes set;
  // The limit is read from the set's image: the 4 written at 52 is the count ObjectCountLimit
  // hands back for model 300.
  set.Image().Set<int32_t>(52, 4);
  CModelInfo::GetModelInfo(300)->objectButes = &set;
  GameWorldProvider world;
  int32_t count = -1;
  EXPECT_TRUE(world.ObjectCountLimit(300, &count));
  EXPECT_EQ(count, 4);
  // Set back to -1 so the last check can show that the three refused calls, for a model without a
  // set and for two bad model numbers, leave the caller's value alone.
  count = -1;
  EXPECT_FALSE(world.ObjectCountLimit(301, &count)) << "no set of its own: no limit";
  EXPECT_FALSE(world.ObjectCountLimit(-1, &count));
  EXPECT_FALSE(world.ObjectCountLimit(12345678, &count));
  EXPECT_EQ(count, -1);
  // The set lives on this test's stack and the model info holds its address, so the link is cut
  // while the set is still alive.
  CModelInfo::GetModelInfo(300)->objectButes = nullptr;
  ResetAllGameState();
}

TEST(GameWorldProviderTest, TheSurfaceTableGivesAHardnessOnlyForANamedOne) {
  ResetAllGameState();
  GameWorldProvider world;
  int32_t hardness = -7;
  EXPECT_FALSE(world.SurfaceHardness(0, &hardness)) << "no table loaded";
  // Surfaces are numbered from 0 in the order of the rows after the heading: concrete is 0 with
  // HARD giving 3, grass is 1 with soft giving 1. The row with the unknown word BOUNCY does not
  // fail the parse; it keeps number 2 but has no hardness to give.
  ASSERT_TRUE(
      CSurfaceHardness::ParseText("Surface Hardness\nconcrete HARD\ngrass soft\nodd BOUNCY\n"));
  EXPECT_TRUE(world.SurfaceHardness(0, &hardness));
  EXPECT_EQ(hardness, 3);
  EXPECT_TRUE(world.SurfaceHardness(1, &hardness));
  EXPECT_EQ(hardness, 1);
  // An odd starting value shows that a refused surface, whether unnamed, negative or past the
  // table, leaves the output untouched.
  hardness = -7;
  EXPECT_FALSE(world.SurfaceHardness(2, &hardness)) << "an unnamed hardness";
  EXPECT_FALSE(world.SurfaceHardness(-1, &hardness));
  EXPECT_FALSE(world.SurfaceHardness(100000, &hardness));
  EXPECT_EQ(hardness, -7);
  ResetAllGameState();
}

}  // namespace
