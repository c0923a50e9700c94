#pragma once
// Game events handed to script callbacks: two global lists and the keyed
// tables (name keys, peds, props, triggers in two tables). Each dispatch
// returns true when at least one callback ran.
#include <cstdint>

extern "C" {
#include <lua.h>
}

enum ScriptEventTable : int {
  kEventHash = 0,
  kEventPed = 1,
  kEventProp = 2,
  kEventTrigger0 = 3,
  kEventTrigger1 = 4
};
constexpr int kGlobalEventCount = 9;
constexpr int kEventTableBaseRecords = 10;

bool ScriptEventPedEnteredTrigger(int32_t triggerIndex, void* trigger, int32_t pedHandle,
                                  bool isPlayer);
bool ScriptEventPedInTrigger(int32_t triggerIndex, void* trigger, int32_t pedHandle);
bool ScriptEventPedLeftTrigger(int32_t triggerIndex, void* trigger, int32_t pedHandle,
                               bool isPlayer);
bool ScriptEventProjectileInTrigger(int32_t triggerIndex, void* trigger, int32_t modelIndex);
bool ScriptEventPedDamaged(void* ped, int32_t pedHandle, int32_t sourceHandle);
bool ScriptEventSpeech(int32_t speakerHandle, const char* speechEventName, int32_t number,
                       int32_t extra);
// Props: `nameKey` the prop's own key; `triggerKey` 0 when the prop has no
// trigger (then the first argument is the prop's key).
bool ScriptEventPropCreated(void* prop, uint32_t nameKey, uint32_t triggerKey,
                            int32_t triggerIndex);
bool ScriptEventPropBroken(void* prop, uint32_t nameKey, uint32_t triggerKey, int32_t triggerIndex);
bool ScriptEventPropUsed(void* prop, uint32_t nameKey, uint32_t triggerKey, int32_t triggerIndex);
bool ScriptEventDoorOpened(void* prop, uint32_t nameKey, uint32_t triggerKey, int32_t triggerIndex);
bool ScriptEventDoorClosed(void* prop, uint32_t nameKey, uint32_t triggerKey, int32_t triggerIndex);
bool ScriptEventObjectFromDummy(uint32_t nameKey, int32_t objectHandle);
bool ScriptEventObjectDestroyed(uint32_t nameKey, int32_t objectHandle);
bool ScriptEventWalkableMesh(uint32_t modelKey);

void RemoveScriptEventHandlers(int32_t scriptId);
void RemovePropEventHandlers(void* prop);
void RemoveTriggerEventHandlers(void* trigger);
// Visits each trigger either trigger table holds handlers for, once.
void ForEachHandledTrigger(void (*visit)(const void* trigger, void* context), void* context);
// Drops every record of a keyed table (0 hash, 1 ped, 2 prop, 3 both
// trigger tables), releasing their callbacks.
void ReleaseEventTable(int table);
void ResetScriptEvents();
// Records in a keyed table; live global handlers in a list (tests).
int EventTableRecordCount(int table);
int GlobalEventHandlerCount(int list);

// The registration commands (table 56).
int ScriptCmd_RegisterGlobalEventHandler(lua_State* L);
int ScriptCmd_RegisterHashEventHandler(lua_State* L);
int ScriptCmd_RegisterPedEventHandler(lua_State* L);
int ScriptCmd_RegisterPropEventHandler(lua_State* L);
int ScriptCmd_RegisterTriggerEventHandler(lua_State* L);
int ScriptCmd_SetNumberOfHandledHashEventObjects(lua_State* L);
int ScriptCmd_SetNumberOfHandledPedEventObjects(lua_State* L);
int ScriptCmd_SetNumberOfHandledPropEventObjects(lua_State* L);
int ScriptCmd_SetNumberOfHandledTriggerEventObjects(lua_State* L);
