/*
 * Turns Lua calls into orders, targets, focus and attitude settings for peds. A command resolves
 * its ped handles first and does nothing more when a handle it needs fails to resolve. Attack
 * orders are built here and go through QueuePedOrder into the ped's own objective queue, while the
 * ball commands share BallOrder and pass to the AI service instead. Attitude commands work on the
 * faction tables or on one ped, with FactionArg and IsAttitude keeping out-of-range values away
 * from both. The return value tells Lua how many results were pushed, so setters return 0.
 */
#include "script/ped_order_commands.h"

#include <cmath>
#include <cstdint>

#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/paths/attitude_manager.h"
#include "ai/perception/ai_name_tables.h"
#include "ai/perception/ped_ai.h"
#include "peds/ped.h"
#include "peds/ped_stats.h"
#include "peds/ped_tree.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "services/ai_service.h"
#include "world/region/triggers.h"

namespace {
constexpr int kButesName = 256;
constexpr int32_t kDefaultPropLevel = 3;

// Attitude levels run 0..5 (5 defers to the table).
bool IsFaction(int32_t f) { return f >= 0 && f < kFactionCount; }
bool IsAttitude(int32_t a) { return a >= 0 && a <= kAttitudeNoEntry; }

// Argument i as a faction, -1 when it is none.
int32_t FactionArg(lua_State* L, int i) {
  // The type test comes first, so a missing or non-numeric argument gives -1 whatever LuaGetInt
  // would read from it.
  if (!LuaIsNumber(L, i)) return -1;
  const int32_t f = LuaGetInt(L, i);
  return IsFaction(f) ? f : -1;
}

// A negative trigger, or one with no entity, drops the order silently. The offset is handed on to
// the objective as given.
void AttackProp(CPed* ped, int32_t trigger, int32_t level, bool front, const CVector& offset) {
  CEntity* prop = trigger >= 0 ? GetTriggerEntity(trigger) : nullptr;
  if (prop) QueuePedOrder(ped, new BreakPropObjective(ped, prop, level, offset), front);
}

// The ball orders wait for the ball game's objectives.
int BallOrder(lua_State* L, int32_t kind, int32_t ms) {
  // Both peds must resolve. The kind is 0 for catch, 1 for pass and 2 for receive, as set by the
  // three callers below.
  CPed* ped = ScriptPedArg(L, 0);
  CPed* partner = ScriptPedArg(L, 1);
  if (ped && partner) svc::AI().AddBallGameOrder(ped, partner, kind, ms);
  return 0;
}

int PedFlagCommand(lua_State* L, int32_t flag) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetPedFlag(flag, LuaGetBool(L, 1) ? 1 : 0);
  return 0;
}
}  // namespace

// Takes over the order: callers pass a fresh `new` and must not use the pointer afterwards. With
// no ped or no AI the order is deleted here, which keeps it from leaking, and the result is false.
bool QueuePedOrder(CPed* ped, Objective* order, bool front) {
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (!ai || !order) {
    delete order;
    return false;
  }
  return front ? ai->queue.AddObjectiveAtFront(order) : ai->queue.AddObjective(order);
}

// Both flags true give 2, only `a` gives 3, only `b` gives 0 and neither gives 1.
int32_t AttackLevelFromFlags(bool a, bool b) { return a ? (b ? 2 : 3) : (b ? 0 : 1); }

// --- Orders ------------------------------------------------------------------

