#pragma once
// The walk-in shop's commands (script/shop_commands.cpp) and the callbacks
// the shop calls through the script service.
#include <cstdint>

extern "C" {
#include <lua.h>
}

// An item's purchase callback (slot = item index) with the model, or the
// stop-shopping callback; nothing for an empty slot.
void CallScriptShopCallback(int32_t slot, int32_t model);
void ReleaseScriptShopCallbacks();
void ResetShopCommandState();

int ScriptCmd_ShopSetShopKeepInfo(lua_State* L);
int ScriptCmd_ShopSetPlayerPos(lua_State* L);
int ScriptCmd_ShopSetCameraPos(lua_State* L);
int ScriptCmd_ShopSetConversationTree(lua_State* L);
int ScriptCmd_ShopAddItem(lua_State* L);
int ScriptCmd_ShopStart(lua_State* L);
int ScriptCmd_ShopEnd(lua_State* L);
int ScriptCmd_ShopIsActive(lua_State* L);
int ScriptCmd_ShopSetOnStopShoppingCB(lua_State* L);
int ScriptCmd_ShopGetClerkID(lua_State* L);
int ScriptCmd_ShopSetIsPlayerInShop(lua_State* L);
int ScriptCmd_ShopSetCameraZoomPercentage(lua_State* L);
int ScriptCmd_ShopSetCameraAngleOffset(lua_State* L);
