/*
 * Sends button events through a chain of six handlers and checks who hears them, in what order,
 * and who ends the dispatch by consuming one. Fake player, cheat and camera services append to one
 * shared list, which a test then reads as the trace of its events. Further tests try the
 * conditions for player input one at a time, and turn gamepad and key states into menu answers and
 * chain events. The list, the switches and the input state are global, so set-up puts them back
 * before each test.
 */
#include "platform/clock_control.h"
#include "platform/input_control.h"
#include "app/core/user_input.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "tests/support/case_names.h"
#include "tests/app/core/input_services.h"

namespace in = plat::input;

namespace {

// What the services were asked, in order.
std::vector<std::string> g_seen;
// Switches read by the fakes below. By default a player exists, the camera lets presses pass and
// no button is locked.
bool g_playerExists = true;
bool g_cameraConsumesPresses = false;
// Null means that no button is locked. As a plain function pointer it takes only lambdas without
// captures.
bool (*g_buttonLocked)(int button) = nullptr;

struct FakePlayer : PedService {
  bool PlayerExists() override { return g_playerExists; }
  void ClearPlayerActionRequests() override { g_seen.push_back("clear"); }
  // Recorded as button and then kind: in these tests kind 2 comes from a press and kind 3 from a
  // release, so "request 8 2" is button 8 going down.
  void SetPlayerActionRequest(int button, int kind, bool locked) override {
    g_seen.push_back("request " + std::to_string(button) + " " + std::to_string(kind) +
                     (locked ? " locked" : ""));
  }
};
struct FakeButtonLock : ScriptService {
  bool IsPlayerButtonLocked(int button) override {
    return g_buttonLocked && g_buttonLocked(button);
  }
};
struct FakeCheats : GameplayService {
  void CheckCheatSequences(int pad) override { g_seen.push_back("cheat " + std::to_string(pad)); }
};
struct FakeCamera : CameraService {
  bool HandleInput(const UserInput& e) override {
    g_seen.push_back("camera " + std::to_string(e.button));
    // True consumes the event. A release, with value 0, is always consumed here, a press only when
    // the switch is set.
    return e.value <= 0.0f || g_cameraConsumesPresses;
  }
};

class UserInputTest : public ::testing::Test {
 protected:
  NeutralInputServices neutral_;
  FakePlayer player_;
  FakeButtonLock lock_;
  FakeCheats cheats_;
  FakeCamera camera_;
  // The guards are declared after the fakes they point to, so they are destroyed first and none is
  // left with a dead service.
  ScopedService<PedService> peds_{&player_};
  ScopedService<ScriptService> script_{&lock_};
  ScopedService<GameplayService> gameplay_{&cheats_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  void SetUp() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    plat::SetLogMuted(true);
    in::ResetInput();
    ResetControllerSettingsState();
    ResetPadState();
    ResetUserInputState();
    CFrameTimer::m_userPause = 0;
    g_seen.clear();
    g_playerExists = true;
    g_cameraConsumesPresses = false;
    g_buttonLocked = nullptr;
    // Comes after the resets, so each test starts with a newly set up chain and with its control
    // flags set.
    UserInputManager::Initialise();
  }
  void TearDown() override {
    ResetUserInputState();
    plat::SetLogMuted(false);
    in::ResetInput();
  }
};

TEST_F(UserInputTest, ChainRunsInItsFixedOrder) {
  const char* const kinds[] = {
      typeid(DemoModeUserInputHandler).name(),  typeid(DebugMenuUserInputHandler).name(),
      typeid(CheatCodeUserInputHandler).name(), typeid(MenuSystemUserInputHandler).name(),
      typeid(PlayerUserInputHandler).name(),    typeid(CameraUserInputHandler).name()};
  for (int k = 0; k < kUserInputHandlers; ++k) {
    ASSERT_NE(UserInputManager::s_handlers[k], nullptr);
    // Dereferencing the pointer yields the type of the handler object itself, so this compares the
    // order of the chain and not just its length.
    EXPECT_STREQ(typeid(*UserInputManager::s_handlers[k]).name(), kinds[k]) << k;
  }
  EXPECT_EQ(CreateUserInputHandler(6), nullptr);
  EXPECT_EQ(CreateUserInputHandler(-1), nullptr);

  // A press of a second pad reaches the cheat handler before the camera; a
  // press of the primary pad reaches the player before the camera.
  EXPECT_FALSE(UserInputManager::Dispatch(UserInput{2, 1.0f, kPadA}));
  EXPECT_FALSE(UserInputManager::Dispatch(UserInput{0, 1.0f, kPadB}));
  // The press on pad 2 makes no player request and the one on pad 0 no cheat check, while the
  // camera hears both. A is button 7 and B is button 8.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"cheat 2", "camera 7", "request 8 2", "camera 8"}));
}

TEST_F(UserInputTest, ConsumedEventGoesNoFurther) {
  g_cameraConsumesPresses = true;
  EXPECT_TRUE(UserInputManager::Dispatch(UserInput{0, 1.0f, kPadX}));
  // A release is consumed once the camera manager is there.
  EXPECT_TRUE(UserInputManager::Dispatch(UserInput{0, 0.0f, kPadX}));
  EXPECT_EQ(g_seen,
            (std::vector<std::string>{"request 6 2", "camera 6", "request 6 3", "camera 6"}));
  UserInputManager::Shutdown();
  // The same release was consumed a moment ago. With the chain shut down nothing takes it, and
  // nothing is added to the list.
  EXPECT_FALSE(UserInputManager::Dispatch(UserInput{0, 0.0f, kPadX}));
}

TEST_F(UserInputTest, ShopHoldClearsRequestsButTheCameraStillHears) {
  UserInputManager::SetShopControl(false);
  EXPECT_FALSE(UserInputManager::IsPlayerInputAllowed());
  // While input is held back, the player handler clears the pending requests instead of making
  // one. It does not consume the event, so the camera comes next.
  UserInputManager::Dispatch(UserInput{0, 1.0f, kPadA});
  EXPECT_EQ(g_seen, (std::vector<std::string>{"clear", "camera 7"}));
  // Set-up sets flags 1-4 back.
  UserInputManager::Initialise();
  EXPECT_TRUE(UserInputManager::IsPlayerInputAllowed());
}

TEST_F(UserInputTest, LockedButtonIsReleasedAndNoPlayerNoRequest) {
  // A press of a locked button is passed on as a release, kind 3, with the lock mark, so the
  // player does not act on it.
  g_buttonLocked = [](int button) { return button == kPadY; };
  UserInputManager::Dispatch(UserInput{0, 1.0f, kPadY});
  g_playerExists = false;
  // Without a player there is neither a request nor a clear, just the camera entry.
  UserInputManager::Dispatch(UserInput{0, 1.0f, kPadA});
  EXPECT_EQ(g_seen, (std::vector<std::string>{"request 9 3 locked", "camera 9", "camera 7"}));
}

TEST_F(UserInputTest, CheatsWaitForReleasesPausesAndOtherPads) {
  UserInputManager::Dispatch(UserInput{3, 0.0f, kPadA});
  CFrameTimer::m_userPause = 1;
  UserInputManager::Dispatch(UserInput{3, 1.0f, kPadA});
  CFrameTimer::m_userPause = 0;
  UserInputManager::Dispatch(UserInput{3, 1.0f, kPadA});
  // The release and the press during the pause reach the camera only. The third event, a press
  // with no pause, is the one that is checked for cheats.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"camera 7", "camera 7", "cheat 3", "camera 7"}));
}

struct AllowedCase {
  const char* name;
  int flag;  // a control flag to clear, or -1
  bool frontEnd;
  int32_t busy;
  int32_t streamingValue;
  bool allowed;
};

class AllowedTest : public UserInputTest, public ::testing::WithParamInterface<AllowedCase> {};

int32_t g_busy = 0;
int32_t g_streamingValue = -1;
bool g_frontEnd = false;

struct FakeGameState : ShellService {
  int32_t GameStateBusy() override { return g_busy; }
};
struct FakeStreaming : WorldService {
  int32_t StreamingReadRecordValue() override { return g_streamingValue; }
};
struct FakeFrontEnd : HudService {
  bool IsFrontEndActive() override { return g_frontEnd; }
};

TEST_P(AllowedTest, AllConditionsMustHold) {
  const AllowedCase& c = GetParam();
  // All three are set anew from the row, so nothing remains from an earlier one.
  g_busy = c.busy;
  g_streamingValue = c.streamingValue;
  g_frontEnd = c.frontEnd;
  FakeGameState gameState;
  FakeStreaming streaming;
  FakeFrontEnd frontEnd;
  ScopedService<ShellService> shell{&gameState};
  ScopedService<WorldService> world{&streaming};
  ScopedService<HudService> hud{&frontEnd};
  // With -1 the flags stay as Initialise has set them.
  if (c.flag >= 0) UserInputManager::s_controlFlags[c.flag] = 0;
  EXPECT_EQ(UserInputManager::IsPlayerInputAllowed(), c.allowed);
}

// Each row differs from all_clear in one value, so a failing row names the condition at fault. The
// streaming value is tried on both sides of its limit: 2999 still allows input and 3000 does not.
INSTANTIATE_TEST_SUITE_P(
    Table, AllowedTest,
    ::testing::Values(AllowedCase{"all_clear", -1, false, 0, -1, true},
                      AllowedCase{"player", kControlPlayer, false, 0, -1, false},
                      AllowedCase{"cutscene", kControlCutscene, false, 0, -1, false},
                      AllowedCase{"game_flow", kControlGameFlow, false, 0, -1, false},
                      AllowedCase{"gameplay", kControlGameplay, false, 0, -1, false},
                      AllowedCase{"front_end", -1, true, 0, -1, false},
                      AllowedCase{"busy", -1, false, 2, -1, false},
                      AllowedCase{"streaming_2999", -1, false, 0, 2999, true},
                      AllowedCase{"streaming_3000", -1, false, 0, 3000, false}),
    CaseName());

class MenuInputTest : public UserInputTest {
 protected:
  void SetUp() override {
    // Must come first, as it resets the input state and would undo the connection made below.
    UserInputTest::SetUp();
    in::ConnectGamepad(0, in::GamepadCaps{});
    EnumerateGameControllers();
  }
  static void Hold(uint16_t buttons, int16_t ly) {
    // Starts from an empty state, so whatever the caller does not pass is let go. Each call is one
    // dispatch, and a press or release is the difference between two calls.
    in::GamepadState st;
    st.buttons = buttons;
    st.thumbLY = ly;
    in::SetGamepadState(0, st);
    DispatchAllPadEvents();
  }
};

TEST_F(MenuInputTest, DownFromTheShoulderEvenWithTheStickUp) {
  // Up and down are answered separately: the shoulder gives down and the stick gives up, and
  // neither cancels the other.
  Hold(512, 32767);  // right shoulder, stick up
  EXPECT_TRUE(IsMenuDownPressed(kPrimaryPad));
  EXPECT_TRUE(IsMenuUpPressed(kPrimaryPad));
  Hold(0, -32768);
  EXPECT_TRUE(IsMenuDownPressed(kPrimaryPad));
  EXPECT_FALSE(IsMenuUpPressed(kPrimaryPad));
  Hold(4096, 0);  // A goes down
  EXPECT_TRUE(IsMenuAcceptPressed(kPrimaryPad));
  // The same state again is no new press: accept is true only in the dispatch in which the button
  // goes down.
  Hold(4096, 0);
  EXPECT_FALSE(IsMenuAcceptPressed(kPrimaryPad));
  Hold(0, 0);
  EXPECT_TRUE(IsMenuAcceptReleased(kPrimaryPad));
  Hold(8192, 0);  // B
  EXPECT_TRUE(IsMenuBackPressed(kPrimaryPad));
}

TEST_F(MenuInputTest, ArrowKeysOnTheKeyboardRecord) {
  InitKeyboardAndMouse();
  // Key 28 answers as accept and key 205 as right, although the question is put to the primary pad
  // and its gamepad is idle.
  in::SetKey(28, true);
  in::SetKey(205, true);
  DispatchAllPadEvents();
  EXPECT_TRUE(IsMenuAcceptPressed(kPrimaryPad));
  EXPECT_TRUE(IsMenuRightPressed(kPrimaryPad));
  EXPECT_FALSE(IsMenuLeftPressed(kPrimaryPad));
}

TEST_F(MenuInputTest, PadEventsReachTheChain) {
  Hold(4096, 0);
  Hold(0, 0);
  // One press and one release make one event each, and both go through the player handler before
  // the camera.
  EXPECT_EQ(g_seen,
            (std::vector<std::string>{"request 7 2", "camera 7", "request 7 3", "camera 7"}));
}

}  // namespace
