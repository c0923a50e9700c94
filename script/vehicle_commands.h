#pragma once
// The vehicle table: creating, removing and placing cars and bikes for
// scripts, autopilot orders, the ambient traffic's overrides and the car
// generators, queries, and vehicle and bike flags.
#include <cstdint>

extern "C" {
#include <lua.h>
}

// A vehicle made for the current script: its pool handle, or -1 when the
// pool is full, a car would stand on another vehicle or the model is none.
int32_t LuaCreateVehicle(int32_t model, float x, float y, float z, float heading);

int ScriptCmd_VehicleCreateXYZ(lua_State* L);
int ScriptCmd_VehicleCreatePoint(lua_State* L);
int ScriptCmd_VehicleDelete(lua_State* L);
int ScriptCmd_VehicleDontCleanup(lua_State* L);
int ScriptCmd_VehicleMakeAmbient(lua_State* L);
int ScriptCmd_VehicleModelNotNeededAmbient(lua_State* L);
int ScriptCmd_VehicleRequestModel(lua_State* L);
int ScriptCmd_VehicleSetPosXYZ(lua_State* L);
int ScriptCmd_VehicleSetPosPoint(lua_State* L);
int ScriptCmd_VehicleFaceHeading(lua_State* L);
int ScriptCmd_VehicleGetPosXYZ(lua_State* L);
int ScriptCmd_VehicleIsInAreaXYZ(lua_State* L);
int ScriptCmd_VehicleIsInTrigger(lua_State* L);
int ScriptCmd_VehicleFindInAreaXYZ(lua_State* L);
int ScriptCmd_VehicleFindRandomSpawnPosition(lua_State* L);
int ScriptCmd_VehicleFromDriver(lua_State* L);
int ScriptCmd_VehicleIsValid(lua_State* L);
int ScriptCmd_VehicleIsModel(lua_State* L);
int ScriptCmd_VehicleGetModelId(lua_State* L);
int ScriptCmd_VehicleGetHealth(lua_State* L);
int ScriptCmd_CarGetDamageNumber(lua_State* L);
int ScriptCmd_VehicleMoveToXYZ(lua_State* L);
int ScriptCmd_VehicleFollowPath(lua_State* L);
int ScriptCmd_VehicleFollowEntity(lua_State* L);
int ScriptCmd_VehicleSetCruiseSpeed(lua_State* L);
int ScriptCmd_VehicleSetDrivingMode(lua_State* L);
int ScriptCmd_VehicleSetMission(lua_State* L);
int ScriptCmd_VehicleStop(lua_State* L);
int ScriptCmd_VehicleSetStatus(lua_State* L);
int ScriptCmd_VehicleSetAccelerationMult(lua_State* L);
int ScriptCmd_VehicleEnableEngine(lua_State* L);
int ScriptCmd_VehicleSetOwner(lua_State* L);
int ScriptCmd_VehicleOverrideAmbient(lua_State* L);
int ScriptCmd_VehicleRevertToDefaultAmbient(lua_State* L);
int ScriptCmd_VehicleOverrideAmbientCruiseSpeed(lua_State* L);
int ScriptCmd_CanCreateVehicleNearXYZ(lua_State* L);
int ScriptCmd_GetCurrentNumOfAmbientBikes(lua_State* L);
int ScriptCmd_VehicleCreateCarGenerator(lua_State* L);
int ScriptCmd_VehicleBikeGeneratorToggle(lua_State* L);
int ScriptCmd_VehicleSetColours(lua_State* L);
int ScriptCmd_VehicleSetColor(lua_State* L);
int ScriptCmd_VehicleEnableSiren(lua_State* L);
int ScriptCmd_VehicleSirenAllwaysOn(lua_State* L);
int ScriptCmd_VehicleSetNISSafe(lua_State* L);
int ScriptCmd_VehicleSetStatic(lua_State* L);
int ScriptCmd_VehicleSetEntityFlag(lua_State* L);
int ScriptCmd_BikeSetPadlock(lua_State* L);
int ScriptCmd_VehicleBikeForceBoundingSphereUpdate(lua_State* L);
int ScriptCmd_BikeJump(lua_State* L);
int ScriptCmd_BikeAddAttachment(lua_State* L);
