/*
 * Reads and changes a single ped on behalf of scripts: where it stands, what it rides, what it
 * uses, how it is marked for stealth. Each command takes its arguments from Lua by zero-based
 * index, resolves the ped first, and returns the number of values it pushed. Setters do nothing
 * when the ped cannot be resolved, while nearly all the queries still push a fallback such as
 * false, nil or a default point. Props and sockets are matched by name hash, and script callbacks
 * are held as references that have to be released before their slot is reused.
 */
#include "script/ped_query_commands.h"

#include <strings.h>

#include "acttree/conditions/ally_condition_hooks.h"
#include "ai/objectives/combat_objectives.h"
#include "ai/paths/stimulus_manager.h"
#include "ai/perception/ped_ai.h"
#include "ai/social/ped_emotions.h"
#include "anim/am_model.h"
#include "app/core/name_hash.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "script/ped_movement_commands.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "world/models/model_info.h"
#include "world/region/triggers.h"
#include "app/core/matrix.h"
#include "peds/ped.h"
#include "script/ped_lifetime_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "services/vehicle_service.h"
#include "vehicles/bike.h"
#include "world/entities/pools.h"

namespace {
constexpr int32_t kMotorcycleType = 3;
constexpr int32_t kScooterType = 8;
constexpr const char* kVehicleTree = "Act/Vehicles.act";

void PushPoint(lua_State* L, const CVector& p) {
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
}

// The ped of argument 0 when it is given as a number.
CPed* NumberedPed(lua_State* L) {
  // The count and type are tested before the lookup, so a missing or non-numeric argument gives
  // null without reaching ScriptPedArg.
  return LuaGetArgCount(L) > 0 && LuaIsNumber(L, 0) ? ScriptPedArg(L, 0) : nullptr;
}
}  // namespace

int ScriptCmd_PedGetHeading(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  // Nothing is pushed for a missing ped, so a script assigning the result gets nil rather than a
  // heading of 0.
  if (!ped) return 0;
  LuaPushFloat(L, ped->facts.Heading);
  return 1;
}

int ScriptCmd_PedGetOffsetInWorldCoords(lua_State* L) {
  const CPed* ped = NumberedPed(L);
  CVector offset;
  // The components are read left to right and the first one that is missing or not finite stops
  // the chain. Three numbers go back even then, so the script's three-way assignment always has
  // values, but it cannot tell this default point from a computed one.
  if (!ped || !LuaGetFiniteFloat(L, 1, &offset.x) || !LuaGetFiniteFloat(L, 2, &offset.y) ||
      !LuaGetFiniteFloat(L, 3, &offset.z)) {
    PushPoint(L, CVector());
    return 3;
  }
  // The matrix only turns the offset here and the position is added separately; a full point
  // transform would count the position twice. For an unrotated ped at (10, 5, 1), an offset of (0,
  // 2, 0) gives (10, 7, 1).
  PushPoint(L, ped->GetPosition() + TransformDirection(ped->GetMatrix(), offset));
  return 3;
}

int ScriptCmd_PedGetHeadPos(lua_State* L) {
  // A handle of -1 is taken as no ped at once and never reaches the lookup.
  CPed* ped = LuaGetInt(L, 0) == -1 ? nullptr : ScriptPedArg(L, 0);
  const PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  // The eye position belongs to the AI's vision, so a ped without an AI record answers with its
  // own position instead, and no ped at all with a default point.
  PushPoint(L, ai ? ai->vision.GetEyePosition() : (ped ? ped->GetPosition() : CVector()));
  return 3;
}

