#pragma once
// Spawners for area and mission scripts: spawners and their locations are
// light user data, looked up in the spawner list (and the spawner's own
// locations) before use; one not found changes nothing.
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaAddMissionSpawner(lua_State* L);
int ScriptCmd_AreaAddAmbientSpawner(lua_State* L);
int ScriptCmd_AreaAddAmbientSpawnPeriod(lua_State* L);
int ScriptCmd_AreaSetAmbientSpawnerExclusive(lua_State* L);
int ScriptCmd_AreaAddSpawnLocation(lua_State* L);
int ScriptCmd_AreaAddPedModelIdToSpawnLocation(lua_State* L);
int ScriptCmd_AreaAddPedTypeToSpawnLocation(lua_State* L);
int ScriptCmd_AreaRemoveSpawner(lua_State* L);
int ScriptCmd_AreaClearSpawners(lua_State* L);
int ScriptCmd_AreaMissionSpawnerExhausted(lua_State* L);
int ScriptCmd_AreaMissionSpawnerSetExhausted(lua_State* L);
int ScriptCmd_AreaMissionSpawnerSetAttackTarget(lua_State* L);
int ScriptCmd_AreaMissionSpawnerSetCallback(lua_State* L);
int ScriptCmd_AreaMissionSpawnerSetActivated(lua_State* L);
int ScriptCmd_AreaSpawnerSetSexGeneration(lua_State* L);
int ScriptCmd_SpawnerSetOverrideActiveSetting(lua_State* L);
int ScriptCmd_SpawnerClearOverrideActiveSetting(lua_State* L);
int ScriptCmd_SpawnerSetActiveWithinRadius(lua_State* L);
