/*
 * Checks the load and save screens, the restart and exit questions, the quit and reload screens,
 * and the factory that makes screens by number. The load and save screens follow the state of
 * CSaveGameMgr: Render reacts to the state and shows the list, and Update takes the pad input, so
 * a render has to come before a press that should count. The questions open on "NO", which means
 * that a yes takes a step up before the accept. Requests to the shell end in a log that only
 * counts them.
 */
#include "frontend/screens/save_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/pad_buttons.h"
#include "app/core/preferences.h"
#include "app/game_state.h"
#include "frontend/front_end.h"
#include "frontend/menu_input.h"
#include "frontend/screens/controls_screen.h"
#include "frontend/screens/start_screens.h"
#include "platform/paths_control.h"
#include "services/shell_service.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/save_block_writer.h"
#include "tools/lib/save_slot_writer.h"

namespace {

struct ShellLog : ShellService {
  int starts = 0, toTitle = 0;
  void StartGame() override { ++starts; }
  void ReturnToTitle() override { ++toTitle; }
};

class SaveScreensTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    CPreferences::SetDefaults();
    plat::SetSaveFolder(root_ + "/saves");
    CFrameTimer::m_gameTimeMs = 1000;
  }
  void TearDown() override {
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // A slot table with slot 2 used and last saved, and its save file.
  void PutUsedSlotTwo() {
    SlotEntryImage used;
    used.used = 1;
    const std::vector<uint8_t> table =
        WriteSlotTableFile({SlotEntryImage{}, SlotEntryImage{}, used}, 2);
    Put("saves/FileTableZelko", std::string(table.begin(), table.end()));
    const std::vector<uint8_t> block = WriteSaveBlock(SaveBlockImage{});
    // Slots count from 0 and the file names from 1, so slot 2 belongs to ZelkoFile3.
    Put("saves/ZelkoFile3", std::string(block.begin(), block.end()));
    // Both files must be in the folder by now, since the slot table is read from it below.
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
    CSaveGameMgr::ReadSlotTable(true, false);
  }
  // One frame with a pad button going down, the screen's update after the
  // menu input is read.
  void Press(FrontEndScreen& screen, int button) {
    CFrameTimer::m_gameTimeMs += 500;
    g_pads[0].previous.actions[button] = 0.0f;
    g_pads[0].current.actions[button] = 1.0f;
    ReadMenuInput();
    screen.Update();
    g_pads[0].current.actions[button] = 0.0f;
    g_pads[0].previous.actions[button] = 0.0f;
    ReadMenuInput();
  }
};

TEST_F(SaveScreensTest, TheLoadListStartsOnTheLastSavedSlotAndWrapsUpward) {
  PutUsedSlotTwo();
  ASSERT_TRUE(CSaveGameMgr::GetSlotEntry(2)->used);
  FELoad load;
  load.Open();
  // In this state the first render moves the manager on to choosing and puts the selection on the
  // last saved slot.
  CSaveGameMgr::SetState(kSaveStateReadTable);
  load.Render();
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateChooseLoad);
  EXPECT_EQ(load.slot, 2);
  load.slot = 0;
  load.Render();
  ASSERT_TRUE(load.listShown);
  Press(load, kPadDpadUp);
  // There are six slots, so up from 0 wraps to 5.
  EXPECT_EQ(load.slot, 5);
  // A free slot takes no accept; the used one asks first, starting on "NO".
  load.Render();
  Press(load, kPadA);
  EXPECT_EQ(load.subState, 0);
  load.slot = 2;
  load.Render();
  Press(load, kPadA);
  EXPECT_EQ(load.subState, 1);
  EXPECT_EQ(load.choice, kAnswerNo);
  // Answering "NO" only closes the question: the list is back and the manager is still choosing.
  Press(load, kPadA);
  EXPECT_EQ(load.subState, 0);
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateChooseLoad);
  // "YES" starts the load.
  load.Render();
  Press(load, kPadA);
  Press(load, kPadDpadUp);
  EXPECT_EQ(load.choice, kAnswerYes);
  Press(load, kPadA);
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateLoad);
  EXPECT_TRUE(load.loadFinished);
  // Its end closes the front end from the next render.
  CurrentFrontEnd().screenOpen = 1;
  // The same state that brought up the list before now ends the screen, because loadFinished is
  // set: the front end closes and the manager goes idle.
  CSaveGameMgr::SetState(kSaveStateReadTable);
  load.Render();
  EXPECT_FALSE(CurrentFrontEnd().screenOpen);
  EXPECT_EQ(CSaveGameMgr::GetState(), kSaveStateIdle);
}

TEST_F(SaveScreensTest, AChangeOfTheManagersStateTurnsTheAnswerBackToNo) {
  PutUsedSlotTwo();
  FESave save;
  save.Open();
  CSaveGameMgr::SetState(kSaveStateChooseSave);
  save.Render();
  save.choice = kAnswerYes;
  // A second render in the same state keeps the answer; only the change from choosing to saving
  // puts it back.
  save.Render();
  EXPECT_EQ(save.choice, kAnswerYes);
  CSaveGameMgr::SetState(kSaveStateSave);
  save.Render();
  EXPECT_EQ(save.choice, kAnswerNo);
}

