// The minigame framework's commands (create, start, end and destroy the
// current minigame, the grades screen, completion messages and high scores)
// and the English and chemistry lessons' own. Lesson commands act only on a
// current minigame of their own kind (the level and score messages on the
// English or the maths lesson); arguments that index a table are
// bounded.
#include "script/minigame_commands.h"

#include <cstdint>

#include "minigames/classes/class_chem.h"
#include "minigames/classes/class_english.h"
#include "minigames/classes/class_math.h"
#include "minigames/framework/completion_message.h"
#include "minigames/framework/grades_screen.h"
#include "minigames/framework/high_scores.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "script/script_binding.h"

namespace {
// The kind tag is tested before each static_cast, so a command meant for another lesson gets null
// and falls back to doing nothing or to its default answer. The casts in these three lookups are
// unchecked, so a minigame's kind must match its real class.
ClassEnglish* English() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameEnglish ? static_cast<ClassEnglish*>(m) : nullptr;
}
ClassMath* Math() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameMath ? static_cast<ClassMath*>(m) : nullptr;
}
ClassChem* Chem() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameChem ? static_cast<ClassChem*>(m) : nullptr;
}

// Argument positions count from zero, so position i exists only when the count is greater than i:
// with three arguments, 2 can be read and 3 gives null. A value that is not a string also gives
// null, just as if it were left out.
const char* OptionalKey(lua_State* L, int i) {
  return LuaGetArgCount(L) > i && LuaIsString(L, i) ? LuaGetString(L, i) : nullptr;
}

// Callers test this before the && or ?: that reaches the score table, so an index out of range is
// logged and never gets there. The range in the log text is written by hand and has to follow
// kHighScoreGames.
bool ValidGame(int32_t game) {
  if (game >= 0 && game < kHighScoreGames) return true;
  plat::Log("minigame: high-score game %d is outside 0-9", game);
  return false;
}

// Adapts a stored script function to the plain callback a lesson holds: data is the
// CScriptCallbackRef made by StoreLessonTrigger, and the function is called with no arguments.
void CallTrigger(void* data) {
  LuaCallCallback(static_cast<CScriptCallbackRef*>(data), nullptr, nullptr, 0);
}
}  // namespace

// Release comes before delete because it works on the object being freed. Each ref from
// StoreLessonTrigger may pass through here only once.
void ReleaseLessonCallback(void* data) {
  auto* ref = static_cast<CScriptCallbackRef*>(data);
  ref->Release();
  delete ref;
}

// On success ownership of the heap-allocated ref passes to *out, whose holder must call its
// release function in the end. When the argument cannot be stored, the ref is deleted here and
// *out is left untouched.
bool StoreLessonTrigger(lua_State* L, int arg, MinigameCallback* out) {
  auto* ref = new CScriptCallbackRef;
  if (!LuaStoreCallback(L, arg, ref)) {
    delete ref;
    return false;
  }
  *out = MinigameCallback{CallTrigger, ReleaseLessonCallback, ref};
  return true;
}

