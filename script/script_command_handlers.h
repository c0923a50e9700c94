/*
 * Gathers the C entry points that Lua scripts call into one include: it pulls in the command
 * headers of the separate families and declares the handlers that have no family header there. The
 * ScriptCmd_ functions declared here share one shape, so control passes the same way: Lua calls
 * the function with its arguments on the stack of L, the function reads them, does its work,
 * pushes its results and returns how many it pushed. The readers, pushers and callback storage for
 * those steps are in script/script_binding.h. MissionEndStinger breaks the pattern: it is a plain
 * C++ lookup for other C++ code and cannot be registered with Lua.
 */
#pragma once
// Handlers written with their families (those marked Own in
// script/script_command_list.h).
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "script/arcade_commands.h"
#include "script/area_trigger_commands.h"
#include "script/blip_commands.h"
#include "script/carnival_commands.h"
#include "script/clock_cutscene_commands.h"
#include "script/clothing_collectible_commands.h"
#include "script/credit_commands.h"
#include "script/darts_keepups_lock_commands.h"
#include "script/docker_commands.h"
#include "script/dodgeball_commands.h"
#include "script/effect_path_commands.h"
#include "script/garage_commands.h"
#include "script/geometry_commands.h"
#include "script/minigame_commands.h"
#include "script/object_commands.h"
#include "script/patrol_commands.h"
#include "script/population_commands.h"
#include "script/spawner_commands.h"
#include "script/ped_ally_commands.h"
#include "script/ped_combat_commands.h"
#include "script/ped_create_commands.h"
#include "script/poi_commands.h"
#include "script/shop_commands.h"
#include "script/speech_commands.h"
#include "script/soccer_commands.h"
#include "script/ped_health_commands.h"
#include "script/ped_lifetime_commands.h"
#include "script/ped_movement_commands.h"
#include "script/ped_order_commands.h"
#include "script/ped_query_commands.h"
#include "script/player_item_commands.h"
#include "script/ped_stimulus_commands.h"
#include "script/player_progress_commands.h"
#include "script/projectile_state_commands.h"
#include "script/prop_anim_commands.h"
#include "script/prop_commands.h"
#include "script/race_commands.h"
#include "script/script_events.h"
#include "script/text_commands.h"
#include "script/tutorial_tagging_commands.h"
#include "script/vehicle_commands.h"

// The int returned is the number of results, not a status. Lua takes that many values from the top
// of the stack and drops the rest. If a handler pushes 10, 20 and 30, returning 3 gives the script
// all three in that order, returning 1 gives it just 30, and returning 0 gives it nothing.
int ScriptCmd_GetTimer(lua_State* L);
// A handler that suspends its coroutine must end with return lua_yield(L, n), where n counts the
// values handed to the resumer. The yield has to be the last thing the handler does: cleanup or a
// state change written after it does not run. Lua raises an error if the yield would have to cross
// a plain lua_pcall made from C.
int ScriptCmd_ThreadYield(lua_State* L);
int ScriptCmd_Wait(lua_State* L);
// Lua code run from inside a handler is a nested entry, so it spends what is left of the outer
// entry's instruction budget and gets no fresh one. With the default of 10000000, a script that
// has used 9000000 before the call leaves 1000000 for the code it starts.
int ScriptCmd_ImportScript(lua_State* L);
int ScriptCmd_LaunchScript(lua_State* L);
int ScriptCmd_LaunchScenarioScript(lua_State* L);
// A coroutine made with lua_newthread has its own stack but shares the globals and the registry
// with its parent. It is also an ordinary collectable value: unless something such as a registry
// reference holds it, a collection can free it while C++ still keeps its lua_State pointer.
int ScriptCmd_CreateThread(lua_State* L);
int ScriptCmd_TerminateThread(lua_State* L);
int ScriptCmd_TerminateCurrentScript(lua_State* L);
int ScriptCmd_StreamedScriptRequest(lua_State* L);
int ScriptCmd_StreamedScriptHasLoaded(lua_State* L);
int ScriptCmd_StreamedScriptLaunch(lua_State* L);
int ScriptCmd_StreamedScriptTerminate(lua_State* L);
// LuaPushBool looks at the low byte alone, so a raw mask test can be lost on the way out. For
// example, flags & 0x100 yields 256, whose low byte is 0, and the script receives false. Push the
// result of a comparison such as (flags & 0x100) != 0 instead.
int ScriptCmd_IsButtonPressed(lua_State* L);
int ScriptCmd_IsButtonBeingPressed(lua_State* L);
int ScriptCmd_IsButtonBeingReleased(lua_State* L);
int ScriptCmd_GetStickValue(lua_State* L);
// Read optional arguments before pushing results, because both live on the same stack. After a
// call with two arguments and one push, lua_gettop gives 3 and argument position 2, which was
// absent, now names the pushed result.
int ScriptCmd_AddKORestartPoint(lua_State* L);
int ScriptCmd_AddArrestRestartPoint(lua_State* L);
int ScriptCmd_AddInteriorKORestartPoint(lua_State* L);
int ScriptCmd_AddInteriorArrestRestartPoint(lua_State* L);
int ScriptCmd_AddInteriorAsleepRestartPoint(lua_State* L);
// For a number that will be stored, LuaGetFiniteFloat lets the handler refuse bad input: NaN
// returns false there, while the narrowing readers turn it into 0. On false the output keeps its
// previous contents, so test the return value before using it; an uninitialised local would still
// be uninitialised.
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
// A script function passed as an argument is on the stack only during the call, and its stack slot
// means nothing after the handler returns. To call it later, C++ must hold a registry reference,
// which is what LuaStoreCallback arranges through a CScriptCallbackRef slot.
int ScriptCmd_RegisterCallbackOnBusted(lua_State* L);
int ScriptCmd_DATInit(lua_State* L);
// A pointer from LuaGetString belongs to the Lua value and is good while that argument stays on
// the stack. Work that goes on after the handler returns, or that keeps the name in a C++ object,
// needs its own copy of the characters.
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
// Neither this signature nor Lua checks how many arguments a script passes, so a short call still
// reaches the handler. The readers tell two cases apart: for f() LuaIsNil at position 0 is false
// because the argument is absent, while for f(nil) it is true.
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
// The order of these declarations has no effect, since C++ finds them by name. A new handler can
// be added beside its relatives without disturbing the others, but it still needs a definition
// with exactly this signature or its first use fails to link.
int ScriptCmd_PlayerGetScriptSavedData(lua_State* L);

