/*
 * Lets the player save, load and delete games through CSaveGameMgr, and holds the small confirm,
 * quit, warning and message screens and the table that installs the front end's screens. On the
 * load and save screens Update reads the pad and acts on subState, while Render reads the
 * manager's state, draws what fits it and sets subState for the next Update. Some steps, such as
 * beginning a selection or ending a finished load, therefore happen in Render. Both screens put
 * the manager back to idle when they close.
 */
#include "frontend/screens/save_screens.h"

#include <cstdio>

#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "frontend/front_end.h"
#include "frontend/front_end_draw.h"
#include "frontend/menu_input.h"
#include "frontend/menu_state.h"
#include "frontend/message_lines.h"
#include "frontend/screens/controls_screen.h"
#include "frontend/screens/display_settings_screen.h"
#include "frontend/screens/inventory_screen.h"
#include "frontend/screens/map_screen.h"
#include "frontend/screens/options_screen.h"
#include "frontend/screens/photo_album_screen.h"
#include "frontend/screens/start_screens.h"
#include "frontend/screens/stats_screen.h"
#include "frontend/screens/status_screen.h"
#include "frontend/screens/tasks_screen.h"
#include "frontend/screens/upgrades_screen.h"
#include "frontend/screens/yearbook_screen.h"
#include "frontend/text_database.h"
#include "render/render_services.h"
#include "services/shell_service.h"
#include "story/missions/game_completion.h"
#include "story/save/save_game_mgr.h"

namespace {
constexpr int kButtonSquare = 6;
constexpr int kButtonX = 7;
constexpr int kButtonCircle = 8;
constexpr int kButtonTriangle = 9;
constexpr int kCentre = 2;
constexpr int kSizeSmall = 1;
constexpr int kSizeLarge = 4;
const CColourRGBA kRuleColour{140, 184, 189, 255};

bool Japanese() { return CPreferences::s_record.textLanguage == kLanguageJapanese; }
bool Accept() { return IsMenuAcceptPressed(0); }
bool Back() { return IsMenuBackPressed(0); }
// True only on frames where the direction is held and the repeat is due. Nothing here starts the
// repeat, so callers that want a pause between steps call StartMenuInputRepeat themselves.
bool Held(int direction) { return GetMenuPadInput(0).nav[direction] && IsMenuInputRepeatDue(0); }

void ReadInt(Archive& archive, const char* key, int32_t* out) {
  int32_t v = 0;
  // A key the archive can't supply leaves *out as it was, so layout fields keep their defaults.
  if (archive.ReadInt(&v, key)) *out = v;
}

bool UsedSlot(int slot) {
  const SaveSlotEntry* e = CSaveGameMgr::GetSlotEntry(slot);
  // A slot without an entry counts as unused, so callers need no null check.
  return e && e->used;
}
int LastSavedSlot() {
  const int s = CSaveGameMgr::GetLastSavedSlot();
  // An index outside the table becomes 0, so the result can go straight into slot. With -1, for
  // example, the list opens on the first slot.
  return s >= 0 && s < kSaveSlotCount ? s : 0;
}

// The manager's message for its state at the warning position.
float DrawStatus(const FEPosInfo& at, const FETextStyle& style) {
  const char* key = nullptr;
  // Without a message nothing is drawn and the position's own y comes back, so the retry question
  // still has a height to be placed from.
  if (!CSaveGameMgr::GetStatusText(&key) || !key) return at.ResolvedY();
  PrintWrappedKeyAtPos(at, key, style);
  return GetLastFrontEndTextBox().bottom;
}
}  // namespace

// ---- the dialogs' shared parts ---------------------------------------------

void FEDialogScreen::Load(Archive& archive) {
  FrontEndScreen::Load(archive);
  ReadLayoutRecord(archive, "ConfirmationStyleHighlighted", &highlighted);
  ReadLayoutRecord(archive, "ConfirmationStyleUnHighlighted", &unhighlighted);
  ReadLayoutRecord(archive, "WarningPosInfo", &warningPos);
  // This has to follow the reads, or the record could overwrite the forced flag. FELoad and
  // FEConfirmScreen ask for it in their constructors; FESave keeps the record's value.
  if (forceHighlightShadow_) highlighted.flags[0] = 1;
}

