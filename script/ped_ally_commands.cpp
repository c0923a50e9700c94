/*
 * Lets Lua scripts pair peds as leader and follower, steer how they feel about each other, ask for
 * gifts and set guards. A command resolves its ped handles with ScriptPedArg first, then writes to
 * the ped, to its CPedAllyInfo or through the AI service. A setter skips a ped it cannot resolve,
 * while a query still pushes false or 0, so the script gets its one result either way.
 */
#include "script/ped_ally_commands.h"

#include <cstdint>

#include "ai/population/ped_ally.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "services/ai_service.h"
#include "story/missions/gift_requirements.h"

namespace {
constexpr int32_t kDefaultAllyState = 1;
constexpr int32_t kDefaultSocialRequest = 25;
// Emotions run 0 (aggressive) to 8 (very friendly).
constexpr int32_t kEmotionCount = 9;

// Null can mean no ped or no ally record; the queries below answer false or 0 for both.
const CPedAllyInfo* AllyOf(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  return ped ? FindPedAllyInfo(ped) : nullptr;
}

int PushHandle(lua_State* L, const CPed* ped) {
  LuaPushInt(L, ped ? ScriptHandleOfPed(ped) : 0);
  return 1;
}

// Either ped may be null, so the one that still exists is updated when its partner is gone.
void SetPartnerFlags(CPed* a, CPed* b, bool on) {
  if (a) a->partnerFlag = on ? 1 : 0;
  if (b) b->partnerFlag = on ? 1 : 0;
}
}  // namespace

// --- Allies ------------------------------------------------------------------

int ScriptCmd_PedRecruitAlly(lua_State* L) {
  CPed* leader = ScriptPedArg(L, 0);
  CPed* follower = ScriptPedArg(L, 1);
  // A ped cannot lead itself; returning here also leaves the partner flags alone.
  if (!leader || !follower || leader == follower) return 0;
  if (CPedAllyInfo* ally = GetPedAllyInfo(leader)) ally->RecruitAlly(follower, true);
  // The flags change only when there are exactly three arguments. A call with two leaves them as
  // they were, unlike PedDismissAlly, which then clears them.
  if (LuaGetArgCount(L) == 3) SetPartnerFlags(leader, follower, LuaGetBool(L, 2));
  return 0;
}

int ScriptCmd_PedDismissAlly(lua_State* L) {
  CPed* leader = ScriptPedArg(L, 0);
  CPed* follower = ScriptPedArg(L, 1);
  if (leader && follower)
    if (CPedAllyInfo* ally = FindPedAllyInfo(leader)) ally->DismissAlly(follower);
  // Runs even if one ped is missing or the leader has no ally record. With two arguments the
  // condition is false and the flags are cleared; only a third argument of true sets them.
  SetPartnerFlags(leader, follower, LuaGetArgCount(L) == 3 && LuaGetBool(L, 2));
  return 0;
}

int ScriptCmd_PedDismissAllAllies(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (CPedAllyInfo* ally = ped ? FindPedAllyInfo(ped) : nullptr) ally->DismissAllAllies();
  return 0;
}

int ScriptCmd_PedSetAllyAutoEngage(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  // The record is asked for only once the ped is known, so a null ped never reaches
  // GetPedAllyInfo.
  if (CPedAllyInfo* ally = ped ? GetPedAllyInfo(ped) : nullptr)
    ally->autoEngage = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetAllyJump(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (CPedAllyInfo* ally = ped ? GetPedAllyInfo(ped) : nullptr)
    ally->jump = LuaGetBool(L, 1) ? 1 : 0;
  return 0;
}

int ScriptCmd_PedSetAllyBehaviour(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (CPedAllyInfo* ally = ped ? GetPedAllyInfo(ped) : nullptr)
    ally->behaviour = LuaGetIntOrDefault(L, 1, kDefaultAllyState);
  return 0;
}

// True for either end of a pair: a ped that follows someone or one that has a follower.
int ScriptCmd_PedHasAlly(lua_State* L) {
  const CPedAllyInfo* ally = AllyOf(L);
  LuaPushBool(L, ally && (ally->HasLeader() || ally->HasAlly()));
  return 1;
}

int ScriptCmd_PedHasAllyLeader(lua_State* L) {
  const CPedAllyInfo* ally = AllyOf(L);
  LuaPushBool(L, ally && ally->HasLeader());
  return 1;
}

int ScriptCmd_PedHasAllyFollower(lua_State* L) {
  const CPedAllyInfo* ally = AllyOf(L);
  LuaPushBool(L, ally && ally->HasAlly());
  return 1;
}

int ScriptCmd_PedGetAllyLeader(lua_State* L) {
  const CPedAllyInfo* ally = AllyOf(L);
  return PushHandle(L, ally ? ally->Leader() : nullptr);
}

int ScriptCmd_PedGetAllyFollower(lua_State* L) {
  const CPedAllyInfo* ally = AllyOf(L);
  return PushHandle(L, ally ? ally->Ally() : nullptr);
}

// --- Social ------------------------------------------------------------------

int ScriptCmd_PedIsSocializing(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && svc::AI().SocialPartner(ped) != nullptr);
  return 1;
}

