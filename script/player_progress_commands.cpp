/*
 * Carries out script commands on the player's condition and record: health, death, money,
 * punishment, grades, the pending reward and social actions. Values such as health and money
 * belong to the slot's ped and are left alone without one, while the respawn kind, physical state,
 * grades and pending reward are kept by CPlayerSlot and need no ped. Social action numbers from
 * scripts start at 23 and are turned into zero-based entries before they reach the AI service or
 * the table of override nodes.
 */
#include "script/player_progress_commands.h"

#include <cstdint>

#include "acttree/nodes/action_node.h"
#include "ai/perception/ped_ai.h"
#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/lua_script.h"
#include "script/ped_lifetime_commands.h"
#include "script/ped_movement_commands.h"
#include "script/script_binding.h"
#include "script/script_entity.h"
#include "script/script_mgr.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"

namespace {
// How the player comes back: killed, and the two ways of falling asleep.
constexpr int32_t kRespawnKilled = 1;
constexpr int32_t kRespawnAsleep1 = 6;
constexpr int32_t kRespawnAsleep2 = 7;
// The player's social actions 23..36 against a ped; the overridable ones
// stop at 35.
constexpr int32_t kFirstSocialAction = 23;
constexpr int32_t kSocialEntries = 14;
constexpr int32_t kOverrideSlots = 13;
constexpr int kFileBuffer = 256;

// Indexed by social action minus 23, so the order is fixed: entry 0 answers to action 23 and entry
// 12 to action 35. Action 36 has no node here.
const char* const kSocialOverrideNodes[kOverrideSlots] = {
    "/Global/Player/Social_Actions/PositiveReaction/Apology/UseOverride/Override",
    "/Global/Player/Social_Actions/PositiveReaction/SmoothTalk/UseOverride/Override",
    "/Global/Player/Social_Actions/PositiveReaction/Flirt/UseOverride/Override",
    "/Global/Player/Social_Actions/MakeOut/Makeout/UseOverride/Override",
    "/Global/Player/Social_Actions/AllyFollow/UseOverride/Override",
    "/Global/Player/Social_Actions/NegativeReaction/UseOverride/Override",
    "/Global/Player/Social_Actions/HarassMoves/UseOverride/Override",
    "/Global/Player/Social_Actions/HarassMoves/Humiliations/UseOverride/Override",
    "/Global/Player/Social_Actions/AllyStay/UseOverride/Override",
    "/Global/Player/Social_Actions/Give/UseOverride/Override",
    "/Global/Player/Social_Actions/DismissAlly/UseOverride/Override",
    "/Global/Player/Social_Actions/RecruitAlly/UseOverride/Override",
    "/Global/Player/Social_Actions/PositiveReaction/Greet/UseOverride/Override",
};

CPlayerPed* Player() { return CPlayerSlot::Get().ped; }

// The social entry argument i names (0..13), -1 outside the table.
int32_t SocialEntry(lua_State* L, int i) {
  // A missing or non-numeric argument is refused before it is read as a number. Action 25 gives
  // entry 2; 22 and 37 fall outside and give -1.
  if (!LuaIsNumber(L, i)) return -1;
  const int32_t entry = LuaGetInt(L, i) - kFirstSocialAction;
  return entry >= 0 && entry < kSocialEntries ? entry : -1;
}

// Shared by the enable-override and disable-action commands; disable picks which of the two
// switches is set, and the third argument is its new value. A bad ped or action changes nothing.
int SocialSwitch(lua_State* L, bool disable) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t entry = SocialEntry(L, 1);
  if (ped && entry >= 0) svc::AI().SetPlayerSocialSwitch(ped, entry, disable, LuaGetBool(L, 2));
  return 0;
}
}  // namespace

// --- Health and states -------------------------------------------------------

int ScriptCmd_PlayerGetHealth(lua_State* L) {
  const CPlayerPed* player = Player();
  LuaPushFloat(L, player ? player->GetHealth() : 0.0f);
  return 1;
}

int ScriptCmd_PlayerSetHealth(lua_State* L) {
  CPlayerPed* player = Player();
  float health = 0.0f;
  // A value that is not a finite number leaves the health as it was.
  if (player && LuaGetFiniteFloat(L, 0, &health)) player->SetHealth(health);
  return 0;
}

