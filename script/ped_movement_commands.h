#pragma once
// The ped commands that tell a ped where to go and what to face, move it at
// once, report where it is and tie it to a place (tethers), and the routines
// they share with the other ped and player commands.
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "app/core/vector.h"

class CPed;

// The ped a script handle names (kind 2 a ped, 3 the player), through the
// script host's resolver; null when it names none.
CPed* ScriptPedFromHandle(int32_t handle, int32_t kind);
// Argument i as a ped handle; 0 names the player where `zeroIsPlayer`.
CPed* ScriptPedArg(lua_State* L, int i, bool zeroIsPlayer = false);
// Speed codes 0..4; absent or any other code gives `fallback`.
float ReadSpeedCode(lua_State* L, int i, float fallback);
// Point n (1-based, clamped to the list's last) of the point list named by
// argument `a` (16 bits), its heading in degrees made a wrapped heading in
// radians. False when the list or its first point is missing.
bool ReadPointListPoint(lua_State* L, int a, int32_t n, CVector* position, float* heading);
// A point list's point by index; the same rules without a Lua argument.
bool PointListPoint(int32_t list, int32_t n, CVector* position, float* heading);
// Fills the objectives' script-callback hooks: their slots hold a script
// callback reference the scripts own.
void InstallScriptObjectiveHooks();

int ScriptCmd_PedMoveToPoint(lua_State* L);
