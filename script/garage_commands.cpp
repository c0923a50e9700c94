#include "script/garage_commands.h"

#include <cstdint>

#include "app/core/general_maths.h"
#include "platform/log.h"
#include "script/script_binding.h"
#include "vehicles/garage_manager.h"
#include "vehicles/vehicle.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/region/point_lists.h"
#include "world/region/triggers.h"

namespace {
constexpr float kDegToRadians = 3.1415927f / 180.0f;
}  // namespace

int ScriptCmd_GarageClearAll(lua_State*) {
  CGarageManager::ClearAll();
  return 0;
}

// The box is the prop model's, placed at the prop; the list's first two points are the door
// spots (a garage holds two). A trigger without a prop or a list that names none adds nothing.
int ScriptCmd_GarageAdd(lua_State* L) {
  const CEntity* prop = LuaIsNumber(L, 0) ? GetTriggerEntity(LuaGetInt(L, 0)) : nullptr;
  const CColModel* col = prop ? prop->GetColModel() : nullptr;
  PointList* list = LuaIsNumber(L, 1) ? GetPointListByIndex(LuaGetInt(L, 1)) : nullptr;
  if (!col || !list) {
    plat::Log("GarageAdd: no prop with a model or no point list; no garage added");
    LuaPushInt(L, -1);
    return 1;
  }
  const CVector at = prop->GetPosition();
  const CVector boxMin(col->boundingMin.x + at.x, col->boundingMin.y + at.y,
                       at.z + col->boundingMin.z);
  const CVector boxMax(col->boundingMax.x + at.x, col->boundingMax.y + at.y,
                       col->boundingMax.z + at.z);
  CVector spots[kGarageSpots];
  float headings[kGarageSpots] = {};
  int32_t count = 0;
  for (const Point* p = list->GetFirstPoint(); p && count < kGarageSpots;
       p = list->GetNextPoint(), ++count) {
    spots[count] = p->position;
    headings[count] = AngleToHeading(p->heading * kDegToRadians);
  }
  LuaPushInt(L, CGarageManager::Add(boxMin, boxMax, spots, headings, count));
  return 1;
}

int ScriptCmd_GarageSetIsDeactivated(lua_State* L) {
  CGarageManager::SetAllDeactivated(LuaGetBool(L, 0));
  return 0;
}

// A stored model is a vehicle's, or -1 for none: the garage makes its vehicle from it.
int ScriptCmd_GarageSetStoredVehicle(lua_State* L) {
  if (!LuaIsNumber(L, 0) || !LuaIsNumber(L, 1)) return 0;
  const int32_t entry = LuaGetInt(L, 0), model = LuaGetInt(L, 1);
  if (entry < 0 || entry >= kGarageStoredCount || (model != -1 && !VehicleModelOf(model))) {
    plat::Log("GarageSetStoredVehicle: slot %d, model %d refused", entry, model);
    return 0;
  }
  CGarageManager::SetStoredVehicle(entry, model);
  return 0;
}

int ScriptCmd_GarageHasStoredVehicle(lua_State* L) {
  bool stored = false;
  for (const GarageStoredVehicle& s : CGarageManager::s_stored) stored = stored || s.InStorage();
  LuaPushBool(L, stored ? 1 : 0);
  return 1;
}
