// The ped commands that make civilians, find peds in a box and answer
// questions about ped models. A ped argument that no longer names a ped
// gets the command's failure answer and changes nothing.
#include "script/ped_create_commands.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "app/core/general_maths.h"
#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "services/shell_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/points_of_interest.h"
#include "world/entities/pools.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_index_list.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/collision/col_model.h"
#include "world/region/point_lists.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// A script's civilian: created-by kind 2.
constexpr uint8_t kCreatedForScript = kPedCreatedMission;
// The mission flag set here is also the one LoadModelNow tests on a model that is already loaded.
constexpr uint8_t kModelRequestFlags =
    STREAMFLAGS_MISSION | STREAMFLAGS_FORCE | STREAMFLAGS_DONTFADE;
// Only buildings and objects count as ground, so a new ped is not stood on top of another one.
constexpr uint32_t kGroundLists = kWorldListBuildings | kWorldListObjects;
// Ground probes start this far above the wanted height, so a point slightly under the floor still
// finds it: z 10.0 is probed from 11.0.
constexpr float kGroundProbeLift = 1.0f;
constexpr float kGroundClearance = 0.01f;
// PedCreatePOIPoint refuses to make a ped when fewer slots than this are free.
constexpr int32_t kFreeSlotsWanted = 4;
// Pushed for x, y and z alike when there is no spawn point, so scripts have to test for it before
// using the position.
constexpr float kNoSpawnPoint = 9999.0f;
constexpr int32_t kKindPed = 2;
constexpr int32_t kKindPlayer = 3;

// Without a pool the answer is 0, so callers treat a missing pool like a full one.
int32_t FreePedSlots() {
  CPool* pool = CPools::GetPedPool();
  return pool ? pool->GetSize() - pool->GetNoOfUsedSpaces() : 0;
}

CPed* PedInSlot(CPool* pool, int32_t slot) { return static_cast<CPed*>(pool->GetAt(slot)); }

bool IsModelIndex(int32_t model) { return model >= 0 && model < kStreamModelCount; }

// The kind is checked before the downcast, so the model of anything but a ped gives null.
CPedModelInfo* PedModelInfo(int32_t model) {
  CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  return info && info->kind == kModelInfoPed ? static_cast<CPedModelInfo*>(info) : nullptr;
}

void AddModelToCurrentScript(int32_t model) {
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->AddModel(model);
}

// Loads the model at once when it is not in memory. A model already loaded
// for a mission joins the current script's list when `listLoadedMission`.
void LoadModelNow(int32_t model, const char* title, bool listLoadedMission) {
  if (!IsModelIndex(model)) return;
  const CStreamingInfo* info = CStreaming::GetInfo(model);
  if (info && info->loadState == STREAMSTATE_LOADED) {
    // A loaded model needs no request. It is listed with the current script only if it has the
    // mission flag and the caller wants that: CreatePed does, CreatePedWithAdjustedHeading does
    // not.
    if (listLoadedMission && (info->flags & STREAMFLAGS_MISSION)) AddModelToCurrentScript(model);
    return;
  }
  // The caller builds a ped from the model straight afterwards, so the request is followed at once
  // by LoadAllRequestedModels, with the loading screen put up before that work starts.
  CStreaming::RequestModel(model, kModelRequestFlags);
  AddModelToCurrentScript(model);
  svc::Shell().ShowLoadingScreen(title, "CStreaming::LoadAllRequestedModels()");
  CStreaming::LoadAllRequestedModels(false);
}

// The heading is also written to facts, so both hold the same value at once.
void SetHeadingNow(CPed* ped, float heading) {
  ped->SetHeading(heading);
  ped->facts.Heading = heading;
}