int ScriptCmd_PedAttack(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // The target is looked up only once the ped is known, so the single null test below covers both.
  CPed* target = ped ? ScriptPedArg(L, 1, true) : nullptr;
  if (!target) return 0;
  int32_t level = 0;
  bool front = false;
  // Two call forms share these arguments. A number in argument 2 is the level and argument 3 then
  // asks for the front of the queue: 3, true queues level 3 in front. Otherwise both are flags
  // that default to true, so leaving them out gives level 2 at the back.
  if (LuaIsNumber(L, 2)) {
    level = LuaGetInt(L, 2);
    front = LuaGetBoolOrDefault(L, 3, false);
  } else {
    level = AttackLevelFromFlags(LuaGetBoolOrDefault(L, 2, true), LuaGetBoolOrDefault(L, 3, true));
  }
  // Written on every attack, so leaving argument 4 out clears an option that an earlier attack had
  // set.
  ped->SetPedFlag(kPedFlagAttackOption, LuaIsBoolean(L, 4) && LuaGetBool(L, 4) ? 1 : 0);
  QueuePedOrder(ped, new AttackPedObjective(ped, target, level), front);
  return 0;
}

int ScriptCmd_PedAttackProp(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped || !LuaIsNumber(L, 1)) return 0;
  // Argument 3 counts as the front flag only when argument 2 is a number; otherwise the order has
  // level 3 and goes to the back.
  const bool numeric = LuaIsNumber(L, 2);
  const int32_t level = numeric ? LuaGetInt(L, 2) : kDefaultPropLevel;
  const bool front = numeric && LuaGetBoolOrDefault(L, 3, false);
  // Arguments 4 to 6 are the offset. One that is not a number stays 0, but a number that is not
  // finite abandons the whole command.
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i)
    if (LuaIsNumber(L, 4 + i) && !LuaGetFiniteFloat(L, 4 + i, &xyz[i])) return 0;
  const float x = xyz[0], y = xyz[1], z = xyz[2];
  AttackProp(ped, LuaGetInt(L, 1), level, front, CVector(x, y, z));
  return 0;
}

int ScriptCmd_PedAttackPropOffset(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float right = 0.0f, up = 0.0f;
  // An endless offset would send the ped to no place at all.
  if (!ped || !LuaIsNumber(L, 1) || !LuaGetFiniteFloat(L, 2, &right) ||
      !LuaGetFiniteFloat(L, 3, &up))
    return 0;
  // The offset is given along the ped's right and up axes and fixed with its matrix at this
  // moment; turning the ped later does not change it.
  const CMatrix& m = ped->GetMatrix();
  const CVector offset = right * m.right + up * m.up;
  // Finite inputs can still overflow in the sum: 3e38 on both axes, with x components of 0.7 each,
  // makes 4.2e38, past the largest float.
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) return 0;
  AttackProp(ped, LuaGetInt(L, 1), kDefaultPropLevel, false, offset);
  return 0;
}

int ScriptCmd_PedLockTarget(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // -1 means release the target, so it is tested before the argument is read as a ped. Any other
  // handle that fails to resolve leaves the current target alone.
  if (LuaGetInt(L, 1) == -1) {
    ped->SetTarget(nullptr);
    return 0;
  }
  CPed* target = ScriptPedArg(L, 1);
  if (!target) return 0;
  // Without a number, argument 2 is a flag: true or absent gives level 2, false gives 3.
  const int32_t level =
      LuaIsNumber(L, 2) ? LuaGetInt(L, 2) : (LuaGetBoolOrDefault(L, 2, true) ? 2 : 3);
  ped->SetTargetAt(target, level, CVector());
  return 0;
}

int ScriptCmd_PedPlayCatch(lua_State* L) { return BallOrder(L, 0, LuaGetInt(L, 2)); }
int ScriptCmd_PedPassBall(lua_State* L) { return BallOrder(L, 1, LuaGetInt(L, 2)); }
int ScriptCmd_PedReceiveBall(lua_State* L) {
  // Read as a float so that the range can be tested before the cast, which is undefined for values
  // an int32 cannot hold. The bound lies just under 2147483647: 1500.7 becomes 1500, while 2.5e9
  // becomes 0.
  const float ms = LuaGetFloat(L, 2);
  // Past the integers' range (or not a number) waits no time rather than overflow.
  const bool fits = std::isfinite(ms) && std::fabs(ms) < 2.0e9f;
  return BallOrder(L, 2, fits ? static_cast<int32_t>(ms) : 0);
}