// The mission objective list and countdown.
int ScriptCmd_MissionObjectiveAdd(lua_State* L);
// Text arguments may arrive as numbers, and LuaGetString then formats them with ten significant
// digits. The number 12 becomes "12", but 12345678901 becomes "1.23456789e+10", so long numeric
// values have to be passed as strings to keep their digits. Tables, booleans and absent arguments
// give null, which must be tested before the text is used.
int ScriptCmd_MissionObjectiveUpdateParam(lua_State* L);
int ScriptCmd_MissionObjectiveComplete(lua_State* L);
int ScriptCmd_MissionObjectiveRemove(lua_State* L);
int ScriptCmd_MissionObjectiveReminderTime(lua_State* L);
int ScriptCmd_MissionTimerStart(lua_State* L);
int ScriptCmd_MissionTimerStartFixed(lua_State* L);
int ScriptCmd_MissionTimerPause(lua_State* L);
int ScriptCmd_MissionTimerStop(lua_State* L);
int ScriptCmd_MissionTimerHasFinished(lua_State* L);
// LuaPushInt passes its value through float, so whole numbers are exact only up to 16777216 in
// size. 16777217 reaches the script as 16777216, which matters for large counts, times and
// identifiers that the script compares for equality.
int ScriptCmd_MissionTimerGetTimeRemaining(lua_State* L);