// The rest of a creation once the room and the model are settled.
int32_t Place(CPed* ped, float x, float y, float z, float heading, bool pedGround) {
  svc::Peds().SetUpCivilian(ped);
  bool found = false;
  const float ground =
      pedGround ? CWorld::GetPedGroundHeight(x, y, z + kGroundProbeLift, &found, kGroundLists)
                : CWorld::GetGroundHeightBelow(x, y, z + kGroundProbeLift, &found, kGroundLists);
  // Without ground the given z is used as it is, with no clearance: 12.0 stays 12.0, while ground
  // at 11.5 gives 11.51.
  ped->SetPositionXYZ(x, y, found ? ground + kGroundClearance : z);
  // A heading of exactly 0 sets all three angles to zero instead of going through SetHeadingNow.
  if (heading == 0.0f)
    ped->SetOrientation(0.0f, 0.0f, 0.0f);
  else
    SetHeadingNow(ped, heading);
  // Added only after position and heading are set, so the ped never stands in the world at an
  // unset place.
  CWorld::Add(ped);
  return CPed::GetScriptHandle(ped);
}

// Ignores -1, the failed creation, so callers can pass a result on without testing it.
void AddPedToCurrentScript(int32_t handle) {
  if (handle == -1) return;
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->AddPed(handle);
}

// Turns a script's degrees into radians, with 90 degrees as the zero direction: 90 gives 0, 180
// about 1.571 and 0 about -1.571.
float ScriptHeading(float degrees) { return (degrees - 90.0f) * 3.1415927f / 180.0f; }

// These commands make the peds they name, so they read the pool directly
// rather than through the peds service ScriptPedArg asks.
CPed* ArgPed(lua_State* L, int i) { return GetPedFromScriptHandle(LuaGetInt(L, i), kKindPed); }

// The ped's position, or its vehicle's.
CVector EntityPosition(CPed* ped) {
  return ped->vehicle ? ped->vehicle->GetPosition() : ped->GetPosition();
}

// PedCreatePOIPoint lets several live peds share one of these models; with any other model it
// refuses a second.
bool IsAnimalModel(int32_t model) {
  return model == MI_Rat_Ped || model == MI_Dog_Pitbull || model == MI_Dog_Pitbull2 ||
         model == MI_Dog_Pitbull3;
}

// Dead peds do not count, so a model is free again once its wearer has died, even while the body
// still fills a pool slot.
bool ModelInUseByLivePed(int32_t model) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return false;
  for (int32_t slot = pool->GetCapacity() - 1; slot >= 0; --slot) {
    const CPed* p = PedInSlot(pool, slot);
    if (p && !p->isDead && p->modelIndex == model) return true;
  }
  return false;
}

// Pushes a boolean and then one handle for each ped, so the number of results varies: three peds
// give four values. The search box is a cube reaching r from the centre along each axis.
int PushFoundPeds(lua_State* L, float x, float y, float z, float r) {
  std::vector<int32_t> handles;
  const bool any = FindPedsInArea(handles, x, y, z, r, r, r);
  // A full pool is more results than a command's stack is sure to hold.
  if (!lua_checkstack(L, 1 + static_cast<int>(handles.size())))
    return luaL_error(L, "ped search: no stack room for its results");
  LuaPushBool(L, any ? 1 : 0);
  for (int32_t h : handles) LuaPushInt(L, h);
  return 1 + static_cast<int>(handles.size());
}

int PushNoSpawnPoint(lua_State* L) {
  LuaPushFloat(L, kNoSpawnPoint);
  LuaPushFloat(L, kNoSpawnPoint);
  LuaPushFloat(L, kNoSpawnPoint);
  return 3;
}

// The model's name: the model table keeps only keys, so the name comes from
// the owner that knows it, else from the list of models the game names.
const char* ModelName(int32_t model) {
  if (const char* name = svc::World().ModelName(model)) return name;
// Expands to one comparison for each listed model; the first match returns from ModelName. Null is
// left when neither source knows the model.
#define NAME_OF_LISTED(var, name) \
  if (var == model) return name;
  MODEL_INDEX_LIST(NAME_OF_LISTED)
#undef NAME_OF_LISTED
  return nullptr;
}

}  // namespace

// For the player kind the handle is ignored.
CPed* GetPedFromScriptHandle(int32_t handle, int32_t kind) {
  if (kind == kKindPlayer) return FindPlayerPed();
  return CPed::FromScriptHandle(handle);
}

