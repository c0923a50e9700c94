#pragma once
// The commands scripts use on what the player carries: items by their counts,
// weapons by their ammunition, and the weapon in hand.
extern "C" {
#include <lua.h>
}

int ScriptCmd_GiveItemToPlayer(lua_State* L);
int ScriptCmd_GiveWeaponToPlayer(lua_State* L);
int ScriptCmd_GiveAmmoToPlayer(lua_State* L);
int ScriptCmd_PlayerHasItem(lua_State* L);
int ScriptCmd_RemovePlayerItem(lua_State* L);
int ScriptCmd_ItemGetCurrentNum(lua_State* L);
int ScriptCmd_ItemSetCurrentNum(lua_State* L);
int ScriptCmd_IsItemAWeapon(lua_State* L);
int ScriptCmd_PlayerUnequip(lua_State* L);
int ScriptCmd_WeaponEquipped(lua_State* L);
