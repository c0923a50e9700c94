// The art lesson's commands: the configuration scripts write between
// creating the lesson and starting it (copied into the running game at its
// start), and its two getters. Each acts only when the current minigame is
// the art lesson; a kind or text index outside its table does nothing.
#include <cstdint>
#include <type_traits>

#include "minigames/classes/class_art.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "script/minigame_commands.h"
#include "script/script_binding.h"

namespace {
// Turns script calls into writes on the art lesson's configuration, its texts and its pre-placed
// enemies and power-ups, and reads back its lives and failure code. Table and number commands name
// a Config field by member pointer and leave the argument reading to a shared setter, so adding
// one is a single line. The lesson is looked up afresh on each call and its `kind` compared before
// the downcast. With another minigame current, or none, setters do nothing and getters push 0.
// Script arguments are counted from 0.
MGClassArt* Art() {
  Minigame* m = GetCurrentMinigame();
  return m && m->kind == kMinigameArt ? static_cast<MGClassArt*>(m) : nullptr;
}

MGClassArt::Config* Config() {
  MGClassArt* m = Art();
  return m ? &m->config : nullptr;
}

// Writes the argument after the kind into entry `kind` of a table of n.
template <typename T, int32_t N>
int SetByKind(lua_State* L, T (MGClassArt::Config::*table)[N]) {
  // N is deduced from the member's array type, so the bound below follows the table's declared
  // size without being passed in.
  MGClassArt::Config* c = Config();
  if (!c) return 0;
  const int32_t kind = LuaGetInt(L, 0);
  // Both ends are tested because the index comes straight from the script: a table of five takes 0
  // to 4 and drops -1 and 5.
  if (kind < 0 || kind >= N) return 0;
  // Chosen at compile time from the element type: a float table keeps 2.5 as 2.5, while an integer
  // table gets an int cast to T.
  if constexpr (std::is_floating_point_v<T>)
    (c->*table)[kind] = LuaGetFloat(L, 1);
  else
    (c->*table)[kind] = T(LuaGetInt(L, 1));
  return 0;
}

int SetFloat(lua_State* L, float MGClassArt::Config::*field) {
  if (MGClassArt::Config* c = Config()) c->*field = LuaGetFloat(L, 0);
  return 0;
}

int SetCount(lua_State* L, uint32_t MGClassArt::Config::*field) {
  // For the unsigned fields. The cast has no range check, so an argument of -1 is stored as
  // 4294967295.
  if (MGClassArt::Config* c = Config()) c->*field = uint32_t(LuaGetInt(L, 0));
  return 0;
}

// Kinds that walk the lines take a vertex and a first direction; floating
// kinds a point and a diagonal; the exploder the centre it circles.
int PreInstance(lua_State* L, bool enemy) {
  MGClassArt* m = Art();
  if (!m) return 0;
  art::PreInstance e;
  e.isEnemy = enemy ? 1 : 0;
  e.kind = LuaGetInt(L, 0);
  const bool walks = e.kind == 0 || e.kind == 1;
  // The same number differs between the two lists: kind 2 floats as a power-up but fits no branch
  // as an enemy, kind 3 floats for both, and kind 4 floats only as an enemy.
  const bool floats = enemy ? (e.kind == 3 || e.kind == 4) : (e.kind == 2 || e.kind == 3);
  if (walks) {
    e.a1.i = LuaGetInt(L, 1);
    e.a2.i = LuaGetInt(L, 2);
    e.a3.i = LuaGetInt(L, 3);
  } else if (floats) {
    // Floating kinds store their first two values through `f` and walking kinds through `i`, so
    // whoever reads the entry has to choose by the same kind test.
    e.a1.f = LuaGetFloat(L, 1);
    e.a2.f = LuaGetFloat(L, 2);
    e.a3.i = LuaGetInt(L, 3);
  } else if (enemy && e.kind == 6) {
    e.a1.f = LuaGetFloat(L, 1);
    e.a2.f = LuaGetFloat(L, 2);
  }
  // The entry is handed over even when no branch matched, for example enemy kind 5, with just
  // `isEnemy` and `kind` filled in here.
  m->AddPreInstance(e);
  return 0;
}
}  // namespace