// The order of steps matters: room is made first, then the model is loaded, and only then is the
// ped built from it. Listing the ped with a script is left to the caller.
int32_t CreatePed(int32_t model, float x, float y, float z, float heading, bool makeRoom) {
  // PedCreatePOIPoint passes false for `makeRoom`, as it does its own checks for room.
  if (makeRoom && svc::AI().PopulationExists()) svc::AI().CullForRoom();
  LoadModelNow(model, "CreatePed()", true);
  CPed* ped = new CPed(model, kCreatedForScript);
  if (!ped) return -1;
  return Place(ped, x, y, z, heading, true);
}

// Differs from CreatePed in three ways: it culls a single ped, and only when no slot is free; it
// does not list a mission model that is already loaded; and it settles the ped with the plain
// ground probe instead of the ped one.
int32_t CreatePedWithAdjustedHeading(int32_t model, float x, float y, float z, float heading) {
  if (svc::AI().PopulationExists() && FreePedSlots() == 0) svc::AI().CullOnePed(false);
  LoadModelNow(model, "CreatePedWithAdjustedHeading()", false);
  CPed* ped = new CPed(model, kCreatedForScript);
  if (!ped) return -1;
  return Place(ped, x, y, z, heading, false);
}

// Empties the list first, then adds the peds inside the box. The edges count as inside: with x 10
// and rx 5, positions from 5 to 15 match.
bool FindPedsInArea(std::vector<int32_t>& handles, float x, float y, float z, float rx, float ry,
                    float rz) {
  handles.clear();
  CPool* pool = CPools::GetPedPool();
  if (!pool) return false;
  for (int32_t slot = 0; slot < pool->GetCapacity(); ++slot) {
    CPed* p = PedInSlot(pool, slot);
    // Peds that are marked for removal, deactivated or being removed by the AI service are left
    // out, so scripts do not get handles to peds on their way out.
    if (!p || p->GetFlag(kEfToBeRemoved) || p->deactivated) continue;
    if (svc::AI().IsBeingRemoved(p)) continue;
    const CVector at = p->GetPosition();
    if (at.x < x - rx || at.x > x + rx || at.y < y - ry || at.y > y + ry) continue;
    if (at.z < z - rz || at.z > z + rz) continue;
    handles.push_back(CPed::GetScriptHandle(p));
  }
  return !handles.empty();
}

// --- Creation ---------------------------------------------------------------

int ScriptCmd_PedCreateXYZ(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  const int32_t handle =
      CreatePed(model, LuaGetFloat(L, 1), LuaGetFloat(L, 2), LuaGetFloat(L, 3), 0.0f, true);
  AddPedToCurrentScript(handle);
  LuaPushInt(L, handle);
  return 1;
}

namespace {
// A ped made at point n of a point list (the plain form settles it on the
// ped ground first), listed with the script; -1 when there is no point.
int CreateAtPoint(lua_State* L, bool adjustedHeading) {
  const int32_t model = LuaGetInt(L, 0);
  // Points count from 1, and the first is used when argument 2 is left out.
  const Point* p = ScriptNthPoint(LuaGetInt(L, 1), LuaGetIntOrDefault(L, 2, 1));
  int32_t handle = -1;
  if (p && adjustedHeading) {
    handle = CreatePedWithAdjustedHeading(model, p->position.x, p->position.y, p->position.z,
                                          ScriptHeading(p->heading));
  } else if (p) {
    const CVector at = p->position;
    bool found = false;
    const float ground =
        CWorld::GetPedGroundHeight(at.x, at.y, at.z + kGroundProbeLift, &found, kGroundLists);
    // This height is where Place starts its own probe: ground at 5.0 gives 5.01 here, and the
    // second probe then begins at 6.01.
    const float z = (found ? ground : at.z) + kGroundClearance;
    handle = CreatePed(model, at.x, at.y, z, ScriptHeading(p->heading), true);
  }
  AddPedToCurrentScript(handle);
  LuaPushInt(L, handle);
  return 1;
}
}  // namespace

int ScriptCmd_PedCreatePoint(lua_State* L) { return CreateAtPoint(L, false); }

int ScriptCmd_PedCreatePointWithAdjustedHeading(lua_State* L) { return CreateAtPoint(L, true); }

