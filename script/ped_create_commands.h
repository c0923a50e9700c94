#pragma once
// Civilians made for scripts and for game code, the searches for peds in a
// box, and the model and name questions of the ped command table. Ped
// handles are the host's: the pool slot and its generation
// (CPed::GetScriptHandle); a handle whose ped is gone resolves to nothing.
#include <cstdint>
#include <vector>

#include "app/core/vector.h"

extern "C" {
#include <lua.h>
}

class CPed;

// The ped a script handle names: kind 3 is the player whatever the handle;
// -1, a slot outside the pool, a free slot or another generation give null.
CPed* GetPedFromScriptHandle(int32_t handle, int32_t kind);

// A civilian made for a script (created-by kind 2) on the ground below
// (x, y, z + 1); -1 when the ped pool has no room.
int32_t CreatePed(int32_t model, float x, float y, float z, float heading, bool makeRoom);
int32_t CreatePedWithAdjustedHeading(int32_t model, float x, float y, float z, float heading);
// The handles of the peds whose position lies in the box (edges included),
// in pool order; true when any was found. The list is emptied first.
bool FindPedsInArea(std::vector<int32_t>& handles, float x, float y, float z, float rx, float ry,
                    float rz);

// The commands.
int ScriptCmd_PedCreateXYZ(lua_State* L);
int ScriptCmd_PedCreatePoint(lua_State* L);
int ScriptCmd_PedCreatePointWithAdjustedHeading(lua_State* L);
int ScriptCmd_PedCreatePOIPoint(lua_State* L);
int ScriptCmd_PedFindInAreaXYZ(lua_State* L);
int ScriptCmd_PedFindInAreaObject(lua_State* L);
int ScriptCmd_PedFindRandomSpawnPosition(lua_State* L);
int ScriptCmd_PedGetPedCountWithModel(lua_State* L);
int ScriptCmd_ModelNotNeededAmbient(lua_State* L);
int ScriptCmd_PedModelNotNeededAmbient(lua_State* L);
int ScriptCmd_PedSetUniqueModelStatus(lua_State* L);
int ScriptCmd_PedGetUniqueModelStatus(lua_State* L);
int ScriptCmd_PedGetNameHashID(lua_State* L);
int ScriptCmd_PedGetName(lua_State* L);
int ScriptCmd_PedIsFemale(lua_State* L);
int ScriptCmd_PedClearPOIForAllPeds(lua_State* L);