int ScriptCmd_MinigameCreate(lua_State* L) {
  const int32_t kind = FindMinigameKind(LuaGetString(L, 0));
  // Called even when the kind is kMinigameNone; only the immediate start below is skipped then.
  CreateMinigameOfKind(kind);
  // The current minigame is looked up again because creating one may leave none; without it there
  // is nothing to start.
  if (kind != kMinigameNone && LuaGetBool(L, 1) && GetCurrentMinigame()) StartCurrentMinigame();
  return 0;
}
int ScriptCmd_MinigameDestroy(lua_State* L) {
  // Only a boolean or a number counts as given. No argument, nil or a string all lead to true.
  const bool given = LuaGetArgCount(L) > 0 && (LuaIsBoolean(L, 0) || LuaIsNumber(L, 0));
  DestroyCurrentMinigame(given ? LuaGetBool(L, 0) : true);
  return 0;
}
int ScriptCmd_MinigameStart(lua_State*) {
  // A minigame that is already active is left alone, so starting twice does not restart it.
  if (GetCurrentMinigame() && !GetCurrentMinigame()->active) StartCurrentMinigame();
  return 0;
}
int ScriptCmd_MinigameEnd(lua_State*) {
  // Ending needs an active minigame; one that was created but never started is not ended by this.
  if (Minigame* m = GetCurrentMinigame(); m && m->active) m->End();
  return 0;
}
int ScriptCmd_MinigameIsReady(lua_State* L) {
  LuaPushBool(L, GetCurrentMinigame() != nullptr);
  return 1;
}
int ScriptCmd_MinigameIsActive(lua_State* L) {
  LuaPushBool(L, IsMinigameActive());
  return 1;
}
int ScriptCmd_MinigameIsSuccess(lua_State* L) {
  LuaPushBool(L, GetCurrentMinigame() && GetCurrentMinigame()->success);
  return 1;
}
int ScriptCmd_MinigameEnableHUD(lua_State* L) {
  if (Minigame* m = GetCurrentMinigame()) m->hudEnabled = LuaGetBool(L, 0) ? 1 : 0;
  return 0;
}
int ScriptCmd_MinigameSetElapsedGameTime(lua_State* L) {
  AdvanceGameClock(LuaGetInt(L, 0), LuaGetInt(L, 1));
  return 0;
}
int ScriptCmd_MinigameSetGrades(lua_State* L) {
  ShowGrades(LuaGetInt(L, 0), LuaGetInt(L, 1), OptionalKey(L, 2));
  return 0;
}
int ScriptCmd_MinigameIsShowingGrades(lua_State* L) {
  LuaPushBool(L, IsShowingGrades());
  return 1;
}
int ScriptCmd_MinigameSetAnnouncement(lua_State* L) {
  // The only completion command here that passes a colour; the others leave it null or have no
  // such argument.
  const CColourRGBA gold{166, 147, 63, 210};
  ShowCompletionMessage(LuaGetString(L, 0), LuaGetBool(L, 1), 0.0f, nullptr, &gold, 0);
  return 0;
}
int ScriptCmd_MinigameSetChapterCompletion(lua_State* L) {
  // The number in position 3 is read as an integer, 0 when left out, and only then turned into the
  // float the call takes.
  SetCompletionMessage(LuaGetString(L, 0), LuaGetString(L, 1), LuaGetBool(L, 2),
                       float(LuaGetIntOrDefault(L, 3, 0)), OptionalKey(L, 4), nullptr, 0);
  LoadChapterCrest();
  return 0;
}
int ScriptCmd_MinigameSetCompletion(lua_State* L) {
  ShowCompletionMessage(LuaGetString(L, 0), LuaGetBool(L, 1), float(LuaGetIntOrDefault(L, 2, 0)),
                        OptionalKey(L, 3), nullptr, 0);
  return 0;
}
int ScriptCmd_MinigameAddCompletionMsg(lua_State* L) {
  AddCompletionLine(LuaGetString(L, 0), LuaGetIntOrDefault(L, 1, 0));
  return 0;
}
int ScriptCmd_MinigameSetErrandCompletion(lua_State* L) {
  const int32_t errand = LuaGetInt(L, 0);
  // An errand number from kErrands upwards is passed on as -1. A negative number goes through
  // unchanged, so SetErrandCompletion has to accept negatives.
  SetErrandCompletion(errand < CPlayerSlot::kErrands ? errand : -1, LuaGetString(L, 1),
                      LuaGetBool(L, 2), float(LuaGetIntOrDefault(L, 3, 0)), OptionalKey(L, 4),
                      LuaGetIntOrDefault(L, 5, 0));
  return 0;
}
int ScriptCmd_MinigameGetErrandCompletion(lua_State* L) {
  LuaPushInt(L, CPlayerSlot::GetErrandCompletion(LuaGetInt(L, 0)));
  return 1;
}
int ScriptCmd_MinigameIsShowingCompletion(lua_State* L) {
  // A message with a custom colour does not count, so a script waiting on this gets false even
  // while such a message is on screen.
  LuaPushBool(L, IsShowingCompletionMessage() && !GetCompletionMessage().customColour);
  return 1;
}
int ScriptCmd_MinigameIsFadingCompletion(lua_State* L) {
  LuaPushBool(L, IsFadingCompletionMessage());
  return 1;
}
int ScriptCmd_MinigameHoldCompletion(lua_State*) {
  HoldCompletionMessage(true);
  return 0;
}
int ScriptCmd_MinigameReleaseCompletion(lua_State*) {
  HoldCompletionMessage(false);
  return 0;
}
int ScriptCmd_MinigameSetUberCompletion(lua_State*) {
  SetUberCompletion();
  return 0;
}
int ScriptCmd_MinigameIsHighScore(lua_State* L) {
  const int32_t game = LuaGetInt(L, 0);
  // The && keeps IsHighScore from running on a game out of range; the answer is then false.
  LuaPushBool(L, ValidGame(game) && IsHighScore(game, static_cast<uint32_t>(LuaGetInt(L, 1))));
  return 1;
}
int ScriptCmd_MinigameSetHighScoreFromID(lua_State* L) {
  const int32_t game = LuaGetInt(L, 0);
  char16_t initials[kHighScoreInitials + 1];
  // The initials are found through a key here, while the ASCII command below widens the characters
  // it is given. The two are otherwise the same.
  InitialsOfKey(LuaGetString(L, 2), initials);
  // -1 stands for a game out of range; otherwise the script gets whatever InsertHighScore returns.
  LuaPushInt(L, ValidGame(game)
                    ? InsertHighScore(game, static_cast<uint32_t>(LuaGetInt(L, 1)), initials)
                    : -1);
  return 1;
}
int ScriptCmd_MinigameSetHighScoreFromASCII(lua_State* L) {
  const int32_t game = LuaGetInt(L, 0);
  char16_t initials[kHighScoreInitials + 1];
  WidenInitials(LuaGetString(L, 2), initials);
  LuaPushInt(L, ValidGame(game)
                    ? InsertHighScore(game, static_cast<uint32_t>(LuaGetInt(L, 1)), initials)
                    : -1);
  return 1;
}
int ScriptCmd_MinigameGetHighScore(lua_State* L) {
  // Starts at zero so that a bad game or position still gives the script a number.
  uint32_t score = 0;
  const int32_t game = LuaGetInt(L, 0), position = LuaGetInt(L, 1);
  // ValidGame logs a bad game itself, so this line reports only a bad position in a good game, and
  // one mistake makes one log line.
  if (ValidGame(game) && !GetHighScoreEntry(game, position, &score, nullptr))
    plat::Log("minigame: high-score position %d is outside 0-4", position);
  LuaPushInt(L, static_cast<int32_t>(score));
  return 1;
}
int ScriptCmd_MinigameHasTopScore(lua_State* L) {
  const int32_t game = LuaGetInt(L, 0);
  char16_t initials[kHighScoreInitials + 1];
  InitialsOfKey(LuaGetString(L, 1), initials);
  LuaPushBool(L, ValidGame(game) && HasTopScore(game, initials));
  return 1;
}

