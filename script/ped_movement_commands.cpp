#include "script/ped_movement_commands.h"

#include "ai/objectives/movement_objectives.h"
#include "ai/perception/ped_ai.h"
#include "app/core/general_maths.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_hooks.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/region/point_lists.h"

namespace {
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// An objective's callback slot holds one of these; the callback record
// clears it when the script lets go first.
CScriptCallbackRef* SlotRef(const ObjectiveCallbackSlot& slot) {
  return static_cast<CScriptCallbackRef*>(slot.callback);
}

void PushPedHandle(lua_State* L, void* ped) {
  LuaPushInt(L, static_cast<CPed*>(ped)->GetHandle());
}

// Stores argument i as the slot's callback; an absent, nil or unstorable
// function leaves the slot empty.
void StoreObjectiveCallback(lua_State* L, int i, ObjectiveCallbackSlot& slot) {
  if (i >= LuaGetArgCount(L)) return;
  auto* ref = new CScriptCallbackRef;
  LuaStoreCallbackIfPresent(L, i, ref);
  if (!ref->IsSet()) {
    delete ref;
    return;
  }
  slot.callback = ref;
}
}  // namespace

CPed* ScriptPedFromHandle(int32_t handle, int32_t kind) {
  if (kind != 3 && handle == -1) return nullptr;
  return static_cast<CPed*>(GetScriptOwnerHooks().resolvePed(handle, kind));
}

CPed* ScriptPedArg(lua_State* L, int i, bool zeroIsPlayer) {
  const int32_t handle = LuaGetInt(L, i);
  return ScriptPedFromHandle(handle, zeroIsPlayer && handle == 0 ? 3 : 2);
}

float ReadSpeedCode(lua_State* L, int i, float fallback) {
  switch (LuaGetIntOrDefault(L, i, -1)) {
    case 0:
      return 0.3f;
    case 1:
      return 0.7f;
    case 2:
      return 1.1f;
    case 3:
      return 1.5f;
    case 4:
      return -1.0f;
    default:
      return fallback;
  }
}

bool PointListPoint(int32_t list, int32_t n, CVector* position, float* heading) {
  PointList* points = GetPointListByIndex(list);
  if (!points) return false;
  const Point* p = points->GetFirstPoint();
  if (!p) return false;
  for (int32_t k = 1; k < n; ++k) {
    const Point* next = points->GetNextPoint();
    if (!next) break;
    p = next;
  }
  *position = p->position;
  *heading = AngleToHeading(p->heading * kDegreesToRadians);
  return true;
}

bool ReadPointListPoint(lua_State* L, int a, int32_t n, CVector* position, float* heading) {
  return PointListPoint(LuaGetInt(L, a) & 0xFFFF, n, position, heading);
}

void InstallScriptObjectiveHooks() {
  ObjectiveScriptHooks h = GetObjectiveScriptHooks();
  h.isLive = [](const ObjectiveCallbackSlot& slot) {
    const CScriptCallbackRef* ref = SlotRef(slot);
    return ref && ref->IsSet();
  };
  h.call = [](const ObjectiveCallbackSlot& slot, CPed* ped) {
    if (ped) LuaCallCallback(SlotRef(slot), PushPedHandle, ped, 1);
  };
  h.release = [](ObjectiveCallbackSlot& slot) {
    CScriptCallbackRef* ref = SlotRef(slot);
    slot.callback = nullptr;
    if (!ref) return;
    ref->Release();
    delete ref;
  };
  SetObjectiveScriptHooks(h);
}

// ped, speed code = 0.7, pointList, n = 1, callback, radius = 0.3,
// finishWhenAmbient = false, extraMove = false.
int ScriptCmd_PedMoveToPoint(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  const float speed = ReadSpeedCode(L, 1, 0.7f);
  CVector at;
  float heading = 0.0f;
  if (!ReadPointListPoint(L, 2, LuaGetIntOrDefault(L, 3, 1), &at, &heading)) return 0;
  bool found = false;
  const float ground = CWorld::GetGroundHeightBelow(at.x, at.y, at.z, &found, kWorldListBuildings);
  if (found) at.z = ground;
  const float radius = LuaGetFloatOrDefault(L, 5, 0.3f);
  const bool finishWhenAmbient = LuaGetBoolOrDefault(L, 6, false);
  const bool extraMove = LuaGetBoolOrDefault(L, 7, false);
  PedAI* ai = GetPedAI(ped);
  if (!ai) return 0;
  auto* order = new MoveToPosObjective(ped, at, speed, radius, finishWhenAmbient, extraMove);
  // A full queue destroys the order it refuses.
  if (!ai->queue.AddObjective(order)) return 0;
  StoreObjectiveCallback(L, 4, order->arrivalCallback);
  return 0;
}
