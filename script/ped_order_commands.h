#pragma once
// The ped commands that give combat and ball-game orders, manage the
// objective queue, targets, focus and the ignore list, put peds to sleep,
// and set how factions and single peds feel about each other.
#include <cstdint>

extern "C" {
#include <lua.h>
}

class CPed;
class Objective;

// Adds the order to the ped's queue, at the head with `front`; an order the
// ped cannot take (no AI record) is deleted. False when it was not queued.
bool QueuePedOrder(CPed* ped, Objective* order, bool front);
// The attack level two flags give: (true, true) 2, (true, false) 3,
// (false, true) 0, (false, false) 1.
int32_t AttackLevelFromFlags(bool a, bool b);

int ScriptCmd_PedAttack(lua_State* L);
int ScriptCmd_PedAttackProp(lua_State* L);
int ScriptCmd_PedAttackPropOffset(lua_State* L);
int ScriptCmd_PedLockTarget(lua_State* L);
int ScriptCmd_PedPlayCatch(lua_State* L);
int ScriptCmd_PedPassBall(lua_State* L);
int ScriptCmd_PedReceiveBall(lua_State* L);
int ScriptCmd_PedClearObjectives(lua_State* L);
int ScriptCmd_PedClearObjective(lua_State* L);
int ScriptCmd_PedRemoveCurrentObjective(lua_State* L);
int ScriptCmd_PedSetFocus(lua_State* L);
int ScriptCmd_PedClearFocus(lua_State* L);
int ScriptCmd_PedGetTargetPed(lua_State* L);
int ScriptCmd_PedGetGrappleTargetPed(lua_State* L);
int ScriptCmd_PedAddPedToIgnoreList(lua_State* L);
int ScriptCmd_PedRemovePedFromIgnoreList(lua_State* L);
int ScriptCmd_PedIgnoreAttacks(lua_State* L);
int ScriptCmd_PedIgnoreAttackCone(lua_State* L);
int ScriptCmd_PedSetMinEngage(lua_State* L);
int ScriptCmd_PedSetNumCombatants(lua_State* L);
int ScriptCmd_PedRestoreNumCombatants(lua_State* L);
int ScriptCmd_PedSetAsleep(lua_State* L);
int ScriptCmd_PedSetGlobalSleep(lua_State* L);
int ScriptCmd_PedSetAIButes(lua_State* L);
int ScriptCmd_PedSetTypeToTypeAttitude(lua_State* L);
int ScriptCmd_PedSetDefaultTypeToTypeAttitude(lua_State* L);
int ScriptCmd_PedResetTypeAttitudesToDefault(lua_State* L);
int ScriptCmd_PedGetTypeToTypeAttitude(lua_State* L);
int ScriptCmd_PedSetGlobalAttitude_Rumble(lua_State* L);
int ScriptCmd_PedSetGlobalAttitude_IgnoreTruants(lua_State* L);
int ScriptCmd_PedSetPedToTypeAttitude(lua_State* L);
int ScriptCmd_PedGetPedToTypeAttitude(lua_State* L);
int ScriptCmd_PedResetAttitudes(lua_State* L);
int ScriptCmd_PedSetFaction(lua_State* L);
int ScriptCmd_PedGetFaction(lua_State* L);
