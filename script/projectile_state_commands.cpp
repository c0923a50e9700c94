/*
 * Gives scripts control of projectiles, photo checks, animation groups, faction respect and weapon
 * draw distance. Projectile commands go through the slot table of CProjectileSlots, while scripts
 * hold handles of the projectile pool. The photo walk is the one state kept here: a start command
 * sets it to the first kind, and each next call moves it on until an entity in frame is found or
 * the kinds run out. The single photo check and the walk share the same test of camera view and
 * clear line.
 */
#include "script/projectile_state_commands.h"

#include <algorithm>
#include <cmath>

#include "anim/am_manager.h"
#include "gameplay/pickups.h"
#include "peds/ped.h"
#include "peds/player_slot.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "script/object_commands.h"
#include "services/camera_service.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "weapons/projectile_slots.h"
#include "world/collision/col_model.h"
#include "vehicles/vehicle.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/model_kind.h"
#include "world/models/weapon_model_info.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint8_t kAnimGroupRequestFlags = 4;

// Null for an index outside the table, an empty entry or a model of another kind. The kind test is
// what makes the downcast valid.
CWeaponModelInfo* WeaponModel(int32_t model) {
  CBaseModelInfo* info =
      model >= 0 && model < kNumModelInfos ? CModelInfo::GetModelInfo(model) : nullptr;
  return info && info->kind == kModelInfoWeapon ? static_cast<CWeaponModelInfo*>(info) : nullptr;
}

constexpr float kWorldLimit = 100000.0f;
constexpr float kSpeedLimit = 1000.0f;
constexpr uint32_t kPhotoLineFlags = 75;
constexpr float kPointTargetSize = 0.3f;

// Reads three arguments from `first` on and writes `out` just when all three pass, so a failed
// call leaves the caller's vector as it was. The limit test alone would let a NaN through, since
// comparing one gives false.
bool FiniteVector(lua_State* L, int first, float limit, CVector* out) {
  float v[3];
  for (int i = 0; i < 3; ++i)
    if (!LuaGetFiniteFloat(L, first + i, &v[i]) || std::fabs(v[i]) > limit) return false;
  *out = CVector(v[0], v[1], v[2]);
  return true;
}

// The photo's entity kinds: 0 object, 1 vehicle, 2 ped, 3 player, 5 prop-anim.
enum PhotoKind : int32_t {
  kPhotoObject = 0,
  kPhotoVehicle = 1,
  kPhotoPed = 2,
  kPhotoPlayer = 3,
  kPhotoProp = 5,
  kPhotoDone = -1
};

CEntity* PhotoEntity(int32_t handle, int32_t kind) {
  switch (kind) {
    case kPhotoObject:
      return GetObjectFromScriptHandleChecked(handle);
    case kPhotoVehicle:
      return CPools::GetVehicleByHandle(handle);
    case kPhotoPed:
      return ScriptPedFromHandle(handle, 2);
    case kPhotoPlayer:
      return ScriptPlayer();
    case kPhotoProp: {
      CPool* pool = CPools::GetPropAnimPool();
      // Negative handles are turned away before the pool is asked, as -1 is the "none" answer of
      // these commands.
      return pool && handle >= 0 ? static_cast<CEntity*>(pool->GetAtHandle(handle)) : nullptr;
    }
    default:
      return nullptr;
  }
}

// The camera sees the point (a sphere of that radius) and nothing stands between; the entity and
// the player carry the next query's stamp, so the line passes them.
bool InFrame(const CVector& point, float radius, CEntity* entity) {
  CVector camera;
  // The view test comes first, so the line through the world is traced just for points the camera
  // can see.
  if (!svc::Camera().CameraPosition(camera) || !svc::Camera().IsSphereVisible(point, radius))
    return false;
  // The stamp is 16 bits wide, so 65535 + 1 wraps to 0. It must be set right before the line
  // query: another query in between would take this number, and the entity would block its own
  // line.
  const uint16_t stamp = static_cast<uint16_t>(GetQueryStamp() + 1);
  if (entity) entity->scanStamp = stamp;
  if (CPed* player = ScriptPlayer()) player->scanStamp = stamp;
  CColContact contact;
  CEntity* hit = nullptr;
  return !CWorld::FindFirstLineHit(camera, point, contact, hit, kPhotoLineFlags, false, 0);
}