// The answer is compared before and after, so holding Up with "YES" already chosen returns false.
// Up wins when both directions are held.
bool FEDialogScreen::MoveAnswer() {
  const int before = choice;
  if (Held(kMenuUp))
    choice = kAnswerYes;
  else if (Held(kMenuDown))
    choice = kAnswerNo;
  return choice != before;
}

bool FEDialogScreen::StepRetryQuestion() {
  MoveAnswer();
  // Leaving clears only screenOpen, so the front end itself stays up. FESave has its own version
  // of this step because there a refusal closes the front end as well.
  if (Back() || (Accept() && choice == kAnswerNo)) {
    RequestNavSound();
    CurrentFrontEnd().screenOpen = 0;
    return false;
  }
  if (!Accept()) return false;
  // The manager has no retry of its own to take over with.
  RequestNavSound();
  CSaveGameMgr::SetState(kSaveStateIdle);
  return true;
}

// Stacks the answers from the font's line height. With bottom at 200 and a scaled height of 18,
// "YES" goes to 210 and "NO" to 210 + 18 + 2 = 230, each less its style's y offset.
void FEDialogScreen::DrawAnswers(float bottom) {
  const float yesY = bottom + 10.0f;
  // The style must be applied before the line height is worked out, because the scale is read from
  // the font's current state.
  ApplyFETextStyle(highlighted);
  const float noY = yesY + CTextFont::GetCharHeight() * CTextFont::State().scaleY + 2.0f;
  const float chosenY = choice == kAnswerYes ? yesY : noY;
  FETextStyle marker = highlighted;
  marker.justification = kCentre;
  // Style offsets are subtracted from the position, so -7 moves the marker right, to x 327.
  if (Japanese()) marker.x = -7.0f;
  PrintFrontEndKeyAt(320.0f - marker.x, chosenY - marker.y, "FESA_HILITE", marker);
  FETextStyle yes = choice == kAnswerYes ? highlighted : unhighlighted;
  FETextStyle no = choice == kAnswerNo ? highlighted : unhighlighted;
  yes.justification = no.justification = kCentre;
  PrintFrontEndKeyAt(320.0f - yes.x, yesY - yes.y, "YES", yes);
  PrintFrontEndKeyAt(320.0f - no.x, noY - no.y, "NO", no);
}

void FEDialogScreen::DrawHeader(const char* key) {
  PrintFrontEndKey(320.0f, 87.0f, key, kFeYellow, kCentre, kSizeSmall, true);
  CTextFont::SetFlag(kTextUnderline, false);
  // The rule is 440 wide about x 320, so it runs from 100 to 540.
  DrawCentredBar(320.0f, 440.0f, 110.0f, kRuleColour, 2.0f);
}

void FESlotScreen::Load(Archive& archive) {
  FEDialogScreen::Load(archive);
  ReadLayoutRecord(archive, "WarningStyle", &warningStyle);
  ReadInt(archive, "Filetable XPos", &tableX);
  // The trailing space is part of the key given to the archive; without it a different key would
  // be asked for.
  ReadInt(archive, "Filetable Right XPos ", &tableRightX);
  ReadInt(archive, "Filetable YPos", &tableY);
  ReadInt(archive, "Filetable Spacing", &tableSpacing);
}

// Render calls this before it draws, so a "YES" left from one question isn't already chosen when a
// new state brings up the next. Questions within a single state aren't covered, so Update resets
// the choice itself when it ends one.
void FESlotScreen::TrackState(int32_t state) {
  if (state != lastState) choice = kAnswerNo;
  lastState = state;
}

// Wraps at both ends: Up from slot 0 goes to the last slot and Down from the last goes to 0, so
// slot stays a valid index. The repeat is restarted on each step, which keeps a held direction
// from moving every frame.
void FESlotScreen::StepSlot() {
  if (Held(kMenuUp)) {
    slot = slot == 0 ? kSaveSlotCount - 1 : slot - 1;
    StartMenuInputRepeat(0);
  } else if (Held(kMenuDown)) {
    slot = slot == kSaveSlotCount - 1 ? 0 : slot + 1;
    StartMenuInputRepeat(0);
  }
}

