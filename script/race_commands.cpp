// The race's commands: set-up, racers and their stats, the course's extras,
// the start and clean-up, and what a script reads of standings and times.
// Each works on the current minigame when it is the race; otherwise it does
// nothing and answers as for a ped that is not a racer.
#include "script/race_commands.h"

#include <cmath>
#include <cstdint>

#include "hud/hud_manager.h"
#include "hud/hud_racing.h"
#include "hud/hud_radar.h"
#include "minigames/sports/race.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_entity.h"

namespace {
constexpr int32_t kRacingHudKind = 10;

// May return null, so each caller tests the pointer before touching the HUD.
HUDRacing* RacingHud() { return HUDManager::Get<HUDRacing>(kRacingHudKind); }

// Reads a zero-based argument. Numeric strings count as numbers, and the value passes through
// float and is rounded half away from zero: 2.5 gives 3, -2.5 gives -3, and 16777217 comes out as
// 16777216. The fallback covers an argument that is absent or not numeric, nil included.
int32_t IntArg(lua_State* L, int i, int32_t fallback) {
  return LuaGetArgCount(L) > i && LuaIsNumber(L, i) ? LuaGetInt(L, i) : fallback;
}
// NaN passes the number test, so it reads as 0 and not as the fallback; values beyond float range
// are clamped to the largest float.
float FloatArg(lua_State* L, int i, float fallback) {
  return LuaGetArgCount(L) > i && LuaIsNumber(L, i) ? LuaGetFloat(L, i) : fallback;
}
// Takes three consecutive arguments, each falling back to 0 by itself, so a short list still gives
// a vector.
CVector VectorArgs(lua_State* L, int first) {
  return CVector(FloatArg(L, first, 0.0f), FloatArg(L, first + 1, 0.0f),
                 FloatArg(L, first + 2, 0.0f));
}

// The ped a handle names, or null; *valid says whether it names a live ped.
CPed* PedArg(lua_State* L, int i, bool* valid) {
  CPed* ped = LuaGetArgCount(L) > i ? ScriptPedArg(L, i) : nullptr;
  // Callers that need no separate flag pass null for it and test the returned ped instead.
  if (valid) *valid = ped != nullptr;
  return ped;
}
}  // namespace

int ScriptCmd_RaceSetArcade(lua_State*) {
  if (CRace* r = CurrentRace()) r->SetArcade(true);
  return 0;
}

int ScriptCmd_RaceSetupRace(lua_State* L) {
  if (CRace* r = CurrentRace())
    r->SetupRace(IntArg(L, 0, -1), IntArg(L, 1, 1), IntArg(L, 2, 0),
                 LuaGetArgCount(L) > 3 && LuaGetBool(L, 3));
  return 0;
}

int ScriptCmd_RaceAddRacer(lua_State* L) {
  CRace* r = CurrentRace();
  if (CPed* ped = PedArg(L, 0, nullptr); r && ped) r->AddRacer(ped);
  return 0;
}

int ScriptCmd_RaceRemoveRacer(lua_State* L) {
  CRace* r = CurrentRace();
  if (CPed* ped = PedArg(L, 0, nullptr); r && ped) r->RemoveRacer(ped);
  return 0;
}

