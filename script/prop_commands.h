#pragma once
// The animated props of the level data's triggers, for scripts: whether
// they exist, are open or destroyed, their health and flags, opening and
// closing their doors, damage and removal. A prop is chosen by a trigger
// (index or record), a persistent-entity pair (handle, kind 0 object, 4
// building, 5 prop-anim), or the nearest entity of a model to a point.
#include <cstdint>

extern "C" {
#include <lua.h>
}

class CEntity;
class CVector;

// The entity the selector at the start of the arguments names, with `extra`
// arguments after it; `next` is the position of the first of those. Null
// when it names none.
CEntity* ScriptPropSelector(lua_State* L, int extra, int* next);
// The nearest entity of the model in the lists `flags` names, within
// `radius` of the point; null when none is that near.
CEntity* ScriptNearestOfModel(int32_t model, const CVector& at, float radius, uint32_t flags);

int ScriptCmd_PAnimExists(lua_State* L);
int ScriptCmd_PAnimDelete(lua_State* L);
int ScriptCmd_PAnimForceDelete(lua_State* L);
int ScriptCmd_PAnimIsOpen(lua_State* L);
int ScriptCmd_PAnimIsDestroyed(lua_State* L);
int ScriptCmd_PAnimGetHealth(lua_State* L);
int ScriptCmd_PAnimApplyDamage(lua_State* L);
int ScriptCmd_PAnimSetInvulnerable(lua_State* L);
int ScriptCmd_PAnimSetInvulnerableToPlayer(lua_State* L);
int ScriptCmd_PAnimSetPropFlag(lua_State* L);
int ScriptCmd_PAnimGetPropFlag(lua_State* L);
int ScriptCmd_PAnimSetAlpha(lua_State* L);
int ScriptCmd_PAnimOpenDoor(lua_State* L);
int ScriptCmd_PAnimOpenDoorImmediate(lua_State* L);
int ScriptCmd_PAnimCloseDoor(lua_State* L);
int ScriptCmd_PAnimDoorStayOpen(lua_State* L);
int ScriptCmd_PAnimReset(lua_State* L);