void FESlotScreen::DrawSlotList() {
  const float scaleY = 0.5f * CPreferences::s_scale2D[kScale2DY];
  for (int i = 0; i < kSaveSlotCount; ++i) {
    // Rows are evenly spaced: with tableY 150 and a spacing of 40, slot 2 stands at 150 + 2 * 40 =
    // 230.
    const float y = float(tableY + i * tableSpacing);
    const bool selected = i == slot;
    const int colour = selected ? highlighted.colour : unhighlighted.colour;
    const SaveSlotEntry* entry = CSaveGameMgr::GetSlotEntry(i);
    if (entry && entry->used) {
      SaveSlotSummaryStyle style;
      style.colour = colour;
      style.shadow = selected;
      style.scaleY = scaleY;
      DrawSaveSlotSummary(*entry, i, float(tableX), float(tableRightX), y, style);
      continue;
    }
    char name[16];
    // The text keys count from 1, so slot 0 uses "FEM_SL1".
    std::snprintf(name, sizeof name, "FEM_SL%d", i + 1);
    SetFrontEndTextStyle(colour, 0, kSizeSmall, selected);
    CTextFont::SetScaleXY(0.39f, scaleY);
    PrintFrontEndKey(float(tableX), y, name, colour, 0, kSizeSmall, selected);
    // The leader starts where the name just printed ends. The last text box changes with the next
    // print, so it has to be read here, before the lower line.
    DrawDottedLeader(GetLastFrontEndTextBox().right, float(tableRightX), y);
    const float lower = y + (Japanese() ? 17.5f : 15.0f);
    PrintFrontEndKey(float(tableX), lower, "FEM_NOT_PRESENT", colour, 0, kSizeSmall, selected);
    DrawDottedLeader(GetLastFrontEndTextBox().right, float(tableRightX), lower);
  }
}

float FESlotScreen::DrawQuestion(const char* key) {
  // Only the height comes from the warning position; x and the anchor are fixed so the question
  // stays centred whatever the layout says.
  FEPosInfo at;
  at.anchor = 0;
  at.x = 320.0f;
  at.y = warningPos.ResolvedY();
  FETextStyle style = unhighlighted;
  style.justification = kCentre;
  PrintWrappedKeyAtPos(at, key, style);
  // Kept before the answers are drawn, since their prints replace the last text box.
  const float bottom = GetLastFrontEndTextBox().bottom;
  DrawAnswers(bottom);
  return bottom;
}

// Each part hangs from the bottom of the one above, so a message that wraps onto more lines pushes
// the question and answers down. If the manager has no message, the question stands gap below the
// warning height.
void FESlotScreen::DrawRetry(float gap) {
  const float messageBottom = DrawStatus(warningPos, warningStyle);
  FEPosInfo at;
  at.anchor = 0;
  at.x = 320.0f;
  at.y = messageBottom + gap;
  FETextStyle style = unhighlighted;
  style.justification = kCentre;
  PrintWrappedKeyAtPos(at, "RETRY_Q", style);
  DrawAnswers(GetLastFrontEndTextBox().bottom);
}

// ---- FELoad -----------------------------------------------------------------

void FELoad::Open() {
  // Also used as the reset after a retry, so it touches only this screen's fields and leaves the
  // manager's state to the caller. Render moves slot to the last saved one once the table is read.
  slot = 0;
  subState = 0;
  choice = kAnswerNo;
  listShown = 0;
  loadFinished = 0;
}

void FELoad::Close() { CSaveGameMgr::SetState(kSaveStateIdle); }

