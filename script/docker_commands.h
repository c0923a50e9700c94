#pragma once
// Dockers for area scripts: peds that walk in and out of dock locations in
// the periods of the day a docker is active. A docker is handed to scripts
// as an opaque value and only acts while the dock manager still lists it.
extern "C" {
#include <lua.h>
}

int ScriptCmd_AreaAddDocker(lua_State* L);
int ScriptCmd_AreaAddDockLocation(lua_State* L);
int ScriptCmd_AreaAddDockPeriod(lua_State* L);
int ScriptCmd_AreaSetDockerSexReception(lua_State* L);
int ScriptCmd_AreaSetDockerPatrolPedReception(lua_State* L);
int ScriptCmd_AreaSetDockerKidReception(lua_State* L);
int ScriptCmd_AreaSetDockerRunPercentage(lua_State* L);
int ScriptCmd_AreaSetDockerMinsToRunBeforeEnd(lua_State* L);
int ScriptCmd_AreaSetDockerChanceToDock(lua_State* L);
int ScriptCmd_AreaClearDockers(lua_State* L);
int ScriptCmd_DockerSetMinimumRange(lua_State* L);
int ScriptCmd_DockerSetMaximumRange(lua_State* L);
int ScriptCmd_DockerSetUseHeightCheck(lua_State* L);
int ScriptCmd_DockerSetUseFacingCheck(lua_State* L);
int ScriptCmd_DockerSetOverrideActiveSetting(lua_State* L);
int ScriptCmd_DockerClearOverrideActiveSetting(lua_State* L);