bool EntityInFrame(CEntity* e) {
  if (!e) return false;
  // The tested point lies half the entity's height above its position, and half its width is the
  // radius. With height 1.8 and width 0.6 that is 0.9 up with radius 0.3.
  const CVector half = e->GetPosition() + CVector(0.0f, 0.0f, 0.5f * e->GetHeight());
  return InFrame(half, 0.5f * e->GetWidth(), e);
}

// The walk: the current kind, the index within it and the kind's count.
struct PhotoWalk {
  int32_t kind = kPhotoDone;
  int32_t index = 0;
};
// One walk is shared by all scripts, so a start from any of them begins it anew. Its initial kind
// is done, so a next call before any start answers -1, -1.
PhotoWalk g_photoWalk;

// The player kind has no pool and gives null here; PhotoCount and PhotoHandleAt deal with it
// before they ask for one.
CPool* PhotoPool(int32_t kind) {
  switch (kind) {
    case kPhotoObject:
      return CPools::GetObjectPool();
    case kPhotoVehicle:
      return CPools::GetVehiclePool();
    case kPhotoPed:
      return CPools::GetPedPool();
    case kPhotoProp:
      return CPools::GetPropAnimPool();
    default:
      return nullptr;
  }
}

// The player counts as a list of one. For the others this bounds the index, and empty places below
// it are skipped because PhotoHandleAt gives -1 for them.
int32_t PhotoCount(int32_t kind) {
  if (kind == kPhotoPlayer) return 1;
  CPool* pool = PhotoPool(kind);
  return pool ? pool->GetSize() : 0;
}

// The order is written out because the kinds are not consecutive: 3 is followed by 5, so adding
// one would not do.
int32_t NextPhotoKind(int32_t kind) {
  switch (kind) {
    case kPhotoObject:
      return kPhotoVehicle;
    case kPhotoVehicle:
      return kPhotoPed;
    case kPhotoPed:
      return kPhotoPlayer;
    case kPhotoPlayer:
      return kPhotoProp;
    default:
      return kPhotoDone;
  }
}

// The handle the other commands take for the entity at the walk's place, or -1 for none there.
int32_t PhotoHandleAt(int32_t kind, int32_t index, CEntity** out) {
  *out = nullptr;
  if (kind == kPhotoPlayer) {
    CPed* player = ScriptPlayer();
    *out = player;
    return player ? ScriptHandleOfPed(player) : -1;
  }
  CPool* pool = PhotoPool(kind);
  void* slot = pool ? pool->GetAt(index) : nullptr;
  if (!slot) return -1;
  *out = static_cast<CEntity*>(slot);
  // Just four kinds have a pool, and the slot was found in one, so the default case can only be a
  // prop-anim.
  switch (kind) {
    case kPhotoObject:
      return CPools::GetObjectHandle(static_cast<CObject*>(slot));
    case kPhotoVehicle:
      return CPools::GetVehicleHandle(static_cast<CVehicle*>(slot));
    case kPhotoPed:
      return ScriptHandleOfPed(static_cast<CPed*>(slot));
    default:
      return CPools::GetPropAnimHandle(static_cast<CPropAnim*>(slot));
  }
}
}  // namespace

void ResetPhotoWalk() { g_photoWalk = PhotoWalk{}; }

// --- Projectiles ------------------------------------------------------------------------

