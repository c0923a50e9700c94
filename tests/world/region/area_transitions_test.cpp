/*
 * Drives the area transition state machine one Update at a time against fake ped, camera and
 * script services, and checks the door states it enters and what the services were told. The fakes
 * share one World through g_world: a test sets its answers before or between updates and reads its
 * counters afterwards. The fixture resets the game state, swaps the fakes in, then resets the
 * manager, so a test starts with an empty door trail. The tests outside the fixture check the
 * resets, script names, area lists, the extra scene and the current area without those fakes.
 */
#include "world/region/area_transitions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/user_input.h"
#include "app/game_state.h"
#include "platform/call_record.h"
#include "app/demo_providers.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rides.h"
#include "world/region/world_provider.h"
#include "tests/support/scoped_service.h"

namespace {

// What the services were asked, and what they answer.
struct World {
  CVector player{1.0f, 2.0f, 3.0f};
  float heading = 0.0f;
  bool black = false;
  bool scriptLoaded = false;
  bool scriptRunning = false;
  // The level StepAreaFade reports: 255 once a fade to black was asked for, 0 once a fade to clear
  // was.
  float fade = 0.0f;
  int fadesToBlack = 0;
  int fadesToClear = 0;
  std::vector<std::string> started;
  // Holds only the last teleport's position; placements tells whether there was more than one.
  CVector placed;
  int placements = 0;
  float depth = 0.0f;
};
// Points at the running fixture's world_. The fakes follow it without a null check, so it has to
// be set before the first service call reaches them.
World* g_world = nullptr;

// The test's answers over the demo's, which the state reset registers.
struct TestPeds : DemoPedProvider {
  bool PlayerPosition(CVector& out) override {
    out = g_world->player;
    return true;
  }
  float PlayerHeading() override { return g_world->heading; }
  float PlayerDepthBelowOrigin() override { return g_world->depth; }
  void TeleportPlayer(const CVector& at, float) override {
    g_world->placed = at;
    ++g_world->placements;
  }
};
struct TestCamera : DemoCameraProvider {
  bool ScreenBlack(bool& black) override {
    black = g_world->black;
    return true;
  }
  // A fade is over within this call, whatever duration is passed: the black flag and the level
  // jump to their end values. The state machine therefore finds the screen black at its next
  // question, and tests need no extra updates for the fade.
  void StartAreaFade(float, bool toBlack) override {
    if (toBlack) {
      ++g_world->fadesToBlack;
      g_world->black = true;
      g_world->fade = 255.0f;
    } else {
      ++g_world->fadesToClear;
      g_world->black = false;
      g_world->fade = 0.0f;
    }
  }
  float StepAreaFade() override { return g_world->fade; }
};
struct TestScripts : DemoScriptProvider {
  bool AreaScriptLoaded(int32_t) override { return g_world->scriptLoaded; }
  bool AreaScriptRunning() override { return g_world->scriptRunning; }
  // The name is copied into a string, so the caller's pointer need only live for the call.
  void StartAreaScript(const char* name) override { g_world->started.push_back(name); }
};

class AreaTransitionTest : public ::testing::Test {
 protected:
  // The fakes are declared before the guards that refer to them. Members are destroyed in reverse
  // order, so the guards let go while the fakes still exist.
  TestPeds peds_;
  TestCamera camera_;
  TestScripts scripts_;
  // Swapped in after the reset, which registers the game's providers.
  std::optional<ScopedService<PedService>> pedGuard_;
  std::optional<ScopedService<CameraService>> cameraGuard_;
  std::optional<ScopedService<ScriptService>> scriptGuard_;
  void SetUp() override {
    ResetAllGameState();
    g_world = &world_;
    // By now g_world is set, so a call that arrives as soon as a fake is registered finds its
    // answers.
    pedGuard_.emplace(&peds_);
    cameraGuard_.emplace(&camera_);
    scriptGuard_.emplace(&scripts_);
    AreaTransitionManager::Reset();
    plat::ClearRecordedCalls();
  }
  void TearDown() override { ResetAllGameState(); }

