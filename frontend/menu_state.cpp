/*
 * Runs the start, pause and select menus: when they open and close, how the pad moves through
 * their lists, and what is drawn. Each frame ProcessMenus reads the pads, lets UpdateMenuState
 * switch menus, then handles navigation for the current menuPage. RenderFrontEnd comes after it,
 * since it updates and draws the open screen, clears menuChanged and plays the sound that
 * navigation asked for. The state they share is the FrontEndState behind Fe(), where currentScreen
 * is -1 when no screen is current, and g_menu, which backs the lists.
 */
#include "frontend/menu_state.h"

#include <cstdio>
#include <cstdlib>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "camera/camera_manager.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/front_end_screen.h"
#include "frontend/front_end_textures.h"
#include "frontend/menu_input.h"
#include "frontend/text_database.h"
#include "render/render_services.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/audio_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/shell_service.h"
#include "story/missions/game_completion.h"
#include "story/missions/mission_mgr.h"
#include "services/minigame_service.h"

namespace {
constexpr int kScreenSave = 8;
constexpr int kScreenWarnReload = 21;
constexpr int kScreenAttract = 20;
constexpr int kScreenTasks = 11;
constexpr int kFeSoundToggle = 0;

// Entry i of startKeys and startScreens belongs to the same list row, and likewise for the select
// arrays, so an entry has to be added to the list and given its screen at the same index. The
// lists keep pointers into this object, which therefore has to stay at one address.
struct MenuState {
  HashID startKeys[kStartMenuEntries] = {};
  int startScreens[kStartMenuEntries] = {};
  HashID selectKeys[kSelectMenuEntries] = {};
  int selectScreens[kSelectMenuEntries] = {};
  FRONTEND::CStartMenuItem pauseItems[kPauseMenuEntries];
  PauseMenuExtras extras;
  uint32_t blackPresents = 0;
  uint32_t menusOpened = 0;
  uint32_t attractsOpened = 0;
  uint32_t lastMenuMs = 0;
  uint8_t controlsCapturing = 0;
};
MenuState g_menu;
FESelectionListWindow g_startList(g_menu.startKeys, kStartMenuEntries);
FESelectionListWindow g_selectList(g_menu.selectKeys, kSelectMenuEntries);
FEScrollingSelectionListWindowT<kPauseMenuEntries> g_pauseList;

FrontEndState& Fe() { return CurrentFrontEnd(); }
uint32_t Now() { return CFrameTimer::m_gameTimeMs; }
// The attract deadline runs on the unpaused clock: the start menu pauses the
// game timer, so a deadline in game time would never pass.
uint32_t AttractNow() { return static_cast<uint32_t>(CFrameTimer::m_realTimeMs); }
// The signed difference keeps the test right when the millisecond clock wraps. With a deadline of
// 0x10 and a clock still at 0xFFFFFFF0 the difference is -32, so it is not yet due, though the
// clock is the larger unsigned number.
bool AttractDue() { return static_cast<int32_t>(AttractNow() - Fe().attractDeadline) >= 0; }

// The menus' clear-and-present; the renderer's own frame stands in.
void PresentBlackTwice() { g_menu.blackPresents += 2; }

void PauseTimer() { CFrameTimer::m_userPause = 1; }
void UnpauseTimer() {
  CFrameTimer::m_userPause = 0;
  CFrameTimer::Update(true);
}

// Only currentScreen is reset here. screenOpen is left to the caller, because some callers open
// another screen straight afterwards.
void CloseOpenScreen() {
  if (FrontEndScreen* s = GetFrontEndScreen(Fe().currentScreen)) s->Close();
  Fe().currentScreen = -1;
}
void CloseBackground() {
  if (FrontEndScreen* s = GetFrontEndScreen(kBackgroundScreen)) s->Close();
}
void OpenBackground() {
  if (FrontEndScreen* s = GetFrontEndScreen(kBackgroundScreen)) s->Open();
}
// currentScreen is set before Open runs, so the screen already finds itself current. As with
// closing, the caller sets screenOpen.
void OpenScreen(int index) {
  Fe().currentScreen = index;
  if (FrontEndScreen* s = GetFrontEndScreen(index)) s->Open();
}

bool PadWentDown(int button) { return IsPadButtonBeingPressed(button, 0); }
bool MinigameRunning() { return svc::Minigames().MinigameRunning(); }
bool TimerPaused() {
  return CFrameTimer::m_inactiveWindowPause || CFrameTimer::m_readFailurePause ||
         CFrameTimer::m_userPause;
}
bool LetterboxOn() { return TheCamera.letterboxMode != 0; }
bool ScreenIs(int index) { return Fe().screenOpen && Fe().currentScreen == index; }

void ClosingCommon() {
  PlayMenuInputSound();
  UnloadFrontEndTextures();
  UnpauseTimer();
  DispatchAllPadEvents();
}

// Plays the sound directly, then clears newInput so that PlayMenuInputSound does not add a second
// sound for the same press.
void ToggleSound() {
  svc::Audio().PlayFrontEndSound(kFeSoundToggle);
  ClearMenuNewInput();
}

// Fills the list and selectScreens in step. A label is the screen's own description when it has
// one, otherwise the hash of the fallback name; the tasks row replaces either with a label that
// depends on whether a mission is active, so the list has to be rebuilt at each opening to stay
// current.
void BuildSelectList() {
  g_selectList.Clear();
  static const char* const kNames[kSelectMenuEntries] = {"Map", "Tasks", "Status"};
  static const int kScreens[kSelectMenuEntries] = {12, 11, 13};
  for (int i = 0; i < kSelectMenuEntries; ++i) {
    const FrontEndScreen* s = GetFrontEndScreen(kScreens[i]);
    HashID label = s && s->description ? s->description : ComputeNameHash(kNames[i]);
    // The tasks entry names the running task when there is one.
    if (kScreens[i] == kScreenTasks)
      label =
          ComputeNameHash(CMissionMgr::IsAnyMissionActive() ? "FE_CURR_TASK" : "FE_AVAIL_TASKS");
    g_selectList.AddItem(label);
    g_menu.selectScreens[i] = kScreens[i];
  }
}

// What every menu's opening takes: the completion percentage the screens
// show, and the radar's highlight ends.
void TakeMenuOpeningState() {
  Fe().completionPercent = CGameCompletionMgr::GetPercentComplete();
  svc::Hud().EndRadarHighlight();
}

// A mission that isn't found gives a null status and counts as not passed. Otherwise one pass or
// the completed mark is enough.
bool PhotographyClassPassed() {
  const int mission = CMissionMgr::FindMission(ComputeNameHash("C_Photography_1"));
  const CMissionStatus* status = mission >= 0 ? CMissionMgr::GetMissionStatus(mission) : nullptr;
  return status && (status->passes > 0 || (status->flags & kMissionMarkedCompleted));
}

bool RadarFullMap() { return svc::Hud().RadarViewMode() == 2; }

// The playing pad reports it is gone (its second status byte set, or its
// third, connected, clear).
bool PadConnectionProblem() { return GetPrimaryPadStatus(1) || !GetPrimaryPadStatus(2); }
}  // namespace