int ScriptCmd_PedIsPedInBox(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  const CPed* other = ped ? ScriptPedArg(L, 1) : nullptr;
  bool inside = false;
  if (other) {
    // The other ped is brought into the first ped's frame, so the box turns and moves with the
    // first ped instead of lying along the world axes.
    const CVector p = InverseTransformPoint(ped->GetMatrix(), other->GetPosition());
    const float v[3] = {p.x, p.y, p.z};
    inside = true;
    for (int axis = 0; axis < 3; ++axis) {
      // Bounds come in low and high pairs: arguments 2 and 3 for x, 4 and 5 for y, 6 and 7 for z.
      // Both comparisons are strict, so with bounds -1 and 1 a coordinate of exactly 1 is outside.
      const float lo = LuaGetFloat(L, 2 + 2 * axis), hi = LuaGetFloat(L, 3 + 2 * axis);
      // NaN bounds contain nothing.
      if (!(v[axis] > lo && v[axis] < hi)) inside = false;
    }
  }
  LuaPushBool(L, inside);
  return 1;
}

int ScriptCmd_PedGetLastVehicle(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  const CEntity* last = ped ? ped->lastVehicle.Get() : nullptr;
  // No last vehicle and a vehicle without a handle both end as a negative number and are pushed as
  // nil. Lua counts 0 as true, so a script can test the result directly even for handle 0.
  const int32_t handle = last ? svc::Vehicles().VehicleHandle(last) : -1;
  if (handle < 0)
    LuaPushNil(L);
  else
    LuaPushInt(L, handle);
  return 1;
}

// Seated, attached, at the bike's place and riding by the bike's kind.
int ScriptCmd_PedPutOnBike(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CVehicle* bike = ped ? CPools::GetVehicleByHandle(LuaGetInt(L, 1)) : nullptr;
  // Any vehicle that is not a bike is refused before the ped is touched, since the steps below
  // seat the ped and play a riding node.
  if (!bike || !bike->IsA(CBike::TypeId())) return 0;
  svc::Vehicles().PutOnBike(ped, bike);
  ped->SetPosition(bike->GetPosition());
  const int32_t type = bike->GetVehicleType();
  const char* node = type == kMotorcycleType ? "/Global/Vehicles/Motorcycle/Vehicles_Ride"
                     : type == kScooterType  ? "/Global/Vehicles/Scooter/Vehicles_Ride"
                                             : "/Global/Vehicles/Bikes/Vehicles_Ride";
  // The node is played only once it is found or loaded. If that fails the ped still stays seated
  // and placed, just without the riding action.
  if (FindOrLoadActionNode(node, kVehicleTree)) ped->actionTree.PlayMainNode(node, kVehicleTree);
  return 0;
}

int ScriptCmd_PedWarpIntoCar(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CVehicle* v = ped ? CPools::GetVehicleByHandle(LuaGetInt(L, 1)) : nullptr;
  const int32_t seat = LuaGetIntOrDefault(L, 2, 0);
  // Seats run from 0 to kVehicleSeatCount - 1, with 0 used when the argument is left out. An index
  // outside that range is dropped rather than clamped to a real seat.
  if (!v || seat < 0 || seat >= kVehicleSeatCount) return 0;
  ped->WarpIntoSeat(v, seat);
  return 0;
}

int ScriptCmd_PedWarpOutOfCar(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->WarpOutOfVehicle();
  return 0;
}

