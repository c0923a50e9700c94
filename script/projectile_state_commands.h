#pragma once
// Projectiles made, removed and detonated for scripts, whether a photo
// holds an entity or a point and the walk over the entities in frame,
// animation groups streamed for a script, faction respect and the weapons'
// draw distance.
extern "C" {
#include <lua.h>
}

// The photo walk back to done (the game's reset).
void ResetPhotoWalk();

int ScriptCmd_CreateProjectile(lua_State* L);
int ScriptCmd_PhotoTargetInFrame(lua_State* L);
int ScriptCmd_PhotoGetEntityStart(lua_State* L);
int ScriptCmd_PhotoGetEntityNext(lua_State* L);
int ScriptCmd_DestroyProjectile(lua_State* L);
int ScriptCmd_DetonateProjectiles(lua_State* L);
int ScriptCmd_E3DodgeballHackCleanObjects(lua_State* L);
int ScriptCmd_LoadAnimationGroup(lua_State* L);
int ScriptCmd_UnLoadAnimationGroup(lua_State* L);
int ScriptCmd_SetFactionRespect(lua_State* L);
int ScriptCmd_GetFactionRespect(lua_State* L);
int ScriptCmd_GetWeaponLOD(lua_State* L);
int ScriptCmd_SetWeaponLOD(lua_State* L);
int ScriptCmd_DumpMemoryHistory(lua_State* L);
