#pragma once
// The front end and text database as the shell sees them: the flags that
// end, restart and pause play, the 2D passes, fonts and text look-ups. The
// menus themselves come later; a small headless driver stands in for the
// player, quitting (or restarting) after a set number of frames.
#include <cstdint>
#include <string>

struct FrontEndState {
  uint8_t quit = 0;
  uint8_t restart = 0;
  uint8_t restartPending = 0;
  // Menu-showing flags; the last two are the pause screens.
  uint8_t menu[4] = {0, 0, 0, 0};
  uint8_t title = 0;
  uint8_t resumeRequested = 0;
  uint8_t pauseMenuShowing = 0;
  int32_t pauseMenuState = 0;
  uint8_t fontsLoaded = 0;
  std::string storyIntroMovie = "Movies\\Intro.wmv";
};
extern FrontEndState g_FrontEnd;

bool IsAnyFrontEndMenuShowing();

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
void RenderFrontEndPause();
int GetFrontEndScreenWidth();
int GetFrontEndScreenHeight();

void LoadFonts();
void LoadFontStyles();
void FontFrameStep();
class CTextFont {
 public:
  static void DrawQueuedText();
};
void DrawOnScreenMessages();

void CreateTextDirectory();
void LoadGeneralTable();
class CTextDatabase {
 public:
  // The text of a key; the placeholder for keys the database lacks.
  static std::u16string Lookup(const char* key);
};
void ReleaseExtraTables();
void ResetTables();
void ShutdownTextDatabase();

// The widescreen flag the start-up chose.
bool IsWidescreen();

// Headless driver. The front end counts its frames; at the limit it sets the
// quit flag (0 = never). A scheduled restart sets the restart flag (and, if
// asked, the restart-pending flag) on that frame. When the title shows, the
// driver starts the game at once (CGame::StartScripts).
void SetHeadlessFrameLimit(uint32_t frames);
void ScheduleHeadlessRestart(uint32_t frame, bool pending);
uint32_t HeadlessFramesRun();
void ResetInterimFrontEnd();
