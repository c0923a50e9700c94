#pragma once
// The ped commands that ask where a ped is and what it faces, its head, a
// point in its frame and its last vehicle, the small movement and vision
// settings scripts give it, props and effects, stealth, and a few flags.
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
int ScriptCmd_PedIsStandingOnVehicle(lua_State* L);
int ScriptCmd_PedSetEffectedByGravity(lua_State* L);
int ScriptCmd_PedSetAlwaysStrafe(lua_State* L);
int ScriptCmd_PedSetInfiniteSprint(lua_State* L);
int ScriptCmd_PedCanTeleportOnAreaTransition(lua_State* L);
int ScriptCmd_PedUseProp(lua_State* L);
int ScriptCmd_PedIsUsingProp(lua_State* L);
int ScriptCmd_PedIsPropAttached(lua_State* L);
int ScriptCmd_PedAttachEffect(lua_State* L);
int ScriptCmd_PedDetachAndKillEffect(lua_State* L);
int ScriptCmd_PedCreateStimulus(lua_State* L);
int ScriptCmd_PedSetIsStealthMissionPed(lua_State* L);
int ScriptCmd_PedSetStealthBehavior(lua_State* L);
int ScriptCmd_PedIsSpotted(lua_State* L);
int ScriptCmd_PedSetCheap(lua_State* L);
int ScriptCmd_PedSetUsesCollisionScripted(lua_State* L);
int ScriptCmd_PedAllowCollisionResponse(lua_State* L);
int ScriptCmd_PedSetObjectiveRemovedCallback(lua_State* L);
int ScriptCmd_PedSetScenarioObjFlag(lua_State* L);
int ScriptCmd_PedGetScenarioObjFlag(lua_State* L);