namespace FRONTEND {
// Measures the text with the same 2, 3 style arguments that Draw uses, so the row's height fits
// what is drawn. The y of 0 is arbitrary, as the caller needs only the distance from top to
// bottom. A missing text is measured as an empty string.
void CStartMenuItem::GetExtent(TextBox* rect, float x, float width) {
  SetFrontEndTextStyle(kFeGreyedOut, 2, 3, false);
  const FrontEndScreen* s = GetFrontEndScreen(screen);
  const char16_t* text = CTextDatabase::LookupByHash(s ? s->description : 0);
  *rect = CTextFont::GetStringExtent(x + width / 2.0f, 0.0f, text ? text : u"");
}

void CStartMenuItem::Draw(float x, float y, float width, float, bool selected) {
  SetFrontEndTextStyle(selected ? kFeWhite : kFeLightBlue2, 2, 3, selected);
  const FrontEndScreen* s = GetFrontEndScreen(screen);
  const char16_t* text = CTextDatabase::LookupByHash(s ? s->description : 0);
  CTextFont::PrintString(x + width / 2.0f, y, text ? text : u"", true);
  CTextFont::DrawQueuedText();
}
}  // namespace FRONTEND

// The extras are read when OpenPauseMenu builds the list, so a change made while the menu is up
// shows only once it is built again.
void SetPauseMenuExtras(const PauseMenuExtras& extras) { g_menu.extras = extras; }

