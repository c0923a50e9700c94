#include "frontend/screens/controls_screen.h"

#include <gtest/gtest.h>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/menu_input.h"

namespace {

class ControlsRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 1000;
  }
  void TearDown() override { ResetAllGameState(); }
  void Clear() {
    g_pads[0].previous = PadStateBlock{};
    g_pads[0].current = PadStateBlock{};
  }
  // One frame of the row with a pad button going down.
  bool Press(FEControls::CControlOption& row, int button) {
    CFrameTimer::m_gameTimeMs += 500;
    Clear();
    g_pads[0].current.actions[button] = 1.0f;
    ReadMenuInput();
    const bool done = row.HandleInput(-1);
    Clear();
    ReadMenuInput();
    return done;
  }
  // One frame with a pad button let go.
  bool Release(FEControls::CControlOption& row, int button) {
    Clear();
    g_pads[0].previous.actions[button] = 1.0f;
    ReadMenuInput();
    const bool done = row.HandleInput(-1);
    Clear();
    return done;
  }
};

TEST_F(ControlsRowsTest, BindingAKeyAnotherButtonHeldGivesThatButtonTheOldKey) {
  constexpr int32_t kOld = 20, kTaken = 30;
  CControllerSettings::s_keyMap[5] = kOld;
  CControllerSettings::s_keyMap[8] = kTaken;
  FEControls::DIButtonMap row(5);
  Clear();
  EXPECT_FALSE(row.HandleInput(-1)) << "nothing pressed: still listening";
  g_pads[0].current.keys[kTaken] = 0x80;
  EXPECT_TRUE(row.HandleInput(-1));
  EXPECT_EQ(CControllerSettings::s_keyMap[5], kTaken);
  EXPECT_EQ(CControllerSettings::s_keyMap[8], kOld);
  int holders = 0;
  for (int32_t code : CControllerSettings::s_keyMap) holders += code == kTaken;
  EXPECT_EQ(holders, 1);
  // The live states follow the codes.
  EXPECT_EQ(g_pads[0].current.keys[kOld], 0x80);
  EXPECT_EQ(g_pads[0].current.keys[kTaken], 0);
}

TEST_F(ControlsRowsTest, ButtonRowsOutOfRangeFinishWithoutBinding) {
  int32_t before[kKeyMapActions];
  std::copy(std::begin(CControllerSettings::s_keyMap), std::end(CControllerSettings::s_keyMap),
            before);
  g_pads[0].current.keys[30] = 0x80;
  for (int button : {-1, kKeyMapActions}) {
    FEControls::DIButtonMap row(button);
    EXPECT_TRUE(row.HandleInput(-1));
  }
  FEControls::XButtonMap noPad(0);
  EXPECT_TRUE(noPad.HandleInput(-1)) << "no XInput pad";
  EXPECT_TRUE(
      std::equal(std::begin(before), std::end(before), std::begin(CControllerSettings::s_keyMap)));
}

struct SensitivityCase {
  float start;
  int button;
  int presses;
  float shown;
};

TEST_F(ControlsRowsTest, SensitivityStepsByATenthWithinItsBounds) {
  const SensitivityCase cases[] = {
      {0.6f, kPadDpadLeft, 5, 0.4f},
      {4.8f, kPadDpadRight, 5, 5.0f},
      {1.0f, kPadDpadRight, 3, 1.3f},
  };
  for (const SensitivityCase& c : cases) {
    CControllerSettings::s_mouseSensitivity = c.start;
    CControllerSettings::s_savedSensitivity = -1.0f;
    FEControls::CMouseSensitivityOption row;
    row.Refresh();
    for (int i = 0; i < c.presses; ++i) EXPECT_FALSE(Press(row, c.button));
    EXPECT_FLOAT_EQ(row.value, c.shown) << c.start;
    // Back shows the stored value again; accept stores it.
    EXPECT_TRUE(Press(row, kPadB));
    EXPECT_FLOAT_EQ(row.value, c.start);
    for (int i = 0; i < c.presses; ++i) Press(row, c.button);
    EXPECT_TRUE(Release(row, kPadA));
    EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, c.shown);
  }
}

TEST_F(ControlsRowsTest, APositiveOverrideSensitivityIsTheOneShownAndStored) {
  CControllerSettings::s_mouseSensitivity = 1.0f;
  CControllerSettings::s_savedSensitivity = 2.0f;
  FEControls::CMouseSensitivityOption row;
  row.Refresh();
  EXPECT_FLOAT_EQ(row.value, 2.0f);
  Press(row, kPadDpadRight);
  EXPECT_TRUE(Release(row, kPadA));
  EXPECT_FLOAT_EQ(CControllerSettings::s_savedSensitivity, 2.1f);
  EXPECT_FLOAT_EQ(CControllerSettings::s_mouseSensitivity, 1.0f);
}

TEST_F(ControlsRowsTest, SteeringFlagsToggleAndAreStoredOnAccept) {
  for (bool vehicle : {true, false}) {
    uint8_t& stored = vehicle ? CControllerSettings::s_camControlSteering
                              : CControllerSettings::s_lockMovementDir;
    stored = 0;
    FEControls::CSteeringFlagOption row(vehicle);
    row.Refresh();
    EXPECT_FALSE(Press(row, kPadDpadLeft));
    EXPECT_EQ(row.value, 1);
    EXPECT_TRUE(Press(row, kPadB));
    EXPECT_EQ(row.value, 0) << "back shows the stored flag";
    EXPECT_EQ(stored, 0);
    Press(row, kPadDpadRight);
    EXPECT_TRUE(Release(row, kPadA));
    EXPECT_EQ(stored, 1);
  }
}

TEST_F(ControlsRowsTest, AResetTakesTheAcceptReleaseAndBackLeavesTheMap) {
  CControllerSettings::s_keyMap[3] = 99;
  FEControls::CResetKeyMapOption row(false);
  EXPECT_FALSE(Press(row, kPadA)) << "the press alone does nothing";
  EXPECT_TRUE(Press(row, kPadB));
  EXPECT_EQ(CControllerSettings::s_keyMap[3], 99);
  EXPECT_TRUE(Release(row, kPadA));
  EXPECT_EQ(CControllerSettings::s_keyMap[3], kDefaultKeyMap[3]);

  CControllerSettings::s_padMasks[2] = 0x4000;
  FEControls::CResetKeyMapOption pads(true);
  EXPECT_TRUE(Release(pads, kPadA));
  EXPECT_EQ(CControllerSettings::s_padMasks[2], kDefaultPadMasks[2]);
}

}  // namespace
