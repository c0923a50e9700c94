// The commands scripts use on the player's record and the school rules: the
// upgrades, the statistics screen's layout, the bulletin board and the
// punishment tracker's switches and tables, and the statistics themselves.
#include "gameplay/bulletin_board.h"
#include "gameplay/punishment_system.h"
#include "gameplay/stats.h"
#include "gameplay/unlocks.h"
#include "peds/ped.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "story/missions/game_completion.h"

int ScriptCmd_DisablePunishmentSystem(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  // One flag drives both switches. Passing false therefore also ends a respond-to-player-only mode
  // that PunishersRespondToPlayerOnly had turned on earlier.
  CPunishmentSystem::SetDisabled(on);
  CPunishmentSystem::SetRespondToPlayerOnly(on);
  return 0;
}

int ScriptCmd_PunishersRespondToPlayerOnly(lua_State* L) {
  CPunishmentSystem::SetRespondToPlayerOnly(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_PlayerSetHighRisk(lua_State* L) {
  // Takes a number rather than a boolean: 0 switches high risk off, and any other integer switches
  // it on.
  CPunishmentSystem::SetHighRisk(LuaGetInt(L, 0) != 0);
  return 0;
}

int ScriptCmd_PlayerSetClassSkipCount(lua_State* L) {
  CPunishmentSystem::SetClassSkipCount(LuaGetInt(L, 0));
  return 0;
}

int ScriptCmd_PlayerUnlockUpgrade(lua_State* L) {
  CUnlocks::UnlockUpgrade(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_PlayerHasUnlockedUpgrade(lua_State* L) {
  LuaPushBool(L, CUnlocks::HasUpgrade(LuaGetString(L, 0)) ? 1 : 0);
  return 1;
}

int ScriptCmd_AreaSetPunishmentAlertLevels(lua_State* L) {
  CPunishmentSystem::SetAlertLevels(LuaGetInt(L, 0), LuaGetInt(L, 1), LuaGetInt(L, 2));
  return 0;
}

int ScriptCmd_AreaResetPunishmentAlertLevels(lua_State*) {
  CPunishmentSystem::ResetAlertLevels();
  return 0;
}

int ScriptCmd_AreaSetPunishmentPedType(lua_State* L) {
  CPunishmentSystem::SetAreaPedType(LuaGetInt(L, 0), LuaGetInt(L, 1));
  return 0;
}

int ScriptCmd_AreaResetPunishmentPedTypes(lua_State*) {
  CPunishmentSystem::ResetAreaPedTypes();
  return 0;
}

int ScriptCmd_GameGetPedStat(lua_State* L) {
  const CPed* ped = ScriptPedArg(L, 0);
  // Narrows the stat to a signed 16-bit value, matching what GameSetPedStat writes: a raw 65535
  // reads as -1. A handle without a ped gives 0, which the script cannot tell from a stat that is
  // really 0.
  LuaPushInt(L, ped ? static_cast<int16_t>(ped->GetStat(LuaGetInt(L, 1))) : 0);
  return 1;
}

int ScriptCmd_GameSetPedStat(lua_State* L) {
  if (CPed* ped = ScriptPedArg(L, 0))
    ped->SetStat(LuaGetInt(L, 1), static_cast<int16_t>(LuaGetInt(L, 2)));
  return 0;
}

int ScriptCmd_StatSetAsInt(lua_State* L) {
  CStats::SetStatInt(LuaGetInt(L, 0), LuaGetInt(L, 1));
  return 0;
}

int ScriptCmd_StatSetAsFloat(lua_State* L) {
  float value = 0.0f;
  // The stat keeps its old value when the second argument is not a finite number, so a NaN or
  // infinity cannot get into the record.
  if (LuaGetFiniteFloat(L, 1, &value)) CStats::SetStatFloat(LuaGetInt(L, 0), value);
  return 0;
}

int ScriptCmd_StatAddToInt(lua_State* L) {
  // The amount defaults to 1, so a call with just the stat's number counts one more.
  CStats::IncrementStat(LuaGetInt(L, 0), LuaGetIntOrDefault(L, 1, 1));
  return 0;
}

int ScriptCmd_StatAddToFloat(lua_State* L) {
  float amount = 1.0f;
  // An omitted amount and a bad one differ: with only the stat's number given, the count test
  // succeeds and the preset 1.0 is added, while a second argument that is not finite adds nothing.
  // The count must be tested first, or the omitted case would be rejected too.
  if (LuaGetArgCount(L) < 2 || LuaGetFiniteFloat(L, 1, &amount))
    CStats::AddStatFloat(LuaGetInt(L, 0), amount);
  return 0;
}

int ScriptCmd_StatGetAsInt(lua_State* L) {
  LuaPushInt(L, CStats::GetStatInt(LuaGetInt(L, 0)));
  return 1;
}

int ScriptCmd_StatGetAsFloat(lua_State* L) {
  LuaPushFloat(L, CStats::GetStatFloat(LuaGetInt(L, 0)));
  return 1;
}

int ScriptCmd_StatUpdatePrincipalStats(lua_State*) {
  CStats::UpdatePrincipalStats();
  return 0;
}

int ScriptCmd_StatGetPrincipalDiffAsInt(lua_State* L) {
  // Only reads the difference; bringing the principal's figures up to date is a separate command,
  // StatUpdatePrincipalStats.
  LuaPushInt(L, CStats::GetPrincipalDiff(LuaGetInt(L, 0)));
  return 1;
}

int ScriptCmd_StatGetPrincipalDiffAsFloat(lua_State* L) {
  // Converts the same value the integer query returns, so the script gets a float type but no
  // further precision.
  LuaPushFloat(L, static_cast<float>(CStats::GetPrincipalDiff(LuaGetInt(L, 0))));
  return 1;
}

int ScriptCmd_StatSetIsTrackingEnabled(lua_State* L) {
  CStats::SetTracking(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_StatResetAll(lua_State*) {
  // Resets by running the statistics' own Initialise again, so whatever is added there also takes
  // effect on this command.
  CStats::Initialise();
  return 0;
}

int ScriptCmd_StatGetGameCompletion(lua_State* L) {
  LuaPushFloat(L, CGameCompletionMgr::GetPercentComplete());
  return 1;
}

int ScriptCmd_StatLayoutAddGroup(lua_State* L) {
  CStats::AddLayoutGroup(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_StatLayoutAddHeading(lua_State* L) {
  CStats::AddLayoutHeading(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_StatLayoutAddStat(lua_State* L) {
  // The layout is built up by successive calls for groups, headings and stats; here the label
  // comes first and the stat's number second, the reverse of the StatSet commands, which take the
  // number first.
  CStats::AddLayoutStat(LuaGetString(L, 0), LuaGetInt(L, 1));
  return 0;
}

int ScriptCmd_StatGetNumLayoutItems(lua_State* L) {
  LuaPushInt(L, CStats::GetNumLayoutItems());
  return 1;
}

int ScriptCmd_BulletinSetupTexture(lua_State* L) {
  CBulletinBoard::SetupTexture(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_BulletinSetupMessage(lua_State* L) {
  // Passes AddMessage's result back to the script as an integer, whereas setting the texture
  // returns nothing.
  LuaPushInt(L, CBulletinBoard::AddMessage(LuaGetString(L, 0), LuaGetString(L, 1)));
  return 1;
}
