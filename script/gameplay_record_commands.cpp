// The commands scripts use on the player's record and the school rules: the
// upgrades, the statistics screen's layout, the bulletin board and the
// punishment tracker's switches and tables.
#include "gameplay/bulletin_board.h"
#include "gameplay/punishment_system.h"
#include "gameplay/stats.h"
#include "gameplay/unlocks.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"

int ScriptCmd_DisablePunishmentSystem(lua_State* L) {
  const bool on = LuaGetBool(L, 0);
  CPunishmentSystem::SetDisabled(on);
  CPunishmentSystem::SetRespondToPlayerOnly(on);
  return 0;
}

int ScriptCmd_PunishersRespondToPlayerOnly(lua_State* L) {
  CPunishmentSystem::SetRespondToPlayerOnly(LuaGetBool(L, 0));
  return 0;
}

int ScriptCmd_PlayerSetHighRisk(lua_State* L) {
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

int ScriptCmd_StatLayoutAddGroup(lua_State* L) {
  CStats::AddLayoutGroup(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_StatLayoutAddHeading(lua_State* L) {
  CStats::AddLayoutHeading(LuaGetString(L, 0));
  return 0;
}

int ScriptCmd_StatLayoutAddStat(lua_State* L) {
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
  LuaPushInt(L, CBulletinBoard::AddMessage(LuaGetString(L, 0), LuaGetString(L, 1)));
  return 1;
}
