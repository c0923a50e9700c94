#include "script/ped_query_commands.h"

#include "ai/perception/ped_ai.h"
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
  return LuaGetArgCount(L) > 0 && LuaIsNumber(L, 0) ? ScriptPedArg(L, 0) : nullptr;
}
}  // namespace

int ScriptCmd_PedGetHeading(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  LuaPushFloat(L, ped->facts.Heading);
  return 1;
}

int ScriptCmd_PedGetOffsetInWorldCoords(lua_State* L) {
  const CPed* ped = NumberedPed(L);
  CVector offset;
  if (!ped || !LuaGetFiniteFloat(L, 1, &offset.x) || !LuaGetFiniteFloat(L, 2, &offset.y) ||
      !LuaGetFiniteFloat(L, 3, &offset.z)) {
    PushPoint(L, CVector());
    return 3;
  }
  PushPoint(L, ped->GetPosition() + TransformDirection(ped->GetMatrix(), offset));
  return 3;
}

int ScriptCmd_PedGetHeadPos(lua_State* L) {
  CPed* ped = LuaGetInt(L, 0) == -1 ? nullptr : ScriptPedArg(L, 0);
  const PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  PushPoint(L, ai ? ai->vision.GetEyePosition() : (ped ? ped->GetPosition() : CVector()));
  return 3;
}

int ScriptCmd_PedIsPedInBox(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  const CPed* other = ped ? ScriptPedArg(L, 1) : nullptr;
  bool inside = false;
  if (other) {
    const CVector p = InverseTransformPoint(ped->GetMatrix(), other->GetPosition());
    const float v[3] = {p.x, p.y, p.z};
    inside = true;
    for (int axis = 0; axis < 3; ++axis) {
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
  if (!bike || !bike->IsA(CBike::TypeId())) return 0;
  svc::Vehicles().PutOnBike(ped, bike);
  ped->SetPosition(bike->GetPosition());
  const int32_t type = bike->GetVehicleType();
  const char* node = type == kMotorcycleType ? "/Global/Vehicles/Motorcycle/Vehicles_Ride"
                     : type == kScooterType  ? "/Global/Vehicles/Scooter/Vehicles_Ride"
                                             : "/Global/Vehicles/Bikes/Vehicles_Ride";
  if (FindOrLoadActionNode(node, kVehicleTree)) ped->actionTree.PlayMainNode(node, kVehicleTree);
  return 0;
}

int ScriptCmd_PedWarpIntoCar(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CVehicle* v = ped ? CPools::GetVehicleByHandle(LuaGetInt(L, 1)) : nullptr;
  const int32_t seat = LuaGetIntOrDefault(L, 2, 0);
  if (!v || seat < 0 || seat >= kVehicleSeatCount) return 0;
  ped->WarpIntoSeat(v, seat);
  return 0;
}

int ScriptCmd_PedWarpOutOfCar(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->WarpOutOfVehicle();
  return 0;
}

int ScriptCmd_PedDisableMoveOutOfWay(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->moveOutOfWayDisableCount = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetStealthVisionHeight(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  PedAI* ai = ped ? GetPedAI(ped) : nullptr;
  float height = 0.0f;
  if (ai && LuaGetFiniteFloat(L, 1, &height)) ai->vision.stealthVisionHeight = height;
  return 0;
}