  // The door states the machine entered since SetUp's reset.
  static std::vector<std::string> DoorStates() {
    // The array is as long as the manager's own trail, and only the n entries it reports are read.
    // The numbers become strings so that a test can compare the path with a plain list.
    int32_t trail[AreaTransitionManager::kDoorStateTrail];
    const int32_t n =
        AreaTransitionManager::GetDoorStateTrail(trail, AreaTransitionManager::kDoorStateTrail);
    std::vector<std::string> states;
    for (int32_t i = 0; i < n; ++i) states.push_back(std::to_string(trail[i]));
    return states;
  }

  World world_;
};

TEST_F(AreaTransitionTest, SameAreaWithALoadedScriptGoes7To10To13WithoutFades) {
  world_.scriptLoaded = true;
  // The depth reappears in the final height: 30 for the spot, 0.5 for missing ground and 0.9 for
  // the depth give 31.4.
  world_.depth = 0.9f;
  AreaTransitionManager::RequestTransition(CVector(10, 20, 30), 0.0f, 0, nullptr);
  // A single update runs the whole path, because nothing on it has to wait for a fade or a script.
  AreaTransitionManager::Update();
  EXPECT_EQ(DoorStates(), (std::vector<std::string>{"1", "7", "10", "13", "0"}));
  EXPECT_EQ(world_.fadesToBlack + world_.fadesToClear, 0);
  EXPECT_TRUE(world_.started.empty());
  EXPECT_EQ(AreaTransitionManager::GetSceneLoadCount(), 1);  // no collision in memory
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
  // No ground under the point: half a unit above it, the player's origin
  // raised by its depth below it.
  EXPECT_FLOAT_EQ(world_.placed.z, 31.4f);
}

TEST_F(AreaTransitionTest, AnotherAreaFadesSwapsScriptsAndIgnoresALaterRequest) {
  SetAreaScriptName(5, "Library");
  AreaTransitionManager::RequestTransition(CVector(10, 20, 30), 1.0f, 5, nullptr);
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 2);
  EXPECT_TRUE(AreaTransitionManager::IsTransitionInProgress());
  // A request made while another is under way is dropped, not queued: the destination stays 5.
  AreaTransitionManager::RequestTransition(CVector(0, 0, 0), 0.0f, 9, nullptr);
  EXPECT_EQ(AreaTransitionManager::GetDestinationArea(), 5);

  float fraction = 0.0f;
  EXPECT_FALSE(AreaTransitionManager::GetCountdownFraction(&fraction));
  AreaTransitionManager::Update();  // the countdown starts
  ASSERT_TRUE(AreaTransitionManager::GetCountdownFraction(&fraction));
  EXPECT_FLOAT_EQ(fraction, 1.0f);
  // The countdown loses one step per update, so after kDefaultCountdown of them it has run out,
  // the state is 3 and there is no fraction to report.
  for (int i = 0; i < AreaTransitionManager::kDefaultCountdown; ++i)
    AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 3);
  EXPECT_FALSE(AreaTransitionManager::GetCountdownFraction(&fraction));
  EXPECT_EQ(world_.fadesToBlack, 1);
  AreaTransitionManager::Update();  // black: the screen effect, one more frame
  AreaTransitionManager::Update();  // the old script stops, the new one starts
  EXPECT_EQ(world_.started, (std::vector<std::string>{"Library"}));
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 8);
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 8);  // waits for the script
  // The signal is acted on by the next Update, which then goes from state 8 to 0 in one call,
  // since the fake's fade to clear ends at once.
  AreaTransitionManager::SignalAreaReady();
  AreaTransitionManager::Update();
  EXPECT_EQ(GetCurrentArea(), 5);
  EXPECT_EQ(world_.fadesToClear, 1);
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 0);
  EXPECT_EQ(world_.placements, 1);
}