// The mission commands.
int ScriptCmd_MissionActive(lua_State* L);
// This handler and the next have the same type, as do the others here, so registering one in place
// of the other compiles without a diagnostic. When editing a command table, check the name against
// the function by eye.
int ScriptCmd_MissionActiveSpecific(lua_State* L);
int ScriptCmd_MissionActiveSpecific2(lua_State* L);
int ScriptCmd_MissionGetIndex(lua_State* L);
// LuaPushString turns a null pointer into nil, which still takes one stack slot. A handler with no
// name to report can therefore push null and return 1, and the script sees a single nil result.
int ScriptCmd_MissionGetName(lua_State* L);
int ScriptCmd_MissionGetCurrentName(lua_State* L);
int ScriptCmd_GetMissionCount(lua_State* L);
int ScriptCmd_MissionInClass(lua_State* L);
int ScriptCmd_MissionFail(lua_State* L);
int ScriptCmd_MissionSucceed(lua_State* L);
// A Lua error leaves the handler by a long jump, which does not run C++ destructors. Do the calls
// that can raise while no std::string, container or lock is alive in the handler, or the memory or
// lock it holds is not released.
int ScriptCmd_StartMission(lua_State* L);
int ScriptCmd_ForceStartMission(lua_State* L);
int ScriptCmd_ForceStartMissionIndex(lua_State* L);
int ScriptCmd_ForceMissionAvailable(lua_State* L);
int ScriptCmd_MissionStartNextClass(lua_State* L);
int ScriptCmd_GetMissionAttemptCount(lua_State* L);
int ScriptCmd_GetMissionSuccessCount(lua_State* L);
// Check the arguments before changing any game state. An error raised halfway through skips the
// rest of the body but undoes nothing, so an earlier write would stay while the script believes
// that the call failed.
int ScriptCmd_SetMissionSuccessCount(lua_State* L);
int ScriptCmd_GetMissionCurrentAttemptCount(lua_State* L);
int ScriptCmd_GetMissionCurrentSuccessCount(lua_State* L);
int ScriptCmd_GetTotalMissionSuccessCount(lua_State* L);
int ScriptCmd_MissionSuccessCountInc(lua_State* L);
int ScriptCmd_MissionAttemptCountInc(lua_State* L);
// The identifier is matched letter by letter, so changing its spelling means changing the
// definition and the uses in the same step. The name a script uses is a separate string given at
// registration and does not follow a C++ rename.
int ScriptCmd_IsMissionCompleated(lua_State* L);
int ScriptCmd_IsMissionAvailable(lua_State* L);
int ScriptCmd_MissionForceCompleted(lua_State* L);
int ScriptCmd_IsMissionFromDebug(lua_State* L);
int ScriptCmd_IsMissionFromRestart(lua_State* L);
int ScriptCmd_IsMissionRestartable(lua_State* L);
int ScriptCmd_IsMissionSimpleFade(lua_State* L);
int ScriptCmd_IsMissionDebugFailure(lua_State* L);
int ScriptCmd_IsMissionDebugSuccess(lua_State* L);
int ScriptCmd_MissionDontFadeIn(lua_State* L);
int ScriptCmd_MissionDontFadeInAfterCompetion(lua_State* L);
int ScriptCmd_MissionSurpressMissionNameText(lua_State* L);
int ScriptCmd_MissionAllowConcurrentMissions(lua_State* L);
int ScriptCmd_MissionSetAutoRestart(lua_State* L);
int ScriptCmd_MissionPlayActionNode(lua_State* L);
int ScriptCmd_MissionStopActionController(lua_State* L);
int ScriptCmd_MissionUpdateActionController(lua_State* L);
int ScriptCmd_MissionAskUserToStart(lua_State* L);
int ScriptCmd_MissionGetUserStartResponse(lua_State* L);
// A callback slot and its record point at each other: the slot holds the CScriptCallback and the
// record's owner holds the slot's address. An object containing such a slot must not be copied or
// moved byte by byte, because the record would go on pointing at the old address.
int ScriptCmd_MiniObjectiveOnCompletedCallback(lua_State* L);
int ScriptCmd_MiniObjectiveSetIsComplete(lua_State* L);
int ScriptCmd_MiniObjectiveGetIsComplete(lua_State* L);
int ScriptCmd_PedModelCreateGiftRequirement(lua_State* L);
int ScriptCmd_ResetGiftRequirements(lua_State* L);
int ScriptCmd_DeleteAllMissionPeds(lua_State* L);
int ScriptCmd_GameRestarted(lua_State* L);
int ScriptCmd_MissionAllowAmbientTransitions(lua_State* L);
int ScriptCmd_AllowAreaTransitions(lua_State* L);
int ScriptCmd_LockFPS30(lua_State* L);
int ScriptCmd_MissionDisablePedType(lua_State* L);
int ScriptCmd_MissionClearDisablePedTypes(lua_State* L);
int ScriptCmd_MissionOverrideArrestPoint(lua_State* L);
int ScriptCmd_MissionOverrideKOPoint(lua_State* L);
int ScriptCmd_MissionResetRespawnOverrides(lua_State* L);
int ScriptCmd_ChapterSet(lua_State* L);
// The world managers (world_manager_commands.cpp).
int ScriptCmd_ClockSet(lua_State* L);
int ScriptCmd_ClockGet(lua_State* L);
int ScriptCmd_ClockSetTickRate(lua_State* L);
int ScriptCmd_PauseGameClock(lua_State* L);
int ScriptCmd_UnpauseGameClock(lua_State* L);
int ScriptCmd_ClockIsPaused(lua_State* L);
int ScriptCmd_WeatherSet(lua_State* L);
int ScriptCmd_WeatherRelease(lua_State* L);
int ScriptCmd_WeatherGet(lua_State* L);
int ScriptCmd_WeatherForceSnow(lua_State* L);
int ScriptCmd_ChapterGet(lua_State* L);
int ScriptCmd_FireCreate(lua_State* L);
int ScriptCmd_FireSetScale(lua_State* L);
int ScriptCmd_FireSetDamageRadius(lua_State* L);
int ScriptCmd_FireDestroy(lua_State* L);
int ScriptCmd_FireGetHealth(lua_State* L);
int ScriptCmd_EffectRegisterInArea(lua_State* L);
int ScriptCmd_EffectUnregisterInArea(lua_State* L);
int ScriptCmd_EffectCreate(lua_State* L);
int ScriptCmd_EffectSetPosition(lua_State* L);
int ScriptCmd_EffectSetDirection(lua_State* L);
int ScriptCmd_EffectSetSphereDirection(lua_State* L);
int ScriptCmd_EffectSetNightOnly(lua_State* L);
int ScriptCmd_EffectKill(lua_State* L);
int ScriptCmd_EffectSlowKill(lua_State* L);
int ScriptCmd_EffectIsRunning(lua_State* L);
int ScriptCmd_EffectAddWindowGlowInArea(lua_State* L);
int ScriptCmd_EffectTurnOnWindowGlowInArea(lua_State* L);
int ScriptCmd_EffectTurnOffWindowGlowInArea(lua_State* L);
int ScriptCmd_SplashScreenDisplay(lua_State* L);
int ScriptCmd_SplashScreenDisable(lua_State* L);
int ScriptCmd_PickupCreateXYZ(lua_State* L);
int ScriptCmd_PickupDelete(lua_State* L);
int ScriptCmd_PickupGetXYZ(lua_State* L);
int ScriptCmd_PickupIsPickedUp(lua_State* L);
int ScriptCmd_PickupRemoveAll(lua_State* L);
int ScriptCmd_PickupSetIgnoreRespawnDistance(lua_State* L);
int ScriptCmd_PickupCreatePoint(lua_State* L);
int ScriptCmd_PickupCreateFromPed(lua_State* L);
// A C++ loop inside a handler executes no Lua instructions and so costs nothing against the
// entry's budget by itself. Calling LuaChargeWorkOrFail before walking many elements accounts for
// them: 1000 elements charged at one unit each use 1000 of the default 10000000.
int ScriptCmd_PickupFindInArea(lua_State* L);
int ScriptCmd_PickupDestroyTypeInAreaXYZ(lua_State* L);
int ScriptCmd_PickupRequestModel(lua_State* L);
int ScriptCmd_PickupIsInAreaXYZ(lua_State* L);
int ScriptCmd_PickupMakeTargetable(lua_State* L);
int ScriptCmd_GetCurrentDay(lua_State* L);
int ScriptCmd_SetCurrentDay(lua_State* L);