int ScriptCmd_PedDisableMoveOutOfWay(lua_State* L) {
  // The count is overwritten, not stepped: two disabling calls in a row leave it at 1, and a
  // single enabling call brings it back to 0.
  if (CPed* ped = ScriptPedArg(L, 0)) ped->moveOutOfWayDisableCount = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetStealthVisionHeight(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  float height = 0.0f;
  // The old height stays in force when the argument is missing or not finite, so a NaN never gets
  // into the vision tests.
  if (ai && LuaGetFiniteFloat(L, 1, &height)) ai->vision.stealthVisionHeight = height;
  return 0;
}

// --- Gravity, ground and movement settings -----------------------------------

int ScriptCmd_PedIsStandingOnVehicle(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  const CEntity* ground = ped ? ped->motion.groundEntity : nullptr;
  bool on = false;
  if (ground) {
    const int32_t handle = LuaIsNumber(L, 1) ? LuaGetInt(L, 1) : -1;
    // With -1 or no number, any vehicle underfoot counts; otherwise it must be that very one. The
    // ground entity is known to be non-null here, so a handle that resolves to nothing compares as
    // false.
    on = handle == -1 ? ground->IsVehicle() : ground == CPools::GetVehicleByHandle(handle);
  }
  LuaPushBool(L, on);
  return 1;
}

// Gravity switched, the fall begun afresh.
int ScriptCmd_PedSetEffectedByGravity(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  ped->SetEffectedByGravity(LuaGetBool(L, 1), false);
  return 0;
}

int ScriptCmd_PedSetAlwaysStrafe(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->alwaysStrafe = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetInfiniteSprint(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetPedFlag(kPedFlagInfiniteSprint, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_PedCanTeleportOnAreaTransition(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->canTeleportOnAreaTransition = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

// --- Props, effects and stimuli ----------------------------------------------

namespace {
constexpr int kMaxAttachedProps = 5;

// Walks the object pool in slot order, skipping empty slots, and returns the first entity whose
// model has this name. With two props of the same model in slots 4 and 9 the one in slot 4 is
// returned, however near the other is.
CEntity* ObjectNamed(HashID key) {
  CPool* pool = CPools::GetObjectPool();
  const int32_t size = pool ? pool->GetSize() : 0;
  for (int32_t i = 0; i < size; ++i) {
    auto* e = static_cast<CEntity*>(pool->GetAt(i));
    if (!e) continue;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(e->modelIndex);
    if (info && info->nameKey == key) return e;
  }
  return nullptr;
}

// The socket of the ped's model a name argument gives, -1 for none.
int32_t SocketArg(CPed* ped, lua_State* L, int i) {
  const char* name = LuaIsString(L, i) ? LuaGetString(L, i) : nullptr;
  if (!name || !ped->animInstance.model) return -1;
  int32_t index = -1;
  // The index is used only when the search reports success. A non-string argument, a ped without a
  // model and an unknown socket name all come out as -1, which callers must test before attaching
  // anything.
  return FindModelSocket(ped->animInstance.model, ComputeNameHash(name), &index) ? index : -1;
}
}  // namespace

int ScriptCmd_PedUseProp(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped || !LuaIsPointer(L, 1)) return 0;
  // The pointer's value is itself the name hash: it is narrowed to a HashID and never
  // dereferenced.
  const auto key = static_cast<HashID>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, 1)));
  CEntity* prop = nullptr;
  // A true third argument makes the hash name a trigger, whose entity becomes the prop; otherwise
  // it names an object's model.
  if (LuaGetArgCount(L) > 2 && LuaGetBool(L, 2)) {
    const int32_t trigger = FindTriggerIndexByHash(key);
    prop = trigger >= 0 ? GetTriggerEntity(trigger) : nullptr;
  } else {
    prop = ObjectNamed(key);
  }
  if (!prop) return 0;
  // The objective is allocated only once there is a queue to hand it to, so a ped without AI
  // leaves nothing behind to free.
  if (PedAI* ai = GetPedAI(ped)) ai->queue.AddObjective(new UsePropObjective(ped, prop));
  return 0;
}

int ScriptCmd_PedIsUsingProp(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->propInUse != nullptr);
  return 1;
}

// Asked of the peds' attached props; while no one keeps them, nothing is attached.
int ScriptCmd_PedIsPropAttached(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  const char* name = LuaIsString(L, 1) ? LuaGetString(L, 1) : nullptr;
  int32_t models[kMaxAttachedProps] = {};
  int32_t count = 0;
  bool found = false;
  if (ped && name && svc::Peds().AttachedPropModels(ped, models, kMaxAttachedProps, &count)) {
    const bool any = strcasecmp(name, "Any") == 0;
    const HashID key = ComputeNameHash(name);
    // The loop is bounded by the array size as well as by the reported count, so a larger count
    // cannot read past the five entries.
    for (int32_t i = 0; i < count && i < kMaxAttachedProps && !found; ++i) {
      // Negative entries hold no model and must be passed over before the match, or "Any" would
      // report an empty place as a prop.
      if (models[i] < 0) continue;
      const CBaseModelInfo* info = CModelInfo::GetModelInfo(models[i]);
      found = any || (info && info->nameKey == key);
    }
  }
  LuaPushBool(L, found);
  return 1;
}