int ScriptCmd_MGCA_SetLocaleStringKey(lua_State* L) {
  // The text index is not checked here, unlike the table kinds, so the bound rests with SetText.
  if (MGClassArt* m = Art()) m->SetText(LuaGetInt(L, 0), LuaGetString(L, 1));
  return 0;
}
int ScriptCmd_MGCA_SetTextureBank(lua_State* L) {
  if (MGClassArt::Config* c = Config()) c->picture = LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_MGCA_SetCompletionThreshold(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::completionThreshold);
}
int ScriptCmd_MGCA_SetPlayerSpeed(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::playerSpeed);
}
int ScriptCmd_MGCA_SetPathSpeedupFactor(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::pathSpeedUp);
}
int ScriptCmd_MGCA_SetEnemySpeed(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::enemySpeed);
}
int ScriptCmd_MGCA_SetEnemyInitialPeriod(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::enemyInitialPeriod);
}
int ScriptCmd_MGCA_SetEnemyPeriod(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::enemyPeriod);
}
int ScriptCmd_MGCA_SetEnemyInstanceMax(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::enemyInstanceMax);
}
int ScriptCmd_MGCA_SetEnemyTotalMax(lua_State* L) {
  // One limit for the lesson, not a table: the script passes the count alone, with no kind before
  // it, unlike the instance maximum.
  return SetCount(L, &MGClassArt::Config::enemyTotalMax);
}
int ScriptCmd_MGCA_SetEnemyCompletionSpawnThreshold(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::enemyThreshold);
}
int ScriptCmd_MGCA_SetExploderTimeOut(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::exploderTimeout);
}
int ScriptCmd_MGCA_SetExploderDebrisCount(lua_State* L) {
  return SetCount(L, &MGClassArt::Config::debrisCount);
}
int ScriptCmd_MGCA_SetExploderDebrisSpeed(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::debrisSpeed);
}
int ScriptCmd_MGCA_PreInstanceEnemy(lua_State* L) { return PreInstance(L, true); }
int ScriptCmd_MGCA_SetPowerUpSpeed(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::powerUpSpeed);
}
int ScriptCmd_MGCA_SetPowerUpInitialPeriod(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::powerUpInitialPeriod);
}
int ScriptCmd_MGCA_SetPowerUpPeriod(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::powerUpPeriod);
}
int ScriptCmd_MGCA_SetPowerUpInstanceMax(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::powerUpInstanceMax);
}
int ScriptCmd_MGCA_SetPowerUpTotalMax(lua_State* L) {
  return SetCount(L, &MGClassArt::Config::powerUpTotalMax);
}
int ScriptCmd_MGCA_SetPowerUpCompletionSpawnThreshold(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::powerUpThreshold);
}
int ScriptCmd_MGCA_SetPowerUpDuration(lua_State* L) {
  return SetByKind(L, &MGClassArt::Config::powerUpDuration);
}
int ScriptCmd_MGCA_SetPowerUpSpeedBoostFactor(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::speedBoostFactor);
}
int ScriptCmd_MGCA_SetPowerUpFreezeFactor(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::freezeFactor);
}
int ScriptCmd_MGCA_SetSetPowerUpClearRadius(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::clearRadius);
}
int ScriptCmd_MGCA_PreInstancePowerUp(lua_State* L) { return PreInstance(L, false); }
int ScriptCmd_MGCA_SetLevelTimeout(lua_State* L) {
  return SetFloat(L, &MGClassArt::Config::levelTimeout);
}
int ScriptCmd_MGCA_SetLives(lua_State* L) {
  // Written directly because `lives` takes the signed argument as it is, while SetCount serves
  // unsigned fields.
  if (MGClassArt::Config* c = Config()) c->lives = LuaGetInt(L, 0);
  return 0;
}
int ScriptCmd_MGCA_GetLives(lua_State* L) {
  const MGClassArt* m = Art();
  // Reads the running game's lives, not `config.lives`, so a number just given to SetLives does
  // not show here until the configuration is copied at the start.
  LuaPushInt(L, m ? m->running.lives : 0);
  return 1;
}
int ScriptCmd_MGCA_SetDeckResolution(lua_State* L) {
  return SetCount(L, &MGClassArt::Config::resolution);
}
int ScriptCmd_MGCA_GetFailureCode(lua_State* L) {
  const MGClassArt* m = Art();
  // A script cannot tell the 0 pushed without an art lesson from a stored code of 0.
  LuaPushInt(L, m ? int32_t(m->failureCode) : 0);
  return 1;
}
