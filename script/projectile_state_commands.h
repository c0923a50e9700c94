#pragma once
// Projectiles removed and detonated for scripts, the photo entity walk's
// start, animation groups streamed for a script, faction respect and the
// weapons' draw distance.
extern "C" {
#include <lua.h>
}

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