// Each subState is one mode of input: 0 the list, 1 the load question, 3 the notice after a delete
// and 4 the retry question. Update enters 1 itself; Render sets 3 and 4 from the manager's state.
bool FELoad::Update() {
  FrontEndState& fe = CurrentFrontEnd();
  switch (subState) {
    case 0:
      if (IsPadButtonBeingPressed(kButtonSquare, 0)) {
        RequestNavSound();
      } else if (Back()) {
        RequestNavSound();
        fe.screenOpen = 0;
      } else if (listShown) {
        if (Accept() && UsedSlot(slot)) {
          RequestNavSound();
          subState = 1;
        } else if (!IsPadButtonBeingPressed(kButtonCircle, 0)) {
          StepSlot();
        }
      }
      break;
    case 1:
      MoveAnswer();
      if (Back() || Accept()) {
        RequestNavSound();
        // Back leads into this branch too, so Accept is tested again before the slot is handed
        // over.
        if (Accept() && choice == kAnswerYes) {
          CSaveGameMgr::SelectSlot(slot);
          // Says only that a slot was handed over, not that the load is done. Render closes the
          // screen when it next finds the manager in kSaveStateReadTable with this set.
          loadFinished = 1;
        }
        subState = 0;
        choice = kAnswerNo;
      }
      break;
    case 3:
      if (Accept()) {
        RequestNavSound();
        CSaveGameMgr::SetState(kSaveStateReadTable);
        subState = 0;
        choice = kAnswerNo;
      }
      break;
    case 4:
      // StepRetryQuestion has already put the manager to idle; Open then clears the screen's side,
      // including subState 4.
      if (StepRetryQuestion()) Open();
      break;
    default:
      break;
  }
  return false;
}

void FELoad::Render() {
  // Cleared on every frame and set again only where the list is drawn, so Update never acts on a
  // list from an earlier state.
  listShown = 0;
  DrawHeader("FEM_LOAD_HEADER");
  const int32_t state = CSaveGameMgr::GetState();
  TrackState(state);
  switch (state) {
    case kSaveStateReadTable:
      // The manager waits in this state until the screen moves it on. The list itself is first
      // drawn on a later frame, once the state reads kSaveStateChooseLoad.
      CSaveGameMgr::SetState(kSaveStateChooseLoad);
      slot = LastSavedSlot();
      // Coming back here after a slot was handed over ends the load: the idle state replaces the
      // choice set just above, and both screen and front end close.
      if (loadFinished) {
        CSaveGameMgr::SetState(kSaveStateIdle);
        CurrentFrontEnd().screenOpen = 0;
        CloseFrontEnd();
      }
      return;
    case kSaveStateChooseLoad:
      if (subState == 1) {
        DrawQuestion("FESZ_QL");
        DrawHelpLine("MC_YESNO");
        return;
      }
      // A retry question left from an earlier state gives way to the list.
      if (subState == 4) subState = 0;
      if (subState == 0) {
        DrawSlotList();
        listShown = 1;
        DrawHelpLine("FELO_CONTROLS");
      }
      return;
    case kSaveStateDeleteFinished:
      subState = 3;
      PrintWrappedKeyAtPos(warningPos, "RECRE_S", warningStyle);
      DrawHelpLine("FE_CONTINUE");
      return;
    case kSaveStateError:
    case kSaveStateNothingToLoad:
      subState = 4;
      DrawRetry(30.0f);
      DrawHelpLine("MC_YESNO");
      // Once the file has been recreated the question no longer applies, so the screen starts
      // afresh without waiting for an answer.
      if (CSaveGameMgr::IsFileRecreated(false)) {
        CSaveGameMgr::SetState(kSaveStateIdle);
        Open();
      }
      return;
    default:
      // With subState 0 the player can still back out, while listShown, cleared above, blocks the
      // slot input.
      subState = 0;
      if (state == kSaveStateLoad || state == kSaveStateDelete || state == kSaveStateIdle ||
          state == kSaveStateDeleted || state == kSaveStateLoadDone)
        DrawStatus(warningPos, warningStyle);
      return;
  }
}

// ---- FESave -----------------------------------------------------------------

