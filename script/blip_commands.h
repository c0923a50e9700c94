#pragma once
// Blips on the radar for positions, points, peds, vehicles, objects, props
// and pickups, and the radar's own ranges, locks and visibility. A blip a
// script makes is recorded with that script (with its world marker, when it
// asks for one), so the script's clean-up removes it.
extern "C" {
#include <lua.h>
}

int ScriptCmd_BlipAddXYZ(lua_State* L);
int ScriptCmd_BlipAddPoint(lua_State* L);
int ScriptCmd_BlipAddSave(lua_State* L);
int ScriptCmd_BlipAddObject(lua_State* L);
int ScriptCmd_AddBlipForPickup(lua_State* L);
int ScriptCmd_AddBlipForCar(lua_State* L);
int ScriptCmd_AddBlipForProp(lua_State* L);
int ScriptCmd_AddBlipForChar(lua_State* L);
int ScriptCmd_BlipRemoveFromChar(lua_State* L);
int ScriptCmd_BlipRemove(lua_State* L);
int ScriptCmd_BlipSetVisionConeAlwaysOn(lua_State* L);
int ScriptCmd_BlipSetVisionConeCanSee(lua_State* L);
int ScriptCmd_BlipSetSize(lua_State* L);
int ScriptCmd_BlipSetMarkerSize(lua_State* L);
int ScriptCmd_BlipSetShortRanged(lua_State* L);
int ScriptCmd_BlipChangeIcon(lua_State* L);
int ScriptCmd_BlipSetFlashing(lua_State* L);
int ScriptCmd_BlipAddArrow(lua_State* L);
int ScriptCmd_HUDFlashAllObjectiveBlips(lua_State* L);
int ScriptCmd_RadarSetVisibility(lua_State* L);
int ScriptCmd_RadarSetMinMax(lua_State* L);
int ScriptCmd_RadarSetIndoorRange(lua_State* L);
int ScriptCmd_RadarRestoreMinMax(lua_State* L);
int ScriptCmd_RadarBusBlipSetVisible(lua_State* L);
int ScriptCmd_RadarLockOnFloor(lua_State* L);
int ScriptCmd_RadarLockOnPoint(lua_State* L);
int ScriptCmd_RadarReleaseLock(lua_State* L);
int ScriptCmd_RadarHidePlayerBlip(lua_State* L);
