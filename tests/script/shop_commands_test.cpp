// The walk-in shop's commands with the arguments scripts hand them: the
// conversation's names, the camera's numbers, and a shop with no clerk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"
#include "gameplay/shops.h"
#include "script/shop_commands.h"

namespace {

// Calls the shop commands directly on a bare Lua state and reads the result back from the shop
// manager. Arguments are pushed from stack position 1, so the stack is cleared between calls or
// old values would be taken as arguments. The manager's state is shared, which is why the game
// state is reset before and after each test.
class ShopCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    L = luaL_newstate();
  }
  void TearDown() override {
    lua_close(L);
    ResetAllGameState();
  }
  lua_State* L = nullptr;
};

TEST_F(ShopCommandsTest, TheTreeAndSixNodesAreKeptAndTheSeventhStringIsNot) {
  const std::string longTree(60, 't');
  lua_pushstring(L, longTree.c_str());
  for (const char* s : {"Greet", "Bye", "Buy", "Broke", "Full", "Unused", "Gone"})
    lua_pushstring(L, s);
  ScriptCmd_ShopSetConversationTree(L);
  // A tree name of 60 characters is cut to its first 47.
  EXPECT_EQ(std::string(CShopManager::ConversationTree()), longTree.substr(0, 47));
  EXPECT_STREQ(CShopManager::NodeName(kShopNodeGreeting), "Greet");
  EXPECT_STREQ(CShopManager::NodeName(kShopNodeCannotAfford), "Broke");
  // The tree is string 1, so "Unused" is string 7 and is passed over, while "Gone" at 8 becomes
  // the out-of-stock node.
  EXPECT_STREQ(CShopManager::NodeName(kShopNodeOutOfStock), "Gone");
}

TEST_F(ShopCommandsTest, AShopWithNoClerkStartsAndEnds) {
  lua_settop(L, 0);
  ScriptCmd_ShopIsActive(L);
  EXPECT_FALSE(lua_toboolean(L, -1));
  lua_settop(L, 0);
  ScriptCmd_ShopStart(L);  // no mode: money
  EXPECT_TRUE(CShopManager::IsActive());
  EXPECT_EQ(CShopManager::GetCurrency(), kShopMoney);
  lua_settop(L, 0);
  ScriptCmd_ShopGetClerkID(L);
  // A shop without a clerk answers 0, not nil.
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  lua_settop(L, 0);
  ScriptCmd_ShopEnd(L);
  EXPECT_FALSE(CShopManager::IsActive());
  // A point list that names nothing adds no item.
  lua_settop(L, 0);
  for (double v : {0.0, 12.0, 999.0, 1.0, 10.0}) lua_pushnumber(L, v);
  ScriptCmd_ShopAddItem(L);
  EXPECT_EQ(CShopManager::ItemCount(), 0);
}

TEST_F(ShopCommandsTest, TheCameraTakesOnlyFiniteNumbers) {
  lua_pushnumber(L, 40.0);
  ScriptCmd_ShopSetCameraZoomPercentage(L);
  lua_settop(L, 0);
  lua_pushnumber(L, std::nan(""));
  // NaN is ignored, so the zoom of 40 set before it stays; the infinite angle below likewise
  // leaves the offset at 0.
  ScriptCmd_ShopSetCameraZoomPercentage(L);
  lua_settop(L, 0);
  lua_pushnumber(L, HUGE_VAL);
  ScriptCmd_ShopSetCameraAngleOffset(L);
  EXPECT_FLOAT_EQ(CShopManager::CameraZoom(), 40.0f);
  EXPECT_FLOAT_EQ(CShopManager::CameraAngleOffset(), 0.0f);
  lua_settop(L, 0);
  lua_pushnumber(L, 15.0);
  ScriptCmd_ShopSetCameraAngleOffset(L);
  EXPECT_FLOAT_EQ(CShopManager::CameraZoom(), 40.0f);
  EXPECT_FLOAT_EQ(CShopManager::CameraAngleOffset(), 15.0f);
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_ShopSetIsPlayerInShop(L);
  EXPECT_TRUE(CShopManager::PlayerInShop());
}

}  // namespace