void FESave::Open() {
  slot = 0;
  subState = 0;
  choice = kAnswerNo;
  // Stays set until the end of the first Render. Until then the triangle button plays a sound
  // instead of opening the delete question.
  firstFrame = 1;
  // Read once, so the figure shown after saving is the one from when the screen opened.
  percentComplete = CGameCompletionMgr::GetPercentComplete();
}

void FESave::Close() { CSaveGameMgr::SetState(kSaveStateIdle); }

// Ends the whole front end along with the screen, where backing out of FELoad closes just the
// screen.
void FESave::CloseSave() {
  CurrentFrontEnd().screenOpen = 0;
  CloseFrontEnd();
}

// Modes of input: 0 is the list, 1 saves to an empty slot, 2 overwrites a used one, 7 deletes, 4
// is the retry question and 5 the closing notice. Update picks 1, 2 and 7; Render sets 4 and 5.
bool FESave::Update() {
  if (!CSaveGameMgr::Exists()) CSaveGameMgr::Initialise();
  const int32_t state = CSaveGameMgr::GetState();
  switch (subState) {
    case 0:
      if (Back()) {
        RequestNavSound();
        CloseSave();
      } else if (IsPadButtonBeingPressed(kButtonSquare, 0)) {
        RequestNavSound();
      } else if (IsPadButtonBeingPressed(kButtonTriangle, 0)) {
        if (firstFrame) {
          RequestMenuSound(4);
        } else if (UsedSlot(slot)) {
          RequestNavSound();
          subState = 7;
          choice = kAnswerNo;
        }
      } else if (Accept()) {
        RequestNavSound();
        // The slot is looked up at the moment of choice, which decides between the overwrite
        // question and the plain one.
        subState = UsedSlot(slot) ? 2 : 1;
        choice = kAnswerNo;
      } else {
        StepSlot();
      }
      break;
    case 1:
    case 2:
    case 7:
      if (MoveAnswer()) StartMenuInputRepeat(0);
      if (Back() || Accept()) {
        RequestNavSound();
        if (Accept() && choice == kAnswerYes) {
          // SelectSlot serves both saving and deleting, so the manager must be switched to
          // deleting before it gets the slot.
          if (subState == 7) CSaveGameMgr::SetState(kSaveStateChooseDelete);
          CSaveGameMgr::SelectSlot(slot);
        }
        subState = 0;
        choice = kAnswerNo;
      }
      break;
    case 4:
      if (MoveAnswer()) RequestNavSound();
      if (Back() || (Accept() && choice == kAnswerNo)) {
        RequestNavSound();
        CloseSave();
      } else if (Accept()) {
        // The manager has no retry of its own to take over with.
        RequestNavSound();
        subState = 0;
        choice = kAnswerNo;
        CSaveGameMgr::SetState(kSaveStateIdle);
      }
      break;
    case 5:
      if (Accept()) {
        RequestNavSound();
        // Both notices share subState 5, so the manager's state tells them apart: a finished save
        // closes the front end, a finished delete goes back to the list.
        if (state == kSaveStateSaveFinished) {
          CSaveGameMgr::SetState(kSaveStateIdle);
          CloseSave();
        } else if (state == kSaveStateDeleteFinished) {
          CSaveGameMgr::SetState(kSaveStateIdle);
          subState = 0;
        }
      }
      break;
    default:
      break;
  }
  return false;
}