// The HUD components' shared states and the pad's vibration.
int ScriptCmd_ToggleHUDComponentVisibility(lua_State* L);
int ScriptCmd_ToggleHUDComponentLocked(lua_State* L);
int ScriptCmd_ToggleHUDComponentFlashing(lua_State* L);
int ScriptCmd_HUDComponentGetVisibility(lua_State* L);
int ScriptCmd_HUDComponentGetFlashing(lua_State* L);
int ScriptCmd_HUDComponentGetLocked(lua_State* L);
int ScriptCmd_HUDSaveVisibility(lua_State* L);
int ScriptCmd_HUDRestoreVisibility(lua_State* L);
int ScriptCmd_HUDClearAllElements(lua_State* L);
int ScriptCmd_StartVibration(lua_State* L);
int ScriptCmd_StopVibration(lua_State* L);
int ScriptCmd_CounterMakeHUDVisible(lua_State* L);
int ScriptCmd_CounterSetIcon(lua_State* L);
int ScriptCmd_CounterSetText(lua_State* L);
int ScriptCmd_CounterClearText(lua_State* L);
int ScriptCmd_CounterClearIcon(lua_State* L);
int ScriptCmd_CounterSetMax(lua_State* L);
int ScriptCmd_CounterGetMax(lua_State* L);
int ScriptCmd_CounterGetCurrent(lua_State* L);
int ScriptCmd_CounterSetCurrent(lua_State* L);
int ScriptCmd_CounterIncrementCurrent(lua_State* L);
int ScriptCmd_CounterEnableRoll(lua_State* L);
int ScriptCmd_CounterUseMeter(lua_State* L);
int ScriptCmd_CounterSetTextColour(lua_State* L);
int ScriptCmd_CounterSetTextXYOffset(lua_State* L);
int ScriptCmd_HUDInventoryDisplayChange(lua_State* L);
int ScriptCmd_ObjTimerSetText(lua_State* L);
int ScriptCmd_PhotoSetValid(lua_State* L);
int ScriptCmd_PhotoIsSetValid(lua_State* L);
int ScriptCmd_PhotoHasBeenTaken(lua_State* L);
int ScriptCmd_PhotoShowExitString(lua_State* L);
int ScriptCmd_HUDPhotographySetColourUpgrade(lua_State* L);
int ScriptCmd_HUDPhotographySetSaveLevel1(lua_State* L);
int ScriptCmd_HUDPhotographySetSaveLevel2(lua_State* L);
int ScriptCmd_NewspaperMakeHUDVisible(lua_State* L);
int ScriptCmd_NewspaperSetPaperVisible(lua_State* L);
int ScriptCmd_NewspaperThrowPaper(lua_State* L);
int ScriptCmd_NewspaperSetMaxPapers(lua_State* L);
int ScriptCmd_NewspaperSetDeliveredPapers(lua_State* L);
int ScriptCmd_NewspaperAddDeliverdPaper(lua_State* L);
int ScriptCmd_NewspaperGetMaxPapers(lua_State* L);
int ScriptCmd_NewspaperGetNumDeliveredPapers(lua_State* L);
int ScriptCmd_MonitorSetText(lua_State* L);
int ScriptCmd_MonitorSetGreyed(lua_State* L);
int ScriptCmd_StruggleButtonSetText(lua_State* L);
int ScriptCmd_HUDDiaryVisible(lua_State* L);
int ScriptCmd_DoSocialErrands(lua_State* L);
int ScriptCmd_HUDSetNumGlobeKeys(lua_State* L);
int ScriptCmd_HUDSetNumFortuneTellerKeys(lua_State* L);
int ScriptCmd_HUDSetFightStyle(lua_State* L);
int ScriptCmd_ButtonHistorySetTimeDisplayed(lua_State* L);
int ScriptCmd_ButtonHistorySetNumButtonsDisplayed(lua_State* L);
int ScriptCmd_ButtonHistoryClearLine(lua_State* L);
int ScriptCmd_ButtonHistoryAddButton(lua_State* L);
int ScriptCmd_ButtonHistoryIgnoreController(lua_State* L);
int ScriptCmd_ButtonHistoryGetFromHistory(lua_State* L);
// The script or thread that supplied a function can end before the event arrives. LuaCallCallback
// returns false for a callback that is no longer live, so the code that fires it needs a defined
// outcome for that case.
int ScriptCmd_ButtonHistorySetCallbackCorrectButton(lua_State* L);
int ScriptCmd_ButtonHistorySetCallbackPassed(lua_State* L);
int ScriptCmd_ButtonHistorySetCallbackFailed(lua_State* L);
int ScriptCmd_ButtonHistoryClearSequence(lua_State* L);
int ScriptCmd_ButtonHistorySetSequenceTime(lua_State* L);
int ScriptCmd_ButtonHistoryAddSequence(lua_State* L);
// Handlers share one parameter list, so C++ overloading cannot separate variants of a command.
// Each variant needs a function name of its own, even where the only difference is in the
// arguments read from the stack.
int ScriptCmd_ButtonHistoryAddSequenceTimeInterval(lua_State* L);
int ScriptCmd_ButtonHistoryAddSequenceTimeIntervalCharge(lua_State* L);
int ScriptCmd_ButtonHistoryIgnoreSequence(lua_State* L);
int ScriptCmd_ButtonHistoryAddChargeText(lua_State* L);
int ScriptCmd_ButtonHistoryEnableActionTreeInput(lua_State* L);
int ScriptCmd_ButtonHistoryAddSequenceLocalText(lua_State* L);

