/*
 * Gives Lua scripts control over how a ped fights: attack, flee and cover orders, targets, combat
 * zones, held weapons, inventory snapshots and damage scales. A command resolves its ped first and
 * then writes a field, calls a service or builds an objective for the ped's AI. Objectives for
 * attacking a ped, fleeing, rooftop attackers and bike brawls go through QueuePedOrder, cover
 * orders through the local Queue. A cover order has to be the ped's current objective before a
 * callback can be hung on it.
 */
#include "script/ped_combat_commands.h"

#include <cstdint>

#include "acttree/controller/weapon_fire_tracks.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai.h"
#include "ai/population/cover_manager.h"
#include "app/core/name_hash.h"
#include "gameplay/weapon_inventory.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/ped_order_commands.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "weapons/ped_inventories.h"
#include "weapons/targeting_system.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

namespace {
constexpr float kNearestCarRadius = 2.6f;
constexpr int32_t kAnyVehicle = -1;
constexpr int32_t kCombatZones = 3;
constexpr int32_t kMultipliers = 4;
constexpr int32_t kWeaponFlags = 8;
constexpr int kCoverWeightArg = 13;

// The weapon model the ped holds, -1 for none.
int32_t HeldModel(CPed* ped) {
  HeldWeaponFacts facts;
  return svc::Weapons().HeldWeapon(ped, &facts) ? facts.model : -1;
}

// Argument i as an index below `count`, -1 outside.
int32_t IndexArg(lua_State* L, int i, int32_t count) {
  // Something that is no number gives -1 as well, so callers need to test only for a negative
  // index.
  if (!LuaIsNumber(L, i)) return -1;
  const int32_t n = LuaGetInt(L, i);
  return n >= 0 && n < count ? n : -1;
}

// Shared by the given and taken commands; the pointer to member picks the table. An unresolved ped
// returns no value at all, while a bad index still pushes 1.0.
int GetMultiplier(lua_State* L, const float (CPed::*table)[4]) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t i = IndexArg(L, 1, kMultipliers);
  LuaPushFloat(L, i >= 0 ? (ped->*table)[i] : 1.0f);
  return 1;
}

// Stores only when the ped, the index and the number are all good; otherwise the old entry stays.
// With index 4 nothing is written, as the table ends at 3.
int SetMultiplier(lua_State* L, float (CPed::*table)[4]) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t i = IndexArg(L, 1, kMultipliers);
  float v = 0.0f;
  if (ped && i >= 0 && LuaGetFiniteFloat(L, 2, &v)) (ped->*table)[i] = v;
  return 0;
}
}  // namespace

// --- Orders ------------------------------------------------------------------

int ScriptCmd_PedAttackPlayer(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* player = ScriptPedFromHandle(0, kScriptEntityPlayer);
  if (!ped || !player) return 0;
  int32_t level = 0;
  bool front = false;
  // Two call forms share these arguments. A number in argument 1 is the attack level itself, and
  // argument 2 is then the front flag. Otherwise both are booleans, true by default, which
  // AttackLevelFromFlags turns into a level, and front stays false.
  if (LuaIsNumber(L, 1)) {
    level = LuaGetInt(L, 1);
    front = LuaGetBoolOrDefault(L, 2, false);
  } else {
    level = AttackLevelFromFlags(LuaGetBoolOrDefault(L, 1, true), LuaGetBoolOrDefault(L, 2, true));
  }
  QueuePedOrder(ped, new AttackPedObjective(ped, player, level), front);
  return 0;
}

int ScriptCmd_PedAttackCar(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CEntity* vehicle = ped ? ScriptVehicle(LuaGetInt(L, 1)) : nullptr;
  if (vehicle) svc::AI().AddVehicleAttackOrder(ped, vehicle);
  return 0;
}

int ScriptCmd_PedAttackNearestCar(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // Only vehicles within 2.6 units of the ped are considered; if there is none, no order is given.
  CEntity* vehicle =
      svc::Vehicles().FindNearestVehicle(ped, kNearestCarRadius, kAnyVehicle, false, false);
  if (vehicle) svc::AI().AddVehicleAttackOrder(ped, vehicle);
  return 0;
}

int ScriptCmd_PedFlee(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* threat = ScriptPedArg(L, 1);
  if (ped && threat) QueuePedOrder(ped, new FleeObjective(ped, threat), false);
  return 0;
}

int ScriptCmd_PedRooftopAttacker(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) QueuePedOrder(ped, new RooftopAttackerObjective(ped), false);
  return 0;
}

