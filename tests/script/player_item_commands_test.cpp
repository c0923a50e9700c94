// The carried-things commands: items by count; weapons without a player
// answer nothing and change nothing.
#include <gtest/gtest.h>

#include <optional>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "app/game_state.h"
#include "gameplay/player_items.h"
#include "script/script_command_handlers.h"
#include "services/action_tree_service.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

using Command = int (*)(lua_State*);
// The item range starts at 700 and the weapon range at 650, with ends that keep them apart, so a
// model can't count as both. Model 5, used below, falls in neither.
constexpr int32_t kItem = 700, kWeapon = 650;

class PlayerItemCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    // The service goes in after the state reset and comes out before the reset in TearDown, which
    // is why its scope sits in an optional and not in a plain member.
    trees_.emplace(&maxTen_);
    L = luaL_newstate();
    CPlayerItems::SetItemRange(kItem, kItem + 9);
    // The weapon range is static and outlives the fixture, so the old value is kept here and put
    // back in TearDown for whatever runs next.
    savedWeapons_ = CModelInfo::ms_weaponRange;
    CModelInfo::ms_weaponRange = ModelIndexRange{kWeapon, kWeapon + 5};
  }
  void TearDown() override {
    CModelInfo::ms_weaponRange = savedWeapons_;
    lua_close(L);
    trees_.reset();
    ResetAllGameState();
  }
  // Folds a command's outcome into one number: the last result, with a boolean as 0 or 1, or -1
  // when the command returned nothing. An expected 0 therefore also proves that a result was
  // pushed.
  double Call(Command command, std::initializer_list<double> numbers) {
    lua_settop(L, 0);
    for (double n : numbers) lua_pushnumber(L, n);
    const int results = command(L);
    return results ? (lua_isboolean(L, -1) ? lua_toboolean(L, -1) : lua_tonumber(L, -1)) : -1;
  }
  lua_State* L = nullptr;
  ModelIndexRange savedWeapons_;
  // The limit is 10 for whatever model is asked, so the count of 4 reached below stays under it.
  struct MaxTen : ActionTreeService {
    int32_t MaxCarried(int32_t) override { return 10; }
  } maxTen_;
  std::optional<ScopedService<ActionTreeService>> trees_;
};

TEST_F(PlayerItemCommandsTest, ItemsAreGivenCountedAndTakenOneAtATime) {
  EXPECT_EQ(Call(ScriptCmd_PlayerHasItem, {kItem + 1}), 0);
  // Without a count one item is given, so this call and the next make 1 + 3 = 4.
  Call(ScriptCmd_GiveItemToPlayer, {kItem + 1});
  Call(ScriptCmd_GiveItemToPlayer, {kItem + 1, 3});
  EXPECT_EQ(Call(ScriptCmd_ItemGetCurrentNum, {kItem + 1}), 4);
  EXPECT_EQ(Call(ScriptCmd_PlayerHasItem, {kItem + 1}), 1);
  Call(ScriptCmd_RemovePlayerItem, {kItem + 1});
  EXPECT_EQ(Call(ScriptCmd_ItemGetCurrentNum, {kItem + 1}), 3);
  Call(ScriptCmd_ItemSetCurrentNum, {kItem + 1, 0});
  EXPECT_EQ(Call(ScriptCmd_PlayerHasItem, {kItem + 1}), 0);
  Call(ScriptCmd_GiveItemToPlayer, {5, 2});  // neither an item model nor a weapon
  EXPECT_EQ(CPlayerItems::GetItemCount(5), 0);
}

TEST_F(PlayerItemCommandsTest, WeaponsAreKnownByTheirRangeAndNeedAPlayer) {
  EXPECT_EQ(Call(ScriptCmd_IsItemAWeapon, {kWeapon + 2}), 1);
  EXPECT_EQ(Call(ScriptCmd_IsItemAWeapon, {kItem}), 0);
  // The fixture creates no player, so neither this call nor the general give command with a count
  // of 5 may leave a weapon count behind.
  Call(ScriptCmd_GiveWeaponToPlayer, {kWeapon});
  Call(ScriptCmd_GiveItemToPlayer, {kWeapon, 5});
  EXPECT_EQ(Call(ScriptCmd_ItemGetCurrentNum, {kWeapon}), 0);
  EXPECT_EQ(Call(ScriptCmd_PlayerHasItem, {kWeapon}), 0);
  EXPECT_EQ(Call(ScriptCmd_WeaponEquipped, {}), 0);
  EXPECT_EQ(Call(ScriptCmd_WeaponEquipped, {kWeapon}), 0);
  Call(ScriptCmd_PlayerUnequip, {});
  Call(ScriptCmd_RemovePlayerItem, {kWeapon});
}
}  // namespace