// Makes a ped for a point of interest and answers -1 unless all checks pass: the population limit,
// free pool slots, a model not in use, no ped in the way and the AI service's spawn test. A valid
// model is marked deletable on both ways out.
int ScriptCmd_PedCreatePOIPoint(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  CPOI* poi = svc::AI().POIByIndex(LuaGetInt(L, 1));
  const CVector offset(LuaGetFloatOrDefault(L, 2, 0.0f), LuaGetFloatOrDefault(L, 3, 0.0f),
                       LuaGetFloatOrDefault(L, 4, 0.0f));
  bool allowed = true;
  if (svc::AI().PopulationExists()) {
    int32_t limit = 0;
    // A point with its own limit is compared with the ambient count, and reaching the limit is
    // still allowed: with a limit of 5, a count of 5 passes and 6 does not. Other points ask
    // HasRoomForMorePeds.
    const bool ownLimit = poi && svc::AI().POIOwnPedLimit(poi, &limit);
    if (!ownLimit)
      allowed = svc::AI().HasRoomForMorePeds();
    else
      allowed = !(svc::AI().CountAmbientPeds() > limit);
  }
  // Applies even when there is no population to ask.
  if (FreePedSlots() < kFreeSlotsWanted) allowed = false;
  if (!IsAnimalModel(model) && ModelInUseByLivePed(model)) {
    if (IsModelIndex(model)) CStreaming::SetModelDeletable(model);
    LuaPushInt(L, -1);
    return 1;
  }
  int32_t handle = -1;
  if (allowed && poi) {
    const CVector at = poi->GetPosition() + offset;
    const CVector player = FindPlayerPed() ? FindPlayerPed()->GetPosition() : CVector{};
    CColContact contact;
    // The vertical test looks for peds only, so a new one is not put on top of another.
    CEntity* hit = nullptr;
    const bool pedBelow =
        CWorld::TestVerticalLine(at, -100.0f, contact, hit, kWorldListPeds, nullptr);
    const bool spawnOk = svc::AI().POISpawnTest(poi, player);
    if (pedBelow || !spawnOk) {
      allowed = false;
      // After a failed attempt only points of types 3 to 15 have their activation reset.
      if (poi->type >= 3 && poi->type <= 15) svc::AI().ResetPOIActivation(poi);
    } else {
      handle = CreatePed(model, at.x, at.y, at.z, AngleToHeading(poi->facing), false);
      if (handle == -1) {
        allowed = false;
      } else {
        AddPedToCurrentScript(handle);
        CPed* ped = GetPedFromScriptHandle(handle, kKindPed);
        if (ped) {
          ped->SetAlpha(1);
          svc::AI().AddPedToPOI(poi, ped);
        }
      }
    }
  }
  // Marked after the ped is made, not before, so the model is not up for deletion while the
  // creation still needs it.
  if (IsModelIndex(model)) CStreaming::SetModelDeletable(model);
  LuaPushInt(L, allowed ? handle : -1);
  return 1;
}

// --- Searches ---------------------------------------------------------------

int ScriptCmd_PedFindInAreaXYZ(lua_State* L) {
  return PushFoundPeds(L, LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2),
                       LuaGetFloat(L, 3));
}

int ScriptCmd_PedFindInAreaObject(lua_State* L) {
  CPed* ped = ArgPed(L, 0);
  // No values at all here, whereas a search that finds nobody still returns false.
  if (!ped) return 0;
  const CVector at = EntityPosition(ped);
  return PushFoundPeds(L, at.x, at.y, at.z, LuaGetFloat(L, 1));
}

// Searches from the player's position, not from that of the ped in argument 0. That ped only has
// to exist and is used for the exclusion test at the end.
int ScriptCmd_PedFindRandomSpawnPosition(lua_State* L) {
  if (!ArgPed(L, 0)) return 0;
  const CPed* player = FindPlayerPed();
  const CVector from = player ? player->GetPosition() : CVector{};
  CVector at;
  if (!svc::AI().PopulationExists() || !svc::AI().FindSpawnPoint(from, at))
    return PushNoSpawnPoint(L);
  bool found = false;
  const float ground =
      CWorld::GetPedGroundHeight(at.x, at.y, at.z + kGroundProbeLift, &found, kGroundLists);
  // Settled on the ground before the remaining tests, so they judge the spot that is returned.
  // Without ground the found height stays.
  if (found) at.z = ground;
  if (!svc::AI().IsSpotSuitable(at, false, false, 10.0f)) return PushNoSpawnPoint(L);
  if (svc::AI().IsExcludedFrom(ArgPed(L, 0), at)) return PushNoSpawnPoint(L);
  LuaPushFloat(L, at.x);
  LuaPushFloat(L, at.y);
  LuaPushFloat(L, at.z);
  return 3;
}