int ScriptCmd_PedBikeBrawl(lua_State* L) {
  // Queued with the front flag set, unlike the flee and rooftop orders.
  if (CPed* ped = ScriptPedArg(L, 0)) QueuePedOrder(ped, new BikeBrawlObjective(ped), true);
  return 0;
}

// Registers a cover point under the current script's id. Position and heading come from point 1 of
// the list in argument 0, and a second point, if the list has one, becomes the aim point. The
// settings follow either as one profile name or as separate values.
int ScriptCmd_PedAddCover(lua_State* L) {
  // Only the low 16 bits name the list: 0x10005 is taken as 5.
  const int32_t index = LuaGetInt(L, 0) & 0xFFFF;
  CVector position;
  float heading = 0.0f;
  // A point nobody owns would outlive every script.
  const CLuaScript* script = CScriptMgr::GetCurrentScript();
  // The list point is read before a cover point is added, so a bad index adds nothing.
  if (!script || !PointListPoint(index, 1, &position, &heading)) return 0;
  CoverPoint* point = CCoverManager::AddCoverPoint(script->m_id);
  if (!point) return 0;
  point->position = position;
  point->heading = heading;
  const PointList* list = GetPointListByIndex(index);
  const Point* second = list->GetPointCount() > 1 ? ScriptNthPoint(index, 2) : nullptr;
  point->kind = second ? CoverPoint::kWithAimPoint : CoverPoint::kSinglePoint;
  // With a single point the aim point falls back to the cover position; kind tells the two cases
  // apart.
  point->aimPoint = second ? second->position : point->position;
  // The weight comes after the settings, so its place depends on the form: argument 13 after
  // separate values, argument 2 after a profile name.
  int weightArg = kCoverWeightArg;
  if (LuaIsString(L, 1)) {
    // An unknown profile keeps the defaults.
    if (const CoverProfile* profile = CCoverManager::FindProfile(LuaGetString(L, 1)))
      point->params = *profile;
    weightArg = 2;
  } else {
    // Floats start at argument 1, whole numbers at 8, the flag is 12 and the weight 13. A whole
    // number that is not given keeps the value the new point came with.
    for (int i = 0; i < CoverProfile::kFloatCount; ++i)
      LuaGetFiniteFloat(L, 1 + i, &point->params.values[i]);
    for (int i = 0; i < CoverProfile::kIntCount; ++i)
      if (LuaIsNumber(L, 8 + i)) point->params.ints[i] = LuaGetInt(L, 8 + i);
    // The flag may come as a boolean or a number; a boolean counts as 0 or 1.
    if (LuaIsBoolean(L, 12) || LuaIsNumber(L, 12))
      point->params.flag = LuaIsBoolean(L, 12) ? LuaGetBool(L, 12) : LuaGetInt(L, 12);
  }
  LuaGetFiniteFloat(L, weightArg, &point->weight);
  return 0;
}

namespace {
constexpr int kProfileBuffer = 256;

// A cover order against the target of argument 1 (0 the player; not a
// number, or with `negativeIsNone` a negative one, for none) from the point
// list of argument 2, its settings the defaults until the caller fills them.
CoverObjective* NewCoverOrder(lua_State* L, CPed* ped, bool negativeIsNone) {
  const int32_t list = LuaGetInt(L, 2) & 0xFFFF;
  // Checked before the allocation, so a bad list returns null with nothing to free.
  if (!GetPointListByIndex(list)) return nullptr;
  CPed* target = nullptr;
  // With `negativeIsNone` a target of -1 leaves the order without one; otherwise -1 is still
  // handed to ScriptPedArg.
  if (LuaIsNumber(L, 1) && !(negativeIsNone && LuaGetInt(L, 1) < 0))
    target = ScriptPedArg(L, 1, true);
  auto* order = new CoverObjective(ped, target, list);
  const CoverProfile defaults = CoverProfile::Defaults();
  // Every setting gets a default first, so a caller that overwrites only some of them leaves none
  // unset.
  for (int i = 0; i < CoverObjective::kFloats; ++i) order->values[i] = defaults.values[i];
  for (int i = 0; i < CoverObjective::kInts; ++i) order->ints[i] = defaults.ints[i];
  order->flag = defaults.flag;
  return order;
}

// Takes ownership of the order: it goes to the ped's queue, or is deleted here when the ped has no
// AI. Callers must not use the pointer afterwards.
void Queue(CPed* ped, CoverObjective* order) {
  if (PedAI* ai = GetPedAI(ped))
    ai->queue.AddObjective(order);
  else
    delete order;
}
}  // namespace

