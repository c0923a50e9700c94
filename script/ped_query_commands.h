#pragma once
// The ped commands that ask where a ped is and what it faces, its head, a
// point in its frame and its last vehicle, and the small movement and
// vision settings scripts give it.
extern "C" {
#include <lua.h>
}

int ScriptCmd_PedGetHeading(lua_State* L);
int ScriptCmd_PedGetOffsetInWorldCoords(lua_State* L);
int ScriptCmd_PedGetHeadPos(lua_State* L);
int ScriptCmd_PedIsPedInBox(lua_State* L);
int ScriptCmd_PedGetLastVehicle(lua_State* L);
int ScriptCmd_PedPutOnBike(lua_State* L);
int ScriptCmd_PedWarpIntoCar(lua_State* L);
int ScriptCmd_PedWarpOutOfCar(lua_State* L);
int ScriptCmd_PedDisableMoveOutOfWay(lua_State* L);
int ScriptCmd_PedSetStealthVisionHeight(lua_State* L);
