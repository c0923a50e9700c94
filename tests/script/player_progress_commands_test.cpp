// The player commands on its health, money, punishment, grades, reward
// store and social switches against peds.
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ai/perception/ped_ai.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "script/script_command_handlers.h"
#include "script/script_entity.h"
#include "services/ai_service.h"
#include "services/ped_service.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"

namespace {

// One call of the social switch as the AI service received it. The ped is left out, since the test
// addresses just the player.
struct SeenSwitch {
  int32_t entry;
  bool disable;
  bool on;
};
// The list is a function-local static and so outlives each test; SetUp must clear it, or the size
// check would count switches from an earlier test.
std::vector<SeenSwitch>& Switches() {
  static std::vector<SeenSwitch> seen;
  return seen;
}
struct SwitchingAI : AIService {
  void SetPlayerSocialSwitch(CPed*, int32_t entry, bool disable, bool on) override {
    Switches().push_back({entry, disable, on});
  }
};
// The player resolves as itself by its handle.
struct PlayerOnlyPeds : PedService {
  // Null until SetUp has created the player, and until then each lookup answers null.
  CPed* who = nullptr;
  CPed* PedFromScriptHandle(int32_t handle, int32_t kind) override {
    // Kind 3 gives the player whatever the handle is; with another kind the handle must match.
    // That is why h + 1 can stand for a ped that doesn't exist.
    return who && (kind == 3 || handle == ScriptHandleOfPed(who)) ? who : nullptr;
  }
};

class PlayerProgressTest : public WorldTest {
 protected:
  SwitchingAI ai_;
  // Members are destroyed in reverse order, so declaring the guard after its service ends the
  // guard first and it never holds a dangling pointer. The ped pair below follows the same order.
  ScopedService<AIService> aiGuard_{&ai_};
  PlayerOnlyPeds peds_;
  ScopedService<PedService> pedsGuard_{&peds_};
  void SetUp() override {
    WorldTest::SetUp();
    Switches().clear();
    player = CPlayerPed::Create();
    ASSERT_NE(player, nullptr);
    player->facts.Faction = kPedTypePlayer1;
    peds_.who = player;
    L = luaL_newstate();
  }
  // The ped AI is released while the player still exists, then the player is deleted, and the
  // world goes last. The player slot is static, so it gets a fresh record here; otherwise grades,
  // respawn kind and rewards would leak into the next test.
  void TearDown() override {
    lua_close(L);
    ReleaseAllPedAI();
    delete player;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    WorldTest::TearDown();
  }
  // Returns how many results the command pushed and leaves them on the stack, so Number or
  // lua_toboolean must read them before the next Call clears it.
  int Call(int (*command)(lua_State*), const std::vector<double>& args) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    return command(L);
  }
  double Number() const { return lua_tonumber(L, -1); }
  CPlayerPed* player = nullptr;
  lua_State* L = nullptr;
};

TEST_F(PlayerProgressTest, MoneyIsAddedSpentAndNeverSetNegative) {
  Call(ScriptCmd_PlayerSetMoney, {1000});
  Call(ScriptCmd_PlayerAddMoney, {-30});  // spends 25
  EXPECT_EQ(player->money, 975u);
  // Amounts count in steps of 25: 260 adds 250, giving 975 + 250 = 1225, just as -30 above took
  // off 25.
  Call(ScriptCmd_PlayerAddMoney, {260});
  EXPECT_EQ(player->money, 1225u);
  // A negative amount is refused, not taken as 0, so the balance read next is still 1225.
  Call(ScriptCmd_PlayerSetMoney, {-5});
  ASSERT_EQ(Call(ScriptCmd_PlayerGetMoney, {}), 1);
  EXPECT_EQ(Number(), 1225);
  // The amount lies far outside the 32-bit range, so the command has to limit it before any
  // integer conversion.
  Call(ScriptCmd_PlayerAddMoney, {-1e12});  // everything, no wrap
  EXPECT_EQ(player->money, 0u);
}