int ScriptCmd_PedCoverSet(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CoverObjective* order = ped ? NewCoverOrder(L, ped, false) : nullptr;
  if (!order) return 0;
  // The same layout as in PedAddCover moved up by two, because ped, target and list come first:
  // floats from argument 3, whole numbers from 10 and the flag at 14.
  for (int i = 0; i < CoverObjective::kFloats; ++i) LuaGetFiniteFloat(L, 3 + i, &order->values[i]);
  for (int i = 0; i < CoverObjective::kInts; ++i)
    if (LuaIsNumber(L, 10 + i)) order->ints[i] = LuaGetInt(L, 10 + i);
  if (LuaIsBoolean(L, 14) || LuaIsNumber(L, 14))
    order->flag = LuaIsBoolean(L, 14) ? LuaGetBool(L, 14) : LuaGetInt(L, 14);
  Queue(ped, order);
  return 0;
}

// Cover wherever the ped finds it: no target and no point list.
int ScriptCmd_PedAutoCover(lua_State* L) {
  CPed* ped = LuaIsNumber(L, 0) ? ScriptPedArg(L, 0) : nullptr;
  if (LuaIsNumber(L, 1)) ScriptPedArg(L, 1);
  if (!ped) return 0;
  // Built by hand because NewCoverOrder returns null without a valid point list, and this order
  // has list -1.
  auto* order = new CoverObjective(ped, nullptr, -1);
  const CoverProfile defaults = CoverProfile::Defaults();
  for (int i = 0; i < CoverObjective::kFloats; ++i) order->values[i] = defaults.values[i];
  for (int i = 0; i < CoverObjective::kInts; ++i) order->ints[i] = defaults.ints[i];
  order->flag = defaults.flag;
  Queue(ped, order);
  return 0;
}

// An unknown profile keeps the defaults.
int ScriptCmd_PedCoverSetFromProfile(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // Passing true makes a negative target mean none, which PedCoverSet does not do.
  CoverObjective* order = ped ? NewCoverOrder(L, ped, true) : nullptr;
  if (!order) return 0;
  char name[kProfileBuffer] = {};
  if (LuaIsString(L, 3)) LuaCopyString(L, 3, name, sizeof name);
  // A missing or empty name skips the lookup, and the defaults set by NewCoverOrder stand.
  if (const CoverProfile* profile = name[0] ? CCoverManager::FindProfile(name) : nullptr) {
    for (int i = 0; i < CoverObjective::kFloats; ++i) order->values[i] = profile->values[i];
    for (int i = 0; i < CoverObjective::kInts; ++i) order->ints[i] = profile->ints[i];
    order->flag = profile->flag;
  }
  Queue(ped, order);
  return 0;
}

// Hangs a Lua callback on the cover order the ped is carrying out right now. It has no effect on a
// cover order that still waits in the queue, so scripts have to call it once the order is current.
int ScriptCmd_PedCoverSetOnCoverCallback(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
  if (!current || current->kind != kObjectiveCover) return 0;
  // The kind check above is what makes this downcast valid.
  auto* order = static_cast<CoverObjective*>(current);
  auto* ref = new CScriptCallbackRef;
  // The new reference is kept only if it really holds a callback; otherwise it is freed and the
  // order's earlier callback stays in place.
  if (!LuaStoreCallback(L, 1, ref) || !ref->IsSet()) {
    delete ref;
    return 0;
  }
  // The earlier callback is released before its pointer is overwritten; afterwards nothing here
  // could reach it.
  if (order->onCoverCallback.callback)
    svc::Script().ReleaseObjectiveCallback(order->onCoverCallback);
  order->onCoverCallback.callback = ref;
  return 0;
}

// --- Targets -----------------------------------------------------------------

int ScriptCmd_PedTargetVehicle(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const int32_t handle = LuaGetInt(L, 1);
  // Handle -1 asks for the lock to be cleared. Any other handle that names no vehicle ends the
  // command with everything unchanged.
  CEntity* vehicle = handle == -1 ? nullptr : ScriptVehicle(handle);
  if (handle != -1 && !vehicle) return 0;
  // A number in argument 2 is the level itself; otherwise it is the second flag for
  // AttackLevelFromFlags, true by default.
  const int32_t level = LuaIsNumber(L, 2)
                            ? LuaGetInt(L, 2)
                            : AttackLevelFromFlags(true, LuaGetBoolOrDefault(L, 2, true));
  if (vehicle) ped->SetTargetAt(vehicle, level, CVector());
  if (TargetingSystem* t = TargetingSystemOf(ped->AsEntity())) {
    if (vehicle)
      t->SetTarget(vehicle);
    else
      t->ClearLock();
  }
  return 0;
}

