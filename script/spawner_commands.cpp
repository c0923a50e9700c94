/*
 * Lets scripts create, fill, steer and remove the spawners that CSpawnerList holds. A script keeps
 * a spawner or location as a raw pointer, and commands that change a spawner first look that
 * pointer up in the list, doing nothing when it is not found. The usual order is to add a spawner,
 * add locations to it, then add ped models to a mission spawner's locations. New spawners carry
 * the running script's id, by which the clear command later finds them.
 */
#include "script/spawner_commands.h"

#include <cstdint>

#include "ai/population/population_manager.h"
#include "ai/population/spawner_manager.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "world/models/model_info.h"

namespace {
// The id used when no script is running; AreaClearSpawners tests for it.
constexpr int32_t kNoScript = -2;
constexpr int32_t kMinutesPerDay = 1440;

int32_t CurrentScriptId() {
  const CLuaScript* s = CScriptMgr::GetCurrentScript();
  return s ? s->m_id : kNoScript;
}

// Pushes exactly one value either way, so a failed add gives the script nil and the returned count
// stays right.
int PushPointerOrNil(lua_State* L, void* p) {
  if (p)
    LuaPushPointer(L, p);
  else
    LuaPushNil(L);
  return 1;
}

// The script's pointer is only a key for the lookup here; the spawner used is the one the list
// returns.
CSpawner* SpawnerArg(lua_State* L) {
  return LuaIsPointer(L, 0) ? CSpawnerList::Find(LuaGetPointer(L, 0)) : nullptr;
}
CMissionSpawner* MissionArg(lua_State* L) {
  return LuaIsPointer(L, 0) ? CSpawnerList::FindMission(LuaGetPointer(L, 0)) : nullptr;
}
CAmbientSpawner* AmbientArg(lua_State* L) {
  return LuaIsPointer(L, 0) ? CSpawnerList::FindAmbient(LuaGetPointer(L, 0)) : nullptr;
}

// The mission spawner's own location the second argument names, or null.
CMissionSpawnLocation* MissionLocationArg(lua_State* L, CMissionSpawner** spawner) {
  CMissionSpawner* s = MissionArg(L);
  if (!s || !LuaIsPointer(L, 1)) return nullptr;
  // The location must belong to this very spawner: its index is searched for, and the pointer
  // returned comes from the spawner's own array. The spawner output is written only on success.
  const int32_t i = s->IndexOf(static_cast<const CSpawnLocation*>(LuaGetPointer(L, 1)));
  if (i < 0) return nullptr;
  *spawner = s;
  return static_cast<CMissionSpawnLocation*>(s->locations[i]);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// Total and alive are clamped, so 300 becomes 255 and -5 becomes 0. Index 3 is not read; indexes 4
// and 5 are passed on.
int ScriptCmd_AreaAddMissionSpawner(lua_State* L) {
  // Total and alive are counts of a byte; the fifth argument names nothing.
  CMissionSpawner* s = CSpawnerList::AddMissionSpawner(
      Clamp(LuaGetInt(L, 0), 0, 255), Clamp(LuaGetInt(L, 1), 0, 255), LuaGetIntOrDefault(L, 2, -1),
      LuaGetIntOrDefault(L, 4, 0), LuaGetIntOrDefault(L, 5, 0), CurrentScriptId());
  return PushPointerOrNil(L, s);
}

// Indexes 0 and 1 are not read; the two settings start at index 2.
int ScriptCmd_AreaAddAmbientSpawner(lua_State* L) {
  CAmbientSpawner* s = CSpawnerList::AddAmbientSpawner(
      LuaGetIntOrDefault(L, 2, 0), LuaGetIntOrDefault(L, 3, 0), CurrentScriptId());
  return PushPointerOrNil(L, s);
}

int ScriptCmd_AreaAddAmbientSpawnPeriod(lua_State* L) {
  CAmbientSpawner* s = AmbientArg(L);
  if (!s) return 0;
  const int32_t hour = LuaGetIntOrDefault(L, 1, 0), minute = LuaGetIntOrDefault(L, 2, 0);
  // With no times given, the period starts at midnight and lasts all 1440 minutes. Only the start
  // and the length are checked, so 22:00 for 240 minutes is accepted although it runs past
  // midnight.
  const int32_t length = LuaGetIntOrDefault(L, 3, kMinutesPerDay);
  // A period that starts outside the day or lasts longer than it is no period.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || length < 0 || length > kMinutesPerDay)
    return 0;
  s->AddPeriod(hour, minute, length);
  return 0;
}

int ScriptCmd_AreaSetAmbientSpawnerExclusive(lua_State* L) {
  if (CAmbientSpawner* s = AmbientArg(L)) s->SetExclusive(LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_AreaAddSpawnLocation(lua_State* L) {
  CSpawner* s = SpawnerArg(L);
  if (!s) return PushPointerOrNil(L, nullptr);
  // Only the low 16 bits of the point list number are kept: 65537 becomes 1.
  return PushPointerOrNil(
      L, s->AddSpawnLocation(LuaGetInt(L, 1) & 0xFFFF, LuaGetIntOrDefault(L, 2, -1)));
}

int ScriptCmd_AreaAddPedModelIdToSpawnLocation(lua_State* L) {
  CMissionSpawner* s = nullptr;
  CMissionSpawnLocation* location = MissionLocationArg(L, &s);
  const int32_t model = LuaGetInt(L, 2);
  // Models that are not peds are dropped silently, as is a location that is not the spawner's.
  if (location && CModelInfo::IsPedModel(model)) location->pedModels.AddModel(model);
  return 0;
}

int ScriptCmd_AreaAddPedTypeToSpawnLocation(lua_State* L) {
  CMissionSpawner* s = nullptr;
  CMissionSpawnLocation* location = MissionLocationArg(L, &s);
  const CPedModelsInfo* faction = CPopulationManager::FactionList(LuaGetInt(L, 2));
  if (!location || !faction) return 0;
  // Adds the models the faction lists at this moment, one by one; later changes to the faction do
  // not reach the location.
  for (uint32_t i = 0; i < faction->itemCount; ++i)
    location->pedModels.AddModel(faction->items[i].modelIndex);
  return 0;
}

int ScriptCmd_AreaRemoveSpawner(lua_State* L) {
  if (LuaIsPointer(L, 0)) CSpawnerList::Remove(LuaGetPointer(L, 0));
  return 0;
}

// A running script removes only the spawners tagged with its own id; a call outside any script
// empties the whole list.
int ScriptCmd_AreaClearSpawners(lua_State*) {
  const int32_t id = CurrentScriptId();
  if (id != kNoScript)
    CSpawnerList::RemoveScriptSpawners(id);
  else
    CSpawnerList::RemoveAll();
  return 0;
}

int ScriptCmd_AreaMissionSpawnerExhausted(lua_State* L) {
  const CMissionSpawner* s = MissionArg(L);
  // An unknown or removed spawner counts as exhausted, so a script waiting for the end of one does
  // not wait forever.
  LuaPushBool(L, !s || s->IsExhausted());
  return 1;
}

int ScriptCmd_AreaMissionSpawnerSetExhausted(lua_State* L) {
  if (CMissionSpawner* s = MissionArg(L)) s->SetExhausted();
  return 0;
}

int ScriptCmd_AreaMissionSpawnerSetAttackTarget(lua_State* L) {
  CMissionSpawner* s = MissionArg(L);
  CPed* ped = s ? ScriptPedArg(L, 1) : nullptr;
  if (ped) s->SetAttackTarget(ped, LuaGetBoolOrDefault(L, 2, false));
  return 0;
}

int ScriptCmd_AreaMissionSpawnerSetCallback(lua_State* L) {
  CMissionSpawner* s = MissionArg(L);
  if (!s) return 0;
  // The slot holds an untyped pointer to a heap-allocated reference. An existing one is reused,
  // and its old callback is released before the new one is stored over it.
  auto* ref = static_cast<CScriptCallbackRef*>(s->callback.callback);
  if (!ref) ref = new CScriptCallbackRef;
  if (ref->IsSet()) ref->Release();
  LuaStoreCallbackIfPresent(L, 1, ref);
  if (ref->IsSet()) {
    s->callback.callback = ref;
  } else {
    // With no callback given, the reference is deleted and the slot cleared together, or the
    // spawner would keep a pointer to freed memory.
    delete ref;
    s->callback.callback = nullptr;
  }
  return 0;
}

int ScriptCmd_AreaMissionSpawnerSetActivated(lua_State* L) {
  CMissionSpawner* s = MissionArg(L);
  if (!s) return 0;
  // Changes the activated bit alone and keeps the other flags; the cast brings the int result back
  // to a byte.
  s->missionFlags =
      static_cast<uint8_t>(LuaGetBool(L, 1) ? (s->missionFlags | CMissionSpawner::kActivated)
                                            : (s->missionFlags & ~CMissionSpawner::kActivated));
  return 0;
}

int ScriptCmd_AreaSpawnerSetSexGeneration(lua_State* L) {
  if (CSpawner* s = SpawnerArg(L)) s->SetSexGeneration(LuaGetBool(L, 1), LuaGetBool(L, 2));
  return 0;
}

int ScriptCmd_SpawnerSetOverrideActiveSetting(lua_State* L) {
  if (CAmbientSpawner* s = AmbientArg(L)) s->SetOverride(LuaGetBool(L, 1));
  return 0;
}

int ScriptCmd_SpawnerClearOverrideActiveSetting(lua_State* L) {
  if (CAmbientSpawner* s = AmbientArg(L)) s->ClearOverride();
  return 0;
}

// Works by place instead of by pointer: x, y, z, the radius, then the on or off value.
int ScriptCmd_SpawnerSetActiveWithinRadius(lua_State* L) {
  const CVector at(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  CSpawnerList::SetActiveWithinRadius(at, LuaGetFloat(L, 3), LuaGetBool(L, 4));
  return 0;
}