int ScriptCmd_StruggleButtonSetButton(lua_State* L);
int ScriptCmd_StruggleButtonSetDisplay(lua_State* L);

// The sound effects, banks, pause, focus and fade switches.
int ScriptCmd_SoundPlay2D(lua_State* L);
int ScriptCmd_SoundCancelConversation(lua_State* L);
int ScriptCmd_SoundPlay3D(lua_State* L);
int ScriptCmd_SoundPlay3DIgnoreFade(lua_State* L);
int ScriptCmd_SoundLoopPlay2D(lua_State* L);
int ScriptCmd_SoundMakeEverythingCloser(lua_State* L);
int ScriptCmd_SoundBoxingCrowdSoundPlayBoo(lua_State* L);
int ScriptCmd_SoundLoadBank(lua_State* L);
int ScriptCmd_SoundEmitterStart(lua_State* L);
int ScriptCmd_SoundEmitterStop(lua_State* L);
int ScriptCmd_SoundEmitterEnable(lua_State* L);
int ScriptCmd_SoundBoxingCrowdSoundStart(lua_State* L);
int ScriptCmd_SoundBoxingCrowdSoundKill(lua_State* L);
int ScriptCmd_SoundBoxingCrowdSoundSetExcitementLevel(lua_State* L);
int ScriptCmd_SoundBoxingCrowdSoundPlayCheer(lua_State* L);
int ScriptCmd_SoundLoopPlay3D(lua_State* L);
int ScriptCmd_SoundLoopStop3D(lua_State* L);
int ScriptCmd_SoundLoopPlayOnProp(lua_State* L);
int ScriptCmd_SoundLoopPlayOnPed(lua_State* L);
int ScriptCmd_SoundStartFireAlarm(lua_State* L);
int ScriptCmd_SoundStopFireAlarm(lua_State* L);
int ScriptCmd_SoundSetScriptedAmbience(lua_State* L);
int ScriptCmd_SoundClearScriptedAmbience(lua_State* L);
int ScriptCmd_SoundStopAmbiences(lua_State* L);
int ScriptCmd_SoundRestartAmbiences(lua_State* L);
int ScriptCmd_SoundStopPA(lua_State* L);
int ScriptCmd_SoundRestartPA(lua_State* L);
int ScriptCmd_SoundMusicTobinComeToTheOfficePA(lua_State* L);
int ScriptCmd_SoundUnLoadBank(lua_State* L);
int ScriptCmd_SoundInitMixer(lua_State* L);
int ScriptCmd_SoundPause(lua_State* L);
int ScriptCmd_SoundContinue(lua_State* L);
int ScriptCmd_SoundSetAudioFocusPlayer(lua_State* L);
int ScriptCmd_SoundSetAudioFocusCamera(lua_State* L);
int ScriptCmd_SoundFadeWithCamera(lua_State* L);
int ScriptCmd_MusicFadeWithCamera(lua_State* L);
int ScriptCmd_CutsceneFadeWithCamera(lua_State* L);

