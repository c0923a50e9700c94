// The front end's state and its frame steps: the flags that end, restart and
// pause play, the menus' flags (menu_state.h runs them), the 2D passes, the
// fonts and the text tables. Text, fonts and drawing live in font.h and
// text_database.h; the screens' base and layout in front_end_screen.h and
// front_end_layout.h, menu input in menu_input.h, which InitialiseFrontEnd
// sets up. The headless run's driver is the app's (app/headless_run.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "app/core/vector.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "render/colour_rgba.h"
#include "services/provider_state.h"

// Pause-menu states that are the screens served by the save manager.
enum PauseMenuState : int32_t {
  kPauseMenuLoad = 0,
  kPauseMenuPhotoAlbum = 6,
  kPauseMenuSave = 8,
};

// Menu pages: which menu list is live.
enum FrontEndMenuPage : int32_t {
  kMenuPageNone = -1,
  kMenuPagePause = 0,
  kMenuPageSelect = 1,
  kMenuPageStart = 3,
  kMenuPageSave = 4,
};

struct FrontEndState {
  uint8_t quit = 0;     // the outer loop ends and the program quits
  uint8_t restart = 0;  // the outer loop ends its pass and restarts the game
  uint8_t restartPending = 0;
  // The driver's menu-showing flags; the last two are the pause screens.
  uint8_t menu[4] = {0, 0, 0, 0};
  uint8_t title = 0;
  uint8_t resumeRequested = 0;  // the game goes on from the title
  // The menus' state, which other subsystems test.
  uint8_t enabled = 0;  // menus may open
  uint8_t pauseMenuActive = 0;
  uint8_t selectMenuActive = 0;
  uint8_t startMenuActive = 0;
  uint8_t newGame = 0;
  uint8_t screenOpen = 0;
  uint8_t texturesLoaded = 0;
  uint8_t titlePending = 0;       // the start menu opens at the next step
  uint8_t frontEndTableKept = 0;  // the text table was loaded before the textures
  uint8_t startMenuCloseRequested = 0;
  uint8_t menuChanged = 0;  // a menu opened or closed this frame
  uint8_t pausedCopy = 0;   // the select-menu flag at the frame's start
  uint8_t colourRampsLoaded = 0;
  uint32_t attractDeadline = 0;  // unpaused ms (the timer's real-time count)
  int32_t currentScreen = -1;
  int32_t menuPage = kMenuPageNone;
  uint8_t pauseMenuShowing = 0;
  int32_t pauseMenuState = 0;
  uint8_t fontsLoaded = 0;
  uint8_t storyModeSelected = 0;      // the story was picked at the title
  uint8_t returnToMainRequested = 0;  // the demo build's way back to its menu
  // The completion percentage the menus took as they opened.
  float completionPercent = 0.0f;
  // Where the player stood when the game went back to the title.
  CVector titlePlayerPosition;
  float titlePlayerHeading = 0.0f;
  uint8_t titlePlayerKept = 0;
  // The front end's current text colour and its outline partner.
  CColourRGBA textColour{255, 255, 255, 255};
  CColourRGBA textOutlineColour{0, 0, 0, 255};
  std::string storyIntroMovie = "Movies\\Intro.wmv";
  std::string attractMovie = "Movies\\AttractMode.wmv";
};
// The HUD's provider holds it; the registration adopts it, so a reset
// starts from a fresh one.
inline FrontEndState& CurrentFrontEnd() { return ProviderState<FrontEndState>::Current(); }

bool IsAnyFrontEndMenuShowing();
// A pause screen is up: the world is not scanned for drawing.
bool IsFrontEndPauseShowing();
// The pause, select or start menu is up or about to open: HUD prompts wait.
bool IsMenuHoldingPrompts();

void InitialiseFrontEnd();
void ProcessFrontEnd();
void ResetFrontEnd();
void LoadFrontEndTextures();
void LoadColourRamps();
void Begin2DFrontEndPass();
void End2DFrontEndPass();
void RenderPauseScreen();
void ShowMessageBox(const char* textKey, int mode);
void RequestResume();
// The game goes on from the title (the story screen sets it too).
void SetResumeFlag();
void RenderFrontEndPause();
int GetFrontEndScreenWidth();
int GetFrontEndScreenHeight();

void LoadFonts();
void LoadFontStyles();
void FontFrameStep();
// The front end's outline colour: the text state's shadow colour.
void SetTextOutlineColour(const CColourRGBA& colour);
void DrawOnScreenMessages();

void CreateTextDirectory();
void LoadGeneralTable();
void ReleaseExtraTables();
void ResetTables();
void ShutdownTextDatabase();

void ResetFrontEndState();
// The menus' flags, screen, page and texture sets (the state hash).
uint64_t HashFrontEndState(uint64_t hash);
