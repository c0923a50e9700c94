/*
 * Routes script commands on carried things by model number: a model in the weapon range goes to
 * the player's weapon inventory, an item model to CPlayerItems, and others change nothing or
 * answer zero or false. The weapon test comes first, so it decides for a model that would pass
 * both. Weapon paths need a player ped, while item paths call CPlayerItems without looking for
 * one. Changes to the weapon in hand go through the HUD's weapon selector.
 */
#include "script/player_item_commands.h"

#include "gameplay/player_items.h"
#include "gameplay/weapon_inventory.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_weapons.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "script/script_binding.h"
#include "weapons/ped_inventories.h"
#include "world/models/model_info.h"

namespace {
bool IsWeapon(int32_t model) { return CModelInfo::ms_weaponRange.Contains(model); }
bool IsItem(int32_t model) { return CPlayerItems::IsItemModel(model); }

CPed* Player() { return FindPlayerPed(); }
// The player's weapons, made on first use; null without a player.
CWeaponInventory* Weapons() {
  CPed* player = Player();
  return player ? WeaponInventoryOf(player, true) : nullptr;
}
// Even this question makes the inventory if the player has none yet, because Weapons() does.
int32_t AmmoOf(int32_t model) {
  const CWeaponInventory* inventory = Weapons();
  return inventory ? inventory->GetAmmoCount(model) : 0;
}
HUDWeapons* Selector() { return HUDManager::Get<HUDWeapons>(kHudWeapons); }

void Unequip() {
  if (HUDWeapons* hud = Selector()) hud->Unequip();
}
}  // namespace

int ScriptCmd_GiveItemToPlayer(lua_State* L) {
  const int32_t item = LuaGetInt(L, 0);
  // The count is read only with exactly two arguments; otherwise one is given.
  const int32_t count = LuaGetArgCount(L) == 2 ? LuaGetInt(L, 1) : 1;
  if (IsWeapon(item)) {
    if (CWeaponInventory* inventory = Weapons()) inventory->AddAmmo(item, count, true, false);
  } else if (IsItem(item)) {
    CPlayerItems::AddItem(item, count, true, false);
  }
  return 0;
}

int ScriptCmd_GiveWeaponToPlayer(lua_State* L) {
  const int32_t weapon = LuaGetInt(L, 0);
  const bool select = LuaGetArgCount(L) < 2 || LuaGetBool(L, 1);
  CWeaponInventory* inventory = IsWeapon(weapon) ? Weapons() : nullptr;
  if (!inventory) return 0;
  inventory->GiveWeapon(weapon, true, false);
  if (!select) return 0;
  if (HUDWeapons* hud = Selector()) {
    // The selection must be set before it is applied; applying first would act on the previous
    // choice.
    hud->SetSelectedWeapon(weapon);
    hud->ApplySelection();
  }
  return 0;
}

int ScriptCmd_GiveAmmoToPlayer(lua_State* L) {
  const int32_t weapon = LuaGetInt(L, 0);
  const bool notify = LuaGetArgCount(L) < 3 || LuaGetBool(L, 2);
  if (CWeaponInventory* inventory = IsWeapon(weapon) ? Weapons() : nullptr)
    inventory->AddAmmo(weapon, LuaGetInt(L, 1), notify, false);
  return 0;
}

int ScriptCmd_PlayerHasItem(lua_State* L) {
  const int32_t item = LuaGetInt(L, 0);
  // A weapon with no ammunition counts as not had.
  const bool has = IsWeapon(item) ? AmmoOf(item) != 0 : IsItem(item) && CPlayerItems::HasItem(item);
  LuaPushBool(L, has ? 1 : 0);
  return 1;
}

int ScriptCmd_RemovePlayerItem(lua_State* L) {
  const int32_t item = LuaGetInt(L, 0);
  if (IsWeapon(item)) {
    CPed* player = Player();
    // The weapon is put away before its ammunition goes to 0. A weapon loses its whole count here,
    // an item just one.
    if (player && player->heldWeapon == item) Unequip();
    if (CWeaponInventory* inventory = Weapons()) inventory->SetAmmoCount(item, 0, true);
  } else if (IsItem(item)) {
    CPlayerItems::RemoveOneItem(item);
  }
  return 0;
}

int ScriptCmd_ItemGetCurrentNum(lua_State* L) {
  const int32_t item = LuaGetInt(L, 0);
  LuaPushInt(L, IsWeapon(item) ? AmmoOf(item)
                : IsItem(item) ? CPlayerItems::GetItemCount(item)
                               : 0);
  return 1;
}

int ScriptCmd_ItemSetCurrentNum(lua_State* L) {
  const int32_t item = LuaGetInt(L, 0);
  const int32_t count = LuaGetInt(L, 1);
  if (IsWeapon(item)) {
    CWeaponInventory* inventory = Weapons();
    // A negative result means the count could not be set, so the amount is added instead: 20 is
    // then added as 20, while 0 adds nothing.
    if (inventory && inventory->SetAmmoCount(item, count, true) < 0 && count > 0)
      inventory->AddAmmo(item, count, true, false);
  } else if (IsItem(item)) {
    CPlayerItems::SetItemCount(item, count);
  }
  return 0;
}

int ScriptCmd_IsItemAWeapon(lua_State* L) {
  LuaPushBool(L, IsWeapon(LuaGetInt(L, 0)) ? 1 : 0);
  return 1;
}

int ScriptCmd_PlayerUnequip(lua_State*) {
  Unequip();
  return 0;
}

int ScriptCmd_WeaponEquipped(lua_State* L) {
  const CPed* player = Player();
  bool equipped = false;
  if (player)
    equipped = LuaGetArgCount(L) > 0 ? player->heldWeapon == LuaGetInt(L, 0) : player->IsArmed();
  LuaPushBool(L, equipped ? 1 : 0);
  return 1;
}
