#pragma once
// Handlers written with their families (those marked Own in
// script/script_command_list.h).
extern "C" {
#include <lua.h>
}

#include "script/script_events.h"

int ScriptCmd_GetTimer(lua_State* L);
int ScriptCmd_ThreadYield(lua_State* L);
int ScriptCmd_Wait(lua_State* L);
int ScriptCmd_ImportScript(lua_State* L);
int ScriptCmd_LaunchScript(lua_State* L);
int ScriptCmd_LaunchScenarioScript(lua_State* L);
int ScriptCmd_CreateThread(lua_State* L);
int ScriptCmd_TerminateThread(lua_State* L);
int ScriptCmd_TerminateCurrentScript(lua_State* L);
int ScriptCmd_StreamedScriptRequest(lua_State* L);
int ScriptCmd_StreamedScriptHasLoaded(lua_State* L);
int ScriptCmd_StreamedScriptLaunch(lua_State* L);
int ScriptCmd_StreamedScriptTerminate(lua_State* L);
int ScriptCmd_IsButtonPressed(lua_State* L);
int ScriptCmd_IsButtonBeingPressed(lua_State* L);
int ScriptCmd_IsButtonBeingReleased(lua_State* L);
int ScriptCmd_GetStickValue(lua_State* L);
int ScriptCmd_AddKORestartPoint(lua_State* L);
int ScriptCmd_AddArrestRestartPoint(lua_State* L);
int ScriptCmd_AddInteriorKORestartPoint(lua_State* L);
int ScriptCmd_AddInteriorArrestRestartPoint(lua_State* L);
int ScriptCmd_AddInteriorAsleepRestartPoint(lua_State* L);
int ScriptCmd_SetDefaultKOPoint(lua_State* L);
int ScriptCmd_SetDefaultArrestPoint(lua_State* L);
int ScriptCmd_SetDefaultAsleepPoint(lua_State* L);
int ScriptCmd_RemoveKORestartPoint(lua_State* L);
int ScriptCmd_RemoveArrestRestartPoint(lua_State* L);
int ScriptCmd_SetKORestartPointCameraPos(lua_State* L);
int ScriptCmd_SetArrestRestartPointCameraPos(lua_State* L);
int ScriptCmd_SetAsleepRestartPointCameraPos(lua_State* L);
int ScriptCmd_SetDefaultKORestartCameraPos(lua_State* L);
int ScriptCmd_SetDefaultArrestRestartCameraPos(lua_State* L);
int ScriptCmd_SetDefaultAsleepRestartCameraPos(lua_State* L);
int ScriptCmd_RegisterCallbackOnBusted(lua_State* L);
int ScriptCmd_DATInit(lua_State* L);
int ScriptCmd_DATLoad(lua_State* L);
int ScriptCmd_DATUnload(lua_State* L);
int ScriptCmd_FlushStreamingContents(lua_State* L);
int ScriptCmd_RequestActionTree(lua_State* L);
int ScriptCmd_IsActionTreeLoaded(lua_State* L);
int ScriptCmd_RequestAnimGroup(lua_State* L);
int ScriptCmd_HasAnimGroupLoaded(lua_State* L);
int ScriptCmd_RegisterCallbackOnYearbookPhoto(lua_State* L);
int ScriptCmd_ResetYearbookPhotos(lua_State* L);
int ScriptCmd_YearbookIsFull(lua_State* L);
int ScriptCmd_IsValidYearbookPhotoOfPed(lua_State* L);
int ScriptCmd_UnlockYearbookPicture(lua_State* L);
int ScriptCmd_RegisterAsGirlfriend(lua_State* L);
int ScriptCmd_DisablePunishmentSystem(lua_State* L);
int ScriptCmd_PunishersRespondToPlayerOnly(lua_State* L);
int ScriptCmd_StopPedProduction(lua_State* L);
int ScriptCmd_DistanceBetweenCoords2d(lua_State* L);
int ScriptCmd_DistanceBetweenCoords3d(lua_State* L);
int ScriptCmd_SetPopulationFastCulling(lua_State* L);
int ScriptCmd_PlayerSetScriptSavedData(lua_State* L);
int ScriptCmd_AreaIsDoorLocked(lua_State* L);
int ScriptCmd_AreaSetDoorLocked(lua_State* L);
int ScriptCmd_AreaIsDoorLockedToPeds(lua_State* L);
int ScriptCmd_AreaSetDoorLockedToPeds(lua_State* L);
int ScriptCmd_AreaIsDoorOpen(lua_State* L);
int ScriptCmd_AreaSetDoorOpen(lua_State* L);
int ScriptCmd_PlayerGetScriptSavedData(lua_State* L);

// The mission objective list and countdown.
int ScriptCmd_MissionObjectiveAdd(lua_State* L);
int ScriptCmd_MissionObjectiveUpdateParam(lua_State* L);
int ScriptCmd_MissionObjectiveComplete(lua_State* L);
int ScriptCmd_MissionObjectiveRemove(lua_State* L);
int ScriptCmd_MissionObjectiveReminderTime(lua_State* L);
int ScriptCmd_MissionTimerStart(lua_State* L);
int ScriptCmd_MissionTimerStartFixed(lua_State* L);
int ScriptCmd_MissionTimerPause(lua_State* L);
int ScriptCmd_MissionTimerStop(lua_State* L);
int ScriptCmd_MissionTimerHasFinished(lua_State* L);
int ScriptCmd_MissionTimerGetTimeRemaining(lua_State* L);