// The fade settings an action track gives hold for one transition; the
// sound follows the countdown while it runs.
TEST_F(AreaTransitionTest, TheNextFadeSettingsHoldForOneTransitionAndTheSoundFollowsIt) {
  WorldProvider world;
  float value = -1.0f;
  EXPECT_FALSE(world.AreaTransitionFade(value));
  // False selects the countdown instead of the camera fade, 4 is its length in updates, and 250 is
  // the horizon distance, which holds at once, before any request.
  world.SetNextTransitionFade(false, 4, 0, 250);
  EXPECT_FLOAT_EQ(AreaTransitionManager::HorizonDistance(), 250.0f);
  AreaTransitionManager::RequestTransition(CVector(10, 20, 30), 0.0f, 5, nullptr);
  AreaTransitionManager::Update();
  AreaTransitionManager::Update();  // the countdown starts
  std::vector<float> heard;
  // The value is read before each update, so the first one heard is 4/4 and the last 1/4. At zero
  // the call returns false, so 0 itself is never heard.
  while (world.AreaTransitionFade(value)) {
    heard.push_back(value);
    AreaTransitionManager::Update();
  }
  EXPECT_EQ(heard, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));
  AreaTransitionManager::Update();
  AreaTransitionManager::Update();  // past the swap: the defaults are back
  EXPECT_FLOAT_EQ(AreaTransitionManager::HorizonDistance(), 180.0f);

  // A camera fade has no countdown for the sound to follow.
  AreaTransitionManager::Reset();
  // The first transition turned the fake screen black and was dropped before it faded back. The
  // flag is cleared by hand, so the screen is not black before the second transition asks for its
  // fade.
  world_.black = false;
  world.SetNextTransitionFade(true, 4, 0, 180);
  AreaTransitionManager::RequestTransition(CVector(10, 20, 30), 0.0f, 6, nullptr);
  AreaTransitionManager::Update();
  // The second update already reaches state 3, where the countdown above only started on its
  // second update.
  AreaTransitionManager::Update();
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 3);
  EXPECT_FALSE(world.AreaTransitionFade(value));
}

TEST_F(AreaTransitionTest, CameraControlSkipsTheFadesAndTheStreamingWait) {
  AreaTransitionManager::SetCameraControl(true);
  AreaTransitionManager::RequestTransition(CVector(1, 1, 1), 0.0f, 7, nullptr);
  AreaTransitionManager::Update();
  // Camera control does not skip the wait for the area script: state 8 holds until the ready
  // signal. The trail below lacks 2 and 3, the fade states, and 11, the streaming wait.
  EXPECT_EQ(AreaTransitionManager::GetDoorState(), 8);
  AreaTransitionManager::SignalAreaReady();
  AreaTransitionManager::Update();
  EXPECT_EQ(DoorStates(), (std::vector<std::string>{"1", "5", "6", "8", "9", "13", "0"}));
  EXPECT_EQ(world_.fadesToBlack + world_.fadesToClear, 0);
}

TEST_F(AreaTransitionTest, RequestsForAreasOutsideTheTableAreRefused) {
  AreaTransitionManager::RequestTransition(CVector(1, 1, 1), 0.0f, 64, nullptr);
  AreaTransitionManager::RequestTransition(CVector(1, 1, 1), 0.0f, -1, nullptr);
  EXPECT_FALSE(AreaTransitionManager::IsTransitionInProgress());
}

TEST_F(AreaTransitionTest, ADisabledManagerHoldsItsRequestUntilEnabledOrReset) {
  world_.scriptLoaded = true;
  AreaTransitionManager::SetEnabled(false);
  AreaTransitionManager::RequestTransition(CVector(10, 20, 30), 0.0f, 0, nullptr);
  AreaTransitionManager::Update();
  // A disabled Update enters no state at all, yet the request is kept and counts as a transition
  // in progress.
  EXPECT_TRUE(DoorStates().empty());
  EXPECT_TRUE(AreaTransitionManager::IsTransitionInProgress()) << "the request waits";
  AreaTransitionManager::SetEnabled(true);
  AreaTransitionManager::Update();
  EXPECT_EQ(DoorStates(), (std::vector<std::string>{"1", "7", "10", "13", "0"}));
  AreaTransitionManager::SetEnabled(false);
  // Reset also turns the manager back on, so a disabled state cannot carry over into the next
  // test.
  AreaTransitionManager::Reset();
  EXPECT_TRUE(AreaTransitionManager::IsEnabled());
}