TEST_F(PlayerProgressTest, HealthAndStatesReachThePlayer) {
  Call(ScriptCmd_PlayerSetHealth, {40});
  ASSERT_EQ(Call(ScriptCmd_PlayerGetHealth, {}), 1);
  EXPECT_EQ(Number(), 40);
  // Call pushes numbers only, and in Lua even 0 counts as true, so a boolean argument is pushed by
  // hand.
  lua_settop(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_PlayerSetInvulnerable(L);
  EXPECT_EQ(player->GetPedFlag(kPedFlagInvulnerable), 1);
  ASSERT_EQ(Call(ScriptCmd_PlayerFellAsleep, {}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Respawn kind 6 is what the command reports as having fallen asleep; the same question answered
  // false just before.
  CPlayerSlot::SetRespawnKind(6);
  Call(ScriptCmd_PlayerFellAsleep, {});
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PlayerSuppressFailDisplayOnDeath, {});
  EXPECT_EQ(CPlayerSlot::Get().suppressFailOnDeath, 1);
  Call(ScriptCmd_PlayerDoneLoading, {1});
  EXPECT_EQ(player->doneLoading, 1);
}

TEST_F(PlayerProgressTest, ThePhysicalStateStaysInsideItsRange) {
  // Each row gives a starting state, a direction and the expected state. The range is 0 to 2: a
  // step up from 2 stays at 2, a step down from 0 stays at 0, and the steps from 1 move by one.
  struct Case {
    int32_t from;
    bool up;
    int32_t to;
  } cases[] = {{2, true, 2}, {0, false, 0}, {1, true, 2}, {1, false, 0}};
  for (const Case& c : cases) {
    CPlayerSlot::SetPhysicalState(c.from);
    lua_settop(L, 0);
    lua_pushboolean(L, c.up);
    ScriptCmd_PlayerChangePhysicalState(L);
    ASSERT_EQ(Call(ScriptCmd_PlayerGetPhysicalState, {}), 1);
    EXPECT_EQ(Number(), c.to);
  }
  Call(ScriptCmd_PlayerResetPhysicalState, {});
  EXPECT_EQ(CPlayerSlot::GetPhysicalState(), 0);
}

TEST_F(PlayerProgressTest, PunishmentPointsAndTheBustedCount) {
  Call(ScriptCmd_PlayerSetPunishmentPoints, {120});
  ASSERT_EQ(Call(ScriptCmd_PlayerGetPunishmentPoints, {}), 1);
  // The result is compared with the player's field and not with 120, so the test holds even if the
  // setter stores an adjusted value.
  EXPECT_EQ(Number(), player->punishmentPoints);
  Call(ScriptCmd_PlayerSetMinPunishmentPoints, {50});
  EXPECT_EQ(player->minPunishmentPoints, 50);
  player->timesBusted = 3;
  ASSERT_EQ(Call(ScriptCmd_PlayerGetNumTimesBusted, {}), 1);
  EXPECT_EQ(Number(), 3);
}

TEST_F(PlayerProgressTest, GradesOutsideTheTenClassesAreIgnored) {
  // The arguments are the class and then the grade. Class 9 is the last of the ten and must still
  // be accepted.
  Call(ScriptCmd_PlayerSetGrade, {9, 4});
  EXPECT_EQ(CPlayerSlot::GetClassGrade(9), 4);
  // This is a copy, not a reference, so the rejected calls that follow can be compared with the
  // state before them.
  const CPlayerSlot::Record before = CPlayerSlot::Get();
  // 10 is the first class past the end, -1 lies below the start, and 1e9 would index far outside
  // the array if it were not checked.
  for (double cls : {10.0, -1.0, 1e9}) Call(ScriptCmd_PlayerSetGrade, {cls, 7});
  for (int32_t i = 0; i < CPlayerSlot::kClassGrades; ++i)
    EXPECT_EQ(CPlayerSlot::Get().classGrades[i], before.classGrades[i]);
  EXPECT_EQ(CPlayerSlot::Get().statusFlags, before.statusFlags);
}

TEST_F(PlayerProgressTest, TheRewardStoreResets) {
  // Both fields first get values other than the ones they are reset to, so the checks below can
  // see the command write them.
  CPlayerSlot::Get().pendingReward = 44;
  CPlayerSlot::Get().pendingRewardWithAmmo = 1;
  Call(ScriptCmd_PlayerClearRewardStore, {});
  const CPlayerSlot::Record& r = CPlayerSlot::Get();
  EXPECT_EQ(r.pendingReward, -1);
  EXPECT_EQ(r.pendingRewardNotice, 15);
  EXPECT_EQ(r.pendingRewardSlot, 6);
  EXPECT_EQ(r.pendingRewardWithAmmo, 0);
  EXPECT_EQ(r.pendingRewardCountsStat, 1);
}

TEST_F(PlayerProgressTest, SocialSwitchesAddressFourteenEntries) {
  const double h = ScriptHandleOfPed(player);
  // Actions 23 to 36 map to entries 0 to 13 by subtracting 23. Both ends are tried, then their
  // outer neighbours 22 and 37 and a negative, which must not reach the service.
  for (double action : {23.0, 36.0, 22.0, 37.0, -1.0}) {
    Call(ScriptCmd_PlayerSocialDisableActionAgainstPed, {h, action, 1});
    Call(ScriptCmd_PlayerSocialEnableOverrideAgainstPed, {h, action, 1});
  }
  Call(ScriptCmd_PlayerSocialDisableActionAgainstPed, {h + 1, 23, 1});  // no ped
  // Two accepted actions times two commands make four records, in call order: 23 disabled, 23
  // overridden, 36 disabled, 36 overridden.
  ASSERT_EQ(Switches().size(), 4u);
  EXPECT_EQ(Switches()[0].entry, 0);
  EXPECT_TRUE(Switches()[0].disable);
  EXPECT_EQ(Switches()[1].entry, 0);
  EXPECT_FALSE(Switches()[1].disable);
  EXPECT_EQ(Switches()[2].entry, 13);
  EXPECT_EQ(Switches()[3].entry, 13);
  // The callback slot is the emotion record's: without one nothing is kept.
  lua_settop(L, 0);
  lua_pushnumber(L, h);
  lua_pushnumber(L, 23);
  lua_pushnil(L);
  EXPECT_EQ(ScriptCmd_PlayerRegisterSocialCallbackVsPed(L), 0);
  // A slot outside the override table changes nothing.
  EXPECT_EQ(Call(ScriptCmd_PlayerSocialOverrideLoad, {36}), 0);
}

}  // namespace