int ScriptCmd_PedTargetPAnim(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped || !LuaIsNumber(L, 1)) return 0;
  const int32_t trigger = LuaGetInt(L, 1);
  // Trigger 0 clears the ped's target and its target prop together. A positive number aims at that
  // trigger's entity, and a negative one changes nothing.
  if (trigger == 0) {
    ped->SetTarget(nullptr);
    svc::Peds().SetTargetProp(ped, nullptr, 0);
    return 0;
  }
  HashID part = 0;
  int32_t level = 0;
  // The optional arguments are told apart by type, not by place: a string is hashed into the part,
  // a number is the level. If a type comes twice, the last one wins.
  for (int i = 2; i < LuaGetArgCount(L); ++i) {
    if (LuaIsString(L, i))
      part = ComputeNameHash(LuaGetString(L, i));
    else if (LuaIsNumber(L, i))
      level = LuaGetInt(L, i);
  }
  CEntity* entity = trigger > 0 ? GetTriggerEntity(trigger) : nullptr;
  if (!entity) return 0;
  // The part is used only when the entity is a prop anim; any other entity just becomes the
  // target.
  if (entity->IsPropAnim()) svc::Peds().SetTargetProp(ped, entity, part);
  ped->SetTargetAt(entity, level, CVector());
  return 0;
}

int ScriptCmd_PedSetGrappleTarget(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // Nil is how a script clears the grapple target, so it is not treated as a handle.
  ped->SetGrappleTarget(LuaIsNil(L, 1) ? nullptr : ScriptPedArg(L, 1));
  return 0;
}

int ScriptCmd_PedIsTargetable(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* target = ScriptPedArg(L, 1);
  LuaPushBool(L, ped && target && svc::Weapons().IsTargetable(ped, target));
  return 1;
}

// Looks only at the current objective: the answer is true while that is an attack on a ped or a
// cover order. An attack still waiting in the queue does not count.
int ScriptCmd_PedIsInCombat(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  const Objective* current = ai ? ai->queue.GetCurrentObjective() : nullptr;
  LuaPushBool(
      L, current && (current->kind == kObjectiveAttackPed || current->kind == kObjectiveCover));
  return 1;
}

int ScriptCmd_PedHasAggressed(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->hasAggressed);
  return 1;
}

int ScriptCmd_PedClearHasAggressed(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->hasAggressed = 0;
  return 0;
}

int ScriptCmd_PedSetProjDest(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // All three coordinates have to be finite numbers, or no destination is added.
  if (!ped || !LuaGetFiniteFloat(L, 1, &x) || !LuaGetFiniteFloat(L, 2, &y) ||
      !LuaGetFiniteFloat(L, 3, &z))
    return 0;
  if (PedAI* ai = GetPedAI(ped)) ai->state.AddProjectileDestination(x, y, z);
  return 0;
}

int ScriptCmd_PedSetProjectileLifetime(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  float seconds = 0.0f;
  if (ped && LuaGetFiniteFloat(L, 1, &seconds)) ped->projectileLifetime = seconds;
  return 0;
}

int ScriptCmd_PedGetLastHitWeapon(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0, true);
  LuaPushInt(L, ped ? ped->actionTree.actionState.hitWeapon : -1);
  return 1;
}

// Clears the hit position and the attacker but not hitWeapon, so PedGetLastHitWeapon still gives
// the same answer afterwards.
int ScriptCmd_PedClearHitRecord(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  PedActionState& s = ped->actionTree.actionState;
  s.hitPosition[0] = s.hitPosition[1] = s.hitPosition[2] = 0.0f;
  s.Attacker = nullptr;
  return 0;
}

// --- Combat zones ------------------------------------------------------------

int ScriptCmd_PedSetCombatZoneMask(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (PedAI* ai = ped ? GetPedAI(ped) : nullptr)
    ai->combat.SetZoneMask(LuaGetBool(L, 1) ? 1 : 0, LuaGetBool(L, 2) ? 1 : 0,
                           LuaGetBool(L, 3) ? 1 : 0);
  return 0;
}

