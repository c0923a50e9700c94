#pragma once
// Stands in for the front end and text database until they are built: keeps
// the flags that end, restart and pause play, records the 2D passes, fonts
// and text look-ups, and drives the game headless in the player's place,
// quitting (or restarting) after a set number of frames.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "render/render_services.h"

// Pause-menu states that are the screens served by the save manager.
enum PauseMenuState : int32_t {
  kPauseMenuLoad = 0,
  kPauseMenuPhotoAlbum = 6,
  kPauseMenuSave = 8,
};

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
  // The front end's current text colour and its outline partner.
  CColourRGBA textColour{255, 255, 255, 255};
  CColourRGBA textOutlineColour{0, 0, 0, 255};
  std::string storyIntroMovie = "Movies\\Intro.wmv";
};
extern FrontEndState g_FrontEnd;

bool IsAnyFrontEndMenuShowing();
// A pause screen is up: the world is not scanned for drawing.
bool IsFrontEndPauseShowing();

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
  static void SetDefaultStyle();
  static void SetSize(float size);
  static void SetJustify(int justification);
  // Expands the text's tokens; with no tokens known yet the text is kept.
  static std::u16string ExpandText(const std::u16string& text);
  // Queues the text at a virtual-screen position in the current style.
  static void PrintString(float x, float y, const std::u16string& text);
};
void SetTextColour(const CColourRGBA& colour);
void SetTextOutlineColour(const CColourRGBA& colour);
// What PrintString was given, in order, with the style then in force.
struct PrintedText {
  float x = 0.0f, y = 0.0f;
  std::string text;  // UTF-8
  float size = 1.0f;
  int justification = 0;
  CColourRGBA colour;
  CColourRGBA outline;
};
void DrawOnScreenMessages();

void CreateTextDirectory();
void LoadGeneralTable();
class CTextDatabase {
 public:
  // The text of a key; the placeholder for keys the database lacks.
  static std::u16string Lookup(const char* key);
  // The same by name key; with no table loaded the key reads as "#xxxxxxxx".
  static std::u16string LookupByHash(HashID key);
};
void ReleaseExtraTables();
void ResetTables();
void ShutdownTextDatabase();

// The widescreen flag the start-up chose.
bool IsWidescreen();

// Headless driver. The front end counts its frames; at the limit it sets the
// quit flag (0 = never). A scheduled restart sets the restart flag (and, if
// asked, the restart-pending flag) on that frame. When the title shows, the
// driver starts the game at once (the start-game handler).
void SetHeadlessFrameLimit(uint32_t frames);
// What "start game" runs; the shell sets it (the game's script start).
void SetFrontEndStartGameHandler(void (*handler)());
void ScheduleHeadlessRestart(uint32_t frame, bool pending);
uint32_t HeadlessFramesRun();
void ResetFrontEndState();