int ScriptCmd_ClassEnglishSetLevel(lua_State* L) {
  // Scripts count levels from 1 and the lessons from 0.
  const int32_t level = LuaGetInt(L, 0) - 1;
  // Clamped to 0-4: script level 3 becomes 2, level 0 becomes -1 and then 0, and level 9 becomes 8
  // and then 4.
  const int32_t bounded = level < 0 ? 0 : (level > 4 ? 4 : level);
  // Both lines run, but there is one current minigame with one kind, so at most one of them sets a
  // level.
  if (ClassEnglish* e = English()) e->level = bounded;
  if (ClassMath* m = Math()) m->level = bounded;
  return 0;
}
int ScriptCmd_ClassEnglishSetTimer(lua_State* L) {
  if (ClassEnglish* e = English()) {
    e->timeLeft = LuaGetFloat(L, 0);
    // Leaving out the bonus sets it to 0 rather than keeping the earlier value.
    e->bonusTime = LuaGetFloatOrDefault(L, 1, 0.0f);
  }
  return 0;
}
int ScriptCmd_ClassEnglishSetWarnTime(lua_State* L) {
  if (ClassEnglish* e = English()) e->warnTime = LuaGetFloat(L, 0);
  return 0;
}
int ScriptCmd_ClassEnglishSetTrigFunc(lua_State* L) {
  ClassEnglish* e = English();
  MinigameCallback trigger;
  // The lesson is tested first so that no callback is made when nobody would own it. If storing
  // fails, trigger is never filled in and must not be used.
  if (e && StoreLessonTrigger(L, 1, &trigger)) e->SetTrigger(LuaGetFloat(L, 0), trigger);
  return 0;
}
int ScriptCmd_ClassEnglishSetPenaltyTime(lua_State* L) {
  if (ClassEnglish* e = English()) e->penaltyTime = LuaGetFloat(L, 0);
  return 0;
}
// Scripts may call this, but it reads no argument, changes nothing and returns no result.
int ScriptCmd_ClassEnglishSetMinScore(lua_State*) { return 0; }
int ScriptCmd_ClassEnglishGetScorePercentage(lua_State* L) {
  const ClassEnglish* e = English();
  LuaPushFloat(L, e ? e->ScorePercentage() : 0.0f);
  return 1;
}
int ScriptCmd_ClassEnglishSetScorePercentage(lua_State* L) {
  // Turns a whole percentage into a ratio: 75 becomes 0.75.
  if (ClassEnglish* e = English()) e->passRatio = float(LuaGetInt(L, 0)) * 0.01f;
  return 0;
}
int ScriptCmd_ClassEnglishSetScoreMsg(lua_State* L) {
  // The threshold stays on the percent scale, unlike passRatio above, which is multiplied by 0.01.
  if (ClassEnglish* e = English()) e->AddScoreMessage(float(LuaGetInt(L, 0)), LuaGetString(L, 1));
  if (ClassMath* m = Math()) m->AddScoreMessage(float(LuaGetInt(L, 0)), LuaGetString(L, 1));
  return 0;
}
int ScriptCmd_ClassEnglishGetLastSubmittedWord(lua_State* L) {
  const ClassEnglish* e = English();
  // Without an English lesson the script gets an empty string, not nil.
  LuaPushString(L, e ? e->lastWord : "");
  return 1;
}
int ScriptCmd_ClassEnglishGetLastSubmittedWordLength(lua_State* L) {
  const ClassEnglish* e = English();
  // Counts up to the first zero character and stops at nine, so the loop never reads past
  // lastWord[8]. The word "CAT" gives 3, and no lesson gives 0.
  int32_t n = 0;
  while (e && n < 9 && e->lastWord[n]) ++n;
  LuaPushInt(L, n);
  return 1;
}