int ScriptCmd_PedClearObjectives(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // Emptying the queue does not depend on the tree, so controller 1 is stopped as well, even for a
  // ped without AI. A ped with no `trees` uses its own actionTree.
  if (PedAI* ai = GetPedAI(ped)) ai->queue.Clear();
  (ped->trees ? ped->trees : &ped->actionTree)->controllers[1].Stop();
  return 0;
}

int ScriptCmd_PedClearObjective(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t index = LuaGetInt(L, 1);
  // Negative indexes are refused before the unsigned cast, which would turn -1 into 4294967295.
  PedAI* ai = ped && index >= 0 ? GetPedAI(ped) : nullptr;
  if (ai) ai->queue.RemoveAt(static_cast<uint32_t>(index));
  return 0;
}

int ScriptCmd_PedRemoveCurrentObjective(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (PedAI* ai = ped ? GetPedAI(ped) : nullptr) ai->queue.RemoveCurrent();
  return 0;
}

// --- Targets, focus and engagement -----------------------------------------

int ScriptCmd_PedSetFocus(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* other = ScriptPedArg(L, 1);
  // An unresolved second ped leaves the focus as it was; clearing it takes PedClearFocus.
  if (PedAI* ai = ped && other ? GetPedAI(ped) : nullptr) ai->state.SetFocus(other);
  return 0;
}

int ScriptCmd_PedClearFocus(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (PedAI* ai = ped ? GetPedAI(ped) : nullptr) ai->state.SetFocus(nullptr);
  return 0;
}

int ScriptCmd_PedGetTargetPed(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const CEntity* target = ped->GetTarget();
  // A target can be an entity other than a ped, so the type is tested before the cast and such a
  // target reports -1. An unresolved ped pushes nothing, which Lua sees as no value rather than
  // -1.
  LuaPushInt(L,
             target && target->IsPed() ? ScriptHandleOfPed(static_cast<const CPed*>(target)) : -1);
  return 1;
}

int ScriptCmd_PedGetGrappleTargetPed(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const CPed* partner = ped->GetGrapplePartner();
  LuaPushInt(L, partner ? ScriptHandleOfPed(partner) : -1);
  return 1;
}

// A full list keeps what it holds; a ped already listed is not listed twice.
int ScriptCmd_PedAddPedToIgnoreList(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* other = ScriptPedArg(L, 1);
  PedAI* ai = ped && other ? GetPedAI(ped) : nullptr;
  if (ai && !ai->state.IsIgnored(other)) ai->state.AddToIgnoreList(other);
  return 0;
}

int ScriptCmd_PedRemovePedFromIgnoreList(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* other = ScriptPedArg(L, 1);
  if (PedAI* ai = ped && other ? GetPedAI(ped) : nullptr) ai->state.RemoveFromIgnoreList(other);
  return 0;
}

int ScriptCmd_PedIgnoreAttacks(lua_State* L) { return PedFlagCommand(L, kPedFlagIgnoresAttacks); }

