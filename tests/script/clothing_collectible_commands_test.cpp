// The wardrobe and collectible commands with what scripts give them.
#include "peds/clothing_inventory.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"

namespace {

using ClothingCollectibleCommandsTest = WorldCommandTest;

TEST_F(ClothingCollectibleCommandsTest, APieceIsOwnedBySlotAndABadSlotNamesNone) {
  Call(ScriptCmd_ClothingGivePlayer, {std::string("SP_Jacket"), 1.0, false});
  Call(ScriptCmd_ClothingGivePlayer, {std::string("SP_Jacket"), 6.0, false});
  Call(ScriptCmd_ClothingGivePlayer, {std::string("SP_Jacket"), -1.0, false});
  Call(ScriptCmd_ClothingGivePlayer, {ScriptNil{}, 1.0, false});
  EXPECT_EQ(CClothingInventory::Get().ownedCount, 1u);
  ASSERT_EQ(Call(ScriptCmd_ClothingPlayerOwns, {std::string("sp_jacket"), 1.0}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_ClothingPlayerOwns, {std::string("SP_Jacket"), 2.0}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_ClothingRemovePlayer, {std::string("SP_Jacket"), 1.0});
  EXPECT_EQ(CClothingInventory::Get().ownedCount, 0u);
}

TEST_F(ClothingCollectibleCommandsTest, TheOutfitLockIsNoSlotLockAndAWrongCaseNamesNone) {
  Call(ScriptCmd_ClothingLock, {std::string("OUTFIT"), true});
  Call(ScriptCmd_ClothingLock, {std::string("Head"), true});
  const uint8_t* locks = CClothingInventory::Get().locks;
  EXPECT_EQ(locks[kClothingLockOutfit], 1);
  for (int i = 0; i < kClothingSlotCount; ++i) EXPECT_EQ(locks[i], 0) << i;
  Call(ScriptCmd_ClothingExitButton, {true});
  EXPECT_EQ(locks[kClothingLockExitButton], 1);
}

TEST_F(ClothingCollectibleCommandsTest, NoOutfitIsWornAtFirst) {
  ASSERT_EQ(Call(ScriptCmd_ClothingIsWearingAnyOutfit, {}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_ClothingGetPlayerOutfit, {}), 1);
  EXPECT_EQ(lua_touserdata(L, -1), nullptr);
  ASSERT_EQ(Call(ScriptCmd_ClothingGetPlayer, {9.0}), 2);
  EXPECT_EQ(lua_tonumber(L, -1), -1.0);
}

TEST_F(ClothingCollectibleCommandsTest, AKindOutsideTheTableCountsNothing) {
  for (double kind : {-1.0, 7.0, 1e30}) {
    ASSERT_EQ(Call(ScriptCmd_CollectiblesGetNumCollectable, {kind}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), 0.0);
    ASSERT_EQ(Call(ScriptCmd_CollectiblesGetNumCollected, {kind}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  }
}

TEST_F(ClothingCollectibleCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_ClothingGivePlayer,
               ScriptCmd_ClothingRemovePlayer,
               ScriptCmd_ClothingPlayerOwns,
               ScriptCmd_ClothingSetPlayer,
               ScriptCmd_ClothingSetPlayerOutfit,
               ScriptCmd_ClothingSetPlayersHair,
               ScriptCmd_ClothingGetPlayer,
               ScriptCmd_ClothingGetPlayerOutfit,
               ScriptCmd_ClothingGetPlayersHair,
               ScriptCmd_ClothingIsWearingOutfit,
               ScriptCmd_ClothingIsWearingAnyOutfit,
               ScriptCmd_ClothingDefineOutfit,
               ScriptCmd_ClothingGivePlayerOutfit,
               ScriptCmd_ClothingLock,
               ScriptCmd_ClothingStoreLock,
               ScriptCmd_ClothingExitButton,
               ScriptCmd_ClothingBackup,
               ScriptCmd_ClothingRestore,
               ScriptCmd_ClothingBuildPlayer,
               ScriptCmd_CollectiblesSetTypeAvailable,
               ScriptCmd_CollectiblesOnCollectedCallback,
               ScriptCmd_CollectiblesSetAllAsCollected,
               ScriptCmd_CollectiblesGetNumCollectable,
               ScriptCmd_CollectiblesGetNumCollected,
               ScriptCmd_CollectibleOnMapEnable});
}

}  // namespace