int ScriptCmd_PlayerSetInvulnerable(lua_State* L) {
  if (CPlayerPed* player = Player())
    player->SetPedFlag(kPedFlagInvulnerable, LuaGetBool(L, 0) ? 1 : 0);
  return 0;
}

int ScriptCmd_PlayerKilled(lua_State*) {
  CPlayerPed* player = Player();
  if (!player) return 0;
  player->SetDead(0, 0);
  // Set after SetDead, so the killed kind is the one that stands when this command ends.
  CPlayerSlot::SetRespawnKind(kRespawnKilled);
  return 0;
}

int ScriptCmd_PlayerFellAsleep(lua_State* L) {
  const int32_t kind = CPlayerSlot::GetRespawnKind();
  LuaPushBool(L, kind == kRespawnAsleep1 || kind == kRespawnAsleep2);
  return 1;
}

int ScriptCmd_PlayerSuppressFailDisplayOnDeath(lua_State*) {
  CPlayerSlot::Get().suppressFailOnDeath = 1;
  return 0;
}

int ScriptCmd_PlayerChangePhysicalState(lua_State* L) {
  // Moves one step up for true and one down for false: from 2 to 3 or to 1. No limit is applied
  // here; the sum goes to the slot as it is.
  CPlayerSlot::SetPhysicalState(CPlayerSlot::GetPhysicalState() + (LuaGetBool(L, 0) ? 1 : -1));
  return 0;
}

int ScriptCmd_PlayerGetPhysicalState(lua_State* L) {
  LuaPushInt(L, CPlayerSlot::GetPhysicalState());
  return 1;
}

int ScriptCmd_PlayerResetPhysicalState(lua_State*) {
  CPlayerSlot::SetPhysicalState(0);
  return 0;
}

int ScriptCmd_PlayerRefreshPhysicalState(lua_State*) {
  CPlayerSlot::RefreshPhysicalState();
  return 0;
}

int ScriptCmd_PlayerIsInStealthProp(lua_State* L) {
  const CPlayerPed* player = Player();
  LuaPushBool(L, player && player->inStealthProp);
  return 1;
}

int ScriptCmd_PlayerDoneLoading(lua_State* L) {
  LuaGetBool(L, 0);
  if (CPlayerPed* player = Player()) player->doneLoading = 1;
  return 0;
}

int ScriptCmd_PlayerRecordAttackTime(lua_State* L) {
  // Without exactly one argument the time is 0. Negative times also become 0 below, as casting -5
  // to unsigned would give 4294967295 - 4, a huge time.
  const int32_t ms = LuaGetArgCount(L) == 1 ? LuaGetInt(L, 0) : 0;
  CPlayerPed* player = Player();
  if (!player) return 0;
  if (PedAI* ai = GetPedAI(player))
    ai->state.RecordAttackTime(ms > 0 ? static_cast<uint32_t>(ms) : 0u);
  return 0;
}

// --- Money -------------------------------------------------------------------

int ScriptCmd_PlayerAddMoney(lua_State* L) {
  CPlayerPed* player = Player();
  if (!player || !LuaIsNumber(L, 0)) return 0;
  const int32_t amount = LuaGetInt(L, 0);
  // A negative amount is spent: -50 spends 50. INT32_MIN is handled apart because its negation,
  // 2147483648, does not fit in int32_t and would overflow.
  if (amount < 0)
    player->SpendMoney(amount == INT32_MIN ? uint32_t{0x80000000u}
                                           : static_cast<uint32_t>(-amount));
  else
    player->AddMoney(static_cast<uint32_t>(amount));
  return 0;
}

int ScriptCmd_PlayerGetMoney(lua_State* L) {
  const CPlayerPed* player = Player();
  LuaPushInt(L, player ? static_cast<int32_t>(player->money) : 0);
  return 1;
}

int ScriptCmd_PlayerSetMoney(lua_State* L) {
  CPlayerPed* player = Player();
  const int32_t amount = LuaGetInt(L, 0);
  // Needs a real number of 0 or more; a negative one cast to unsigned would turn into a fortune.
  if (player && LuaIsNumber(L, 0) && amount >= 0) player->SetMoney(static_cast<uint32_t>(amount));
  return 0;
}

// --- Punishment --------------------------------------------------------------

int ScriptCmd_PlayerGetPunishmentPoints(lua_State* L) {
  const CPlayerPed* player = Player();
  LuaPushInt(L, player ? player->punishmentPoints : 0);
  return 1;
}

