// The wardrobe and collectible commands with what scripts give them.
#include "app/core/name_hash.h"
#include "peds/clothing_inventory.h"
#include "script/script_command_handlers.h"
#include "services/hud_service.h"
#include "tests/script/world_command_support.h"
#include "tests/support/scoped_service.h"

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

// The store screens' offers as the HUD is handed them.
struct StoreHud : HudService {
  std::vector<std::vector<int64_t>> added;
  void AddClothingStoreItem(int32_t slot, uint32_t item, int32_t price) override {
    added.push_back({14, slot, item, price});
  }
  void AddBarberShopItem(int32_t group, uint32_t hair, int32_t price) override {
    added.push_back({18, group, hair, price});
  }
  void SetBarberShopGroupName(int32_t group, uint32_t name) override {
    added.push_back({-18, group, name});
  }
  void AddTattooStoreItem(int32_t a, int32_t b, uint32_t tattoo, int32_t c, int32_t d) override {
    added.push_back({19, a, b, tattoo, c, d});
  }
};

TEST_F(ClothingCollectibleCommandsTest, TheStoresOffersGoToTheirScreensAndBadOnesDoNot) {
  StoreHud hud;
  ScopedService<HudService> guard(&hud);
  const int64_t jacket = ComputeNameHash("SP_Jacket"), mohawk = ComputeNameHash("Mohawk");
  const int64_t rose = ComputeNameHash("Rose");
  struct Case {
    Command command;
    std::vector<ScriptArg> args;
    std::vector<int64_t> expected;  // empty: refused
  };
  const Case cases[] = {
      {ScriptCmd_ClothingStoreAdd, {1.0, std::string("SP_Jacket"), 500.0}, {14, 1, jacket, 500}},
      {ScriptCmd_ClothingStoreAdd, {6.0, std::string("SP_Jacket"), 500.0}, {}},
      {ScriptCmd_ClothingStoreAdd, {1.0, ScriptNil{}, 500.0}, {}},
      {ScriptCmd_ClothingStoreAdd, {1.0, std::string("SP_Jacket"), -5.0}, {}},
      {ScriptCmd_ClothingStoreAdd, {1.0, std::string("SP_Jacket"), std::nan("")}, {}},
      {ScriptCmd_BarberShopAdd, {2.0, std::string("Mohawk"), 150.0}, {18, 2, mohawk, 150}},
      {ScriptCmd_BarberShopAdd, {1e30, std::string("Mohawk"), 150.0}, {}},
      {ScriptCmd_BarberShopAdd, {2.0, std::string("Mohawk"), 1e30}, {}},
      {ScriptCmd_BarberShopSetGroupName, {2.0, std::string("Mohawk")}, {-18, 2, mohawk}},
      {ScriptCmd_BarberShopSetGroupName, {std::nan(""), std::string("Mohawk")}, {}},
      {ScriptCmd_TattooStoreAdd, {1.0, 2.0, std::string("Rose"), 3.0, 4.0}, {19, 1, 2, rose, 3, 4}},
      {ScriptCmd_TattooStoreAdd, {1.0, 2.0, std::string("Rose"), 3.0}, {}},
      {ScriptCmd_TattooStoreAdd, {1.0, 2.0, ScriptNil{}, 3.0, 4.0}, {}},
  };
  for (const Case& c : cases) {
    hud.added.clear();
    EXPECT_EQ(Call(c.command, c.args), 0);
    if (c.expected.empty())
      EXPECT_TRUE(hud.added.empty()) << &c - cases;
    else
      EXPECT_EQ(hud.added, std::vector<std::vector<int64_t>>{c.expected}) << &c - cases;
  }
  // No callback is held: the screens' feedback reaches nothing, whatever store they name.
  for (Command c : {ScriptCmd_ClothingStoreRegisterFeedbackCallback,
                    ScriptCmd_BarberStoreRegisterFeedbackCallback,
                    ScriptCmd_TattooStoreRegisterFeedbackCallback})
    Call(c, {1.0});
  for (int32_t store : {-1, 0, 1, 2, 3}) {
    CallScriptStoreFeedback(store, 1, 2);
    ReleaseScriptStoreFeedback(store);
  }
  CallHostile({ScriptCmd_ClothingStoreAdd, ScriptCmd_BarberShopAdd,
               ScriptCmd_BarberShopSetGroupName, ScriptCmd_TattooStoreAdd,
               ScriptCmd_ClothingStoreRegisterFeedbackCallback,
               ScriptCmd_BarberStoreRegisterFeedbackCallback,
               ScriptCmd_TattooStoreRegisterFeedbackCallback});
}

}  // namespace
