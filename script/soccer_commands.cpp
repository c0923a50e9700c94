// The penalty kick's commands: the keeper and the ball, the goal and its
// targets, aiming, and where the kick went. Each works on the current
// minigame when it is the penalty kick; otherwise it does nothing (a query
// answers no target, the origin).
#include "script/soccer_commands.h"

#include <algorithm>
#include <cstdint>

#include "minigames/sports/soccer_penalty.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "weapons/projectile_slots.h"

namespace {
// The count is checked before the type, so a missing argument and one that is no number both give
// 0.
float FloatArg(lua_State* L, int i) {
  return LuaGetArgCount(L) > i && LuaIsNumber(L, i) ? LuaGetFloat(L, i) : 0.0f;
}
int32_t IntArg(lua_State* L, int i, int32_t fallback) {
  return LuaGetArgCount(L) > i && LuaIsNumber(L, i) ? LuaGetInt(L, i) : fallback;
}
// Takes three arguments in a row: first = 3 reads indexes 3, 4 and 5.
CVector VectorArgs(lua_State* L, int first) {
  return CVector(FloatArg(L, first), FloatArg(L, first + 1), FloatArg(L, first + 2));
}
}  // namespace

int ScriptCmd_SoccerPSetPed(lua_State* L) {
  SoccerP* g = CurrentSoccer();
  CPed* ped = LuaGetArgCount(L) > 0 ? ScriptPedArg(L, 0) : nullptr;
  if (g && ped) g->SetKeeper(ped);
  return 0;
}

// Script handles start at 1 and slots at 0, so handle 1 is slot 0. A missing handle reads as 0,
// which the range check rejects.
int ScriptCmd_SoccerPSetProjectile(lua_State* L) {
  SoccerP* g = CurrentSoccer();
  const int32_t handle = IntArg(L, 0, 0);
  if (g && handle >= 1 && handle <= CProjectileSlots::kSlotCount)
    g->SetBall(CProjectileSlots::GetProjectile(handle - 1));
  return 0;
}

int ScriptCmd_SoccerPStartAiming(lua_State*) {
  if (SoccerP* g = CurrentSoccer()) g->StartAiming();
  return 0;
}

int ScriptCmd_SoccerPStopAiming(lua_State*) {
  if (SoccerP* g = CurrentSoccer()) g->active = 0;
  return 0;
}

// Two corner vectors at indexes 0 to 2 and 3 to 5, then a single number at 6.
int ScriptCmd_SoccerPSetGoalArea(lua_State* L) {
  if (SoccerP* g = CurrentSoccer())
    g->SetGoalArea(VectorArgs(L, 0), VectorArgs(L, 3), FloatArg(L, 6));
  return 0;
}

int ScriptCmd_SoccerPSetTargetCount(lua_State* L) {
  // Clamped to the room the game has for targets; a negative count becomes 0.
  if (SoccerP* g = CurrentSoccer())
    g->targetCount = std::clamp(IntArg(L, 0, 0), 0, SoccerP::kMaxTargets);
  return 0;
}

// Scripts count targets from 1: target 1 becomes index 0, which is also what a missing number
// gives. The vector follows at indexes 1 to 3.
int ScriptCmd_SoccerPSetTarget(lua_State* L) {
  if (SoccerP* g = CurrentSoccer())
    g->SetTarget(IntArg(L, 0, 1) - 1, VectorArgs(L, 1), FloatArg(L, 4), FloatArg(L, 5),
                 IntArg(L, 6, 0));
  return 0;
}

int ScriptCmd_SoccerPSetMeterSpeed(lua_State* L) {
  if (SoccerP* g = CurrentSoccer()) {
    g->meterSpeeds[0] = FloatArg(L, 0);
    g->meterSpeeds[1] = FloatArg(L, 1);
  }
  return 0;
}

// Three numbers are pushed even with no game, so a script can always unpack x, y and z.
int ScriptCmd_SoccerPGetHitPos(lua_State* L) {
  CVector at(0.0f, 0.0f, 0.0f);
  if (SoccerP* g = CurrentSoccer()) g->GetImpulseTarget(&at);
  LuaPushFloat(L, at.x);
  LuaPushFloat(L, at.y);
  LuaPushFloat(L, at.z);
  return 3;
}

int ScriptCmd_SoccerPGetHitTarget(lua_State* L) {
  SoccerP* g = CurrentSoccer();
  // Shifted back to the scripts' numbering: index 0 answers 1, and 0 is left for no game.
  LuaPushInt(L, g ? g->GetHitTarget() + 1 : 0);
  return 1;
}

int ScriptCmd_SoccerPSetBallsToKick(lua_State* L) {
  if (SoccerP* g = CurrentSoccer()) g->ballsToKick = IntArg(L, 0, 0);
  return 0;
}

// All four values are rewritten on each call, so an omitted one becomes 0 instead of keeping its
// old value.
int ScriptCmd_SoccerPSetHealthBarPosition(lua_State* L) {
  if (SoccerP* g = CurrentSoccer())
    for (int i = 0; i < 4; ++i) g->healthBarPosition[i] = FloatArg(L, i);
  return 0;
}

int ScriptCmd_SoccerPSetPedsHealthBar(lua_State* L) {
  if (SoccerP* g = CurrentSoccer())
    for (int i = 0; i < 2; ++i) g->pedsHealthBar[i] = FloatArg(L, i);
  return 0;
}
