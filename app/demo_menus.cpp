#include "app/demo_menus.h"

#include <cstddef>

#include "app/core/controller_settings.h"
#include "app/core/pad_buttons.h"
#include "app/demo_phases.h"
#include "app/game_loop.h"
#include "app/demo_photo.h"
#include "app/headless_run.h"
#include "frontend/front_end.h"
#include "frontend/menu_state.h"
#include "platform/input_control.h"
#include "story/save/save_game_mgr.h"

namespace {

// The pad the walk connects.
constexpr int kMenuPadUser = 0;

// One press a step, on the step's frame of the row, let go on the next. A
// press on the frame just past the row lands on the next row's first frame.
struct MenuPress {
  uint32_t frame;
  int button;
};
// The story, the title's first entry, picked on the title's last frame.
constexpr MenuPress kTitlePresses[] = {{29, kPadA}};
// Pause, down four rows to Options, open it, back out, close the menu; the
// pause menu again, down three rows to the controls and back; then, at the
// save point, slot 1 chosen and the save confirmed, its message taken once
// the store's three seconds have passed; last the pause menu's load screen,
// whose list shows the new save: slot 1 (the last saved, already chosen)
// loaded, "yes" answered, and once the store's three seconds have passed and
// the game is loaded the screen left and the menu closed.
constexpr uint32_t kMenusSavePointFrame = 94;
constexpr uint32_t kMenusLoadScreenFrame = 259;
constexpr MenuPress kMenusPresses[] = {
    {2, kPadStart},      {6, kPadDpadDown},   {10, kPadDpadDown},  {14, kPadDpadDown},
    {18, kPadDpadDown},  {22, kPadA},         {40, kPadB},         {50, kPadStart},
    {56, kPadStart},     {60, kPadDpadDown},  {64, kPadDpadDown},  {68, kPadDpadDown},
    {72, kPadA},         {84, kPadB},         {88, kPadStart},     {100, kPadDpadDown},
    {104, kPadA},        {108, kPadDpadUp},   {112, kPadA},        {230, kPadA},
    {236, kPadStart},    {240, kPadDpadDown}, {244, kPadDpadDown}, {248, kPadDpadDown},
    {252, kPadDpadDown}, {256, kPadDpadDown}, {260, kPadA},        {272, kPadA},
    {276, kPadDpadUp},   {280, kPadA},        {392, kPadB},        {396, kPadStart},
};
// Pause, down to Options and open it; the music row edited two steps down
// and kept. Options stays open to the row's end.
constexpr MenuPress kOptionsPresses[] = {
    {2, kPadStart}, {6, kPadDpadDown}, {10, kPadDpadDown}, {14, kPadDpadDown}, {18, kPadDpadDown},
    {22, kPadA},    {40, kPadA},       {50, kPadDpadLeft}, {58, kPadDpadLeft}, {70, kPadA},
};
// Options left (its one settings write) for the pause menu, which holds to
// the row's end; Start on the next row's first frame closes it.
constexpr MenuPress kPausePresses[] = {{0, kPadB}, {30, kPadStart}};

// The photo: kept (accept, up to "yes", accept), and the saved message
// acknowledged once the store's three seconds have passed.
constexpr MenuPress kPhotoPresses[] = {{18, kPadA}, {26, kPadDpadUp}, {32, kPadA}, {136, kPadA}};
// Pause, the select menu's map, back to the pause menu, up to the album and
// into it; the next photo, shown large. On the next row: back out and play.
constexpr MenuPress kAlbumPresses[] = {{2, kPadStart},   {8, kPadBack}, {24, kPadStart},
                                       {30, kPadDpadUp}, {34, kPadA},   {54, kPadDpadRight},
                                       {60, kPadA},      {90, kPadB},   {91, kPadStart}};

struct PressRow {
  void (*input)();
  const MenuPress* presses;
  size_t count;
};
constexpr PressRow kPressRows[] = {
    {StepDemoTitle, kTitlePresses, sizeof kTitlePresses / sizeof kTitlePresses[0]},
    {StepDemoMenus, kMenusPresses, sizeof kMenusPresses / sizeof kMenusPresses[0]},
    {StepDemoOptions, kOptionsPresses, sizeof kOptionsPresses / sizeof kOptionsPresses[0]},
    {StepDemoPause, kPausePresses, sizeof kPausePresses / sizeof kPausePresses[0]},
    {StepDemoPhoto, kPhotoPresses, sizeof kPhotoPresses / sizeof kPhotoPresses[0]},
    {StepDemoAlbum, kAlbumPresses, sizeof kAlbumPresses / sizeof kAlbumPresses[0]},
};

struct MenuDemo {
  uint32_t screensOpened = 0;
  uint32_t gamesLoaded = 0;
  int lastScreen = -1;
};
MenuDemo g_menus;

// Counts each screen as it opens.
void NoteOpenScreen() {
  const FrontEndState& fe = CurrentFrontEnd();
  const int open = fe.screenOpen ? fe.currentScreen : -1;
  if (open >= 0 && open != g_menus.lastScreen) ++g_menus.screensOpened;
  g_menus.lastScreen = open;
}

// A game loaded from the load screen asks for a restart this frame. The
// demo's world is made once, at the start, and a restart would empty it
// under the rows still to come, so the demo takes the loaded block in place
// instead, as its GAME_LOAD_SLOT start does: the next frame hands it to its
// owners.
void TakeLoadedGame() {
  FrontEndState& fe = CurrentFrontEnd();
  if (!fe.restart || !fe.restartPending || !CSaveGameMgr::s_saveBlockLoaded) return;
  fe.restart = 0;
  fe.restartPending = 0;
  g_bSaveReady = 1;
  ++g_menus.gamesLoaded;
}

}  // namespace