int ScriptCmd_PedAttachEffect(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t socket = ped ? SocketArg(ped, L, 1) : -1;
  // The socket was resolved from argument 1 and the effect name is argument 2.
  // PedDetachAndKillEffect takes the same pair, so a script repeats both to end the effect.
  if (socket >= 0 && LuaIsString(L, 2)) ped->AttachSocketEffect(LuaGetString(L, 2), socket);
  return 0;
}

int ScriptCmd_PedDetachAndKillEffect(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t socket = ped ? SocketArg(ped, L, 1) : -1;
  if (socket >= 0 && LuaIsString(L, 2)) ped->KillSocketEffect(LuaGetString(L, 2), socket);
  return 0;
}

// Not while the source talks with someone other than the target, unless the player is one.
int ScriptCmd_PedCreateStimulus(lua_State* L) {
  CPed* source = ScriptPedArg(L, 0, true);
  CPed* target = source ? ScriptPedArg(L, 1, true) : nullptr;
  if (!target || !LuaIsNumber(L, 2)) return 0;
  const int32_t type = LuaGetInt(L, 2);
  if (type < 0 || type >= kStimulusTypeCount) return 0;
  if (!source->IsPlayerType() && !target->IsPlayerType()) {
    const social::CPedEmotions* e = social::FindPedEmotions(source);
    // Being in a social exchange without a partner does not block the stimulus. If A talks with B,
    // a stimulus from A to C is dropped while one from A to B goes through.
    if (e && e->IsSocializing() && e->Partner() && e->Partner() != target) return 0;
  }
  CBroadcastStimulusManager::AddStimulus(type, source, target, nullptr, -1.0f, -1.0f);
  return 0;
}

// --- Stealth ------------------------------------------------------------------

namespace {
constexpr int32_t kBlipPed = 2;
constexpr int32_t kBlipPedOther = 6;
constexpr int32_t kBlipPedIcon17 = 13;
constexpr int32_t kStealthColour = 3;
constexpr uint8_t kStealthBlipSize = 5;

// The mark, the animation kept running off screen, and the ped's radar blip
// in the stealth colour (or the plain one).
void SetStealthMissionPed(CPed* ped, bool on) {
  ped->SetFlag(kEfKeepAnimating, true);
  ped->SetPedFlag(kPedFlagHeightLimitedSight, on ? 1 : 0);
  HUDRadar* radar = HUDManager::Get<HUDRadar>(kHudRadar);
  // The flags are already set by now, so a missing radar costs only the blip.
  if (!radar) return;
  const int32_t target = CPools::GetPedHandle(ped);
  // Earlier blips of these three kinds go first, so a repeated call or a change of `on` does not
  // leave an old-coloured blip beside the new one.
  for (int32_t kind : {kBlipPedOther, kBlipPed, kBlipPedIcon17})
    radar->RemoveBlipsForEntity(kind, target);
  const BlipHandle blip =
      radar->AddBlipForEntity(kBlipPed, target, on ? kStealthColour : 0, 2, 0, false);
  // A negative handle means no blip was added, so there is nothing to resize.
  if (blip >= 0) radar->SetBlipSize(blip, kStealthBlipSize);
}
}  // namespace

int ScriptCmd_PedSetIsStealthMissionPed(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) SetStealthMissionPed(ped, LuaGetBoolOrDefault(L, 1, true));
  return 0;
}

