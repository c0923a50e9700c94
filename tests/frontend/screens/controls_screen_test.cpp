/*
 * Tests the controls screen at two levels: single option rows fed with input directly, and the
 * whole screen, which hands input to the selected row while that row is being edited. A row keeps
 * a working value apart from the stored setting: back shows the stored one again, and letting go
 * of accept writes the new one. Tests put buttons into the pad records and call ReadMenuInput
 * before a row or the screen looks at them, while key binding reads the pad's key states itself.
 * The screen tests also need a text archive and a save folder, for the shown values and the
 * settings file.
 */
#include "frontend/screens/controls_screen.h"

#include <gtest/gtest.h>

#include "app/core/controller_settings.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/game_state.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "tools/lib/text_archive_writer.h"

namespace {

class ControlsRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    CFrameTimer::m_gameTimeMs = 1000;
  }
  void TearDown() override { ResetAllGameState(); }
  // Blanks both the previous and the current state, so no button counts as pressed or released.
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
    // Down before and up now makes a release. Accept acts on this edge in the option rows, while
    // the direction buttons and back act on the press.
    Clear();
    g_pads[0].previous.actions[button] = 1.0f;
    ReadMenuInput();
    const bool done = row.HandleInput(-1);
    Clear();
    return done;
  }
};

// Button 5 holds code 20 and button 8 holds 30. Pressing key 30 for button 5 swaps them, so no
// button loses its key and no code is held twice. The key states swap as well: the 0x80 set at 30
// ends up at 20.
TEST_F(ControlsRowsTest, BindingAKeyAnotherButtonHeldGivesThatButtonTheOldKey) {
  constexpr int32_t kOld = 20, kTaken = 30;
  CControllerSettings::s_keyMap[5] = kOld;
  CControllerSettings::s_keyMap[8] = kTaken;
  FEControls::DIButtonMap row(5);
  Clear();
  EXPECT_FALSE(row.HandleInput(-1)) << "nothing pressed: still listening";
  // 0x80 marks the key as down.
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

// The two indexes lie just outside the valid range, 0 to kKeyMapActions - 1. Key 30 is held
// throughout, so a row that did listen would bind it. Finishing at once matters, as a row that can
// never bind would otherwise keep the input for good.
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

// Five steps down from 0.6 would reach 0.1 but stop at 0.4; five up from 4.8 would reach 5.3 but
// stop at 5.0. Three up from 1.0 stay inside the bounds and give 1.3.
TEST_F(ControlsRowsTest, SensitivityStepsByATenthWithinItsBounds) {
  const SensitivityCase cases[] = {
      {0.6f, kPadDpadLeft, 5, 0.4f},
      {4.8f, kPadDpadRight, 5, 5.0f},
      {1.0f, kPadDpadRight, 3, 1.3f},
  };
  for (const SensitivityCase& c : cases) {
    CControllerSettings::s_mouseSensitivity = c.start;
    // Only a positive value here overrides the mouse sensitivity, so -1 makes the row work on the
    // plain setting.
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

// The row stores to the same place it read from: 2.0 plus one step gives 2.1 in the override, and
// the plain setting keeps its 1.0.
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

// With only two values, left and right both flip the flag. The stored byte changes on the release
// of accept and not before.
TEST_F(ControlsRowsTest, SteeringFlagsToggleAndAreStoredOnAccept) {
  for (bool vehicle : {true, false}) {
    // The constructor argument decides which of the two settings the row edits, so the same checks
    // run on both.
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

// The constructor argument picks what is reset: false the key map, true the pad masks. Each is
// first given another value so that the return to the default shows.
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

// The screen over a small text table, pad 0 with one joystick of two axes,
// one hat and four buttons.
class ControlsScreenTest : public TempDataRootTest {
 protected:
  // The base goes first because it provides `root_`. The archive has to be on disk before the text
  // database lists and loads it.
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::SetSaveFolder(root_ + "/saves");
    CFrameTimer::m_gameTimeMs = 1000;
    ASSERT_TRUE(WriteTextArchive(
        root_, "AMERICAN",
        {{"general.bin", textfixture::Table({{"DIBUTTON_30", u"K30"},
                                             {"DIBUTTON_JOYAXIS_POS", u"AxP"},
                                             {"DIBUTTON_JOYAXIS_NEG", u"AxN"},
                                             {"DIBUTTON_JOYPOV_DOWN", u"PovD"},
                                             {"DIBUTTON_JOYPOV_UP", u"PovU"},
                                             {"DIBUTTON_JOYBUTTON", u"Btn"},
                                             {"Button_Listening", u"..."},
                                             {"XBUTTON_1000", u"XA"},
                                             {"Enable_Xinput_Yes", u"Yes"},
                                             {"Enable_Xinput_No", u"No"},
                                             {"Reset_Mapping_Confirm", u"Sure?"}})}}));
    CTextDatabase::CreateArchiveDirectory();
    CTextDatabase::LoadGeneral();
    g_pads[0].controllerCount = 1;
    // These counts fix the joystick code layout: two axes take two codes each, 0 to 3, the hat
    // takes 4 to 7, and the buttons start at 8.
    g_pads[0].controllers[0].axes = 2;
    g_pads[0].controllers[0].hats = 1;
    g_pads[0].controllers[0].buttons = 4;
  }
  void TearDown() override {
    ResetAllGameState();
    plat::SetSaveFolder("");
    TempDataRootTest::TearDown();
  }
  static std::u16string Value(const FEControls::CControlOption& row, bool selected) {
    // Zero-filled, so a row that writes nothing reads as an empty string.
    char16_t text[64] = {};
    row.GetValueText(text, 64, selected);
    return text;
  }
  // Covers all pads, since some tests use pad 2 as the XInput pad.
  void Clear() {
    for (CPad& p : g_pads) {
      p.previous = PadStateBlock{};
      p.current = PadStateBlock{};
    }
  }
  // One frame of the screen with a button going down (or, released, let go).
  void Frame(FEControls& screen, int button, bool released = false) {
    CFrameTimer::m_gameTimeMs += 500;
    Clear();
    if (button >= 0) (released ? g_pads[0].previous : g_pads[0].current).actions[button] = 1.0f;
    ReadMenuInput();
    screen.Update();
  }
};

struct ValueCase {
  const char* name;
  int32_t code;
  const char16_t* shown;
};

// A keyboard code becomes part of the text key, 30 giving DIBUTTON_30. Joystick codes are counted
// from kFirstControllerCode: axis 1 negative is 1 * 2 + 1 = 3, and the first button is 2 * 2 + 4 =
// 8.
TEST_F(ControlsScreenTest, KeyboardRowsNameKeysAndDescribeJoystickInputs) {
  constexpr int32_t kJoy = kFirstControllerCode;
  const ValueCase cases[] = {
      {"key", 30, u"K30"},
      {"axis 0 positive", kJoy + 0, u"AxP"},
      {"axis 1 negative", kJoy + 3, u"AxN"},
      {"hat down", kJoy + 4, u"PovD"},
      {"hat up", kJoy + 5, u"PovU"},
      {"button", kJoy + 8, u"Btn"},
  };
  FEControls::DIButtonMap row(5);
  for (const ValueCase& c : cases) {
    CControllerSettings::s_keyMap[5] = c.code;
    EXPECT_EQ(Value(row, false), std::u16string(c.shown)) << c.name;
  }
  row.listening = 1;
  EXPECT_EQ(Value(row, true), u"...");
  EXPECT_EQ(Value(row, false), u"Btn") << "only the selected row listens";
}

// A pad mask is looked up by its hex digits, 0x1000 giving XBUTTON_1000. The two steering rows
// hold the same value 1 yet show opposite words, so the stored flag cannot be read off the text
// alone.
TEST_F(ControlsScreenTest, TheOtherRowsShowTheirChoices) {
  CControllerSettings::s_padMasks[3] = 0x1000;
  FEControls::XButtonMap pad(3);
  EXPECT_EQ(Value(pad, false), u"XA");

  FEControls::CCamControlSteeringOption vehicle;
  FEControls::CLockMovementDirOption foot;
  vehicle.value = foot.value = 1;
  EXPECT_EQ(Value(vehicle, false), u"Yes");
  EXPECT_EQ(Value(foot, false), u"No") << "the on-foot lock reads the other way";
  EXPECT_EQ(vehicle.GetRowHeight(), 25.0f);
  EXPECT_EQ(foot.GetRowHeight(), 15.0f);

  FEControls::CMouseSensitivityOption sensitivity;
  sensitivity.value = 1.3f;
  EXPECT_EQ(Value(sensitivity, false), u"1.3");

  FEControls::CResetKeyMapOption reset(false);
  EXPECT_EQ(Value(reset, false), u"");
  reset.listening = 1;
  EXPECT_EQ(Value(reset, true), u"Sure?");
}

// The accept press that opened the screen is let go only once the screen is up, so the first
// release is swallowed. After the move down, the next release starts editing row 1, the
// sensitivity row.
TEST_F(ControlsScreenTest, TheOpeningAcceptReleaseDoesNotStartEditing) {
  FEControls screen;
  screen.Open();
  ASSERT_EQ(screen.keyboardList.GetCount(), kControlsKeyboardRows);
  ASSERT_EQ(screen.xinputList.GetCount(), kControlsXInputRows);
  Frame(screen, kPadA, true);
  EXPECT_EQ(screen.editing, 0);
  Frame(screen, kPadDpadDown);
  EXPECT_EQ(screen.keyboardList.GetSelected(), 1);
  Frame(screen, kPadA, true);
  EXPECT_EQ(screen.editing, 1);
  EXPECT_EQ(screen.sensitivity.listening, 1);
  // The row takes the input now: back ends its edit, not the screen.
  Frame(screen, kPadB);
  EXPECT_EQ(screen.editing, 0);
  EXPECT_EQ(screen.sensitivity.listening, 0);
}

TEST_F(ControlsScreenTest, TheBarMovesOnlyWithAnXInputPad) {
  FEControls screen;
  screen.Open();
  Frame(screen, kPadDpadRight);
  EXPECT_EQ(screen.Page(), 0) << "no XInput pad";

  g_pads[2].isXInput = 1;
  // Opened again because the screen looks for an XInput pad when it opens; marking the record
  // alone would not unlock the second page.
  screen.Open();
  EXPECT_EQ(screen.xinputPad, 2);
  Frame(screen, kPadDpadRight);
  EXPECT_EQ(screen.Page(), 1);
  EXPECT_EQ(&screen.CurrentList(), &screen.xinputList);
}

TEST_F(ControlsScreenTest, TheXInputSwitchChoosesThePlayingPad) {
  g_pads[2].isXInput = 1;
  FEControls screen;
  screen.Open();
  EXPECT_EQ(screen.enableXInput.value, 0);
  Frame(screen, kPadDpadRight);
  // Puts the screen into the state that accepting row 1 of the XInput list would give: the row
  // listening, the screen editing and the selection on that row. All three have to agree for the
  // input to reach the switch.
  screen.enableXInput.listening = 1;
  screen.editing = 1;
  screen.xinputList.selected = 1;
  Frame(screen, kPadDpadLeft);
  EXPECT_EQ(screen.enableXInput.value, 1);
  Frame(screen, kPadA, true);
  EXPECT_EQ(screen.editing, 0);
  EXPECT_EQ(GetPrimaryPadIndex(), 2);
  EXPECT_EQ(GetSecondaryPadIndex(), 0);
  // Switching off gives the primary place back to pad 0 and leaves pad 2 as the secondary.
  SetXInputPlayingPad(2, false);
  EXPECT_EQ(GetPrimaryPadIndex(), 0);
  EXPECT_EQ(GetSecondaryPadIndex(), 2);
  SetXInputPlayingPad(1, true);
  EXPECT_EQ(GetPrimaryPadIndex(), 0) << "record 1 is no XInput pad";
}

TEST_F(ControlsScreenTest, ClosingWritesTheControllerSettings) {
  const std::string file = plat::SaveFolder() + "/" + kControllerSettingsFileName;
  FEControls screen;
  screen.Open();
  CControllerSettings::s_keyMap[4] = 77;
  screen.Close();
  ASSERT_EQ(plat::GetPathKind(file), plat::PathKind::kFile);
  // Overwrites the value in memory, so the 77 read back can only come from the file that Close
  // wrote.
  CControllerSettings::s_keyMap[4] = 1;
  CControllerSettings::Load();
  EXPECT_EQ(CControllerSettings::s_keyMap[4], 77);
}

}  // namespace