namespace {
// Reads one of the lesson's flags and resets it, so an event is reported once and the next call
// answers false until the lesson sets the flag again. The value is saved before the flag is
// cleared.
int PushAndClear(lua_State* L, bool ClassEnglish::*flag) {
  ClassEnglish* e = English();
  const bool v = e && e->*flag;
  if (e) e->*flag = false;
  LuaPushBool(L, v);
  return 1;
}
}  // namespace

// Each of these five commands clears only its own flag, so asking whether a word was valid leaves
// a pending duplicate or naughty flag for its own command.
int ScriptCmd_ClassEnglishWordWasValid(lua_State* L) {
  return PushAndClear(L, &ClassEnglish::wasValid);
}
int ScriptCmd_ClassEnglishWordWasNotValid(lua_State* L) {
  return PushAndClear(L, &ClassEnglish::wasNotValid);
}
int ScriptCmd_ClassEnglishWordWasDuplicate(lua_State* L) {
  return PushAndClear(L, &ClassEnglish::wasDuplicate);
}
int ScriptCmd_ClassEnglishWordWasNaughty(lua_State* L) {
  return PushAndClear(L, &ClassEnglish::wasNaughty);
}
int ScriptCmd_ClassEnglishWordWasTooShort(lua_State* L) {
  return PushAndClear(L, &ClassEnglish::wasTooShort);
}