void FESave::Render() {
  DrawHeader("FEM_SAVE_HEADER");
  const int32_t state = CSaveGameMgr::GetState();
  TrackState(state);
  switch (state) {
    case kSaveStateReadTable:
    case kSaveStateNothingToLoad:
      // Having nothing to load is a normal start for a save, so it is handled like a table just
      // read. FELoad offers a retry in the same state.
      CSaveGameMgr::BeginSaveSelection();
      slot = LastSavedSlot();
      break;
    case kSaveStateSave:
    case kSaveStateDelete:
    case kSaveStateSaved:
    case kSaveStateDeleted:
    case kSaveStateSaveWritten:
      DrawStatus(warningPos, warningStyle);
      break;
    case kSaveStateIdle:
      break;
    case kSaveStateChooseSave:
      if (subState == 4) subState = 0;
      if (subState == 0) {
        DrawSlotList();
        DrawHelpLine("FESA_CONTROLS");
      } else {
        DrawQuestion(subState == 1 ? "FESZ_QS" : subState == 2 ? "FESZ_QO" : "FESZ_QD");
        DrawHelpLine("MC_YESNO");
      }
      break;
    case kSaveStateSaveFinished: {
      subState = 5;
      FEPosInfo at;
      at.anchor = 0;
      at.x = 320.0f;
      at.y = warningPos.ResolvedY();
      FETextStyle style = warningStyle;
      style.justification = kCentre;
      PrintWrappedKeyAtPos(at, CSaveGameMgr::Overwrote() ? "SUCCES_OVER" : "SUCCES_SAVE", style);
      // The second line is placed from the first one's bottom, so a wrapped message can't run into
      // it.
      at.y = GetLastFrontEndTextBox().bottom + 10.0f;
      style.size = kSizeSmall;
      // The number has to be pushed before the print, which puts it into the text.
      CTextFont::PushNumberParam(percentComplete);
      PrintWrappedKeyAtPos(at, "MISTATUS", style);
      DrawHelpLine("FE_CONTINUE");
      break;
    }
    case kSaveStateDeleteFinished:
      subState = 5;
      PrintWrappedKeyAtPos(warningPos, "RECRE_S", warningStyle);
      DrawHelpLine("FE_CONTINUE");
      break;
    default:
      // States without a case above are treated as failures and get the retry question.
      subState = 4;
      DrawRetry(10.0f);
      DrawHelpLine("MC_YESNO");
      if (CSaveGameMgr::IsFileRecreated(false)) {
        choice = kAnswerNo;
        subState = 0;
        CSaveGameMgr::SetState(kSaveStateIdle);
      }
      break;
  }
  // Cleared last, after the first frame has been drawn, which lets Update accept the triangle
  // button.
  firstFrame = 0;
}

// ---- restart and exit -------------------------------------------------------

bool FEConfirmScreen::Update() {
  FrontEndState& fe = CurrentFrontEnd();
  // Back is tested before Accept, so pressing both leaves without restarting.
  if (Back()) {
    RequestNavSound();
    fe.screenOpen = 0;
    return false;
  }
  if (MoveAnswer()) StartMenuInputRepeat(0);
  if (Accept()) {
    RequestNavSound();
    // The screen closes on either answer; only "YES" goes on to set restart and close the front
    // end. Going to the title is the same restart with one more request to the shell.
    fe.screenOpen = 0;
    if (choice == kAnswerYes) {
      fe.restart = 1;
      if (toTitle_) svc::Shell().ReturnToTitle();
      CloseFrontEnd();
    }
  }
  return false;
}

void FEConfirmScreen::Render() {
  DrawHeader(header_);
  PrintWrappedKeyAtPos(warningPos, question_, highlighted);
  DrawAnswers(GetLastFrontEndTextBox().bottom);
  DrawHelpLine("FER_CONTROLS");
}

// ---- quit, reload warning, message ------------------------------------------

void FEQuitGame::Open() {
  // All the work is done on opening; the class has no Update or Render of its own.
  svc::Shell().StartGame();
  CurrentFrontEnd().quit = 1;
}

void FEWarnReload::Open() { CTextFont::SetDefaultStyle(); }

// The answer is the return value. The load, save and confirm screens instead clear screenOpen and
// return false.
bool FEWarnReload::Update() {
  for (int pad = 0; pad < kMenuPads; ++pad)
    if (IsPadButtonBeingPressed(kButtonX, pad)) return true;
  return false;
}

void FEWarnReload::Render() {
  const ScreenPos at = AnchoredScreenPos(0.0f, -100.0f, 1, 1);
  PrintFrontEndKey(at.x, at.y, "FE_WARN_RELOAD", kFeWhite, kCentre, kSizeLarge, false);
}

namespace {
// The number must match the place FEMessage gets in InstallFrontEndScreens. If another type stood
// there, the cast would give null and SetFrontEndMessage would do nothing.
FEMessage* MessageScreen() { return dynamic_cast<FEMessage*>(GetFrontEndScreen(7)); }
}  // namespace

