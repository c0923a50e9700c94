#pragma once
// The player's wardrobe for scripts (owned pieces, worn pieces, outfits,
// hair, locks, the backup), the offers of the clothing, barber and tattoo
// screens with their feedback callbacks, and the collectible kinds
// (availability, the collected marks, counts, the map and the collected
// callback).
#include <cstdint>

extern "C" {
#include <lua.h>
}

// The collected callback the collectibles hand back: calls the script's
// function with the six values; nothing once it is released.
void CallScriptCollectedCallback(int32_t callback, const int32_t* values);
void ReleaseScriptCollectedCallback(int32_t callback);
// The store screens' feedback callbacks, called with (event, value).
enum StoreFeedbackKind : int32_t {
  kStoreClothing = 0,
  kStoreBarber,
  kStoreTattoo,
  kStoreFeedbackCount
};
void CallScriptStoreFeedback(int32_t store, int32_t event, int32_t value);
void ReleaseScriptStoreFeedback(int32_t store);
void ResetClothingCollectibleCommandState();

int ScriptCmd_ClothingGivePlayer(lua_State* L);
int ScriptCmd_ClothingRemovePlayer(lua_State* L);
int ScriptCmd_ClothingPlayerOwns(lua_State* L);
int ScriptCmd_ClothingSetPlayer(lua_State* L);
int ScriptCmd_ClothingSetPlayerOutfit(lua_State* L);
int ScriptCmd_ClothingSetPlayersHair(lua_State* L);
int ScriptCmd_ClothingGetPlayer(lua_State* L);
int ScriptCmd_ClothingGetPlayerOutfit(lua_State* L);
int ScriptCmd_ClothingGetPlayersHair(lua_State* L);
int ScriptCmd_ClothingIsWearingOutfit(lua_State* L);
int ScriptCmd_ClothingIsWearingAnyOutfit(lua_State* L);
int ScriptCmd_ClothingDefineOutfit(lua_State* L);
int ScriptCmd_ClothingGivePlayerOutfit(lua_State* L);
int ScriptCmd_ClothingLock(lua_State* L);
int ScriptCmd_ClothingStoreLock(lua_State* L);
int ScriptCmd_ClothingExitButton(lua_State* L);
int ScriptCmd_ClothingBackup(lua_State* L);
int ScriptCmd_ClothingRestore(lua_State* L);
int ScriptCmd_ClothingOverlay(lua_State* L);
int ScriptCmd_ClothingBuildPlayer(lua_State* L);
int ScriptCmd_CollectiblesSetTypeAvailable(lua_State* L);
int ScriptCmd_CollectiblesOnCollectedCallback(lua_State* L);
int ScriptCmd_CollectiblesSetAllAsCollected(lua_State* L);
int ScriptCmd_CollectiblesGetNumCollectable(lua_State* L);
int ScriptCmd_CollectiblesGetNumCollected(lua_State* L);
int ScriptCmd_CollectibleOnMapEnable(lua_State* L);
int ScriptCmd_ClothingStoreAdd(lua_State* L);
int ScriptCmd_BarberShopAdd(lua_State* L);
int ScriptCmd_BarberShopSetGroupName(lua_State* L);
int ScriptCmd_TattooStoreAdd(lua_State* L);
int ScriptCmd_ClothingStoreRegisterFeedbackCallback(lua_State* L);
int ScriptCmd_BarberStoreRegisterFeedbackCallback(lua_State* L);
int ScriptCmd_TattooStoreRegisterFeedbackCallback(lua_State* L);