int ScriptCmd_ClassChemSetGameType(lua_State* L) {
  if (ClassChem* c = Chem()) c->SetGameType(LuaGetString(L, 0));
  return 0;
}
int ScriptCmd_ClassChemAddAction(lua_State* L) {
  ClassChem* c = Chem();
  // The arguments are the sequence, a second integer and two floats. Without a chemistry lesson
  // the call is ignored silently; only a refused action is logged.
  if (c && !c->AddAction(LuaGetInt(L, 0), LuaGetInt(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3)))
    plat::Log("chemistry: action not added (sequence %d outside 0-4 or full)", LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ClassChemStartSeq(lua_State* L) {
  ClassChem* c = Chem();
  // A refusal is only logged; the script gets no result to tell it that the sequence did not
  // start.
  if (c && !c->StartSequence(LuaGetInt(L, 0)))
    plat::Log("chemistry: sequence %d not started (outside 0-4 or the game not started)",
              LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ClassChemGetActionJustStarted(lua_State* L) {
  ClassChem* c = Chem();
  LuaPushBool(L, c && c->GetActionJustStarted(LuaGetInt(L, 0)));
  return 1;
}
int ScriptCmd_ClassChemGetActionJustFinished(lua_State* L) {
  ClassChem* c = Chem();
  LuaPushBool(L, c && c->GetActionJustFinished(LuaGetInt(L, 0)));
  return 1;
}
int ScriptCmd_ClassChemGetActionJustFailed(lua_State* L) {
  ClassChem* c = Chem();
  LuaPushBool(L, c && c->GetActionJustFailed(LuaGetInt(L, 0)));
  return 1;
}
int ScriptCmd_ClassChemGetLastAction(lua_State* L) {
  const ClassChem* c = Chem();
  // -1 when the current minigame is not the chemistry lesson.
  LuaPushInt(L, c ? c->GetLastAction() : -1);
  return 1;
}
int ScriptCmd_ClassChemGetPerformance(lua_State* L) {
  const ClassChem* c = Chem();
  LuaPushFloat(L, c ? c->performance : 0.0f);
  return 1;
}
int ScriptCmd_ClassChemSetActiveActions(lua_State* L) {
  if (ClassChem* c = Chem()) c->SetActiveActions(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ClassChemSetSpeedScale(lua_State* L) {
  if (ClassChem* c = Chem()) c->speedScale = LuaGetFloat(L, 0);
  return 0;
}
int ScriptCmd_ClassChemSetPixPerSec(lua_State* L) {
  if (ClassChem* c = Chem()) c->pixelsPerSecond = LuaGetFloat(L, 0);
  return 0;
}
int ScriptCmd_ClassChemSetScrollyVisible(lua_State* L) {
  if (ClassChem* c = Chem()) c->timelineVisible = LuaGetBool(L, 0);
  return 0;
}
int ScriptCmd_ClassChemSetScrollyOnly(lua_State* L) {
  if (ClassChem* c = Chem()) {
    c->timelineOnly = LuaGetBool(L, 0);
    // Showing only the timeline implies showing it. Turning the mode off leaves timelineVisible as
    // it is, so hiding the timeline takes a separate ScrollyVisible call.
    if (c->timelineOnly) c->timelineVisible = true;
  }
  return 0;
}
