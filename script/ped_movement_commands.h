#pragma once
// The ped commands that tell a ped where to go and what to face, move it at
// once, report where it is and tie it to a place (tethers), and the routines
// they share with the other ped and player commands.
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "app/core/vector.h"
#include "script/script_entity.h"

class CEntity;
class CPed;
struct ObjectiveCallbackSlot;

// Stores argument i as the slot's callback; an absent, nil or unstorable
// function leaves the slot empty.
void StoreObjectiveCallback(lua_State* L, int i, ObjectiveCallbackSlot& slot);
// Speed codes 0..4; absent or any other code gives `fallback`.
float ReadSpeedCode(lua_State* L, int i, float fallback);
// The speed of a tether: absent or unknown codes give 0.3.
float ReadTetherSpeedCode(lua_State* L, int i);
// Puts the ped at the position (z at or below -20 takes the ground height);
// the player moves through the area transitions, a seated ped moves its
// vehicle.
void SetPedPosition(CPed* ped, CVector position);
// Whether the point lies strictly within the cone of `angleDegrees` about
// the ped's flat forward axis.
bool IsPedFacingPoint(const CPed* ped, float angleDegrees, const CVector& point);
// Turns the ped to the heading now: heading, matrix, the tree's directions
// and the render frame.
void TurnPedNow(CPed* ped, float heading);
// Mode 0 turns the ped now; any other queues a face-heading order.
void FacePedToHeading(CPed* ped, int32_t mode, float heading);
// The rectangle PedInRectangle stored last, for the AI track that reads it;
// false before any.
bool GetScriptRectangle(CVector* min, CVector* max);
void ResetPedMovementCommandState();

int ScriptCmd_PlayerFaceHeadingNow(lua_State* L);
int ScriptCmd_PedStop(lua_State* L);
int ScriptCmd_PedFaceHeading(lua_State* L);
int ScriptCmd_PedFaceXYZ(lua_State* L);
int ScriptCmd_PedFaceObject(lua_State* L);
int ScriptCmd_PedFaceObjectNow(lua_State* L);
int ScriptCmd_PedIsFacingXYZ(lua_State* L);
int ScriptCmd_PedIsFacingObject(lua_State* L);
int ScriptCmd_PedSetStationary(lua_State* L);
int ScriptCmd_PedWander(lua_State* L);
int ScriptCmd_PedFollowFocus(lua_State* L);
int ScriptCmd_PedFleeOnPathOnBike(lua_State* L);
int ScriptCmd_PedFleeOnBikeGetNextNode(lua_State* L);
int ScriptCmd_PedFleeOnRoadOnBike(lua_State* L);
int ScriptCmd_PedMoveToXYZ(lua_State* L);
int ScriptCmd_PedMoveToPoint(lua_State* L);
int ScriptCmd_PedJump(lua_State* L);
int ScriptCmd_PedClimbWall(lua_State* L);
int ScriptCmd_PedClimbLadder(lua_State* L);
int ScriptCmd_PedFollowPath(lua_State* L);
int ScriptCmd_PedResumePath(lua_State* L);
int ScriptCmd_PedPickup(lua_State* L);
int ScriptCmd_PedMoveToObject(lua_State* L);
int ScriptCmd_PedFollowObject(lua_State* L);
int ScriptCmd_PedEnterVehicle(lua_State* L);
int ScriptCmd_PedExitVehicle(lua_State* L);
int ScriptCmd_PedSetWorldAnchor(lua_State* L);
int ScriptCmd_PedSetPosXYZ(lua_State* L);
int ScriptCmd_PedSetPosPoint(lua_State* L);
int ScriptCmd_PedGetPosXYZ(lua_State* L);
int ScriptCmd_PedIsInAreaXYZ(lua_State* L);
int ScriptCmd_PedIsInAreaObject(lua_State* L);
int ScriptCmd_PedInRectangle(lua_State* L);
int ScriptCmd_PedIsOnScreen(lua_State* L);
int ScriptCmd_PedCanSeeObject(lua_State* L);
int ScriptCmd_PedIsInVehicle(lua_State* L);
int ScriptCmd_PedIsInAnyVehicle(lua_State* L);
int ScriptCmd_PedIsOnVehicle(lua_State* L);
int ScriptCmd_PedIsInTrigger(lua_State* L);
int ScriptCmd_PedRestrictToTrigger(lua_State* L);
int ScriptCmd_PedSetTetherToTrigger(lua_State* L);
int ScriptCmd_PedFreeFromTrigger(lua_State* L);
int ScriptCmd_PedClearTether(lua_State* L);
int ScriptCmd_PedSetTetherToXYZ(lua_State* L);
int ScriptCmd_PedSetTetherToPoint(lua_State* L);
int ScriptCmd_PedSetTetherToPed(lua_State* L);
int ScriptCmd_PedSetTetherToProp(lua_State* L);
int ScriptCmd_PedSetTetherMoveToTarget(lua_State* L);
int ScriptCmd_PedSetTetherMoveToCenter(lua_State* L);
int ScriptCmd_PedSetTetherSpeed(lua_State* L);
int ScriptCmd_PedPathNodeReachedDistance(lua_State* L);
int ScriptCmd_PedClearAntiTether(lua_State* L);
int ScriptCmd_PedSetAntiTetherToXYZ(lua_State* L);
int ScriptCmd_PedSetAntiTetherToPoint(lua_State* L);
int ScriptCmd_PedSetAntiTetherToPed(lua_State* L);
int ScriptCmd_PedSetAntiTetherToProp(lua_State* L);
int ScriptCmd_PedSetAntiTetherToTrigger(lua_State* L);