void StepDemoTitle() { NoteOpenScreen(); }
void StepDemoMenus() {
  NoteOpenScreen();
  // The save point's part (the player's bed): the save screen opens. The
  // manager is put where its start-up scan, which the game does not run yet,
  // would leave it: the slot table to be read.
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoMenus);
  if (!row) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  if (f == kMenusSavePointFrame) {
    CSaveGameMgr::SetState(kSaveStateReadTable);
    OpenSaveScreen();
  }
  // And so for the load screen, which the next frame's press opens.
  if (f == kMenusLoadScreenFrame) CSaveGameMgr::SetState(kSaveStateReadTable);
  TakeLoadedGame();
}
void StepDemoOptions() { NoteOpenScreen(); }
void StepDemoPause() { NoteOpenScreen(); }

void PressDemoMenuPad() {
  // The frame the state is read on is the next one.
  const uint32_t next = HeadlessFramesRun() + 1;
  bool held = false;
  plat::input::GamepadState state;
  for (const PressRow& pr : kPressRows) {
    const DemoPhaseRow* row = DemoPhaseOf(pr.input);
    // Two frames past the row: a press there and its letting go.
    if (!row || next < row->firstFrame || next - row->firstFrame > row->frames + 2) continue;
    const uint32_t f = next - row->firstFrame;
    // Inside the row its pad is held (let go between presses); past it only a press and its
    // letting go count.
    if (f < row->frames) held = true;
    for (size_t i = 0; i < pr.count; ++i) {
      if (pr.presses[i].frame + 1 == f) held = true;
      if (pr.presses[i].frame == f) {
        held = true;
        state.buttons = static_cast<uint16_t>(
            state.buttons | (CControllerSettings::s_padMasks[pr.presses[i].button] & 0xFFFF));
      }
    }
  }
  if (held) plat::input::SetGamepadState(kMenuPadUser, state);
}

DemoMenuSummary DemoMenuCounts() {
  DemoMenuSummary s;
  s.opened = MenusOpened() + g_menus.screensOpened;
  s.loaded = g_menus.gamesLoaded;
  return s;
}

void ResetDemoMenuState() { g_menus = MenuDemo{}; }