int ScriptCmd_RaceSetRacerStats(lua_State* L) {
  CRace* race = CurrentRace();
  CRaceRacer* r = race ? race->FindRacer(PedArg(L, 0, nullptr)) : nullptr;
  if (!r) return 0;
  // These six tuning values fall back to what the racer already has, so a script can pass nil to
  // leave one unchanged.
  r->boostFactor = FloatArg(L, 1, r->boostFactor);
  r->normalFactor = FloatArg(L, 2, r->normalFactor);
  r->catchUpDistance = FloatArg(L, 3, r->catchUpDistance);
  r->catchUpFactor = FloatArg(L, 4, r->catchUpFactor);
  r->slowDownDistance = FloatArg(L, 5, r->slowDownDistance);
  r->slowDownFactor = FloatArg(L, 6, r->slowDownFactor);
  // From here on an omitted argument overwrites the field with a fixed default instead of keeping
  // it, so a shorter call resets these.
  r->shortcutChance = IntArg(L, 7, 0);
  r->keptA = IntArg(L, 8, 0);
  r->keptB = IntArg(L, 9, 0);
  r->boostCooldown = IntArg(L, 10, 0);
  r->boostDuration = IntArg(L, 11, 0);
  const float chance = FloatArg(L, 12, 0.0f);
  // The cast drops the fraction, so 2.9 is stored as 2, where IntArg would have rounded it to 3.
  r->boostChance = std::isfinite(chance) ? static_cast<int32_t>(chance) : 0;
  r->skill = FloatArg(L, 13, 0.5f);
  return 0;
}

int ScriptCmd_RaceStartRace(lua_State*) {
  CRace* r = CurrentRace();
  if (!r) return 0;
  // Without a current race the function has already returned, leaving the HUD alone. A missing HUD
  // doesn't stop the race from starting.
  r->StartRace();
  if (HUDRacing* hud = RacingHud()) {
    hud->ClearResults();
    hud->StartTimer();
  }
  return 0;
}

int ScriptCmd_RaceCleanUpRace(lua_State*) {
  if (CRace* r = CurrentRace()) r->CleanUpRace();
  return 0;
}

int ScriptCmd_RaceHasFinished(lua_State* L) {
  const CRace* r = CurrentRace();
  // No current race counts as finished, so a script loop waiting for the end can't hang once the
  // race is gone.
  LuaPushBool(L, !r || r->HasFinished());
  return 1;
}

int ScriptCmd_RaceHasRacerFinished(lua_State* L) {
  const CRace* r = CurrentRace();
  CPed* ped = PedArg(L, 0, nullptr);
  // Unlike the whole-race query, this answers false when there is no race or the handle names no
  // ped.
  LuaPushBool(L, r && ped && r->HasRacerFinished(ped));
  return 1;
}

int ScriptCmd_RaceGetRacerLapNum(lua_State* L) {
  CRace* race = CurrentRace();
  const CRaceRacer* r = race ? race->FindRacer(PedArg(L, 0, nullptr)) : nullptr;
  // The stored lap counts from 0 and scripts see it from 1: lap 0 is reported as 1. As -1 is the
  // answer for a non-racer, the two can't be confused on a first lap.
  LuaPushInt(L, r ? r->progress.lap + 1 : -1);
  return 1;
}

int ScriptCmd_RaceGetDuration(lua_State* L) {
  const CRace* r = CurrentRace();
  LuaPushFloat(L, r ? r->GetDuration() : 0.0f);
  return 1;
}

int ScriptCmd_RaceGetIdOfRacerInPosition(lua_State* L) {
  const CRace* r = CurrentRace();
  // Scripts count positions from 1 and GetRacerAt is given them from 0, so 1 becomes 0. A missing
  // argument becomes -1.
  const CPed* ped = r ? r->GetRacerAt(IntArg(L, 0, 0) - 1) : nullptr;
  LuaPushInt(L, ped ? ScriptHandleOfPed(ped) : -1);
  return 1;
}

int ScriptCmd_RaceGetPositionInRaceOfRacer(lua_State* L) {
  const CRace* r = CurrentRace();
  bool valid = false;
  CPed* ped = PedArg(L, 0, &valid);
  // The handle is checked first: a bad one gives -1 even with no race, while a valid ped with no
  // race gives 0.
  LuaPushInt(L, !valid ? -1 : r ? r->GetPosition(ped) : 0);
  return 1;
}

