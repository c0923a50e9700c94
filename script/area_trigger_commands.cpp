// Triggers are named by a trigger name, a name key or a trigger index; a
// name or key that names no trigger, a free slot or a negative index names
// nothing, and the commands answer as for no trigger.
#include "script/area_trigger_commands.h"

#include <cstdint>

#include <cmath>

#include "ai/navigation/walkable_mesh_service.h"
#include "ai/paths/path_network.h"
#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "gameplay/mission_triggers.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "vehicles/vehicle.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/queries/col_store.h"
#include "world/region/area_transitions.h"
#include "world/region/ipl_loaders.h"
#include "world/region/ipl_store.h"
#include "world/region/triggers.h"
#include "world/region/world_streaming.h"
#include "world/streaming/streaming.h"

namespace {
// Lua commands on triggers, area transitions, area loading and clearing. Each one reads its
// arguments by zero-based position, checks them and passes them to the manager or service that
// owns the state, since no state is kept here. The helpers in this namespace turn arguments into
// triggers, name keys and coordinates. An argument they cannot resolve comes back as null, zero or
// false, and the command then does nothing or pushes a fallback answer. The int a command returns
// is the number of results it pushed for Lua.
Trigger* TriggerArg(lua_State* L, int i) {
  if (LuaIsString(L, i) && !LuaIsNumber(L, i)) {
    const char* name = LuaGetString(L, i);
    return name ? GetTriggerByIndex(FindTriggerIndexByName(name)) : nullptr;
  }
  if (LuaIsPointer(L, i))
    return GetTriggerByIndex(FindTriggerIndexByHash(
        static_cast<HashID>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, i)))));
  return LuaIsNumber(L, i) ? GetTriggerByIndex(LuaGetInt(L, i)) : nullptr;
}

// Returns the result count as well as pushing, so a command can end with a single return of this
// call.
int PushBool(lua_State* L, bool v) {
  LuaPushBool(L, v ? 1 : 0);
  return 1;
}
int PushInt(lua_State* L, int32_t v) {
  LuaPushInt(L, v);
  return 1;
}

// Script coordinates past this are no place in the world.
constexpr float kWorldLimit = 100000.0f;

// The range test runs only after the read has succeeded, so an unset value is never looked at.
// Both ends are included: -100000 passes and 100000.5 does not. The sign is left to the caller,
// which matters for arguments that are a radius.
bool FiniteInWorld(lua_State* L, int i, float* out) {
  return LuaGetFiniteFloat(L, i, out) && std::fabs(*out) <= kWorldLimit;
}

// Light user data holding a name key, or a name hashed to one; 0 for anything else.
HashID NameKeyArg(lua_State* L, int i) {
  if (LuaIsPointer(L, i))
    return static_cast<HashID>(reinterpret_cast<uintptr_t>(LuaGetPointer(L, i)));
  // Anything that also passes as a number gives 0 here. TriggerArg differs, as it takes such an
  // argument for a trigger index.
  if (LuaIsString(L, i) && !LuaIsNumber(L, i)) {
    const char* name = LuaGetString(L, i);
    return name ? ComputeNameHash(name) : 0;
  }
  return 0;
}

CVector PlayerCoors() {
  // Zeroed first, so the vector has defined values whatever FindPlayerCoors writes.
  float at[3] = {};
  FindPlayerCoors(at);
  return CVector(at[0], at[1], at[2]);
}
}  // namespace

// --- Triggers ---------------------------------------------------------------------------

int ScriptCmd_AreaTriggerIsValid(lua_State* L) { return PushBool(L, TriggerArg(L, 0) != nullptr); }

int ScriptCmd_GetAnchorPosition(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  // Three floats are pushed with or without a trigger, so a script that unpacks x, y and z gets
  // the same number of results either way.
  const CVector p = t ? t->position : CVector();
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
  return 3;
}

int ScriptCmd_GetIsMissionSpecific(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  return PushBool(L, t && (t->flags & TriggerRecord::kFlagMissionSpecific));
}

int ScriptCmd_AreaSetTriggerMonitoringRules(lua_State* L) {
  Trigger* t = TriggerArg(L, 0);
  if (!t) return 0;
  // Only the ped test bit changes and the other flags of the trigger stay. The complement is
  // computed as an int, hence the cast back to the width of the flags.
  if (LuaGetBool(L, 1))
    t->flags |= TriggerRecord::kFlagPedTest;
  else
    t->flags &= static_cast<uint8_t>(~TriggerRecord::kFlagPedTest);
  return 0;
}

