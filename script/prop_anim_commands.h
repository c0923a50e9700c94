#pragma once
// The animated props' streaming, creation and area sets, their damage,
// targeting, health bar and light, door sweeps, action nodes, positions and
// sockets, and their paths and turns, for scripts. The selector and the
// simpler state commands are in prop_commands.h.
#include <cstdint>

extern "C" {
#include <lua.h>
}

class CEntity;

int ScriptCmd_PAnimModelNeeded(lua_State* L);
int ScriptCmd_PAnimRequest(lua_State* L);
int ScriptCmd_PAnimCreate(lua_State* L);
int ScriptCmd_PAnimForceCreate(lua_State* L);
int ScriptCmd_PAnimAreaProps(lua_State* L);
int ScriptCmd_PAnimEnableStreaming(lua_State* L);
int ScriptCmd_PAnimTypeSetPickupListOverride(lua_State* L);
int ScriptCmd_PAnimIsUsed(lua_State* L);
int ScriptCmd_PAnimNumDestroyed(lua_State* L);
int ScriptCmd_PAnimDestroyedByPed(lua_State* L);
int ScriptCmd_PAnimOverrideDamage(lua_State* L);
int ScriptCmd_PAnimOverrideMinDamage(lua_State* L);
int ScriptCmd_PAnimResetAllDamageable(lua_State* L);
int ScriptCmd_PAnimMakeTargetable(lua_State* L);
int ScriptCmd_PAnimMakeVisuallyTargetable(lua_State* L);
int ScriptCmd_PAnimShowHealthBar(lua_State* L);
int ScriptCmd_PAnimHideHealthBar(lua_State* L);
int ScriptCmd_PAnimSetPulsateLight(lua_State* L);
int ScriptCmd_PAnimBreakLight(lua_State* L);
int ScriptCmd_PAnimOpenDoors(lua_State* L);
int ScriptCmd_PAnimIsPlaying(lua_State* L);
int ScriptCmd_PAnimIsPlayingNode(lua_State* L);
int ScriptCmd_PAnimSetActionNode(lua_State* L);
int ScriptCmd_PAnimGetPosition(lua_State* L);
int ScriptCmd_PAnimGetSocketXYZ(lua_State* L);
int ScriptCmd_PAnimGetPoolIndex(lua_State* L);
int ScriptCmd_PAnimFollowPath(lua_State* L);
int ScriptCmd_PAnimFollowPathReset(lua_State* L);
int ScriptCmd_PAnimStopFollowPath(lua_State* L);
int ScriptCmd_PAnimSetPathFollowSpeed(lua_State* L);
int ScriptCmd_PAnimGetPathFollowSpeed(lua_State* L);
int ScriptCmd_PAnimFollowPathSoundLoop(lua_State* L);
int ScriptCmd_PAnimRotate(lua_State* L);
int ScriptCmd_PAnimClearWhenDoneRotation(lua_State* L);
int ScriptCmd_IsPathDone(lua_State* L);

// The script function a prop's follow record keeps (tests and the state
// reset); false when the record keeps none.
bool PropPathCallbackSet(const CEntity* entity);
void ResetPropPathCallbacks();
// Calls the function of the record's slot value (1-based) with the prop's
// handle, the path and the point passed; nothing when none is kept.
void CallPropPathCallback(int32_t slot, int32_t handle, int32_t path, int32_t point);
