// The biology lesson's commands: the animal, the timer and its trigger, and
// the flags the class script polls. Each acts only when the current minigame
// is the biology lesson.
#include <cstdint>

#include "minigames/classes/class_biology.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/minigame_commands.h"
#include "script/script_binding.h"

namespace {
// Lets a script drive the biology lesson by writing the lesson object's fields and polling its
// bool flags. The operation flags are used up by reading them, while the bad-move and gross-out
// flags stay set until their own reset command. The lookup checks the minigame's kind before the
// downcast and gives null otherwise, which turns setters into no-ops and flag reads into false.
ClassBiology* Biology() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameBiology ? static_cast<ClassBiology*>(m) : nullptr;
}

int PushFlag(lua_State* L, bool ClassBiology::*flag, bool clear) {
  ClassBiology* b = Biology();
  // The value is pushed before the clear below; in the other order a consuming read would return
  // false each time.
  LuaPushBool(L, b && b->*flag);
  if (b && clear) b->*flag = false;
  return 1;
}
int ClearFlag(bool ClassBiology::*flag) {
  if (ClassBiology* b = Biology()) b->*flag = false;
  return 0;
}
}  // namespace

int ScriptCmd_ClassBiologyValidOperation(lua_State* L) {
  return PushFlag(L, &ClassBiology::validOperation, true);
}
int ScriptCmd_ClassBiologyInvalidOperation(lua_State* L) {
  return PushFlag(L, &ClassBiology::invalidOperation, true);
}
int ScriptCmd_ClassBiologySetTimer(lua_State* L) {
  if (ClassBiology* b = Biology()) {
    b->timeLeft = LuaGetFloat(L, 0);
    // Leaving out the second argument also resets an extra set by an earlier call to 0.
    b->timerExtra = LuaGetFloatOrDefault(L, 1, 0.0f);
  }
  return 0;
}
int ScriptCmd_ClassBiologySetWarnTime(lua_State* L) {
  if (ClassBiology* b = Biology()) b->warnTime = LuaGetFloat(L, 0);
  return 0;
}
int ScriptCmd_ClassBiologySetTrigFunc(lua_State* L) {
  ClassBiology* b = Biology();
  MinigameCallback trigger;
  // The lesson is tested first, so a callback is stored only when there is a lesson to hand it to.
  if (b && StoreLessonTrigger(L, 1, &trigger)) b->SetTrigger(LuaGetFloat(L, 0), trigger);
  return 0;
}
int ScriptCmd_ClassBiologySubtractTime(lua_State* L) {
  if (ClassBiology* b = Biology()) {
    b->timeLeft -= LuaGetFloat(L, 0);
    // Taking 15 from 10 gives -5, which is lifted to 0.
    if (b->timeLeft < 0.0f) b->timeLeft = 0.0f;
  }
  return 0;
}
int ScriptCmd_ClassBiologyGetScorePercentage(lua_State* L) {
  // The lesson counts no answers: 100 x 0 correct of 1.
  LuaPushFloat(L, 0.0f);
  return 1;
}
int ScriptCmd_ClassBiologySetScorePercentage(lua_State* L) {
  // Scripts give a whole percentage and the lesson keeps a fraction: 75 becomes 0.75.
  if (ClassBiology* b = Biology()) b->scorePercentage = float(LuaGetInt(L, 0)) * 0.01f;
  return 0;
}
int ScriptCmd_ClassBiologySetAnimal(lua_State* L) {
  if (ClassBiology* b = Biology()) {
    const int32_t a = LuaGetInt(L, 0);
    // Out-of-range animals are clamped, not refused: -3 picks 0 and a number too large picks the
    // last.
    b->animal = a < 0 ? 0 : (a > kBioAnimals - 1 ? kBioAnimals - 1 : a);
  }
  return 0;
}
int ScriptCmd_ClassBiologySuccess(lua_State*) {
  if (ClassBiology* b = Biology()) b->Succeed();
  return 0;
}
int ScriptCmd_ClassBiologySetGameType(lua_State* L) {
  // Scripts count from 1 and the lesson from 0, so 1 is stored as 0; there is no range check.
  if (ClassBiology* b = Biology()) b->gameType = LuaGetInt(L, 0) - 1;
  return 0;
}
int ScriptCmd_ClassBiologyIsBadMove(lua_State* L) {
  return PushFlag(L, &ClassBiology::badMove, false);
}
int ScriptCmd_ClassBiologyIsGrossOut(lua_State* L) {
  return PushFlag(L, &ClassBiology::grossOut, false);
}
int ScriptCmd_ClassBiologyResetBadMove(lua_State*) { return ClearFlag(&ClassBiology::badMove); }
int ScriptCmd_ClassBiologyResetGrossOut(lua_State*) { return ClearFlag(&ClassBiology::grossOut); }