void LoadMenuListLayouts(Archive& archive) {
  g_pauseList.Load(archive);
  g_startList.LoadWithPrefix(archive, "StartMenu");
  g_selectList.LoadWithPrefix(archive, "SelectMenu");
}

FEScrollingSelectionListWindow& GetPauseMenuList() { return g_pauseList; }
FESelectionListWindow& GetStartMenuList() { return g_startList; }
FESelectionListWindow& GetSelectMenuList() { return g_selectList; }

// Turns a list row into its screen index, or -1 for a row outside the list or a page without one;
// callers have to test for that before opening. The cast on the pause page holds because
// OpenPauseMenu adds nothing but CStartMenuItem rows, and a selection of -1 yields a null item and
// so -1.
int MenuEntryScreen(int page, int entry) {
  if (page == kMenuPageStart && entry >= 0 && entry < g_startList.GetCount())
    return g_menu.startScreens[entry];
  if (page == kMenuPageSelect && entry >= 0 && entry < g_selectList.GetCount())
    return g_menu.selectScreens[entry];
  if (page == kMenuPagePause) {
    const auto* item = static_cast<const FRONTEND::CStartMenuItem*>(g_pauseList.GetItem(entry));
    return item ? item->screen : -1;
  }
  return -1;
}

// Values without a case of their own, such as 0 and 5, play the default movie.
const char* AttractMovieForLanguage(int secondLanguage) {
  switch (secondLanguage) {
    case 1:
      return "Movies\\AttractModeF.wmv";
    case 2:
      return "Movies\\AttractModeG.wmv";
    case 3:
      return "Movies\\AttractModeI.wmv";
    case 4:
      return "Movies\\AttractModeS.wmv";
    case 6:
      return "Movies\\AttractModeR.wmv";
    case 7:
      return "Movies\\AttractModeJ.wmv";
    default:
      return "Movies\\AttractMode.wmv";
  }
}

// Builds the list, starts the looping-menu state and the attract countdown, but leaves
// startMenuActive, the textures, the background and the timer pause to the caller.
void OpenStartMenu() {
  g_startList.Clear();
  g_startList.emphasised = 1;
  static const char* const kNames[kStartMenuEntries] = {"Story", "DisplaySettings", "QuitGame"};
  static const int kScreens[kStartMenuEntries] = {15, 23, 22};
  for (int i = 0; i < kStartMenuEntries; ++i) {
    const FrontEndScreen* s = GetFrontEndScreen(kScreens[i]);
    g_startList.AddItem(s && s->description ? s->description : ComputeNameHash(kNames[i]));
    g_menu.startScreens[i] = kScreens[i];
  }
  Fe().menuPage = kMenuPageStart;
  TakeMenuOpeningState();
  svc::Audio().PlayStream(kMusicStreamPlayer, "MS_Gobble.rsm", 0.4f, true);
  ++g_menu.menusOpened;
  Fe().attractDeadline = AttractNow() + kAttractDelayMs;
}

// Eight rows are fixed and up to two follow, so pauseItems needs room for ten. With only the year
// book unlocked, screen 14 takes index 8; with the album too, screen 6 takes 8 and screen 14 takes
// 9. The list stores pointers to these items, not copies. Setting pauseMenuActive is the caller's
// part.
void OpenPauseMenu() {
  g_pauseList.Reset();
  static const int kFixed[] = {1, 2, 3, 4, 5, 0, 10, 19};
  int n = 0;
  for (int screen : kFixed) g_menu.pauseItems[n++].screen = screen;
  if (g_menu.extras.photoAlbum || svc::Gameplay().PlayerHasCamera())
    g_menu.pauseItems[n++].screen = 6;
  if (g_menu.extras.yearBook || PhotographyClassPassed()) g_menu.pauseItems[n++].screen = 14;
  for (int i = 0; i < n; ++i) g_pauseList.AddItem(&g_menu.pauseItems[i]);
  Fe().menuPage = kMenuPagePause;
  TakeMenuOpeningState();
  ++g_menu.menusOpened;
}

// Unlike the other two menus, this one comes up with a screen already open, that of its first row
// (12, the map). A screen still open from another menu has to be closed before this call, because
// OpenScreen overwrites currentScreen.
void OpenSelectMenu() {
  BuildSelectList();
  g_selectList.ResetSelection();
  Fe().screenOpen = 1;
  OpenScreen(g_menu.selectScreens[0]);
  Fe().menuPage = kMenuPageSelect;
  TakeMenuOpeningState();
  ++g_menu.menusOpened;
}