int ScriptCmd_PedJoinCombatZone(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* target = ScriptPedArg(L, 1);
  PedAI* ai = ped && target ? GetPedAI(ped) : nullptr;
  bool joined = false;
  if (ai) {
    const int32_t zone = LuaGetInt(L, 2);
    // A zone from 0 to 2 is tried alone. Any other number, such as -1, tries 0, 1 and 2 in that
    // order and stops at the first that takes the ped.
    if (zone >= 0 && zone < kCombatZones) {
      joined = ai->combat.JoinCombatZone(target, zone, false);
    } else {
      for (int32_t z = 0; z < kCombatZones && !joined; ++z)
        joined = ai->combat.JoinCombatZone(target, z, false);
    }
  }
  LuaPushBool(L, joined);
  return 1;
}

int ScriptCmd_PedLeaveCombatZone(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (PedAI* ai = ped ? GetPedAI(ped) : nullptr) {
    ai->combat.UnregisterFromTargetAttackers();
    ai->combat.ReleaseTargetClaim();
  }
  return 0;
}

// --- Weapons, inventory and damage -------------------------------------------

int ScriptCmd_PedHasWeapon(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t model = LuaGetInt(L, 1);
  // HeldModel gives -1 for empty hands, so model -1 is ruled out first; without that an unarmed
  // ped would seem to hold it.
  LuaPushBool(L, ped && model != -1 && HeldModel(ped) == model);
  return 1;
}

int ScriptCmd_PedGetWeapon(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  LuaPushInt(L, ped ? HeldModel(ped) : -1);
  return 1;
}

int ScriptCmd_PedGetAmmoCount(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushInt(L, ped ? svc::Weapons().AmmoCount(ped, LuaGetInt(L, 1)) : 0);
  return 1;
}

int ScriptCmd_PedSetWeaponFlag(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // Flags run from 0 to 7; anything else ends the command.
  const int32_t flag = IndexArg(L, 2, kWeaponFlags);
  if (!ped || flag < 0) return 0;
  const int32_t model = LuaGetInt(L, 1);
  // The flag is set only while the ped holds the named model, so a script cannot change some other
  // weapon by mistake.
  if (model != -1 && HeldModel(ped) == model)
    svc::Weapons().SetHeldWeaponFlag(ped, flag, LuaGetBool(L, 3) ? 1 : 0);
  return 0;
}

int ScriptCmd_PedSaveWeaponInventorySnapshot(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // Only saving passes true to WeaponInventoryOf. Restoring and deleting pass false and do nothing
  // when no inventory comes back.
  if (CWeaponInventory* inventory = ped ? WeaponInventoryOf(ped, true) : nullptr)
    inventory->TakeSnapshot();
  return 0;
}

int ScriptCmd_PedRestoreWeaponInventorySnapshot(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (CWeaponInventory* inventory = ped ? WeaponInventoryOf(ped, false) : nullptr)
    inventory->RestoreSnapshot();
  return 0;
}

int ScriptCmd_PedDeleteWeaponInventorySnapshot(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (CWeaponInventory* inventory = ped ? WeaponInventoryOf(ped, false) : nullptr)
    inventory->ClearSnapshot();
  return 0;
}

// Indices outside the four entries answer 1.0 and change nothing.
int ScriptCmd_PedGetDamageGivenMultiplier(lua_State* L) {
  return GetMultiplier(L, &CPed::damageDealtScale);
}
int ScriptCmd_PedSetDamageGivenMultiplier(lua_State* L) {
  return SetMultiplier(L, &CPed::damageDealtScale);
}
int ScriptCmd_PedGetDamageTakenMultiplier(lua_State* L) {
  return GetMultiplier(L, &CPed::damageTakenScale);
}
int ScriptCmd_PedSetDamageTakenMultiplier(lua_State* L) {
  return SetMultiplier(L, &CPed::damageTakenScale);
}

int ScriptCmd_PedSetNoDamageNextFall(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetPedFlag(kPedFlagNoDamageNextFall, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_PedSetImmortalFlag(lua_State* L) {
  // Held as 0 or 1; PedGetImmortalFlag reads the same field and answers false for a ped that
  // cannot be resolved.
  if (CPed* ped = ScriptPedArg(L, 0)) ped->immortal = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedOnBikePathSmoothing(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->bikePathSmoothing = LuaGetFloat(L, 1);
  return 0;
}

int ScriptCmd_PedGetImmortalFlag(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->immortal);
  return 1;
}