int ScriptCmd_PedIgnoreAttackCone(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->ignoreAttackCone = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetMinEngage(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float d = 0.0f;
  // A value that is not a finite number keeps the previous distance.
  if (ped && LuaGetFiniteFloat(L, 1, &d)) ped->minEngageDistance = d;
  return 0;
}

int ScriptCmd_PedSetNumCombatants(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (PedAI* ai = ped ? GetPedAI(ped) : nullptr)
    ai->combat.SetNumCombatants(LuaGetInt(L, 1), LuaGetInt(L, 2), LuaGetInt(L, 3));
  return 0;
}

int ScriptCmd_PedRestoreNumCombatants(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (PedAI* ai = ped ? GetPedAI(ped) : nullptr) ai->combat.RestoreNumCombatants();
  return 0;
}

int ScriptCmd_PedSetAsleep(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->asleep = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetGlobalSleep(lua_State* L) {
  // No ped is involved, so the flag is argument 0 and the setting is shared.
  PedActionTree::SetGlobalSleep(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_PedSetAIButes(lua_State* L) {
  char name[kButesName] = {};
  if (!LuaIsString(L, 0)) return 0;
  LuaCopyString(L, 0, name, sizeof name);
  svc::AI().SelectAIButes(name);
  return 0;
}

// --- Attitudes and factions --------------------------------------------------

int ScriptCmd_PedSetTypeToTypeAttitude(lua_State* L) {
  const int32_t from = FactionArg(L, 0), to = FactionArg(L, 1), level = LuaGetInt(L, 2);
  // Only the direction from the first faction to the second is passed on; a mutual attitude takes
  // a second call with the two swapped. One invalid argument leaves the table untouched.
  if (from >= 0 && to >= 0 && IsAttitude(level)) CAttitudeManager::SetOverride(from, to, level);
  return 0;
}

int ScriptCmd_PedSetDefaultTypeToTypeAttitude(lua_State* L) {
  const int32_t from = FactionArg(L, 0), to = FactionArg(L, 1), level = LuaGetInt(L, 2);
  if (from >= 0 && to >= 0 && IsAttitude(level)) CAttitudeManager::SetDefault(from, to, level);
  return 0;
}

int ScriptCmd_PedResetTypeAttitudesToDefault(lua_State*) {
  CAttitudeManager::ResetToDefaults();
  // The rumble and truant switches are cleared too, so a script that still wants them must set
  // them again after this call.
  g_rumbleModeAmbient = g_rumbleModeMission = g_ignoreTruants = 0;
  return 0;
}

int ScriptCmd_PedGetTypeToTypeAttitude(lua_State* L) {
  const int32_t from = FactionArg(L, 0), to = FactionArg(L, 1);
  // Invalid factions answer dispassionate instead of nothing, so the caller always receives one
  // number.
  LuaPushInt(
      L, from >= 0 && to >= 0 ? CAttitudeManager::GetAttitude(from, to) : kAttitudeDispassionate);
  return 1;
}

int ScriptCmd_PedSetGlobalAttitude_Rumble(lua_State* L) {
  // Both switches are written on each call, and an omitted one goes off: passing just true turns
  // ambient on and mission off.
  g_rumbleModeAmbient = LuaGetBoolOrDefault(L, 0, false) ? 1 : 0;
  g_rumbleModeMission = LuaGetBoolOrDefault(L, 1, false) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetGlobalAttitude_IgnoreTruants(lua_State* L) {
  g_ignoreTruants = LuaGetBoolOrDefault(L, 0, false) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetPedToTypeAttitude(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t type = FactionArg(L, 1), level = LuaGetInt(L, 2);
  if (ped && type >= 0 && IsAttitude(level)) ped->SetAttitudeToType(type, level);
  return 0;
}

int ScriptCmd_PedGetPedToTypeAttitude(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  const int32_t type = FactionArg(L, 1);
  LuaPushInt(L, ped && type >= 0 ? ped->GetAttitudeToType(type) : kAttitudeDispassionate);
  return 1;
}

int ScriptCmd_PedResetAttitudes(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->ResetAttitudes();
  return 0;
}

// PLAYER1 is the player's alone.
int ScriptCmd_PedSetFaction(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t faction = FactionArg(L, 1);
  // Only the faction field changes here; attitudes set on the ped are not reset by this command.
  if (ped && faction >= 0 && faction != kPedTypePlayer1) ped->facts.Faction = faction;
  return 0;
}

int ScriptCmd_PedGetFaction(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  // The -1 for an unresolved ped is no valid faction, so FactionArg refuses it if a script passes
  // it on.
  LuaPushInt(L, ped ? ped->facts.Faction : -1);
  return 1;
}
