/*
 * Turns the handles, kinds and list numbers that scripts pass into entities and points, and
 * answers position and area questions about them. Two resolving paths stand side by side:
 * GetScriptEntity uses the vehicle service and can read a cutscene's objects, while
 * ScriptEntityFromHandle takes objects and vehicles straight from their pools. Both send ped kinds
 * through ScriptPedOrSeat, so a seated ped yields its vehicle. Nothing is cached here: each call
 * resolves its handle afresh.
 */
#include "script/script_entity.h"

#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/script_binding.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "world/entities/pools.h"
#include "world/region/point_lists.h"

namespace {
// Point headings are in degrees: 90 becomes about 1.5708 before AngleToHeading sees it.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// The persistent pair's kinds.
constexpr int32_t kPersistentObject = 0, kPersistentBuilding = 4, kPersistentProp = 5;
}  // namespace

CPed* ScriptPlayer() { return CPlayerSlot::Get().ped; }

// The camera's commands name the player of the player slot; the ped
// commands ask the host's resolver for kind 3 as for any ped, so both stay.
CPed* ScriptPed(int32_t handle, int32_t kind) {
  if (kind == kScriptEntityPlayer) return ScriptPlayer();
  return ScriptPedFromHandle(handle, kScriptEntityPed);
}

CPed* ScriptPedFromHandle(int32_t handle, int32_t kind) {
  // -1 is what ScriptHandleOfPed gives for no ped, so it stops here; with the player kind even -1
  // goes on to the resolver.
  if (kind != kScriptEntityPlayer && handle == -1) return nullptr;
  return svc::Peds().PedFromScriptHandle(handle, kind);
}

int32_t ScriptHandleOfPed(const CPed* ped) { return ped ? CPed::GetScriptHandle(ped) : -1; }

CPed* ScriptPedArg(lua_State* L, int i, bool zeroIsPlayer) {
  const int32_t handle = LuaGetInt(L, i);
  // With zeroIsPlayer a 0 is resolved as kind 3; without it 0 is looked up like any other ped
  // handle.
  return ScriptPedFromHandle(handle,
                             zeroIsPlayer && handle == 0 ? kScriptEntityPlayer : kScriptEntityPed);
}

// The ped must not be null; the callers here test it first.
CEntity* ScriptPedOrSeat(CPed* ped) { return ped->vehicle ? ped->vehicle : ped; }

CEntity* ScriptVehicle(int32_t handle) {
  if (handle == -1) return nullptr;
  return svc::Vehicles().VehicleFromHandle(handle);
}

CEntity* GetScriptEntity(int32_t handle, int32_t kind, bool noPeds, bool cutscene) {
  switch (kind) {
    case kScriptEntityObject:
      // While a cutscene runs its answer is final: a null from the story service does not fall
      // back to the object pool.
      if (cutscene && CCutsceneMgr::IsRunning()) return svc::Story().CutsceneObject(handle);
      return CPools::GetEntityByHandleAndKind(handle, kScriptEntityObject);
    case kScriptEntityVehicle:
      return ScriptVehicle(handle);
    case kScriptEntityPed:
    case kScriptEntityPlayer: {
      if (noPeds) return nullptr;
      CPed* ped = ScriptPed(handle, kind);
      return ped ? ScriptPedOrSeat(ped) : nullptr;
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

CEntity* GetPersistentEntity(int32_t handle, int32_t kind) {
  if (handle < 0) return nullptr;
  // Only kinds 0, 4 and 5 have a pool here, so a vehicle or ped kind gives null.
  CPool* pool = kind == kPersistentObject     ? CPools::GetObjectPool()
                : kind == kPersistentBuilding ? CPools::GetBuildingPool()
                : kind == kPersistentProp     ? CPools::GetPropAnimPool()
                                              : nullptr;
  return pool ? static_cast<CEntity*>(pool->GetAtHandle(handle)) : nullptr;
}

// Props the ped commands hold are named by slot alone, and their vehicles
// come from the vehicle pool rather than the vehicle owner's hook; the two
// forms answer differently for stale handles, so each keeps its own.
CEntity* ScriptEntityFromHandle(int32_t handle, int32_t kind) {
  switch (kind) {
    case kScriptEntityObject:
      return ScriptObjectFromHandle(handle);
    case kScriptEntityVehicle: {
      CPool* pool = CPools::GetVehiclePool();
      return pool ? static_cast<CEntity*>(pool->GetAtHandle(handle)) : nullptr;
    }
    case kScriptEntityPed:
    case kScriptEntityPlayer: {
      CPed* ped = ScriptPedFromHandle(handle, kind);
      return ped ? ScriptPedOrSeat(ped) : nullptr;
    }
    default:
      return nullptr;
  }
}

CEntity* ScriptObjectFromHandle(int32_t handle) {
  CPool* pool = CPools::GetObjectPool();
  // Bits 8 to 15 choose the slot: 0x0305 and 0x0312 both give slot 3. The low byte is dropped, so
  // an old handle finds whatever holds the slot now.
  const int32_t slot = (handle & 0xFFFF) >> 8;
  return pool ? static_cast<CEntity*>(pool->GetSlot(slot, true)) : nullptr;
}

const Point* ScriptNthPoint(int32_t list, int32_t n) {
  PointList* points = GetPointListByIndex(list);
  const Point* p = points ? points->GetFirstPoint() : nullptr;
  // The list keeps the place of the walk itself, so GetFirstPoint has to come before GetNextPoint.
  // With n = 3 on a two-point list, k = 1 reaches the second point, k = 2 finds no next one and
  // the second is returned. An n of 1 or less gives the first point.
  for (int32_t k = 1; p && k < n; ++k) {
    const Point* next = points->GetNextPoint();
    if (!next) break;
    p = next;
  }
  return p;
}

bool PointListPoint(int32_t list, int32_t n, CVector* position, float* heading) {
  const Point* p = ScriptNthPoint(list, n);
  // On false both outputs keep what the caller had in them.
  if (!p) return false;
  *position = p->position;
  *heading = AngleToHeading(p->heading * kDegreesToRadians);
  return true;
}

bool ReadPointListPoint(lua_State* L, int a, int32_t n, CVector* position, float* heading) {
  // The mask keeps the low 16 bits, so 65537 names list 1.
  return PointListPoint(LuaGetInt(L, a) & 0xFFFF, n, position, heading);
}

bool TestScriptEntityInArea(bool threeD, int32_t handle, int32_t kind, const CVector& centre,
                            const CVector& half, const ScriptAreaMarker& marker) {
  if (marker.type != 0 || marker.colour != -1)
    svc::Hud().RequestWorldMarker(static_cast<uint8_t>(marker.type), centre, 2.0f,
                                  marker.rotation.z);
  CVector p;
  if (!GetScriptEntityPosition(handle, kind, &p)) return false;
  // `half` reaches to each side and the edges count as inside: centre 10 with half 2 accepts 8 to
  // 12. A negative half puts lo above hi, so nothing is inside.
  const CVector lo = centre - half, hi = centre + half;
  if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y) return false;
  return !threeD || (p.z >= lo.z && p.z <= hi.z);
}
