// The geography lesson's commands: the level, the timer and its trigger, the
// score and the polling flags. Each acts only when the current minigame is
// the geography lesson.
#include <cstdint>

#include "minigames/classes/class_geography.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/minigame_commands.h"
#include "script/script_binding.h"

namespace {
// Sets up the geography lesson from a script, changes its time while it runs and reports its flags
// and score back. Commands look the lesson up through one kind-checked cast and then write its
// fields or call its methods; when the lookup gives null, flags read false and the score reads 0.
// Time commands and score messages take effect on the live object at once.
ClassGeography* Geography() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameGeography ? static_cast<ClassGeography*>(m) : nullptr;
}

int PushAndClear(lua_State* L, bool ClassGeography::*flag) {
  ClassGeography* g = Geography();
  // Reading uses the flag up: the value is pushed first and then cleared, so a script sees one
  // event once and a second poll reads false until the lesson sets it again.
  LuaPushBool(L, g && g->*flag);
  if (g) g->*flag = false;
  return 1;
}
}  // namespace

int ScriptCmd_ClassGeographyValidOperation(lua_State* L) {
  return PushAndClear(L, &ClassGeography::validOperation);
}
int ScriptCmd_ClassGeographyInvalidOperation(lua_State* L) {
  return PushAndClear(L, &ClassGeography::invalidOperation);
}
int ScriptCmd_ClassGeographySetTimer(lua_State* L) {
  if (ClassGeography* g = Geography()) {
    g->timeLeft = LuaGetFloat(L, 0);
    g->timerExtra = LuaGetFloatOrDefault(L, 1, 0.0f);
  }
  return 0;
}
int ScriptCmd_ClassGeographySetWarnTime(lua_State* L) {
  if (ClassGeography* g = Geography()) g->warnTime = LuaGetFloat(L, 0);
  return 0;
}
int ScriptCmd_ClassGeographySetTrigFunc(lua_State* L) {
  ClassGeography* g = Geography();
  MinigameCallback trigger;
  // The time in argument 0 is read only after the callback has been stored, so a failed store
  // leaves the lesson's trigger as it was.
  if (g && StoreLessonTrigger(L, 1, &trigger)) g->SetTrigger(LuaGetFloat(L, 0), trigger);
  return 0;
}
int ScriptCmd_ClassGeographySubtractTime(lua_State* L) {
  if (ClassGeography* g = Geography()) {
    g->timeLeft -= LuaGetFloat(L, 0);
    // Time left stops at 0: 5 less 8 gives -3 and is stored as 0.
    if (g->timeLeft < 0.0f) g->timeLeft = 0.0f;
  }
  return 0;
}
int ScriptCmd_ClassGeographyGetScorePercentage(lua_State* L) {
  const ClassGeography* g = Geography();
  // The game's maximum score is 1, so the percentage is a hundred times the score.
  LuaPushFloat(L, g ? g->score * 100.0f : 0.0f);
  return 1;
}
int ScriptCmd_ClassGeographySetScorePercentage(lua_State* L) {
  // The two factors cancel apart from float rounding, so 75 is kept as about 75, the same scale
  // the getter above pushes.
  if (ClassGeography* g = Geography()) g->passPercentage = float(LuaGetInt(L, 0)) * 0.01f * 100.0f;
  return 0;
}
int ScriptCmd_ClassGeographySetScoreMsg(lua_State* L) {
  if (ClassGeography* g = Geography())
    g->AddScoreMessage(float(LuaGetInt(L, 0)), LuaGetStringOrDefault(L, 1, ""));
  return 0;
}
int ScriptCmd_ClassGeographySetLevel(lua_State* L) {
  // Level 1 in a script is level 0 in the lesson; the result is not range-checked, so 0 becomes
  // -1.
  if (ClassGeography* g = Geography()) g->level = LuaGetInt(L, 0) - 1;
  return 0;
}
int ScriptCmd_ClassGeographySuccess(lua_State*) {
  if (ClassGeography* g = Geography()) g->Succeed();
  return 0;
}