// The stream commands.
int ScriptCmd_MusicAllowPlayDuringCutscenes(lua_State* L);
int ScriptCmd_SoundPreloadStreamNoLoop(lua_State* L);
int ScriptCmd_SoundPreloadStream(lua_State* L);
int ScriptCmd_SoundPlayPreloadedStream(lua_State* L);
// A script that repeats a query in a loop has to yield between tries. A loop that does not yield
// spends the budget of its entry, and once past it each further instruction raises an error, so
// catching the error in the script does not keep the loop going.
int ScriptCmd_SoundIsPreloadReady(lua_State* L);
int ScriptCmd_SoundPlayStreamNoLoop(lua_State* L);
int ScriptCmd_SoundPlayStream(lua_State* L);
int ScriptCmd_SoundPlayAmbience(lua_State* L);
int ScriptCmd_SoundStopStream(lua_State* L);
int ScriptCmd_SoundFadeoutStream(lua_State* L);
int ScriptCmd_SoundFadeoutAmbience(lua_State* L);
int ScriptCmd_SoundPlayInteractiveStream(lua_State* L);
int ScriptCmd_SoundPlayInteractiveStreamLocked(lua_State* L);
int ScriptCmd_SoundSetMidIntensityStream(lua_State* L);
int ScriptCmd_SoundSetHighIntensityStream(lua_State* L);
int ScriptCmd_SoundStopInteractiveStream(lua_State* L);
int ScriptCmd_SoundEnableInteractiveMusic(lua_State* L);
int ScriptCmd_SoundSetCurrentGoKartRace(lua_State* L);
// The kind taken by MissionEndStinger below is signed, so both ends of its range matter: -1 gives
// null just as 11 does. A caller must test the result before treating it as text.
int ScriptCmd_SoundPlayMissionEndMusic(lua_State* L);
// The mission-end stinger of a kind (0-10), null for another kind.
const char* MissionEndStinger(bool success, int32_t kind);