int ScriptCmd_AreaSetDoorPathableToPeds(lua_State* L) {
  const Trigger* t = TriggerArg(L, 0);
  // The entity is looked up by trigger index, so the resolved trigger is turned back into its
  // index first. The entity can be null even when the trigger exists.
  CEntity* e = t ? GetTriggerEntity(GetTriggerIndex(t)) : nullptr;
  // IsPropAnim has to come before the static_cast, which checks nothing at run time.
  if (e && e->IsPropAnim()) svc::AI().SetPathable(static_cast<CPropAnim*>(e), LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_AreaSetNodesSwitchedOffInTrigger(lua_State* L) {
  if (const Trigger* t = TriggerArg(L, 0))
    CPathNetwork::SetNodesSwitchedOffInTrigger(t, LuaGetBool(L, 1));
  return 0;
}

// The trigger comes as the opaque value scripts hold; the first record of a trigger stays.
int ScriptCmd_AreaSetSavePointLocation(lua_State* L) {
  // Names and indices are not resolved here as TriggerArg would do. The pointer value itself is
  // the key of the record, kept at full width instead of being cut to a HashID.
  if (!LuaIsPointer(L, 0)) return 0;
  const uintptr_t handle = reinterpret_cast<uintptr_t>(LuaGetPointer(L, 0));
  float v[7];
  // Argument 5 is left out because it is read as an integer in the final call. So v[0] to v[3]
  // hold arguments 1 to 4, and v[4] to v[6] hold arguments 6 to 8.
  const int at[7] = {1, 2, 3, 4, 6, 7, 8};
  // All seven floats are checked before anything is recorded, so one bad value leaves the table as
  // it was. The log counts arguments from one, as a script writer does.
  for (int i = 0; i < 7; ++i)
    if (!FiniteInWorld(L, at[i], &v[i])) {
      plat::Log("AreaSetSavePointLocation: argument %d is no place", at[i] + 1);
      return 0;
    }
  if (!handle || CSavePointTable::Has(handle)) return 0;
  AreaSetSavePointLocation(handle, v[0], v[1], v[2], v[3], LuaGetInt(L, 5), v[4], v[5], v[6]);
  return 0;
}

// --- Area transitions -------------------------------------------------------------------

int ScriptCmd_AreaRegisterAreaScript(lua_State* L) {
  float code = -1.0f;
  // The float read refuses NaN and infinities before the same argument is read as an integer.
  if (!LuaGetFiniteFloat(L, 0, &code) || !LuaIsString(L, 1)) return 0;
  const int32_t area = LuaGetInt(L, 0);
  // The float is tested for its sign as well, because a value such as -0.5 can become area 0 as an
  // integer and pass the range test. Valid areas run from 0 to kAreaCount - 1.
  if (code < 0.0f || area < 0 || area >= kAreaCount) {
    plat::Log("AreaRegisterAreaScript: area %d refused", area);
    return 0;
  }
  SetAreaScriptName(area, LuaGetString(L, 1));
  return 0;
}

int ScriptCmd_AreaGetPlayerPositionBeforeStore(lua_State* L) {
  CVector p;
  // Area and heading start at zero, so all five results are defined even if there is no approach
  // to report.
  int32_t area = 0;
  float heading = 0.0f;
  AreaTransitionManager::GetDoorApproach(&p, &area, &heading);
  LuaPushFloat(L, p.x);
  LuaPushFloat(L, p.y);
  LuaPushFloat(L, p.z);
  LuaPushInt(L, area);
  LuaPushFloat(L, heading);
  return 5;
}

int ScriptCmd_AreaCancelStoredTransition(lua_State*) {
  AreaTransitionManager::CancelDoorApproach();
  return 0;
}

int ScriptCmd_AreaDoorTransitionFix(lua_State*) {
  AreaTransitionManager::ClearDoorTransition();
  return 0;
}

int ScriptCmd_AreaIsLoading(lua_State* L) {
  return PushBool(L, AreaTransitionManager::IsTransitionInProgress());
}

int ScriptCmd_AreaSignalAreaTransitionReadyToLoad(lua_State*) {
  AreaTransitionManager::SignalAreaReady();
  return 0;
}

int ScriptCmd_AreaForceLoadAreaByAreaTransition(lua_State* L) {
  AreaTransitionManager::SetForceLoad(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_AreaDisableCameraControlForTransition(lua_State* L) {
  AreaTransitionManager::SetCameraControl(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_AreaTransitionDestination(lua_State* L) {
  return PushInt(L, AreaTransitionManager::GetDestinationArea());
}

// Kind 0 the fade out, 1 the fade in; any other kind has no time.
int ScriptCmd_AreaGetTransitionTime(lua_State* L) {
  const int32_t kind = LuaGetInt(L, 0);
  const float seconds = kind == 0   ? g_AreaTransitionButes.fadeOutTime
                        : kind == 1 ? g_AreaTransitionButes.fadeInTime
                                    : 0.0f;
  // The times are kept in seconds and scripts get whole milliseconds: 0.5 gives 500. The cast
  // drops any fraction of a millisecond.
  return PushInt(L, static_cast<int32_t>(seconds * 1000.0f));
}

int ScriptCmd_AreaGetVisible(lua_State* L) { return PushInt(L, svc::World().CurrentArea()); }

int ScriptCmd_AreaLoad(lua_State* L) {
  for (int i = 0; i < 3; ++i) LuaGetFloat(L, i);
  return 0;
}

// --- Scenes, collision, props and special entities --------------------------------------

int ScriptCmd_AreaAddExtraScene(lua_State* L) {
  float x = 0.0f, y = 0.0f, radius = 0.0f;
  // The radius is the last argument, after the flags. Zero is accepted, a negative one is not.
  if (!FiniteInWorld(L, 0, &x) || !FiniteInWorld(L, 1, &y) || !FiniteInWorld(L, 6, &radius) ||
      radius < 0.0f) {
    plat::Log("AreaAddExtraScene: no place or radius, nothing recorded");
    return 0;
  }
  const bool scene = LuaGetBool(L, 2), collision = LuaGetBool(L, 3), placements = LuaGetBool(L, 4);
  // The collision flag is not part of what is recorded; it only decides the load further down.
  // With all three flags false the scene is still recorded, but nothing is loaded.
  SetExtraScene(x, y, 0.0f, scene, LuaGetInt(L, 5), placements, -1, radius);
  if (!scene && !collision && !placements) return 0;
  const CVector player = PlayerCoors();
  // Runs when any of the three flags is set, not just the scene flag. It is given the player's
  // position, and so is the collision request, there with a height of 0; x and y are not used for
  // either.
  CWorldStreaming::LoadScene(player);
  if (collision) CColStore::EnsureCollisionIsInMemory(CVector(player.x, player.y, 0.0f));
  if (placements) {
    // Works from g_ExtraScene and not from the arguments, so it has to come after SetExtraScene.
    CIplStoreI::Update(g_ExtraScene.position);
    RequestExtraSceneModels();
  }
  return 0;
}

int ScriptCmd_AreaRemoveExtraScene(lua_State*) {
  ClearExtraScene();
  return 0;
}

int ScriptCmd_AreaLoadCollision(lua_State* L) {
  float x = 0.0f, y = 0.0f;
  if (!FiniteInWorld(L, 0, &x) || !FiniteInWorld(L, 1, &y)) return 0;
  // The floats above serve only as a check. The position is built from integer readings of the
  // same arguments, as in ScriptCmd_AreaIsCollisionLoaded, so loading and asking with equal
  // arguments refer to the same point.
  const CVector at(static_cast<float>(LuaGetInt(L, 0)), static_cast<float>(LuaGetInt(L, 1)), 0.0f);
  CColStore::EnsureCollisionIsInMemory(at);
  CIplStoreI::EnsureIplsAreInMemory(at, false);
  return 0;
}

int ScriptCmd_AreaIsCollisionLoaded(lua_State* L) {
  float x = 0.0f, y = 0.0f;
  // A bad position answers false, so the script gets a boolean on every path.
  if (!FiniteInWorld(L, 0, &x) || !FiniteInWorld(L, 1, &y)) return PushBool(L, false);
  const CVector at(static_cast<float>(LuaGetInt(L, 0)), static_cast<float>(LuaGetInt(L, 1)), 0.0f);
  return PushBool(L, CColStore::IsCollisionLoadedAt(at));
}

int ScriptCmd_AreaRegisterAnimProps(lua_State*) {
  // The lambda supplies the lookup from placement index to slot, and captures nothing.
  CreatePendingTriggerProps([](int32_t ipl) { return CIplStoreI::GetSlot(ipl); });
  return 0;
}

int ScriptCmd_AreaLoadSpecialEntities(lua_State* L) {
  const HashID key = NameKeyArg(L, 0);
  if (!key) return 0;
  // True adds the key to the loaded set and false takes it out again. A key of 0 has already been
  // turned away, since it stands for no name.
  if (LuaGetBool(L, 1))
    PersistentEntities::AddLoadedKey(key);
  else
    PersistentEntities::RemoveLoadedKey(key);
  return 0;
}

int ScriptCmd_AreaEnsureSpecialEntitiesAreCreated(lua_State*) {
  PersistentEntities::EnsureSpecialEntitiesInMemory();
  return 0;
}

int ScriptCmd_AreaEnsureSpecialEntitiesAreCreatedWithOverride(lua_State* L) {
  if (!LuaIsString(L, 0) || LuaIsNumber(L, 0)) return 0;
  // The override is meant for the one ensure call that follows.
  PersistentEntities::SetOverride(LuaGetString(L, 0), LuaGetInt(L, 1));
  PersistentEntities::EnsureSpecialEntitiesInMemory();
  // Must come after the ensure call and before the return. Otherwise a later plain ensure command
  // would still run under this override, and the string belongs to Lua, which guarantees it only
  // while it is on the stack.
  PersistentEntities::SetOverride(nullptr, 0);
  return 0;
}

int ScriptCmd_AreaSetPathableInRadius(lua_State* L) {
  float v[5];
  for (int i = 0; i < 5; ++i)
    if (!FiniteInWorld(L, i, &v[i])) return 0;
  // The last two floats are sizes, so they may be zero but not negative. Nothing reaches the mesh
  // service unless all five values pass.
  if (v[3] < 0.0f || v[4] < 0.0f) return 0;
  CWalkableMeshQueryService::SetPathableInRadius(CVector(v[0], v[1], v[2]), v[3], v[4],
                                                 LuaGetBool(L, 5));
  return 0;
}

// --- Streaming and clearing ---------------------------------------------------------------

int ScriptCmd_IsStreamingBusy(lua_State* L) { return PushBool(L, CStreaming::IsStreamingBusy()); }

// Projectiles keep no kind the weapons let scripts choose by yet: a kind
// given clears them all too.
int ScriptCmd_AreaClearAllProjectiles(lua_State*) {
  svc::Weapons().RemoveAllProjectiles();
  return 0;
}

// Mission peds, the player and the peds the mission triggers hold stay; the
// pool is walked from its last slot.
int ScriptCmd_AreaClearAllPeds(lua_State*) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return 0;
  const CPed* player = FindPlayerPed();
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
    CPed* ped = static_cast<CPed*>(pool->GetAt(i));
    // The cheap tests come first. The null test must lead, because free slots of the pool come
    // back as null.
    if (!ped || ped == player || ped->IsPlayerType() || ped->createdBy == kPedCreatedMission)
      continue;
    // Mission triggers are asked by script handle, not by pointer, so the ped is converted first.
    if (CMissionTriggerMgr::IsTriggerPed(svc::Peds().PedScriptHandle(ped))) continue;
    // Done while the ped still exists, so the collision lists are not left pointing at it. After
    // the next call the pointer must not be used.
    CWorld::RemoveFromCollisionLists(ped);
    CWorld::RemoveAndDelete(ped);
  }
  return 0;
}

// A vehicle going takes its occupants out of their seats; the player's own stays.
int ScriptCmd_AreaClearAllVehicles(lua_State*) {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return 0;
  const CPed* player = FindPlayerPed();
  // Null when there is no player or the player is on foot. The comparison in the loop then matches
  // nothing, because empty slots are skipped before it.
  const CEntity* ridden = player ? player->vehicle : nullptr;
  for (int32_t i = pool->GetSize() - 1; i >= 0; --i) {
    CVehicle* v = static_cast<CVehicle*>(pool->GetAt(i));
    if (!v || v == ridden || !svc::Vehicles().IsClearableVehicle(v)) continue;
    RemoveAndDeleteVehicle(v);
  }
  return 0;
}

int ScriptCmd_AreaClearAllExplosions(lua_State*) {
  svc::Weapons().RemoveAllExplosions();
  return 0;
}