// Borrows pauseMenuActive so that RenderFrontEnd draws the screen. While it is open
// UpdateMenuState returns before its Start and Select handling, and ProcessMenus has no navigation
// for the save page, so the screen handles the pad itself.
bool OpenSaveScreen() {
  svc::Audio().PlayFrontEndSound(kFeSoundToggle);
  ClearMenuNewInput();
  LoadFrontEndGameTextures();
  OpenScreen(kScreenSave);
  OpenBackground();
  Fe().menuPage = kMenuPageSave;
  StopAllPadVibration();
  PauseTimer();
  Fe().pauseMenuActive = 1;
  Fe().screenOpen = 1;
  ++g_menu.menusOpened;
  return true;
}

void CloseFrontEnd() {
  Fe().screenOpen = 0;
  Fe().pauseMenuActive = 0;
  CloseOpenScreen();
  CloseBackground();
  UnloadFrontEndTextures();
  UnpauseTimer();
}

namespace {
// The playing pad went away: the menu comes up (or is built again) and
// stays until it is back.
void ForceMenuUp() {
  FrontEndState& fe = Fe();
  if (fe.pauseMenuActive) {
    if (fe.screenOpen && !ScreenIs(kScreenSave) && !ScreenIs(kScreenWarnReload)) {
      OpenPauseMenu();
      CloseOpenScreen();
      fe.screenOpen = 0;
    }
    return;
  }
  if (fe.startMenuActive) {
    if (fe.screenOpen && !ScreenIs(kScreenAttract)) {
      CloseOpenScreen();
      fe.screenOpen = 0;
      OpenStartMenu();
    }
    return;
  }
  if (fe.selectMenuActive) {
    CloseOpenScreen();
    fe.screenOpen = 0;
    fe.selectMenuActive = 0;
  }
  LoadFrontEndGameTextures();
  if (fe.titlePending) {
    fe.titlePending = 0;
    fe.startMenuActive = 1;
    OpenStartMenu();
  } else {
    fe.pauseMenuActive = 1;
    OpenPauseMenu();
  }
  PresentBlackTwice();
  OpenBackground();
  StopAllPadVibration();
  PauseTimer();
  fe.menuChanged = 1;
}
}  // namespace

