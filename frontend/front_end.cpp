/*
 * Names the front end's start-up, frame, font and text-table steps: a step records its name
 * through plat::RecordCall and hands any real work to its owner, such as ProcessMenus, CTextFont
 * or CTextDatabase. The flags they share live in the single FrontEndState that CurrentFrontEnd
 * returns, so the queries report whatever the menu code last wrote there. InitialiseFrontEnd goes
 * first, then ProcessFrontEnd runs the menus.
 */
#include "frontend/front_end.h"

#include "app/core/preferences.h"
#include "app/core/widescreen.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_keys.h"
#include "frontend/front_end_screen.h"
#include "frontend/front_end_textures.h"
#include "frontend/font.h"
#include "frontend/message_lines.h"
#include "frontend/menu_input.h"
#include "frontend/menu_state.h"
#include "frontend/question_box.h"
#include "frontend/question_dialog.h"
#include "platform/call_record.h"
#include "platform/system.h"

bool IsAnyFrontEndMenuShowing() {
  for (uint8_t m : CurrentFrontEnd().menu)
    if (m) return true;
  return CurrentFrontEnd().pauseMenuActive || CurrentFrontEnd().selectMenuActive ||
         CurrentFrontEnd().startMenuActive;
}

bool IsFrontEndPauseShowing() { return CurrentFrontEnd().menu[2] || CurrentFrontEnd().menu[3]; }

// titlePending counts as well, so prompts are already held before the start menu has raised its
// own flag.
bool IsMenuHoldingPrompts() {
  return IsAnyFrontEndMenuShowing() || CurrentFrontEnd().title != 0 ||
         CurrentFrontEnd().titlePending != 0;
}

void InitialiseFrontEnd() {
  plat::RecordCall("InitialiseFrontEnd");
  CreateFrontEndScreens();
  // FrontEndKeyHash gives 0 until this has run.
  ComputeFrontEndKeys();
  ResetFrontEnd();
  LoadFrontEndLayouts();
}

void ProcessFrontEnd() {
  plat::RecordCall("ProcessFrontEnd");
  ProcessMenus();
}

void ResetFrontEnd() {
  plat::RecordCall("ResetFrontEnd");
  FrontEndState& fe = CurrentFrontEnd();
  // Has to be tested before the next line clears the flag, or the pause menu's textures would stay
  // loaded.
  if (fe.pauseMenuActive) UnloadFrontEndTextures();
  fe.pauseMenuActive = fe.selectMenuActive = fe.startMenuActive = 0;
  fe.screenOpen = 0;
  fe.texturesLoaded = 0;
  fe.menuPage = kMenuPageNone;
  ClearMenuInputState();
  fe.enabled = 1;
  fe.menuChanged = 0;
  fe.resumeRequested = 0;
  g_QuestionBox.Initialise();
  // Picked again at each reset, so a changed movie language replaces the struct's default path.
  fe.attractMovie = AttractMovieForLanguage(CPreferences::s_record.movieLanguage);
}
void Begin2DFrontEndPass() { plat::RecordCall("Begin2DFrontEndPass"); }
void End2DFrontEndPass() { plat::RecordCall("End2DFrontEndPass"); }
void RenderPauseScreen() { plat::RecordCall("RenderPauseScreen"); }
void ShowMessageBox(const char*, int) { plat::RecordCall("ShowMessageBox"); }
void SetResumeFlag() { CurrentFrontEnd().resumeRequested = 1; }
void RequestResume() {
  plat::RecordCall("RequestResume");
  SetResumeFlag();
}
void RenderFrontEndPause() {
  plat::RecordCall("RenderFrontEndPause");
  RenderFrontEnd();
  TheQuestionDialog().Render();
}
// 853 is 480 * 16 / 9 cut to a whole number; 640 is the 4:3 width for the same height.
int GetFrontEndScreenWidth() { return IsWidescreen() ? 853 : 640; }
int GetFrontEndScreenHeight() { return 480; }

void LoadFonts() {
  plat::RecordCall("LoadFonts");
  CTextFont::Initialise();
  CurrentFrontEnd().fontsLoaded = 1;
}
void LoadFontStyles() {
  plat::RecordCall("LoadFontStyles");
  CTextFont::InitialiseButtonGlyphs();
}
void FontFrameStep() {
  plat::RecordCall("FontFrameStep");
  CTextFont::ResetForFrame();
}
void SetTextOutlineColour(const CColourRGBA& colour) { CTextFont::State().shadowColour = colour; }
void DrawOnScreenMessages() {
  plat::RecordCall("DrawOnScreenMessages");
  CTextFont::DrawTitleText();
}

void CreateTextDirectory() {
  plat::RecordCall("CreateTextDirectory");
  CTextDatabase::CreateArchiveDirectory();
}
void LoadGeneralTable() {
  plat::RecordCall("LoadGeneralTable");
  CTextDatabase::LoadGeneral();
}
void ReleaseExtraTables() { plat::RecordCall("ReleaseExtraTables"); }
void ResetTables() { plat::RecordCall("ResetTables"); }
void ShutdownTextDatabase() {
  plat::RecordCall("ShutdownTextDatabase");
  CTextDatabase::UnloadAll();
}

// Goes further than ResetFrontEnd: the state object itself and the module-level state of the
// screens, input, textures, drawing, menus and question dialog are put back too.
void ResetFrontEndState() {
  ProviderState<FrontEndState>::ResetUnadopted();
  ResetFrontEndScreens();
  ResetMenuInputState();
  ResetFrontEndTextureState();
  ResetFrontEndDrawState();
  ResetMenuState();
  ResetQuestionDialogState();
}

uint64_t HashFrontEndState(uint64_t hash) {
  const FrontEndState& fe = CurrentFrontEnd();
  // Each flag gets one bit and must be 0 or 1, since a pauseMenuActive of 2 would land on
  // selectMenuActive's bit. With only enabled and startMenuActive set the first word is 1 | 8 = 9.
  const uint32_t words[] = {uint32_t(fe.enabled) | uint32_t(fe.pauseMenuActive) << 1 |
                                uint32_t(fe.selectMenuActive) << 2 |
                                uint32_t(fe.startMenuActive) << 3 | uint32_t(fe.screenOpen) << 4 |
                                uint32_t(fe.texturesLoaded) << 5 | uint32_t(fe.titlePending) << 6 |
                                uint32_t(fe.colourRampsLoaded) << 7 |
                                uint32_t(fe.resumeRequested) << 8,
                            uint32_t(fe.currentScreen), uint32_t(fe.menuPage), fe.attractDeadline};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) {
      // FNV-1a over each word's bytes, lowest first, so the byte order of the machine does not
      // matter. The caller's hash is the starting value, which lets several states be chained.
      hash ^= (w >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  return hash;
}
