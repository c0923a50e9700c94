#include "script/script_entity.h"

#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/script_hooks.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "world/entities/pools.h"

namespace {
ScriptEntityHooks g_hooks;
}  // namespace

void SetScriptEntityHooks(const ScriptEntityHooks& hooks) { g_hooks = hooks; }
const ScriptEntityHooks& GetScriptEntityHooks() { return g_hooks; }

CPed* ScriptPlayer() { return CPlayerSlot::Get().ped; }

CPed* ScriptPed(int32_t handle, int32_t kind) {
  if (kind == kScriptEntityPlayer) return ScriptPlayer();
  if (handle == -1) return nullptr;
  return static_cast<CPed*>(GetScriptOwnerHooks().resolvePed(handle, kScriptEntityPed));
}

CEntity* ScriptVehicle(int32_t handle) {
  if (handle == -1 || !g_hooks.vehicleFromHandle) return nullptr;
  return g_hooks.vehicleFromHandle(handle);
}

CEntity* GetScriptEntity(int32_t handle, int32_t kind, bool noPeds, bool cutscene) {
  switch (kind) {
    case kScriptEntityObject:
      if (cutscene && CCutsceneMgr::IsRunning())
        return g_hooks.cutsceneObject ? g_hooks.cutsceneObject(handle) : nullptr;
      return CPools::GetEntityByHandleAndKind(handle, kScriptEntityObject);
    case kScriptEntityVehicle:
      return ScriptVehicle(handle);
    case kScriptEntityPed:
    case kScriptEntityPlayer: {
      if (noPeds) return nullptr;
      CPed* ped = ScriptPed(handle, kind);
      if (!ped) return nullptr;
      return ped->vehicle ? ped->vehicle : ped;
    }
    default:
      return nullptr;
  }
}

bool GetScriptEntityPosition(int32_t handle, int32_t kind, CVector* out) {
  const CEntity* e = GetScriptEntity(handle, kind, false, false);
  *out = e ? e->GetPosition() : CVector();
  return e != nullptr;
}

bool TestScriptEntityInArea(bool threeD, int32_t handle, int32_t kind, const CVector& centre,
                            const CVector& half, const ScriptAreaMarker& marker) {
  if (marker.type != 0 || marker.colour != -1)
    GetScriptOwnerHooks().requestWorldMarker(static_cast<uint8_t>(marker.type), centre.x, centre.y,
                                             centre.z, 2.0f, marker.rotation.z);
  CVector p;
  if (!GetScriptEntityPosition(handle, kind, &p)) return false;
  const CVector lo = centre - half, hi = centre + half;
  if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y) return false;
  return !threeD || (p.z >= lo.z && p.z <= hi.z);
}