TEST_F(SaveScreensTest, TheDeleteButtonBeforeTheFirstFrameOnlyPlaysASound) {
  PutUsedSlotTwo();
  FESave save;
  save.Open();
  save.slot = 2;
  CSaveGameMgr::SetState(kSaveStateChooseSave);
  // Nothing has been rendered yet, so the button opens no question. The same press after a render
  // does.
  Press(save, kPadY);
  EXPECT_EQ(save.subState, 0);
  save.Render();
  Press(save, kPadY);
  // Sub-state 7 asks about deleting, 2 about overwriting a used slot and 1 about saving to a free
  // one; 0 is the plain list.
  EXPECT_EQ(save.subState, 7);
  EXPECT_EQ(save.choice, kAnswerNo);
  // Back leaves the question; accept on a free slot asks to save, on a used one to overwrite.
  Press(save, kPadB);
  EXPECT_EQ(save.subState, 0);
  Press(save, kPadA);
  EXPECT_EQ(save.subState, 2);
  Press(save, kPadB);
  save.slot = 4;
  Press(save, kPadA);
  EXPECT_EQ(save.subState, 1);
}

struct ConfirmCase {
  // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool exitToTitle;
  bool yes;
};
// Adds the parameter to the save screens' fixture, which keeps Press and the temporary folder
// available.
class ConfirmScreenTest : public SaveScreensTest,
                          public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmScreenTest, YesRestartsAndNoOnlyCloses) {
  const ConfirmCase& c = GetParam();
  ShellLog shell;
  ScopedService<ShellService> guard{&shell};
  FERestart restart;
  FEExitGameToMenu exitToMenu;
  // The cast gives both sides of the choice the base type; two different screen classes would have
  // no common type otherwise. The reference binds to the chosen object without a copy.
  FrontEndScreen& screen = c.exitToTitle ? static_cast<FrontEndScreen&>(exitToMenu) : restart;
  screen.Open();
  CurrentFrontEnd().screenOpen = 1;
  if (c.yes) Press(screen, kPadDpadUp);
  Press(screen, kPadA);
  EXPECT_FALSE(CurrentFrontEnd().screenOpen);
  // A yes sets the restart flag for both screens, but only the exit screen also asks the shell for
  // the title.
  EXPECT_EQ(CurrentFrontEnd().restart, c.yes ? 1 : 0);
  EXPECT_EQ(shell.toTitle, c.yes && c.exitToTitle ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfirmScreenTest,
                         ::testing::Values(ConfirmCase{"RestartYes", false, true},
                                           ConfirmCase{"RestartNo", false, false},
                                           ConfirmCase{"ExitYes", true, true},
                                           ConfirmCase{"ExitNo", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveScreensTest, QuitStartsTheGameOnceAndAsksToQuit) {
  ShellLog shell;
  ScopedService<ShellService> guard{&shell};
  FEQuitGame quit;
  quit.Open();
  // Open does all the work here, with no update or button press needed.
  EXPECT_EQ(shell.starts, 1);
  EXPECT_EQ(CurrentFrontEnd().quit, 1);
}

TEST_F(SaveScreensTest, TheReloadWarningWaitsForX) {
  FEWarnReload warn;
  warn.Open();
  EXPECT_FALSE(warn.Update());
  // ReadMenuInput is not called, so Update has to see the button on the pad itself.
  g_pads[0].current.actions[kPadA] = 1.0f;
  EXPECT_TRUE(warn.Update());
}

TEST_F(SaveScreensTest, TheFactoryMakesTheBuiltScreensOnceInstalled) {
  // Installing comes before creating, so that the screens made below are the real classes.
  InstallFrontEndScreens();
  CreateFrontEndScreens();
  // The cast gives null for a missing screen and for one of another class, so each check covers
  // the number and the type together.
  EXPECT_NE(dynamic_cast<FELoad*>(GetFrontEndScreen(0)), nullptr);
  EXPECT_NE(dynamic_cast<FESave*>(GetFrontEndScreen(8)), nullptr);
  EXPECT_NE(dynamic_cast<FEQuitGame*>(GetFrontEndScreen(22)), nullptr);
  EXPECT_NE(dynamic_cast<FEControls*>(GetFrontEndScreen(4)), nullptr);
  EXPECT_NE(dynamic_cast<FEStoryMode*>(GetFrontEndScreen(15)), nullptr);
  EXPECT_NE(dynamic_cast<FEAttractMode*>(GetFrontEndScreen(20)), nullptr);
  SetFrontEndMessage("LOADCOL", false);
  // Screen 7 shows the message set just before: its text is kept, and the false argument leaves
  // the black background off.
  const auto* message = dynamic_cast<FEMessage*>(GetFrontEndScreen(7));
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->message, "LOADCOL");
  EXPECT_EQ(message->blackBackground, 0);
}

}  // namespace