int ScriptCmd_PlayerSetPunishmentPoints(lua_State* L) {
  if (CPlayerPed* player = Player()) player->SetPunishmentPoints(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_PlayerIncPunishmentPoints(lua_State* L) {
  if (CPlayerPed* player = Player()) player->AddPunishmentPoints(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_PlayerSetMinPunishmentPoints(lua_State* L) {
  // Only the floor is written; the present points are not raised to it here.
  if (CPlayerPed* player = Player()) player->minPunishmentPoints = LuaGetInt(L, 0);
  return 0;
}

int ScriptCmd_PlayerScalePunishmentPoints(lua_State* L) {
  // Without a number the scale in force stays.
  if (LuaIsNumber(L, 0)) svc::Gameplay().SetPunishmentScale(LuaGetFloat(L, 0));
  return 0;
}

int ScriptCmd_PlayerGetNumTimesBusted(lua_State* L) {
  const CPlayerPed* player = Player();
  LuaPushInt(L, player ? player->timesBusted : 0);
  return 1;
}

int ScriptCmd_DetentionMeterSetVisibility(lua_State* L) {
  if (HUDComponent* meter = HUDManager::GetComponent(0)) meter->SetVisible(LuaGetBool(L, 0));
  return 0;
}

// --- Grades and the reward store ---------------------------------------------

// A class outside the ten grades changes nothing.
int ScriptCmd_PlayerSetGrade(lua_State* L) {
  const int32_t cls = LuaGetInt(L, 0);
  if (LuaIsNumber(L, 0) && cls >= 0 && cls < CPlayerSlot::kClassGrades)
    CPlayerSlot::SetClassGrade(cls, LuaGetInt(L, 1));
  return 0;
}

int ScriptCmd_AwardAchievement(lua_State* L) {
  LuaGetString(L, 0);
  return 0;
}

int ScriptCmd_PlayerClearRewardStore(lua_State*) {
  CPlayerSlot::Record& r = CPlayerSlot::Get();
  // The fields do not all rest at zero: the reward goes to -1, the three kind flags to 0 and the
  // statistic flag to 1, so clearing the record with zeros would leave a different state.
  r.pendingReward = -1;
  r.pendingRewardNotice = 15;
  r.pendingRewardSlot = 6;
  r.pendingRewardIsClothing = r.pendingRewardIsOutfit = r.pendingRewardWithAmmo = 0;
  r.pendingRewardCountsStat = 1;
  return 0;
}

// --- Social ------------------------------------------------------------------

// A slot outside 23..35 changes nothing.
int ScriptCmd_PlayerSocialOverrideLoad(lua_State* L) {
  const int32_t slot = LuaGetInt(L, 0) - kFirstSocialAction;
  if (!LuaIsNumber(L, 0) || slot < 0 || slot >= kOverrideSlots) return 0;
  char file[kFileBuffer] = {};
  // Without a string the name stays empty, and the rebind is still tried with it.
  if (LuaIsString(L, 1)) LuaCopyString(L, 1, file, sizeof file);
  ActionNode* node = FindActionNode(kSocialOverrideNodes[slot], nullptr);
  // The override is noted only after the rebind succeeds, so a script does not record a node it
  // failed to change. With no current script the rebind stands but is noted nowhere.
  if (!RebindFileReference(node, file)) return 0;
  if (CLuaScript* script = CScriptMgr::GetCurrentScript())
    script->AddPlayerSocialOverride(slot, node);
  return 0;
}

int ScriptCmd_PlayerSocialEnableOverrideAgainstPed(lua_State* L) { return SocialSwitch(L, false); }
int ScriptCmd_PlayerSocialDisableActionAgainstPed(lua_State* L) { return SocialSwitch(L, true); }

int ScriptCmd_PlayerRegisterSocialCallbackVsPed(lua_State* L) {
  CPed* ped = ScriptPedArg(L, 0);
  const int32_t entry = SocialEntry(L, 1);
  if (!ped || entry < 0) return 0;
  // Absent keeps the function held; nil lets it go.
  ObjectiveCallbackSlot* slot = svc::AI().PlayerSocialCallback(ped, entry);
  if (!slot || 2 >= LuaGetArgCount(L)) return 0;
  // The old function is released before the slot is written over, or its reference would be lost
  // while still held.
  if (slot->callback) svc::Script().ReleaseObjectiveCallback(*slot);
  StoreObjectiveCallback(L, 2, *slot);
  return 0;
}
