#pragma once
// The menu state machine: the start menu at the title, the pause menu on
// Start and the select menu on Select, each frame's navigation of the live
// list and the drawing of the menus and the open screen.
#include <cstdint>

#include "app/core/text_archive.h"
#include "frontend/list_window.h"

constexpr int kPadButtonSelect = 4;
constexpr int kPadButtonStart = 5;
constexpr int kStartMenuEntries = 3;
constexpr int kPauseMenuEntries = 10;
constexpr int kSelectMenuEntries = 3;
constexpr uint32_t kAttractDelayMs = 60000;
constexpr int kMusicStreamPlayer = 6;

namespace FRONTEND {
// A pause-menu row: the description of the screen it opens.
class CStartMenuItem : public FEScrollingSelectionListWindow::CItem {
 public:
  void GetExtent(TextBox* rect, float x, float width) override;
  void Draw(float x, float y, float width, float windowHeight, bool selected) override;
  int32_t screen = -1;
};
}  // namespace FRONTEND

// The pause-menu rows beyond the fixed ones: the photo album with the
// camera, the yearbook after the photography class.
struct PauseMenuExtras {
  bool photoAlbum = false;
  bool yearBook = false;
};
void SetPauseMenuExtras(const PauseMenuExtras& extras);

// The three menus' lists from the background screen's section, in this
// order: the pause menu's keys plain, then the start menu's and the select
// menu's each behind their prefix.
void LoadMenuListLayouts(Archive& archive);

void UpdateMenuState();
void OpenStartMenu();
void OpenPauseMenu();
void OpenSelectMenu();
// From a save point: the save screen over the background, page 4.
bool OpenSaveScreen();
// From the save, load and question screens: everything closed, play goes on.
void CloseFrontEnd();
// The menus' per-frame step after the state machine (the game update's).
void ProcessMenus();
void RenderFrontEnd();
void DrawTitleScreen();

// The live lists, for the screens and tests.
FEScrollingSelectionListWindow& GetPauseMenuList();
FESelectionListWindow& GetStartMenuList();
FESelectionListWindow& GetSelectMenuList();
// The screen behind an entry of a page's list; -1 for none.
int MenuEntryScreen(int page, int entry);
// The attract movie the reset picks by the second language index.
const char* AttractMovieForLanguage(int secondLanguage);
// Two black frames presented since the start (menus opening and closing).
uint32_t BlackPresentsMade();
// Menus opened (start, pause, select, save) since the start.
uint32_t MenusOpened();
// The game time of the last frame a menu was up (the front-end condition's
// age of the front end's state).
uint32_t LastMenuFrameMs();
// Attract movies the title opened because its deadline passed.
uint32_t AttractsOpened();
void ResetMenuState();