// The camera commands.
int ScriptCmd_CameraSetShot(lua_State* L);
int ScriptCmd_CameraHoldFadeout(lua_State* L);
int ScriptCmd_CameraFadeToSplashSetup(lua_State* L);
int ScriptCmd_CameraFadeToSplashStart(lua_State* L);
int ScriptCmd_CameraFade(lua_State* L);
int ScriptCmd_CameraSetWidescreen(lua_State* L);
int ScriptCmd_CameraSetPath(lua_State* L);
int ScriptCmd_CameraReturnToPlayer(lua_State* L);
int ScriptCmd_CameraLookAtPlayer(lua_State* L);
int ScriptCmd_CameraSetNearPlane(lua_State* L);
int ScriptCmd_CameraFollowPed(lua_State* L);
int ScriptCmd_CameraFollowEntity(lua_State* L);
int ScriptCmd_CameraLookAtObject(lua_State* L);
int ScriptCmd_CameraLookAtXYZ(lua_State* L);
int ScriptCmd_CameraSetSpeed(lua_State* L);
int ScriptCmd_CameraSetRotationSpeed(lua_State* L);
int ScriptCmd_CameraLookAtPath(lua_State* L);
int ScriptCmd_CameraLookAtPathSetSpeed(lua_State* L);
int ScriptCmd_CameraSetRelativePath(lua_State* L);
int ScriptCmd_CameraSetShotOnly(lua_State* L);
int ScriptCmd_FollowCamSetFightShot(lua_State* L);
int ScriptCmd_FollowCamDefaultFightShot(lua_State* L);
int ScriptCmd_FollowCamSetVehicleShot(lua_State* L);
int ScriptCmd_FollowCamDefaultVehicleShot(lua_State* L);
int ScriptCmd_CameraReset(lua_State* L);
int ScriptCmd_CameraResetToPosition(lua_State* L);
int ScriptCmd_CameraResetWithDirection2(lua_State* L);
int ScriptCmd_CameraResetWithDirection(lua_State* L);
int ScriptCmd_CameraAllowChange(lua_State* L);
int ScriptCmd_CameraAllowScriptedChange(lua_State* L);
int ScriptCmd_CameraGetFOV(lua_State* L);
int ScriptCmd_CameraSetFOV(lua_State* L);
int ScriptCmd_CameraDefaultFOV(lua_State* L);
int ScriptCmd_CameraSetConvCam(lua_State* L);
int ScriptCmd_CameraSetActive(lua_State* L);
int ScriptCmd_CameraGetActive(lua_State* L);
int ScriptCmd_CameraDebugActive(lua_State* L);
int ScriptCmd_CameraSetXYZ(lua_State* L);
int ScriptCmd_CameraMgrUpdate(lua_State* L);
int ScriptCmd_CameraGet169Mode(lua_State* L);
int ScriptCmd_CameraSetPlayerRelativePath(lua_State* L);
int ScriptCmd_CameraSetRotationLimit(lua_State* L);
int ScriptCmd_CameraSetRotationLimitRel(lua_State* L);
int ScriptCmd_CameraClearRotationLimit(lua_State* L);
int ScriptCmd_CameraSetSecondTarget(lua_State* L);
int ScriptCmd_CameraIsPointVisible(lua_State* L);
int ScriptCmd_CameraFadeToSplashEnd(lua_State* L);

// The player commands: creation, position, control and vehicles.
int ScriptCmd_PlayerClearLastVehicle(lua_State* L);
int ScriptCmd_PlayerCreateXYZ(lua_State* L);
int ScriptCmd_PlayerSetPosXYZ(lua_State* L);
int ScriptCmd_PlayerSetPosXYZArea(lua_State* L);
int ScriptCmd_PlayerSetPosPoint(lua_State* L);
int ScriptCmd_PlayerSetPosPointArea(lua_State* L);
int ScriptCmd_PlayerSetPosSimple(lua_State* L);
int ScriptCmd_PlayerGetPosXYZ(lua_State* L);
int ScriptCmd_PlayerFaceHeading(lua_State* L);
// In Lua only nil and false count as false. lua_toboolean therefore reports 1 for the number 0,
// and a handler that wants 0 to mean off has to check for a number and compare its value.
int ScriptCmd_PlayerSetControl(lua_State* L);
int ScriptCmd_PlayerStopAllActionControllers(lua_State* L);
int ScriptCmd_PlayerLockButtonInputsExcept(lua_State* L);
int ScriptCmd_PlayerIgnoreTargeting(lua_State* L);
int ScriptCmd_PlayerWeaponHudLock(lua_State* L);
int ScriptCmd_PlayerSetEnableFirstPerson(lua_State* L);
int ScriptCmd_PlayerGetPedIndex(lua_State* L);
int ScriptCmd_PlayerIsInAreaXYZ(lua_State* L);
int ScriptCmd_PlayerIsInAreaObject(lua_State* L);
int ScriptCmd_PlayerIsInTrigger(lua_State* L);
// The same rule applies to answers: if a handler pushes the number 0 to mean no, the script's "if
// f() then" still takes the branch. Yes-or-no results should go back as booleans.
int ScriptCmd_PlayerIsInVehicle(lua_State* L);
int ScriptCmd_PlayerIsInAnyVehicle(lua_State* L);
int ScriptCmd_PlayerDetachFromVehicle(lua_State* L);
int ScriptCmd_PlayerDismountBike(lua_State* L);
int ScriptCmd_PlayerPutOnBike(lua_State* L);
int ScriptCmd_PlayerGetBikeId(lua_State* L);
int ScriptCmd_PlayerGetLastBikeId(lua_State* L);
int ScriptCmd_PlayerFixToBackOfVehicle(lua_State* L);
int ScriptCmd_PlayerSetTakeDamageWhenAttachedToVehicle(lua_State* L);
int ScriptCmd_PlayerActivateCombatSphere(lua_State* L);
int ScriptCmd_PlayerSwapModel(lua_State* L);
int ScriptCmd_PlayerSetWeapon(lua_State* L);
int ScriptCmd_PlayerHasWeapon(lua_State* L);
int ScriptCmd_PlayerGetNumberOfItemsAllowed(lua_State* L);
int ScriptCmd_GetRequestedSubMPGame(lua_State* L);
int ScriptCmd_SystemShouldMovePlayer(lua_State* L);
int ScriptCmd_SystemResetShouldMovePlayer(lua_State* L);
int ScriptCmd_SystemGetSavedPositionInformation(lua_State* L);
int ScriptCmd_IsInTitleMenu(lua_State* L);
int ScriptCmd_SystemEnableFrontEndAndSelectScreens(lua_State* L);
int ScriptCmd_DemoBuildGetSelectedMission(lua_State* L);
int ScriptCmd_IsDemoBuildEnabled(lua_State* L);
int ScriptCmd_SystemAllowMissionManagerToForceRunMissions(lua_State* L);
int ScriptCmd_SystemShouldEndScript(lua_State* L);
int ScriptCmd_SystemMarkCollisionForExclusion(lua_State* L);
int ScriptCmd_ReadyToLoad(lua_State* L);
int ScriptCmd_SystemIsReady(lua_State* L);
int ScriptCmd_HasStoryModeBeenSelected(lua_State* L);
int ScriptCmd_SystemBustedAreaTransitionHandled(lua_State* L);
int ScriptCmd_DemoBuildReturnToMain(lua_State* L);
// Memory allocated on a script's behalf is charged at 64 bytes per unit, so 6400 bytes cost 100
// units. Whole-number division gives 0 for 63 bytes, so many small allocations need to be added
// up, or rounded up, before charging.
int ScriptCmd_DebugLogMemStats(lua_State* L);
int ScriptCmd_LogLoad(lua_State* L);
int ScriptCmd_zmDumpMemUsage(lua_State* L);
int ScriptCmd_zmDumpRunTimeMetrics(lua_State* L);

