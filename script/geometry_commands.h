#pragma once
// World geometry a script hides, fades or reads a flag of (the nearest of a
// model within 10 units of a point), and whether a thrown ball touches a
// socket of a trigger's prop; and the persistent props and buildings
// scripts make and delete by (handle, kind).
extern "C" {
#include <lua.h>
}

// Forgets the made entities (the game's reset; the pools go with it).
void ResetGeometryCommandState();

int ScriptCmd_CreatePersistentEntity(lua_State* L);
int ScriptCmd_DeletePersistentEntity(lua_State* L);
int ScriptCmd_GeometryInstance(lua_State* L);
int ScriptCmd_GeometryAlpha(lua_State* L);
int ScriptCmd_GetGeometryFlagState(lua_State* L);
int ScriptCmd_HasBallTouchedSocketRadius(lua_State* L);
