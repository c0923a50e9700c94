/*
 * Declares the functions Lua scripts call to control how a ped fights. All have the signature Lua
 * needs for a C function: arguments are read from the lua_State, and the return value is the
 * number of results pushed. For some the order of calls counts: a cover order has to be current
 * before its callback is set, and a snapshot has to be saved before it can be restored.
 */
#pragma once
// The ped commands for combat orders against the player, cars and props,
// targets and the combat zones of a target, the weapons and ammunition a
// ped holds, snapshots of its inventory, and how much damage it deals and
// takes.
extern "C" {
#include <lua.h>
}

int ScriptCmd_PedAttackPlayer(lua_State* L);
int ScriptCmd_PedAttackCar(lua_State* L);
int ScriptCmd_PedAttackNearestCar(lua_State* L);
int ScriptCmd_PedFlee(lua_State* L);
int ScriptCmd_PedRooftopAttacker(lua_State* L);
int ScriptCmd_PedBikeBrawl(lua_State* L);
int ScriptCmd_PedAutoCover(lua_State* L);
int ScriptCmd_PedAddCover(lua_State* L);
int ScriptCmd_PedCoverSet(lua_State* L);
int ScriptCmd_PedCoverSetFromProfile(lua_State* L);
int ScriptCmd_PedCoverSetOnCoverCallback(lua_State* L);
int ScriptCmd_PedTargetVehicle(lua_State* L);
int ScriptCmd_PedTargetPAnim(lua_State* L);
int ScriptCmd_PedSetGrappleTarget(lua_State* L);
int ScriptCmd_PedIsTargetable(lua_State* L);
int ScriptCmd_PedIsInCombat(lua_State* L);
int ScriptCmd_PedHasAggressed(lua_State* L);
int ScriptCmd_PedClearHasAggressed(lua_State* L);
int ScriptCmd_PedSetProjDest(lua_State* L);
int ScriptCmd_PedSetProjectileLifetime(lua_State* L);
int ScriptCmd_PedGetLastHitWeapon(lua_State* L);
int ScriptCmd_PedClearHitRecord(lua_State* L);
int ScriptCmd_PedSetCombatZoneMask(lua_State* L);
// Changes the ped and also answers: true if a zone took it.
int ScriptCmd_PedJoinCombatZone(lua_State* L);
int ScriptCmd_PedLeaveCombatZone(lua_State* L);
int ScriptCmd_PedHasWeapon(lua_State* L);
int ScriptCmd_PedGetWeapon(lua_State* L);
int ScriptCmd_PedGetAmmoCount(lua_State* L);
// Acts only while the ped holds the named model.
int ScriptCmd_PedSetWeaponFlag(lua_State* L);
int ScriptCmd_PedSaveWeaponInventorySnapshot(lua_State* L);
int ScriptCmd_PedRestoreWeaponInventorySnapshot(lua_State* L);
int ScriptCmd_PedDeleteWeaponInventorySnapshot(lua_State* L);
// Pushes nothing for an unresolved ped.
int ScriptCmd_PedGetDamageGivenMultiplier(lua_State* L);
int ScriptCmd_PedSetDamageGivenMultiplier(lua_State* L);
int ScriptCmd_PedGetDamageTakenMultiplier(lua_State* L);
int ScriptCmd_PedSetDamageTakenMultiplier(lua_State* L);
int ScriptCmd_PedSetNoDamageNextFall(lua_State* L);
int ScriptCmd_PedSetImmortalFlag(lua_State* L);
int ScriptCmd_PedOnBikePathSmoothing(lua_State* L);
int ScriptCmd_PedGetImmortalFlag(lua_State* L);
