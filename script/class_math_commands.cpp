// The maths lesson's commands: the questions, the timer and its trigger, the
// score and the polling flags. Each acts only when the current minigame is the
// maths lesson; the level and score-message commands share the English lesson's.
#include <cstdint>

#include "minigames/classes/class_math.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/minigame_commands.h"
#include "script/script_binding.h"

namespace {
// Poses the maths lesson's questions from script arguments and exposes its timer, score and answer
// flags. The question commands differ mainly in the kind number they pass: shared helpers unpack
// the answer count, the right answer and the answers themselves, then hand them to PoseQuestion as
// texts or as pictures. The lookup returns null unless the maths lesson is current, and the
// helpers then return before touching the lesson. Flags are cleared as they are read.
ClassMath* Math() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameMath ? static_cast<ClassMath*>(m) : nullptr;
}

int PushAndClear(lua_State* L, bool ClassMath::*flag) {
  ClassMath* m = Math();
  LuaPushBool(L, m && m->*flag);
  if (m) m->*flag = false;
  return 1;
}

// The answers from argument `first`: n texts, or n texture numbers.
int PoseTexts(lua_State* L, int32_t kind, const char* equation, int first) {
  ClassMath* m = Math();
  if (!m) return 0;
  // The list is laid out as count, right answer, answers. With `first` = 1 the count is argument
  // 1, the right answer argument 2 and the texts start at argument 3, so four answers need seven
  // arguments in all.
  const int32_t n = LuaGetInt(L, first);
  const int32_t right = LuaGetInt(L, first + 1);
  // Zeroed so that slots past n stay null, while a slot within n whose argument is missing gets an
  // empty string below.
  const char* texts[kMathMaxAnswers] = {};
  // The loop stops at the array's size even if the script claims more answers, but n itself goes
  // on to PoseQuestion uncut, so that method must not read more than kMathMaxAnswers entries.
  for (int32_t i = 0; i < n && i < kMathMaxAnswers; ++i)
    texts[i] = LuaGetArgCount(L) > first + 2 + i ? LuaGetString(L, first + 2 + i) : "";
  m->PoseQuestion(kind, equation, n, right, texts, nullptr);
  return 0;
}
int PosePictures(lua_State* L, int32_t kind) {
  ClassMath* m = Math();
  if (!m) return 0;
  const int32_t n = LuaGetInt(L, 0);
  const int32_t right = LuaGetInt(L, 1);
  int32_t pictures[kMathMaxAnswers] = {};
  // A picture counted in n but not passed becomes -1, while slots past n stay 0.
  for (int32_t i = 0; i < n && i < kMathMaxAnswers; ++i)
    pictures[i] = LuaGetArgCount(L) > 2 + i ? LuaGetInt(L, 2 + i) : -1;
  // PoseQuestion is given either texts or pictures; the other pointer is null.
  m->PoseQuestion(kind, nullptr, n, right, nullptr, pictures);
  return 0;
}
int PoseShapes(lua_State* L, int32_t kind, int32_t texture) {
  ClassMath* m = Math();
  if (!m) return 0;
  m->SetShapes(LuaGetInt(L, 0), texture);
  // Argument 0 went to SetShapes, so the answer list starts one place later.
  return PoseTexts(L, kind, nullptr, 1);
}
}  // namespace