void UpdateMenuState() {
  FrontEndState& fe = Fe();
  if (!fe.enabled) return;

  // Handled ahead of the game-flow and fade tests, so a requested close goes through even while
  // those hold everything else back. There is no return: the remaining checks run in the same
  // frame with the start menu already gone.
  if (fe.startMenuActive && fe.startMenuCloseRequested) {
    UnloadFrontEndTextures();
    svc::Audio().FadeOutStream(kMusicStreamPlayer, 500);
    fe.startMenuActive = 0;
    fe.startMenuCloseRequested = 0;
    PresentBlackTwice();
    CloseOpenScreen();
    CloseBackground();
    fe.screenOpen = 0;
    UnpauseTimer();
    DispatchAllPadEvents();
  }

  // A running minigame lets the menus work even when the game-flow control is off, but a fade
  // still blocks them.
  const bool flowAllowed =
      UserInputManager::s_controlFlags[kControlGameFlow] != 0 || MinigameRunning();
  if (!flowAllowed || TheCamera.GetFadeState() == 2 || TheCamera.fadeState != 0) return;

  if (svc::Shell().SystemReady() && PadConnectionProblem()) {
    ForceMenuUp();
    return;
  }

  if (fe.titlePending) {
    fe.titlePending = 0;
    const bool resuming = fe.resumeRequested != 0;
    if (resuming) {
      // Where the player stood, for the title's scene.
      if (const CPlayerPed* player = FindPlayerPed()) {
        fe.titlePlayerPosition = player->GetPosition();
        fe.titlePlayerHeading = player->GetHeading();
        fe.titlePlayerKept = 1;
      }
      UnloadFrontEndTextures();
    }
    fe.startMenuActive = 1;
    LoadFrontEndTitleTextures();
    OpenStartMenu();
    PresentBlackTwice();
    if (fe.pauseMenuActive) {
      if (!resuming) UnloadFrontEndTextures();
      fe.menuChanged = 1;
      fe.pauseMenuActive = 0;
    }
    if (!resuming) {
      fe.currentScreen = g_menu.startScreens[0];
      OpenBackground();
    }
    StopAllPadVibration();
    PauseTimer();
    return;
  }

  // These two screens must not be closed or swapped by Start, Select or Back, so the toggles below
  // are skipped while either is open.
  if (fe.pauseMenuActive && (ScreenIs(kScreenSave) || ScreenIs(kScreenWarnReload))) return;

  // During a minigame the Start and Select buttons are ignored unless a resume was requested.
  const bool minigameFree = fe.resumeRequested || !MinigameRunning();
  // Back counts as Start only on the bare pause list; with a screen open, Back belongs to that
  // screen. In the select menu a screen is normally open, so Back closes the menu anyway, except
  // while the full map is showing.
  const bool startPressed = (PadWentDown(kPadButtonStart) && minigameFree) ||
                            (IsMenuBackPressed(0) && fe.pauseMenuActive && !fe.screenOpen);
  const bool selectPressed = (PadWentDown(kPadButtonSelect) && minigameFree) ||
                             (IsMenuBackPressed(0) && fe.selectMenuActive && !RadarFullMap());
  const bool capturing = g_menu.controlsCapturing != 0;

  // One press both opens and closes. Opening needs a running timer and no letterbox, while a pause
  // menu that is already up can close regardless, since it paused the timer itself.
  if (startPressed && !fe.selectMenuActive && !fe.startMenuActive && !capturing &&
      ((fe.pauseMenuActive || !TimerPaused()) || (fe.restart && fe.pauseMenuActive)) &&
      (!LetterboxOn() || fe.pauseMenuActive)) {
    ToggleSound();
    fe.pauseMenuActive = fe.pauseMenuActive ? 0 : 1;
    PresentBlackTwice();
    if (!fe.pauseMenuActive) {
      CloseOpenScreen();
      CloseBackground();
      fe.screenOpen = 0;
      fe.menuPage = kMenuPageNone;
      ClosingCommon();
    } else {
      LoadFrontEndGameTextures();
      OpenPauseMenu();
      OpenBackground();
      StopAllPadVibration();
      PauseTimer();
    }
    fe.menuChanged = 1;
    // Without this return, Start and Select pressed together would open the pause menu and then
    // swap it for the select menu further down in the same frame.
    return;
  }

  // The same pattern as the pause menu: the paused-timer and letterbox tests apply to opening
  // only.
  if (selectPressed && (!LetterboxOn() || fe.selectMenuActive) && !fe.pauseMenuActive &&
      !fe.startMenuActive && !capturing && (fe.selectMenuActive || !TimerPaused())) {
    ToggleSound();
    fe.selectMenuActive = fe.selectMenuActive ? 0 : 1;
    if (!fe.selectMenuActive) {
      fe.screenOpen = 0;
      CloseOpenScreen();
      CloseBackground();
      fe.menuPage = kMenuPageNone;
      ClosingCommon();
    } else {
      LoadFrontEndGameTextures();
      OpenSelectMenu();
      OpenBackground();
      StopAllPadVibration();
      PauseTimer();
    }
    fe.menuChanged = 1;
    return;
  }

  // Start swaps the select menu for the pause menu. Textures, background and timer pause carry
  // over from the first opening, so none of them is set up again.
  if (startPressed && fe.selectMenuActive && !capturing) {
    ToggleSound();
    fe.selectMenuActive = 0;
    CloseOpenScreen();
    fe.screenOpen = 0;
    OpenPauseMenu();
    fe.pauseMenuActive = 1;
    fe.currentScreen = MenuEntryScreen(kMenuPagePause, 0);
    fe.menuChanged = 1;
    return;
  }

  if (selectPressed && fe.pauseMenuActive && !capturing) {
    ToggleSound();
    fe.pauseMenuActive = 0;
    // The old screen has to be closed first. OpenSelectMenu makes the map screen current, and
    // closing afterwards would shut that one instead.
    CloseOpenScreen();
    OpenSelectMenu();
    fe.selectMenuActive = 1;
    fe.menuChanged = 1;
  }
}

