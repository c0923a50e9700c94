#pragma once
// World objects made, found, tested, broken and deleted for scripts, and the
// object functions other command families share. Object handles are the
// object pool's: slot * 256 + the slot's status byte; every command takes a
// handle only while its slot and generation still match.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"

extern "C" {
#include <lua.h>
}

class CObject;
struct CScriptCallbackRef;

// The live object a handle names in the object pool, or null.
CObject* GetObjectFromScriptHandleChecked(int32_t handle);
// An object of the model for a script (created-by kind 2), at (x, y, z)
// raised by the model's depth below its origin; a z of -20 or below means
// on the ground. The model is loaded at once when it is not in memory and
// joins the current script's models. -1 for a model that is no object's or
// a position outside the world, or when the pool is full.
int32_t CreateScriptObject(int32_t model, float x, float y, float z);
// Takes the object out of the world and destroys it; nothing for a handle
// that names none.
void DeleteScriptObject(int32_t handle);
// The handles of the objects of the object and projectile pools whose
// position lies in the box centre +- half, skipping those flagged as not to
// be found; true when any was found.
bool FindObjectsInArea(const CVector& centre, const CVector& half, std::vector<int32_t>& out);
// The ball game's collision callback.
CScriptCallbackRef* BallCollisionCallback();
// The basketball's bounce callback, in its script's thread: with the number when `withValue`.
void CallBasketballBounceCallback(int32_t value, bool withValue);
void ResetObjectCommandState();

int ScriptCmd_ObjectCreateXYZ(lua_State* L);
int ScriptCmd_ObjectCreatePoint(lua_State* L);
int ScriptCmd_ObjectDelete(lua_State* L);
int ScriptCmd_ObjectIsModel(lua_State* L);
int ScriptCmd_ObjectGetModelIndex(lua_State* L);
int ScriptCmd_ObjectDontCleanup(lua_State* L);
int ScriptCmd_SetBBallCollisionCallback(lua_State* L);
int ScriptCmd_ObjectBreak(lua_State* L);
int ScriptCmd_ObjectNameToHashID(lua_State* L);
int ScriptCmd_CompareHashIDs(lua_State* L);
int ScriptCmd_ObjectHashIDToPoolIndex(lua_State* L);
int ScriptCmd_ObjectMakeTargetable(lua_State* L);
int ScriptCmd_ObjectToggleVulnerability(lua_State* L);
int ScriptCmd_ObjectIsDestroyed(lua_State* L);
int ScriptCmd_ObjectNumProjectileImpacts(lua_State* L);
int ScriptCmd_ObjectTypeIsInTrigger(lua_State* L);
int ScriptCmd_ObjectRemovePickupsInTrigger(lua_State* L);
int ScriptCmd_ObjectTypeSetPickupListOverride(lua_State* L);
int ScriptCmd_ObjectIsInAreaXYZ(lua_State* L);
int ScriptCmd_ObjectIsInAreaObject(lua_State* L);
int ScriptCmd_ObjectFindInArea(lua_State* L);
int ScriptCmd_ObjectPedNoTarget(lua_State* L);