int ScriptCmd_ClassMathAnswerGiven(lua_State* L) {
  return PushAndClear(L, &ClassMath::answerGiven);
}
int ScriptCmd_ClassMathValidAnswer(lua_State* L) {
  return PushAndClear(L, &ClassMath::answerValid);
}
int ScriptCmd_ClassMathInvalidAnswer(lua_State* L) {
  return PushAndClear(L, &ClassMath::answerInvalid);
}
int ScriptCmd_ClassMathBothInvalid(lua_State* L) {
  // A constant: no lesson state is consulted, so the script reads false whatever was answered.
  LuaPushBool(L, false);
  return 1;
}
int ScriptCmd_ClassMathSetTimer(lua_State* L) {
  if (ClassMath* m = Math()) {
    m->timeLeft = LuaGetFloat(L, 0);
    m->timerExtra = LuaGetFloatOrDefault(L, 1, 0.0f);
  }
  return 0;
}
int ScriptCmd_ClassMathSetWarnTime(lua_State* L) {
  if (ClassMath* m = Math()) m->warnTime = LuaGetFloat(L, 0);
  return 0;
}
int ScriptCmd_ClassMathSetTrigFunc(lua_State* L) {
  ClassMath* m = Math();
  MinigameCallback trigger;
  // With no lesson current the script's function is not stored at all.
  if (m && StoreLessonTrigger(L, 1, &trigger)) m->SetTrigger(LuaGetFloat(L, 0), trigger);
  return 0;
}
int ScriptCmd_ClassMathSubtractTime(lua_State* L) {
  if (ClassMath* m = Math()) {
    m->timeLeft -= LuaGetFloat(L, 0);
    if (m->timeLeft < 0.0f) m->timeLeft = 0.0f;
  }
  return 0;
}
int ScriptCmd_ClassMathSetNumQuestions(lua_State* L) {
  if (ClassMath* m = Math()) m->SetNumQuestions(LuaGetInt(L, 0));
  return 0;
}
int ScriptCmd_ClassMathSetScorePercentage(lua_State* L) {
  // Kept as the whole percentage the script gives: 75 stays 75, with no scaling to a fraction.
  if (ClassMath* m = Math()) m->passPercentage = LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_ClassMathGetScorePercentage(lua_State* L) {
  const ClassMath* m = Math();
  LuaPushInt(L, m ? m->ScorePercentage() : 0);
  return 1;
}
int ScriptCmd_ClassMathGetScore(lua_State* L) {
  const ClassMath* m = Math();
  LuaPushInt(L, m ? m->correctAnswers : 0);
  return 1;
}
// There is no Math() check on this path; the English command decides whether the current minigame
// qualifies.
int ScriptCmd_ClassMathSetScoreMsg(lua_State* L) { return ScriptCmd_ClassEnglishSetScoreMsg(L); }
int ScriptCmd_ClassMathSetLevel(lua_State* L) { return ScriptCmd_ClassEnglishSetLevel(L); }
int ScriptCmd_ClassMathSetGameType(lua_State* L) {
  if (ClassMath* m = Math()) m->gameType = LuaGetInt(L, 0) - 1;
  return 0;
}
int ScriptCmd_ClassMathFinished(lua_State*) {
  // Only lowers `active`. The lesson can still be looked up afterwards, because Math() tests the
  // kind and not this field, so the score getters keep answering.
  if (ClassMath* m = Math()) m->active = 0;
  return 0;
}
int ScriptCmd_ClassMathSetEquation(lua_State* L) {
  // The equation takes argument 0, which moves the answer list to argument 1.
  return PoseTexts(L, kMathEquation, LuaGetString(L, 0), 1);
}
// Kinds 0 to 7 are bare numbers from here down and must agree with the lesson's own numbering.
// Kinds 0 and 1 offer texts, 2 to 7 pictures.
int ScriptCmd_ClassMathSetHighest(lua_State* L) { return PoseTexts(L, 0, nullptr, 0); }
int ScriptCmd_ClassMathSetLowest(lua_State* L) { return PoseTexts(L, 1, nullptr, 0); }
int ScriptCmd_ClassMathSetFastest(lua_State* L) { return PosePictures(L, 2); }
int ScriptCmd_ClassMathSetSlowest(lua_State* L) { return PosePictures(L, 3); }
int ScriptCmd_ClassMathSetTallest(lua_State* L) { return PosePictures(L, 4); }
int ScriptCmd_ClassMathSetShortest(lua_State* L) { return PosePictures(L, 5); }
int ScriptCmd_ClassMathSetFattest(lua_State* L) { return PosePictures(L, 6); }
int ScriptCmd_ClassMathSetThinnest(lua_State* L) { return PosePictures(L, 7); }
int ScriptCmd_ClassMathSetDifference(lua_State* L) {
  ClassMath* m = Math();
  if (!m) return 0;
  const int32_t n = LuaGetInt(L, 0);
  const int32_t right = LuaGetInt(L, 1);
  const int32_t common = LuaGetInt(L, 2), odd = LuaGetInt(L, 3);
  int32_t pictures[kMathMaxAnswers];
  // The right answer is counted from 1: with `right` = 3, entry 2 gets the odd picture and the
  // others the common one. A `right` of 0 matches no entry, leaving them all common.
  for (int32_t i = 0; i < kMathMaxAnswers; ++i) pictures[i] = i == right - 1 ? odd : common;
  m->PoseQuestion(kMathDifference, nullptr, n, right, nullptr, pictures);
  return 0;
}
int ScriptCmd_ClassMathSetTriangles(lua_State* L) {
  ClassMath* m = Math();
  if (!m) return 0;
  const int32_t picture = LuaGetInt(L, 0);
  // A number outside the texture table is stored as -1, so the field holds either a valid index or
  // -1.
  m->pictureTexture = picture >= 0 && picture < kMathTextureCount ? picture : -1;
  return PoseTexts(L, kMathTriangles, nullptr, 1);
}
int ScriptCmd_ClassMathSetCircles(lua_State* L) { return PoseShapes(L, kMathCircles, 2); }
int ScriptCmd_ClassMathSetSquares(lua_State* L) { return PoseShapes(L, kMathSquares, 3); }