// The HUD commands on the screen as a whole.
int ScriptCmd_SetScreenFadeValue(lua_State* L);
int ScriptCmd_HUDSetEnableInputIgnoredDisplay(lua_State* L);

// The weapon commands.
int ScriptCmd_WeaponSetRangeMultiplier(lua_State* L);
// The player's record and the school rules (gameplay_record_commands.cpp).
int ScriptCmd_PlayerSetHighRisk(lua_State* L);
int ScriptCmd_PlayerSetClassSkipCount(lua_State* L);
int ScriptCmd_PlayerUnlockUpgrade(lua_State* L);
int ScriptCmd_PlayerHasUnlockedUpgrade(lua_State* L);
int ScriptCmd_AreaSetPunishmentAlertLevels(lua_State* L);
int ScriptCmd_AreaResetPunishmentAlertLevels(lua_State* L);
int ScriptCmd_AreaSetPunishmentPedType(lua_State* L);
int ScriptCmd_AreaResetPunishmentPedTypes(lua_State* L);
int ScriptCmd_GameGetPedStat(lua_State* L);
int ScriptCmd_GameSetPedStat(lua_State* L);
int ScriptCmd_StatSetAsInt(lua_State* L);
int ScriptCmd_StatSetAsFloat(lua_State* L);
// The int readers clamp, so a script passing 1e10 hands the handler 2147483647. Adding that to a
// stored 1 overflows a signed 32-bit int, which is undefined in C++; do such a sum in 64 bits and
// bring it back into range before storing.
int ScriptCmd_StatAddToInt(lua_State* L);
int ScriptCmd_StatAddToFloat(lua_State* L);
int ScriptCmd_StatGetAsInt(lua_State* L);
int ScriptCmd_StatGetAsFloat(lua_State* L);
int ScriptCmd_StatLayoutAddGroup(lua_State* L);
int ScriptCmd_StatLayoutAddHeading(lua_State* L);
int ScriptCmd_StatLayoutAddStat(lua_State* L);
int ScriptCmd_StatGetNumLayoutItems(lua_State* L);
int ScriptCmd_StatUpdatePrincipalStats(lua_State* L);
int ScriptCmd_StatGetPrincipalDiffAsInt(lua_State* L);
int ScriptCmd_StatGetPrincipalDiffAsFloat(lua_State* L);
int ScriptCmd_StatSetIsTrackingEnabled(lua_State* L);
int ScriptCmd_StatResetAll(lua_State* L);
int ScriptCmd_StatGetGameCompletion(lua_State* L);
int ScriptCmd_BulletinSetupTexture(lua_State* L);
// LuaCopyString returns false both for an argument of the wrong type and for text that was cut, so
// false alone does not mean an empty buffer. An 8-byte buffer given "playground" has room for
// seven characters and the terminator, and ends up holding "playgro".
int ScriptCmd_BulletinSetupMessage(lua_State* L);