void ProcessMenus() {
  FrontEndState& fe = Fe();
  ReadMenuInput();
  UpdateMenuState();
  if (fe.startMenuActive || fe.pauseMenuActive || fe.selectMenuActive) {
    fe.pausedCopy = fe.selectMenuActive;
    g_menu.lastMenuMs = Now();
    const MenuPadInput& pad = GetMenuPadInput(0);
    // Navigation follows menuPage, which UpdateMenuState may have changed a moment ago, so a menu
    // that has just opened already takes input in this frame.
    switch (fe.menuPage) {
      case kMenuPagePause:
        if (fe.screenOpen) break;
        if (pad.nav[kMenuUp] && IsMenuInputRepeatDue(0)) {
          g_pauseList.SelectPrevious();
          StartMenuInputRepeat(0);
        } else if (pad.nav[kMenuDown] && IsMenuInputRepeatDue(0)) {
          g_pauseList.SelectNext();
          StartMenuInputRepeat(0);
        }
        if (IsMenuAcceptPressed(0)) {
          const int screen = MenuEntryScreen(kMenuPagePause, g_pauseList.GetSelected());
          if (screen >= 0) {
            fe.screenOpen = 1;
            OpenScreen(screen);
            // menuChanged makes RenderFrontEnd skip the new screen's Update and Render once, so
            // the press that opened it is not acted on again by the screen in the same frame.
            fe.menuChanged = 1;
            DispatchAllPadEvents();
            RequestNavSound();
          }
        }
        break;
      case kMenuPageSelect: {
        // The full map takes the pad for itself.
        if (RadarFullMap()) break;
        const int before = g_selectList.GetSelected();
        if (pad.nav[kMenuLeft] && IsMenuInputRepeatDue(0))
          g_selectList.SelectPrevious();
        else if (pad.nav[kMenuRight] && IsMenuInputRepeatDue(0))
          g_selectList.SelectNext();
        // A highlighted row shows its screen at once, without an accept press. The screen is
        // switched and the repeat restarted only if the selection really changed.
        if (g_selectList.GetSelected() != before) {
          SwitchFrontEndScreen(MenuEntryScreen(kMenuPageSelect, g_selectList.GetSelected()));
          StartMenuInputRepeat(0);
        }
        break;
      }
      case kMenuPageStart: {
        if (fe.screenOpen) break;
        const int before = g_startList.GetSelected();
        if (pad.nav[kMenuLeft] && IsMenuInputRepeatDue(0)) {
          g_startList.SelectPrevious();
          // The repeat starts on all four pads, but only pad 0 asks for the sound, so it is
          // requested once.
          for (int p = 0; p < kMenuPads; ++p) StartMenuInputRepeat(p);
        } else if (pad.nav[kMenuRight] && IsMenuInputRepeatDue(0)) {
          g_startList.SelectNext();
          for (int p = 0; p < kMenuPads; ++p) StartMenuInputRepeat(p);
        }
        // Restarts the countdown on input from pad 0 or 1, on a change of selection, or when a
        // screen has closed itself and is still current. The movie therefore waits for a full
        // kAttractDelayMs with none of these.
        if (GetMenuPadInput(0).newInput || GetMenuPadInput(1).newInput || fe.currentScreen >= 0 ||
            g_startList.GetSelected() != before)
          fe.attractDeadline = AttractNow() + kAttractDelayMs;
        if (IsMenuAcceptPressed(0)) {
          const int screen = MenuEntryScreen(kMenuPageStart, g_startList.GetSelected());
          if (screen >= 0) {
            fe.screenOpen = 1;
            OpenScreen(screen);
            fe.menuChanged = 1;
            DispatchAllPadEvents();
            RequestNavSound();
          }
        }
        // Left alone past the deadline, the title plays its attract movie.
        if (!fe.screenOpen && AttractDue()) {
          fe.screenOpen = 1;
          OpenScreen(kScreenAttract);
          fe.menuChanged = 1;
          ++g_menu.attractsOpened;
        }
        break;
      }
      default:
        break;
    }
  }
  // Tidies up when a screen cleared screenOpen itself, or when currentScreen was set without
  // opening anything: the screen gets its Close call and currentScreen goes back to -1.
  if (!fe.screenOpen && fe.currentScreen >= 0) CloseOpenScreen();
}