int ScriptCmd_PedIsWantingToSocialize(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && svc::AI().WishedSocialPartner(ped) != nullptr);
  return 1;
}

// Without an emotion record the answer is 0.
int ScriptCmd_PedGetEmotionTowardsPed(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* target = ScriptPedArg(L, 1);
  int32_t emotion = 0;
  // Set again in case the failed lookup wrote to it.
  if (ped && target && !svc::AI().EmotionTowards(ped, target, &emotion)) emotion = 0;
  LuaPushInt(L, emotion);
  return 1;
}

int ScriptCmd_PedSetEmotionTowardsPed(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* target = ScriptPedArg(L, 1);
  const int32_t emotion = LuaGetInt(L, 2);
  // Values outside 0 to 8 are dropped, not clamped: 9 changes nothing.
  if (!ped || !target || emotion < 0 || emotion >= kEmotionCount) return 0;
  // The optional fourth argument feeds both trailing flags of SetEmotionTowards, so a script
  // cannot set them apart.
  const bool keep = LuaGetArgCount(L) > 3 && LuaGetBool(L, 3);
  svc::AI().SetEmotionTowards(ped, target, emotion, keep, keep);
  return 0;
}

int ScriptCmd_PedSetWantsToSocializeWithPed(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  CPed* target = ScriptPedArg(L, 1);
  if (!ped || !target) return 0;
  // Left out, argument 2 counts as false and argument 3 as request 25.
  svc::AI().SetWantsToSocializeWith(ped, target, LuaGetBoolOrDefault(L, 2, false),
                                    LuaGetIntOrDefault(L, 3, kDefaultSocialRequest), false);
  return 0;
}

int ScriptCmd_PedStopSocializing(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) svc::AI().StopSocializing(ped);
  return 0;
}

// --- Gifts -------------------------------------------------------------------

int ScriptCmd_PedSetRequiredGift(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  ped->giftOptions[0] = LuaGetBoolOrDefault(L, 2, false) ? 1 : 0;
  ped->giftOptions[1] = LuaGetBoolOrDefault(L, 3, false) ? 1 : 0;
  ped->SetRequiredGift(LuaGetInt(L, 1));
  ped->giftRequired = 1;
  // Cleared so that a gift taken earlier does not make PedHasReceivedGift answer true for the new
  // request.
  ped->giftReceived = 0;
  return 0;
}

int ScriptCmd_PedHasReceivedGift(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  LuaPushBool(L, ped && ped->giftReceived);
  return 1;
}

int ScriptCmd_PedEnableGiftRequirement(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  if (!ped) return 0;
  // Switching off stores -1; switching on looks the entry up afresh for this ped.
  ped->SetGiftRequirement(LuaGetBool(L, 1) ? CGiftRequirementTable::FindEntryForPed(ped) : -1);
  return 0;
}

// --- Guards ------------------------------------------------------------------

int ScriptCmd_PedGuardPed(lua_State* L) {
  CPed* guard = ScriptPedArg(L, 0);
  if (!guard) return 0;
  CPed* target = ScriptPedArg(L, 1);
  // A target that cannot be resolved is null here and so ends the guarding, as PedClearGuard does.
  if (guard->guardTarget.Get() != target) guard->guardTarget.Set(target);
  return 0;
}

int ScriptCmd_PedClearGuard(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0)) ped->guardTarget.Set(nullptr);
  return 0;
}
