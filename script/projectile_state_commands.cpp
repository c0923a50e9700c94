#include "script/projectile_state_commands.h"

#include <algorithm>

#include "anim/am_manager.h"
#include "gameplay/pickups.h"
#include "peds/ped.h"
#include "peds/player_slot.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/shell_service.h"
#include "services/world_service.h"
#include "weapons/projectile_slots.h"
#include "world/entities/pools.h"
#include "world/models/model_info.h"
#include "world/models/model_kind.h"
#include "world/models/weapon_model_info.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint8_t kAnimGroupRequestFlags = 4;

CWeaponModelInfo* WeaponModel(int32_t model) {
  CBaseModelInfo* info =
      model >= 0 && model < kNumModelInfos ? CModelInfo::GetModelInfo(model) : nullptr;
  return info && info->kind == kModelInfoWeapon ? static_cast<CWeaponModelInfo*>(info) : nullptr;
}
}  // namespace

// --- Projectiles ------------------------------------------------------------------------

int ScriptCmd_DestroyProjectile(lua_State* L) {
  CPool* pool = CPools::GetProjectilePool();
  const int32_t handle = LuaGetInt(L, 0);
  auto* e = pool && handle >= 0 ? static_cast<CEntity*>(pool->GetAtHandle(handle)) : nullptr;
  const int32_t slot = e ? CProjectileSlots::FindSlotOfEntity(e) : -1;
  if (slot >= 0) CProjectileSlots::RemoveProjectile(slot, false);
  return 0;
}

int ScriptCmd_DetonateProjectiles(lua_State* L) {
  const CVector at(LuaGetFloat(L, 0), LuaGetFloat(L, 1), LuaGetFloat(L, 2));
  const float radius = LuaGetFloat(L, 3), speedLimit = LuaGetFloat(L, 4);
  const int32_t pedHandle = LuaGetIntOrDefault(L, 5, -1);
  const CEntity* owner = pedHandle == -1 ? nullptr : ScriptPedFromHandle(pedHandle, 2);
  // Each pass removes one: the table's size bounds the passes.
  for (int32_t n = 0; n < CProjectileSlots::kSlotCount; ++n) {
    const int32_t slot =
        CProjectileSlots::FindProjectileNear(at, radius, speedLimit, -1, owner, false);
    if (slot < 0) break;
    CProjectileSlots::RemoveProjectile(slot, true);
  }
  return 0;
}

int ScriptCmd_E3DodgeballHackCleanObjects(lua_State*) {
  CPickups::RemoveAll();
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount; ++i)
    CProjectileSlots::RemoveProjectile(i, false);
  return 0;
}

// --- Animation groups -------------------------------------------------------------------

int ScriptCmd_LoadAnimationGroup(lua_State* L) {
  const char* name = LuaGetString(L, 0);
  const int32_t id = name ? CStreaming::FindAnimGroupByName(name) : -1;
  if (id < 0) return 0;
  CStreaming::RequestModel(id, kAnimGroupRequestFlags);
  svc::Shell().ShowLoadingScreen("cmdLoadAnimationGroup()", "CStreaming::LoadAllRequestedModels()");
  CStreaming::LoadAllRequestedModels(false);
  int32_t local = -1;
  if (AM_Hierarchy* package = svc::World().AnimGroupPackage(id, &local))
    AM_Manager::AddAnimGroupRef(package, local);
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
  const float distance = LuaGetFloat(L, 1);
  if (CWeaponModelInfo* info = WeaponModel(LuaGetInt(L, 0)))
    if (distance >= 0.0f) info->drawDistance = distance;
  return 0;
}

int ScriptCmd_DumpMemoryHistory(lua_State*) { return 0; }
