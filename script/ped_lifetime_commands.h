#pragma once
// The ped commands that stream models, find, spawn, hand over and delete
// peds, steer their action trees and ask what those trees play.
#include <cstdint>

extern "C" {
#include <lua.h>
}

#include "app/core/vector.h"
#include "gameplay/mission_triggers.h"

class ActionNode;
class CPed;

// The node at `path`; when there is none and `file` is given and not in the
// action-tree file list, the file is loaded and the path looked up again.
ActionNode* FindOrLoadActionNode(const char* path, const char* file);
// Points a file-reference node at another tree file and binds it again;
// false (nothing changed) for another kind of node.
bool RebindFileReference(ActionNode* node, const char* file);
// Records the top-level tree of `node` for the current script, unless the
// ped's model names the same file, the tree is already listed or no script
// is current.
void RecordTreeForScript(const CPed* ped, ActionNode* node, const char* file);

int ScriptCmd_RequestModel(lua_State* L);
int ScriptCmd_PedRequestModel(lua_State* L);
int ScriptCmd_WeaponRequestModel(lua_State* L);
int ScriptCmd_WeaponGetType(lua_State* L);
int ScriptCmd_ModelNotNeeded(lua_State* L);
int ScriptCmd_PedGetRandomModelId(lua_State* L);
int ScriptCmd_PedSetSeasonalModels(lua_State* L);
int ScriptCmd_PedFindRandomPed(lua_State* L);
int ScriptCmd_PedSpawnRandomPed(lua_State* L);
int ScriptCmd_PedAreaClearOfPedsInXYZ(lua_State* L);
int ScriptCmd_PedFindAmbientPedOfModelID(lua_State* L);
int ScriptCmd_PedCharacterTrigger(lua_State* L);
int ScriptCmd_PedCharacterTriggerDelete(lua_State* L);
int ScriptCmd_PedDelete(lua_State* L);
int ScriptCmd_PedSwapModel(lua_State* L);
int ScriptCmd_PedIsValid(lua_State* L);
int ScriptCmd_PedIsPlayer(lua_State* L);
int ScriptCmd_PedIsModel(lua_State* L);
int ScriptCmd_PedMakeAmbient(lua_State* L);
int ScriptCmd_PedMakeAmbientKeepResources(lua_State* L);
int ScriptCmd_PedMakeMissionChar(lua_State* L);
int ScriptCmd_PedDontCleanup(lua_State* L);
int ScriptCmd_PedSetAnim(lua_State* L);
int ScriptCmd_PedSetMissionCritical(lua_State* L);
int ScriptCmd_PedSetStatsType(lua_State* L);
int ScriptCmd_SetupPedObject(lua_State* L);
int ScriptCmd_LoadActionTree(lua_State* L);
int ScriptCmd_Load(lua_State* L);
int ScriptCmd_UnLoadBranch(lua_State* L);
int ScriptCmd_PedOverrideActionTreeReference(lua_State* L);
int ScriptCmd_PedSetAITree(lua_State* L);
int ScriptCmd_PedSetActionTree(lua_State* L);
int ScriptCmd_PedSetTaskNode(lua_State* L);
int ScriptCmd_PedSetActionNode(lua_State* L);
int ScriptCmd_PedActionControllerUpdate(lua_State* L);
int ScriptCmd_PedIsCurrentAnim(lua_State* L);
int ScriptCmd_PedIsAnimFlagSet(lua_State* L);
int ScriptCmd_PedIsPlaying(lua_State* L);
int ScriptCmd_PedIsDoingTask(lua_State* L);
int ScriptCmd_PedMePlaying(lua_State* L);
int ScriptCmd_PedGetNodeTime(lua_State* L);
int ScriptCmd_PedAlwaysUpdateAnimation(lua_State* L);
int ScriptCmd_PedSetFightingSystem(lua_State* L);
int ScriptCmd_PedSetControllerID(lua_State* L);
int ScriptCmd_PedSetAlpha(lua_State* L);
int ScriptCmd_ConversationMovePeds(lua_State* L);
int ScriptCmd_PedStartConversation(lua_State* L);
int ScriptCmd_PedInConversation(lua_State* L);
int ScriptCmd_DebugMemCheck(lua_State* L);

class CPed;
// The player hurt a mission-critical ped that asked to be told: its callback
// runs at the scripts' next step, never inside the hit (a callback may delete
// the ped). Up to 16 peds wait; a ped already waiting is not queued twice.
void QueueMissionCriticalCall(CPed* ped);
// Each waiting ped still critical, still asking and still holding its
// callback is called with its handle; the list is then empty.
void RunMissionCriticalCalls();
void ResetMissionCriticalCalls();
struct ObjectiveCallbackSlot;
// A ped's death callback handed over as it fell due (the slot is emptied):
// it runs at the scripts' next step with the handle the ped had, though the
// ped may be gone by then, and is let go. Up to 16 wait; past that one is let
// go uncalled with a log line.
void QueueDeathCallback(ObjectiveCallbackSlot& slot, CPed* ped);
void RunDeathCallbacks();
// Lets go of every waiting callback uncalled.
void ResetDeathCallbacks();
