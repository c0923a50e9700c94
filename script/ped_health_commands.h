#pragma once
// The ped commands on health, damage and the hit record, the special meter,
// statistics and money, the weapons a ped carries, its flag table, and the
// HUD's secondary bar that shows a ped's health. They keep no state of
// their own: everything lives in the ped, its inventory or the HUD.
extern "C" {
#include <lua.h>
}

int ScriptCmd_PedShowHealthBar(lua_State* L);
int ScriptCmd_PedHideHealthBar(lua_State* L);
int ScriptCmd_PedShowHealthBarInFPmode(lua_State* L);
int ScriptCmd_PedSetHealthBarQuiet(lua_State* L);
int ScriptCmd_ShowGeneralHealthBar(lua_State* L);
int ScriptCmd_SetGeneralHealthBar(lua_State* L);
int ScriptCmd_HideGeneralHealthBar(lua_State* L);
int ScriptCmd_PedGetMaxHealth(lua_State* L);
int ScriptCmd_PedSetMaxHealth(lua_State* L);
int ScriptCmd_PedGetHealth(lua_State* L);
int ScriptCmd_PedSetHealth(lua_State* L);
int ScriptCmd_PedSetMinHealth(lua_State* L);
int ScriptCmd_PedSetPunishmentPoints(lua_State* L);
int ScriptCmd_PedIsDead(lua_State* L);
int ScriptCmd_PedIsHit(lua_State* L);
int ScriptCmd_PedGetWhoHitMeLast(lua_State* L);
int ScriptCmd_PedGetVehicleWhoHitMeLast(lua_State* L);
int ScriptCmd_PedSetHitRecordDamage(lua_State* L);
int ScriptCmd_PedGetHitRecordDamage(lua_State* L);
int ScriptCmd_PedApplyDamage(lua_State* L);
int ScriptCmd_PedPlayHitReaction(lua_State* L);
int ScriptCmd_PedSetInvulnerable(lua_State* L);
int ScriptCmd_PedSetInvulnerableToPlayer(lua_State* L);
int ScriptCmd_PedSetRemoveOwnedProj(lua_State* L);
int ScriptCmd_PedSetCheering(lua_State* L);
int ScriptCmd_PedMakeTargetable(lua_State* L);
int ScriptCmd_PedSetSpecialRate(lua_State* L);
int ScriptCmd_PedSetSpecial(lua_State* L);
int ScriptCmd_PedGetSpecial(lua_State* L);
int ScriptCmd_PedOverrideStat(lua_State* L);
int ScriptCmd_PedSetMoney(lua_State* L);
int ScriptCmd_PedGetMoney(lua_State* L);
int ScriptCmd_PedSetWeapon(lua_State* L);
int ScriptCmd_PedSetWeaponNow(lua_State* L);
int ScriptCmd_PedClearWeapon(lua_State* L);
int ScriptCmd_PedDestroyWeapon(lua_State* L);
int ScriptCmd_PedClearAllWeapons(lua_State* L);
int ScriptCmd_PedSetFlag(lua_State* L);
int ScriptCmd_PedGetFlag(lua_State* L);
int ScriptCmd_PedSetEntityFlag(lua_State* L);