int ScriptCmd_RaceGetRacerRaceTime(lua_State* L) {
  const CRace* r = CurrentRace();
  bool valid = false;
  CPed* ped = PedArg(L, 0, &valid);
  // Follows the same order as the position query: -1 for a bad handle, then 0 when no race is
  // current.
  LuaPushFloat(L, !valid ? -1.0f : r ? r->GetRaceTime(ped) : 0.0f);
  return 1;
}

int ScriptCmd_RaceAddShortcutPath(lua_State* L) {
  if (CRace* r = CurrentRace())
    r->AddShortcutPath(IntArg(L, 0, -1), IntArg(L, 1, -1), IntArg(L, 2, -1));
  return 0;
}

int ScriptCmd_RaceAddJumpPath(lua_State* L) {
  if (CRace* r = CurrentRace())
    r->AddJumpPath(IntArg(L, 0, -1), IntArg(L, 1, -1), IntArg(L, 2, -1));
  return 0;
}

int ScriptCmd_RaceAddNodeToHighlight(lua_State* L) {
  // The fallback here is -2, unlike the -1 of the neighbouring path and node commands.
  if (CRace* r = CurrentRace()) r->AddCheckpoints(IntArg(L, 0, -2));
  return 0;
}

int ScriptCmd_RaceAddNodeToBottleneck(lua_State* L) {
  if (CRace* r = CurrentRace()) r->AddBottleneck(IntArg(L, 0, -1));
  return 0;
}

int ScriptCmd_RaceAddJumpNode(lua_State* L) {
  if (CRace* r = CurrentRace()) r->AddJumpNode(IntArg(L, 0, -1), IntArg(L, 1, -1));
  return 0;
}

int ScriptCmd_RaceHUDVisible(lua_State* L) {
  // Needs the HUD but no current race. Numbers are tested against zero, so 0 hides it although Lua
  // itself treats 0 as true; no argument hides it too.
  if (HUDRacing* hud = RacingHud()) hud->SetVisible(LuaGetArgCount(L) > 0 && LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_RaceClearResults(lua_State*) {
  if (HUDRacing* hud = RacingHud()) hud->ClearResults();
  return 0;
}

int ScriptCmd_RaceAddBarrier(lua_State* L) {
  // Six numbers make two points: arguments 0 to 2 are the first, 3 to 5 the second.
  if (CRace* r = CurrentRace()) r->AddGate(VectorArgs(L, 0), VectorArgs(L, 3));
  return 0;
}

int ScriptCmd_RaceAddBoostPoint(lua_State* L) {
  if (CRace* r = CurrentRace())
    r->AddBoostPad(FloatArg(L, 0, 0.0f), FloatArg(L, 1, 0.0f), FloatArg(L, 2, 0.0f));
  return 0;
}

int ScriptCmd_RaceShowFinishPointOnly(lua_State* L) {
  if (CRace* r = CurrentRace()) r->SetFinishPointOnly(LuaGetArgCount(L) > 0 && LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_RaceDisplayTransition(lua_State* L) {
  CRace* r = CurrentRace();
  const bool alternative = LuaGetArgCount(L) > 1 && LuaGetBool(L, 1);
  // A result is pushed even without a race, because the function always reports one value to Lua.
  LuaPushInt(L, r ? r->DisplayTransition(IntArg(L, 0, -1), alternative) : 0);
  return 1;
}

int ScriptCmd_RaceIsTransitionDisplayed(lua_State* L) {
  // Asks a free function, so it doesn't depend on there being a current race.
  LuaPushBool(L, IsRaceTransitionDisplayed());
  return 1;
}

int ScriptCmd_RaceDestroyTransition(lua_State*) {
  if (CRace* r = CurrentRace()) r->DestroyTransition();
  return 0;
}

int ScriptCmd_RaceOverridePlayerPos(lua_State* L) {
  HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  // Both the race and the radar must exist before anything is written, so outside a race the radar
  // keeps its state.
  if (!CurrentRace() || !radar) return 0;
  radar->playerOverridePos = VectorArgs(L, 0);
  radar->playerOverride = true;
  return 0;
}