int ScriptCmd_PedSetStealthBehavior(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  SetStealthMissionPed(ped, true);
  const int32_t behaviour = LuaIsNumber(L, 1) ? LuaGetInt(L, 1) : -1;
  // An absent argument and -1 both select behaviour 1; other numbers, 0 included, are stored as
  // given.
  ped->stealthBehaviour = behaviour == -1 ? 1 : behaviour;
  for (int i = 0; i < 2; ++i) {
    // Arguments 2 and 3 fill slots 0 and 1. Stopping before the release means that an omitted
    // argument keeps the callback already stored there.
    if (2 + i >= LuaGetArgCount(L)) break;
    ObjectiveCallbackSlot& slot = ped->stealthCallbacks[i];
    // The old reference is given up before the slot is overwritten; afterwards nothing would be
    // left to release it by.
    if (slot.callback) svc::Script().ReleaseObjectiveCallback(slot);
    StoreObjectiveCallback(L, 2 + i, slot);
  }
  return 0;
}

// Who counts as a spotter is the perception conditions' rule.
int ScriptCmd_PedIsSpotted(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0, true);
  const int32_t kind = LuaIsNumber(L, 1) ? LuaGetInt(L, 1) : -1;
  LuaPushBool(L, ped && IsSpottedBy(ped, kind));
  return 1;
}

// --- Flags and callbacks ------------------------------------------------------

int ScriptCmd_PedSetCheap(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->cheap = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

// A script's "no collision" mark is the inverse of the entity's own use of collision.
int ScriptCmd_PedSetUsesCollisionScripted(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetFlag(kEfUsesCollision, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_PedAllowCollisionResponse(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetFlag(kEfCollidable, LuaGetBool(L, 1));
  return 0;
}

namespace {
// The kind travels by address because the pusher takes a void pointer. It points at this
// function's own parameter, so it is good only until the call returns.
void CallRemoved(void* data, int32_t kind) {
  LuaCallCallback(
      static_cast<CScriptCallbackRef*>(data),
      [](lua_State* L, void* k) { LuaPushInt(L, *static_cast<int32_t*>(k)); }, &kind, 1);
}
// The counterpart of the `new` in PedSetObjectiveRemovedCallback: the Lua reference is released
// first, then the holder that carried it is deleted.
void ReleaseRemoved(void* data) {
  auto* ref = static_cast<CScriptCallbackRef*>(data);
  ref->Release();
  delete ref;
}
}  // namespace

// Nil (or nothing) clears the slot rather than holding a call to nil.
int ScriptCmd_PedSetObjectiveRemovedCallback(lua_State* L) {
  CPed* ped = LuaGetArgCount(L) > 0 && LuaIsNumber(L, 0) ? ScriptPedArg(L, 0) : nullptr;
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  if (!ai) return 0;
  if (LuaGetArgCount(L) < 2 || LuaIsNil(L, 1)) {
    ai->queue.SetRemovalCallback(ObjectiveRemovedCallback{});
    return 0;
  }
  // Held on the heap because the callback has to outlive this command.
  auto* ref = new CScriptCallbackRef;
  // The queue has not been given the holder yet, so a failed store deletes it here. The slot is
  // cleared too, so a failed registration also ends the callback set before it.
  if (!LuaStoreCallback(L, 1, ref) || !ref->IsSet()) {
    delete ref;
    ai->queue.SetRemovalCallback(ObjectiveRemovedCallback{});
    return 0;
  }
  // From here the holder belongs to the queue's callback, with ReleaseRemoved as the way to free
  // it; this command must not touch it again.
  ai->queue.SetRemovalCallback(ObjectiveRemovedCallback{CallRemoved, ReleaseRemoved, ref});
  return 0;
}

int ScriptCmd_PedSetScenarioObjFlag(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->SetPedFlag(kPedFlagScenarioObjective, LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_PedGetScenarioObjFlag(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->GetPedFlag(kPedFlagScenarioObjective) != 0);
  return 1;
}