int ScriptCmd_PedGetPedCountWithModel(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  int32_t count = 0;
  if (CPool* pool = CPools::GetPedPool())
    for (int32_t slot = 0; slot < pool->GetCapacity(); ++slot) {
      const CPed* p = PedInSlot(pool, slot);
      // The same test as in ModelInUseByLivePed, so a count of 0 means the model is not in use by
      // that rule.
      if (p && !p->isDead && p->modelIndex == model) ++count;
    }
  LuaPushInt(L, count);
  return 1;
}

// --- Models and names -------------------------------------------------------

int ScriptCmd_ModelNotNeededAmbient(lua_State* L) {
  const int32_t model = LuaGetInt(L, 0);
  // The weapon test comes first, so a weapon model goes to the weapon service even if its number
  // is a valid streaming index too.
  if (svc::World().IsWeaponModel(model))
    svc::Weapons().SetWeaponModelsDeletable(model);
  else if (IsModelIndex(model))
    CStreaming::SetModelDeletable(model);
  return 0;
}

int ScriptCmd_PedModelNotNeededAmbient(lua_State* L) {
  const CPed* ped = ArgPed(L, 0);
  if (ped && IsModelIndex(ped->modelIndex)) CStreaming::SetModelDeletable(ped->modelIndex);
  return 0;
}

int ScriptCmd_PedSetUniqueModelStatus(lua_State* L) {
  // The status is kept in 16 bits, so values have to lie between -32768 and 32767.
  if (CPedModelInfo* info = PedModelInfo(LuaGetInt(L, 0)))
    info->uniqueStatus = static_cast<int16_t>(LuaGetInt(L, 1));
  return 0;
}

int ScriptCmd_PedGetUniqueModelStatus(lua_State* L) {
  const CPedModelInfo* info = PedModelInfo(LuaGetInt(L, 0));
  // A model that is no ped's answers -2.
  LuaPushInt(L, info ? info->GetUniqueModelStatus() : -2);
  return 1;
}

int ScriptCmd_PedGetNameHashID(lua_State* L) {
  const CPed* ped = ArgPed(L, 0);
  const CBaseModelInfo* info = ped ? CModelInfo::GetModelInfo(ped->modelIndex) : nullptr;
  // The key is pushed as a signed 32-bit number, so 0x80000000 and above come out negative. A
  // missing ped or model info gives -1.
  LuaPushInt(L, info ? static_cast<int32_t>(info->nameKey) : -1);
  return 1;
}

int ScriptCmd_PedGetName(lua_State* L) {
  const CPed* ped = ArgPed(L, 0);
  const int32_t model = ped ? ped->modelIndex : -1;
  const CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
  LuaPushString(L, info ? ModelName(model) : nullptr);
  return 1;
}

int ScriptCmd_PedIsFemale(lua_State* L) {
  const CPed* ped = ArgPed(L, 0);
  const CPedModelInfo* info = ped ? PedModelInfo(ped->modelIndex) : nullptr;
  // Reads as (info && sexFlag) ? 1 : 0, so missing info answers false.
  LuaPushBool(L, info && info->sexFlag ? 1 : 0);
  return 1;
}

int ScriptCmd_PedClearPOIForAllPeds(lua_State*) {
  CPool* pool = CPools::GetPedPool();
  if (!pool) return 0;
  // Visits the whole pool, dead peds included, so a body does not keep its point either.
  for (int32_t slot = 0; slot < pool->GetCapacity(); ++slot)
    if (CPed* p = PedInSlot(pool, slot); p && svc::AI().PedHasPOI(p)) svc::AI().ReleasePedPOI(p);
  return 0;
}