int ScriptCmd_DestroyProjectile(lua_State* L) {
  CPool* pool = CPools::GetProjectilePool();
  const int32_t handle = LuaGetInt(L, 0);
  auto* e = pool && handle >= 0 ? static_cast<CEntity*>(pool->GetAtHandle(handle)) : nullptr;
  // Removal works on table slots, so the pool handle is first turned into the entity and then into
  // its slot. An entity in no slot is left alone.
  const int32_t slot = e ? CProjectileSlots::FindSlotOfEntity(e) : -1;
  if (slot >= 0) CProjectileSlots::RemoveProjectile(slot, false);
  return 0;
}

int ScriptCmd_DetonateProjectiles(lua_State* L) {
  const CVector at(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  const float radius = LuaGetFloat(L, 3), speedLimit = LuaGetFloat(L, 4);
  // A missing argument or -1 means no owner is passed to the search.
  const int32_t pedHandle = LuaGetIntOrDefault(L, 5, -1);
  const CEntity* owner = pedHandle == -1 ? nullptr : ScriptPedFromHandle(pedHandle, 2);
  // Each pass removes one: the table's size bounds the passes.
  for (int32_t n = 0; n < CProjectileSlots::kSlotCount; ++n) {
    // The search starts afresh after each removal, so it always sees the table as it now is; the
    // loop ends once nothing matches.
    const int32_t slot =
        CProjectileSlots::FindProjectileNear(at, radius, speedLimit, -1, owner, false);
    if (slot < 0) break;
    CProjectileSlots::RemoveProjectile(slot, true);
  }
  return 0;
}

// A projectile of a weapon's model at the point with that speed; its handle in the projectile
// pool, -1 when the model is no weapon's, the numbers are no place or speed, or none is free.
int ScriptCmd_CreateProjectile(lua_State* L) {
  CVector at, speed;
  float scale = 0.02f;
  const int32_t model = LuaIsNumber(L, 0) ? LuaGetInt(L, 0) : -1;
  // The checks run in order and stop at the first failure: the model, the place in arguments 1 to
  // 3, the speed in 4 to 6, then the optional argument 7.
  const bool ok = WeaponModel(model) && FiniteVector(L, 1, kWorldLimit, &at) &&
                  FiniteVector(L, 4, kSpeedLimit, &speed) &&
                  (LuaGetArgCount(L) < 8 || (LuaGetFiniteFloat(L, 7, &scale) && scale >= 0.0f));
  CProjectile* p =
      ok ? CProjectileSlots::AddProjectile(nullptr, model, at, speed, nullptr, 0.0f, 0.0f, 0, 0,
                                           CVector(), CVector(), nullptr, false)
         : nullptr;
  CPool* pool = CPools::GetProjectilePool();
  LuaPushInt(L, p && pool ? pool->GetHandle(p) : -1);
  return 1;
}

// Pickups go first, then the whole slot table by index, with the same false that DestroyProjectile
// passes.
int ScriptCmd_E3DodgeballHackCleanObjects(lua_State*) {
  CPickups::RemoveAll();
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i)
    CProjectileSlots::RemoveProjectile(i, false);
  return 0;
}

// --- Photos -----------------------------------------------------------------------------

// (handle, kind): the entity halfway up; (x, y, z): the point a little above; anything else: no.
int ScriptCmd_PhotoTargetInFrame(lua_State* L) {
  bool in = false;
  const int n = LuaGetArgCount(L);
  if (n == 2 && LuaIsNumber(L, 0) && LuaIsNumber(L, 1)) {
    in = EntityInFrame(PhotoEntity(LuaGetInt(L, 0), LuaGetInt(L, 1)));
  } else if (n == 3) {
    CVector at;
    // A point at height 10 is tested as a sphere of radius 0.15 centred at 10.3.
    if (FiniteVector(L, 0, kWorldLimit, &at))
      in = InFrame(at + CVector(0.0f, 0.0f, kPointTargetSize), 0.5f * kPointTargetSize, nullptr);
  }
  LuaPushBool(L, in ? 1 : 0);
  return 1;
}

