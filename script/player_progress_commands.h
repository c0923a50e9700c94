#pragma once
// The player commands on its health and states, money, punishment points,
// class grades, the reward store and its social actions against peds. The
// player is the player slot's ped; with none, questions answer none and
// actions do nothing.
extern "C" {
#include <lua.h>
}

int ScriptCmd_PlayerGetHealth(lua_State* L);
int ScriptCmd_PlayerSetHealth(lua_State* L);
int ScriptCmd_PlayerSetInvulnerable(lua_State* L);
int ScriptCmd_PlayerKilled(lua_State* L);
int ScriptCmd_PlayerFellAsleep(lua_State* L);
int ScriptCmd_PlayerSuppressFailDisplayOnDeath(lua_State* L);
int ScriptCmd_PlayerChangePhysicalState(lua_State* L);
int ScriptCmd_PlayerGetPhysicalState(lua_State* L);
int ScriptCmd_PlayerResetPhysicalState(lua_State* L);
int ScriptCmd_PlayerRefreshPhysicalState(lua_State* L);
int ScriptCmd_PlayerIsInStealthProp(lua_State* L);
int ScriptCmd_PlayerDoneLoading(lua_State* L);
int ScriptCmd_PlayerRecordAttackTime(lua_State* L);
int ScriptCmd_PlayerAddMoney(lua_State* L);
int ScriptCmd_PlayerGetMoney(lua_State* L);
int ScriptCmd_PlayerSetMoney(lua_State* L);
int ScriptCmd_PlayerGetPunishmentPoints(lua_State* L);
int ScriptCmd_PlayerSetPunishmentPoints(lua_State* L);
int ScriptCmd_PlayerIncPunishmentPoints(lua_State* L);
int ScriptCmd_PlayerSetMinPunishmentPoints(lua_State* L);
int ScriptCmd_PlayerScalePunishmentPoints(lua_State* L);
int ScriptCmd_PlayerGetNumTimesBusted(lua_State* L);
int ScriptCmd_DetentionMeterSetVisibility(lua_State* L);
int ScriptCmd_PlayerSetGrade(lua_State* L);
int ScriptCmd_AwardAchievement(lua_State* L);
int ScriptCmd_PlayerClearRewardStore(lua_State* L);
int ScriptCmd_PlayerSocialOverrideLoad(lua_State* L);
int ScriptCmd_PlayerSocialEnableOverrideAgainstPed(lua_State* L);
int ScriptCmd_PlayerSocialDisableActionAgainstPed(lua_State* L);
int ScriptCmd_PlayerRegisterSocialCallbackVsPed(lua_State* L);