void DrawTitleScreen() {
  const NiTexture* logo = GetFrontEndTexture(kFrontEndLogoTexture);
  if (logo) {
    const float w = float(logo->GetWidth()) * CPreferences::s_scale2D[kScale2DX];
    const float h = float(logo->GetHeight()) * CPreferences::s_scale2D[kScale2DY];
    const float uv0[2] = {0.0f, 0.0f}, uv1[2] = {1.0f, 1.0f};
    // Centred on the point 40 units above the screen's centre.
    FEAnchoredRect at;
    at.anchor = 0;
    // x and y are the top left corner. A logo of 256 by 128 after scaling lands at 192, 136.
    at.x = 320.0f - w / 2.0f;
    at.y = 200.0f - h / 2.0f;
    at.width = w;
    at.height = h;
    at.scaleMode = 2;
    DrawAnchoredTexture(at, logo, CColourRGBA{255, 255, 255, 255}, uv0, uv1);
  }
  char version[16];
  std::snprintf(version, sizeof version, "%1.3f", double(GetVersionNumber()));
  char16_t wide[16] = {};
  // Copies at most 15 characters, so the zero-filled last element always ends the string.
  for (int i = 0; i < 15 && version[i]; ++i) wide[i] = char16_t(version[i]);
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  // The offsets from the right and bottom edges grow with the 2D scale. At a scale of 1 the text
  // stands at 510, 400, or at 520, 400 in Japanese.
  PrintFrontEndText(640.0f + (japanese ? -120.0f : -130.0f) * CPreferences::s_scale2D[kScale2DX],
                    480.0f - 80.0f * CPreferences::s_scale2D[kScale2DY], wide, kFeYellow, 2, 1,
                    true);
  DrawHelpLine("FE_TITLE_CONTROLS");
}

// Does nothing when no menu is active, so menuChanged then stays set until the next frame that
// draws one.
void RenderFrontEnd() {
  FrontEndState& fe = Fe();
  if (!(fe.startMenuActive || fe.pauseMenuActive || fe.selectMenuActive)) return;
  if (fe.menuPage == kMenuPagePause || fe.menuPage == kMenuPageSelect ||
      fe.menuPage == kMenuPageStart || fe.menuPage == kMenuPageSave)
    DrawFrontEndBackground();
  SetFrontEndRenderStates();
  if (RadarFullMap()) {
    // The full map draws over everything: no menu, no titles.
  } else if (fe.menuPage == kMenuPageSelect) {
    g_selectList.Render();
  } else if (fe.menuPage == kMenuPageStart) {
    DrawTitleScreen();
    g_startList.Render();
  } else if (!fe.screenOpen) {
    DrawScreenTitle("FE_GAME_PAUSED");
    g_pauseList.Render(0.0f, 0.0f, false);
  } else if (fe.currentScreen != kScreenWarnReload) {
    const FrontEndScreen* s = GetFrontEndScreen(fe.currentScreen);
    if (s && s->descriptionName[0]) DrawScreenTitle(s->descriptionName);
  }
  bool helpLine = !fe.screenOpen;
  if (fe.screenOpen && !fe.menuChanged) {
    if (FrontEndScreen* s = GetFrontEndScreen(fe.currentScreen)) {
      s->Update();
      // Update may close the screen, so the flag is tested again before drawing. If the screen
      // only cleared screenOpen, the menu is still there and gets its help line; if currentScreen
      // is -1 as well, as after CloseFrontEnd, nothing more is drawn for it.
      if (fe.screenOpen)
        s->Render();
      else if (fe.currentScreen >= 0)
        helpLine = true;
    }
  }
  // The start menu is left out because DrawTitleScreen draws its own help line.
  if (helpLine && !fe.startMenuActive) DrawHelpLine("FE_PAUSE_C");
  fe.menuChanged = 0;
  // Comes last so that sounds requested by the screen's Update are played too; the next
  // ReadMenuInput would discard them.
  PlayMenuInputSound();
}

uint32_t BlackPresentsMade() { return g_menu.blackPresents; }
uint32_t MenusOpened() { return g_menu.menusOpened; }
uint32_t LastMenuFrameMs() { return g_menu.lastMenuMs; }
uint32_t AttractsOpened() { return g_menu.attractsOpened; }

// Assigning over g_menu keeps its address, so the lists' pointers into it stay valid, but the rows
// behind them are now blank. Clearing the lists afterwards keeps their counts from covering those
// rows. The FrontEndState is not touched.
void ResetMenuState() {
  g_menu = MenuState{};
  g_startList.Clear();
  g_selectList.Clear();
  g_pauseList.Reset();
}