int ScriptCmd_PhotoGetEntityStart(lua_State*) {
  g_photoWalk = PhotoWalk{kPhotoObject, 0};
  return 0;
}

// Each call moves on from where the last stopped; every entity is visited once a walk.
int ScriptCmd_PhotoGetEntityNext(lua_State* L) {
  PhotoWalk& w = g_photoWalk;
  while (w.kind != kPhotoDone) {
    // The end of one kind leads to index 0 of the next. A kind with count 0, or without a pool, is
    // passed over the same way.
    if (w.index >= PhotoCount(w.kind)) {
      w.kind = NextPhotoKind(w.kind);
      w.index = 0;
      continue;
    }
    CEntity* e = nullptr;
    // The index moves on before the entity is tested, so the next call resumes after this one.
    // Otherwise a found entity would be returned forever.
    const int32_t handle = PhotoHandleAt(w.kind, w.index++, &e);
    if (handle >= 0 && EntityInFrame(e)) {
      LuaPushInt(L, handle);
      LuaPushInt(L, w.kind);
      return 2;
    }
  }
  // The walk stays at done, so further calls give the same pair until a new start.
  LuaPushInt(L, -1);
  LuaPushInt(L, -1);
  return 2;
}

// --- Animation groups -------------------------------------------------------------------

int ScriptCmd_LoadAnimationGroup(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  const int32_t id = name ? CStreaming::FindAnimGroupByName(name) : -1;
  if (id < 0) return 0;
  // The group is loaded before the command returns: the request is queued, the loading screen
  // shown, then all requests are carried out. Only then is the package asked for.
  CStreaming::RequestModel(id, kAnimGroupRequestFlags);
  svc::Shell().ShowLoadingScreen("cmdLoadAnimationGroup()", "CStreaming::LoadAllRequestedModels()");
  CStreaming::LoadAllRequestedModels(false);
  int32_t local = -1;
  if (AM_Hierarchy* package = svc::World().AnimGroupPackage(id, &local))
    AM_Manager::AddAnimGroupRef(package, local);
  // The script keeps the group's id, which ReleaseAnimGroup uses in the unload command. Without a
  // running script nothing is recorded.
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->AddAnimGroup(id);
  return 0;
}

int ScriptCmd_UnLoadAnimationGroup(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  const int32_t id = name ? CStreaming::FindAnimGroupByName(name) : -1;
  if (id < 0) return 0;
  if (CLuaScript* s = CScriptMgr::GetCurrentScript()) s->ReleaseAnimGroup(id);
  return 0;
}

// --- Faction respect and weapon options -------------------------------------------------

int ScriptCmd_SetFactionRespect(lua_State* L) {
  // Respect is held to 0 to 100: 130 is stored as 100 and -5 as 0.
  CPlayerSlot::SetFactionRespect(LuaGetInt(L, 0), std::clamp(LuaGetInt(L, 1), 0, 100));
  return 0;
}

int ScriptCmd_GetFactionRespect(lua_State* L) {
  LuaPushInt(L, CPlayerSlot::GetFactionRespect(LuaGetInt(L, 0)));
  return 1;
}

int ScriptCmd_GetWeaponLOD(lua_State* L) {
  const CWeaponModelInfo* info = WeaponModel(LuaGetInt(L, 0));
  LuaPushFloat(L, info ? info->drawDistance : 0.0f);
  return 1;
}

int ScriptCmd_SetWeaponLOD(lua_State* L) {
  // A negative distance leaves the model's value unchanged, and so does a NaN, which fails the >=
  // test.
  const float distance = LuaGetFloat(L, 1);
  if (CWeaponModelInfo* info = WeaponModel(LuaGetInt(L, 0)))
    if (distance >= 0.0f) info->drawDistance = distance;
  return 0;
}

int ScriptCmd_DumpMemoryHistory(lua_State*) { return 0; }
