#pragma once
// The ped commands that form and break ally pairs, steer a ped's social
// wishes and emotions, set up the gift it asks for and make one ped guard
// another. They keep no state of their own.
extern "C" {
#include <lua.h>
}

int ScriptCmd_PedRecruitAlly(lua_State* L);
int ScriptCmd_PedDismissAlly(lua_State* L);
int ScriptCmd_PedDismissAllAllies(lua_State* L);
int ScriptCmd_PedSetAllyAutoEngage(lua_State* L);
int ScriptCmd_PedSetAllyJump(lua_State* L);
int ScriptCmd_PedSetAllyBehaviour(lua_State* L);
int ScriptCmd_PedHasAlly(lua_State* L);
int ScriptCmd_PedHasAllyLeader(lua_State* L);
int ScriptCmd_PedHasAllyFollower(lua_State* L);
int ScriptCmd_PedGetAllyLeader(lua_State* L);
int ScriptCmd_PedGetAllyFollower(lua_State* L);
int ScriptCmd_PedIsSocializing(lua_State* L);
int ScriptCmd_PedIsWantingToSocialize(lua_State* L);
int ScriptCmd_PedGetEmotionTowardsPed(lua_State* L);
int ScriptCmd_PedSetEmotionTowardsPed(lua_State* L);
int ScriptCmd_PedSetWantsToSocializeWithPed(lua_State* L);
int ScriptCmd_PedStopSocializing(lua_State* L);
int ScriptCmd_PedSetRequiredGift(lua_State* L);
int ScriptCmd_PedHasReceivedGift(lua_State* L);
int ScriptCmd_PedEnableGiftRequirement(lua_State* L);
int ScriptCmd_PedGuardPed(lua_State* L);
int ScriptCmd_PedClearGuard(lua_State* L);