TEST(AreaTransitionSwitchTest, AmbientPermissionOutlivesTheManagersReset) {
  ResetAllGameState();
  EXPECT_TRUE(AreAmbientTransitionsAllowed());
  SetAmbientTransitionsAllowed(false);
  // The permission belongs to the area state, not to the manager: this reset leaves it false, and
  // ResetAreaState puts it back to true.
  AreaTransitionManager::Reset();
  EXPECT_FALSE(AreAmbientTransitionsAllowed());
  ResetAreaState();
  EXPECT_TRUE(AreAmbientTransitionsAllowed());
}

// The sky's horizon lies where the manager's second further value says, 180 after a reset,
// not the service's fallback.
TEST(AreaTransitionSwitchTest, TheWorldAnswersTheHorizonDistanceFromTheManager) {
  ResetAllGameState();
  AreaTransitionManager::Reset();
  WorldProvider world;
  EXPECT_FLOAT_EQ(world.HorizonDistance(), 180.0f);
  EXPECT_FLOAT_EQ(AreaTransitionManager::HorizonDistance(), 180.0f);
}

TEST(AreaScriptNameTest, NamesUpToAHundredCharactersAreKept) {
  ResetAllGameState();
  const std::string hundred(100, 'a');
  SetAreaScriptName(3, hundred.c_str());
  EXPECT_EQ(std::string(GetAreaScriptName(3)), hundred);
  // A name one character over the limit is refused whole, not cut to 100. The different letter
  // would reveal a shortened copy.
  const std::string tooLong(101, 'b');
  SetAreaScriptName(3, tooLong.c_str());
  EXPECT_EQ(std::string(GetAreaScriptName(3)), hundred);
  SetAreaScriptName(3, "Pool");
  EXPECT_EQ(std::string(GetAreaScriptName(3)), "Pool");
  // A null name leaves the stored one alone; it does not clear it.
  SetAreaScriptName(3, nullptr);
  EXPECT_EQ(std::string(GetAreaScriptName(3)), "Pool");
  EXPECT_EQ(std::string(GetAreaScriptName(64)), "");
  // A write to an area below zero has no result to check; the test only needs the call to return.
  SetAreaScriptName(-1, "x");
  ResetAllGameState();
}

TEST(AreaListsTest, SoundAndDoorPlacementAreas) {
  EXPECT_TRUE(IsAreaInSoundList(26));
  // Area 15 is in the door placement list but not in this one, so the two functions cannot share a
  // list.
  EXPECT_FALSE(IsAreaInSoundList(15));
  EXPECT_TRUE(IsDoorPlacementArea(15));
  EXPECT_FALSE(IsDoorPlacementArea(50));
}

}  // namespace

namespace {
TEST(ExtraSceneTest, SetThenClearedBackToAreaOne) {
  ResetAllGameState();
  SetExtraScene(1, 2, 3, true, 7, true, -1, 40.0f);
  EXPECT_TRUE(g_ExtraScene.active);
  EXPECT_EQ(g_ExtraScene.area, -1);
  EXPECT_FLOAT_EQ(g_ExtraScene.radius, 40.0f);
  // Clearing does not bring back the -1 passed above: the area becomes 1, and both active and set
  // turn false.
  ClearExtraScene();
  EXPECT_FALSE(g_ExtraScene.active);
  EXPECT_EQ(g_ExtraScene.area, 1);
  EXPECT_FALSE(g_ExtraScene.set);
}
}  // namespace

TEST(AreaPropHookTest, PropAnimsAskTheRegistryForTheCurrentArea) {
  ScopedProvider<WorldService, WorldProvider> worldService_;
  ResetAreaState();
  const auto currentArea = [] {
    // Starts at -1, so an answer that never writes the area cannot pass for 12 or 0.
    int32_t area = -1;
    EXPECT_TRUE(svc::World().TransitionArea(area));
    return area;
  };
  SwitchCurrentArea(12);
  EXPECT_EQ(currentArea(), 12);
  SwitchCurrentArea(0);
  EXPECT_EQ(currentArea(), 0);
  ResetAreaState();
}