void FEMessage::Render() {
  CTextFont::SetDefaultStyle();
  SetFrontEndRenderStates();
  // The bar is 640 by 480 from y 0, so it covers the whole frame. It is drawn before the text, or
  // it would hide it.
  if (blackBackground) DrawCentredBar(320.0f, 640.0f, 0.0f, CColourRGBA{0, 0, 0, 255}, 480.0f);
  ShowHudPromptText(message);
  CTextFont::DrawQueuedText();
}

void SetFrontEndMessage(const char* name, bool black) {
  FEMessage* screen = MessageScreen();
  if (!screen) return;
  // The name goes through "%s", so a percent sign in it is copied as it stands. A null name gives
  // an empty message.
  std::snprintf(screen->message, sizeof screen->message, "%s", name ? name : "");
  screen->blackBackground = black ? 1 : 0;
}

void InstallFrontEndScreens() {
  // The numbers are the screens' identities, so an entry can't be moved without changing the code
  // that asks for it by number. The casts give the lambdas one common return type.
  SetFrontEndScreenCreator(0, [] { return static_cast<FrontEndScreen*>(new FELoad()); });
  SetFrontEndScreenCreator(1, [] { return static_cast<FrontEndScreen*>(new FEInventory()); });
  SetFrontEndScreenCreator(2, [] { return static_cast<FrontEndScreen*>(new FEStats()); });
  SetFrontEndScreenCreator(3, [] { return static_cast<FrontEndScreen*>(new FEUpgrades()); });
  SetFrontEndScreenCreator(4, [] { return static_cast<FrontEndScreen*>(new FEControls()); });
  SetFrontEndScreenCreator(5, [] { return static_cast<FrontEndScreen*>(new FEOptions()); });
  SetFrontEndScreenCreator(6, [] { return static_cast<FrontEndScreen*>(new FEPhotoAlbum()); });
  SetFrontEndScreenCreator(7, [] { return static_cast<FrontEndScreen*>(new FEMessage()); });
  SetFrontEndScreenCreator(8, [] { return static_cast<FrontEndScreen*>(new FESave()); });
  SetFrontEndScreenCreator(9, [] { return static_cast<FrontEndScreen*>(new FEBackground()); });
  SetFrontEndScreenCreator(10, [] { return static_cast<FrontEndScreen*>(new FERestart()); });
  SetFrontEndScreenCreator(11, [] { return static_cast<FrontEndScreen*>(new FETasks()); });
  SetFrontEndScreenCreator(12, [] { return static_cast<FrontEndScreen*>(new FEMap()); });
  SetFrontEndScreenCreator(13, [] { return static_cast<FrontEndScreen*>(new FEStatus()); });
  SetFrontEndScreenCreator(14, [] { return static_cast<FrontEndScreen*>(new FEYearBook()); });
  SetFrontEndScreenCreator(15, [] { return static_cast<FrontEndScreen*>(new FEStoryMode()); });
  SetFrontEndScreenCreator(16, [] { return static_cast<FrontEndScreen*>(new FEBiology()); });
  SetFrontEndScreenCreator(17, [] { return static_cast<FrontEndScreen*>(new FEGeography()); });
  SetFrontEndScreenCreator(18, [] { return static_cast<FrontEndScreen*>(new FESaveAmbrose()); });
  SetFrontEndScreenCreator(19, [] { return static_cast<FrontEndScreen*>(new FEExitGameToMenu()); });
  SetFrontEndScreenCreator(20, [] { return static_cast<FrontEndScreen*>(new FEAttractMode()); });
  SetFrontEndScreenCreator(21, [] { return static_cast<FrontEndScreen*>(new FEWarnReload()); });
  SetFrontEndScreenCreator(22, [] { return static_cast<FrontEndScreen*>(new FEQuitGame()); });
  SetFrontEndScreenCreator(23,
                           [] { return static_cast<FrontEndScreen*>(new FEDisplaySettings()); });
}
