// The ally, gift and guard commands on real peds.
#include "ai/population/ped_ally.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"

namespace {

// Drives the ally, gift, guard and emotion commands on two peds two units apart and checks both
// the answers left on the Lua stack and the fields of the peds. The set-up makes the two peds
// known to the handle table, so a handle plus one finds no entry and serves as a stale handle.
// Ally links are kept outside the peds, so the tear-down releases them before the base class takes
// the world down.
class PedAllyTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    leader_ = HandledPed({0, 0, 0});
    follower_ = HandledPed({2, 0, 0});
    ASSERT_NE(PedOf(leader_), nullptr);
    ASSERT_NE(PedOf(follower_), nullptr);
  }
  void TearDown() override {
    ReleaseAllPedAllyInfo();
    PedCommandTest::TearDown();
  }
  // Pushes the third argument by hand because Call can push numbers only. A negative partner
  // leaves that argument out altogether, which the commands treat differently from false; 0 and 1
  // push a boolean.
  void CallPair(int (*command)(lua_State*), double a, double b, int partner) {
    lua_settop(L, 0);
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    if (partner >= 0) lua_pushboolean(L, partner);
    command(L);
  }
  int32_t leader_ = -1, follower_ = -1;
};

TEST_F(PedAllyTest, RecruitingAndDismissingSetThePartnerMarksOnlyWhenAsked) {
  CPed* leader = PedOf(leader_);
  CPed* follower = PedOf(follower_);
  // Both marks start at 1, so a recruit that wrote to them without being asked would show.
  leader->partnerFlag = follower->partnerFlag = 1;
  CallPair(ScriptCmd_PedRecruitAlly, leader_, follower_, -1);
  EXPECT_EQ(leader->partnerFlag, 1);  // two arguments leave them
  ASSERT_EQ(Call(ScriptCmd_PedHasAllyFollower, {double(leader_)}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PedGetAllyFollower, {double(leader_)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), follower_);
  ASSERT_EQ(Call(ScriptCmd_PedGetAllyLeader, {double(follower_)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), leader_);
  // A stale follower dismisses nothing but still sets the leader's mark.
  CallPair(ScriptCmd_PedDismissAlly, leader_, follower_ + 1, 1);
  Call(ScriptCmd_PedHasAlly, {double(leader_)});
  EXPECT_TRUE(lua_toboolean(L, -1));
  // Two arguments clear both marks.
  CallPair(ScriptCmd_PedDismissAlly, leader_, follower_, -1);
  EXPECT_EQ(leader->partnerFlag, 0);
  EXPECT_EQ(follower->partnerFlag, 0);
  Call(ScriptCmd_PedHasAlly, {double(leader_)});
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedGetAllyLeader, {double(follower_)});
  // No leader is answered with 0 and not -1, and a handle that names no ped gets the same answer.
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  Call(ScriptCmd_PedGetAllyLeader, {double(follower_ + 1)});
  EXPECT_EQ(lua_tonumber(L, -1), 0);
}

TEST_F(PedAllyTest, GiftsAndGuards) {
  CPed* ped = PedOf(leader_);
  // Starts at 1 so that the false answer below proves that asking for a new gift resets it.
  ped->giftReceived = 1;
  lua_settop(L, 0);
  lua_pushnumber(L, leader_);
  lua_pushnumber(L, 9);
  lua_pushboolean(L, 1);
  ScriptCmd_PedSetRequiredGift(L);
  EXPECT_EQ(ped->requiredGift, 9);
  EXPECT_EQ(ped->giftRequired, 1);
  EXPECT_EQ(ped->giftOptions[0], 1);
  // An option the script leaves out is stored as 0.
  EXPECT_EQ(ped->giftOptions[1], 0);
  ASSERT_EQ(Call(ScriptCmd_PedHasReceivedGift, {double(leader_)}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedGuardPed, {double(leader_), double(follower_)});
  EXPECT_EQ(ped->guardTarget.Get(), PedOf(follower_));
  Call(ScriptCmd_PedGuardPed, {double(leader_), double(follower_ + 1)});
  // A guard order for a handle that finds no ped drops the earlier target instead of keeping it.
  EXPECT_EQ(ped->guardTarget.Get(), nullptr);
  Call(ScriptCmd_PedGuardPed, {double(leader_), double(follower_)});
  Call(ScriptCmd_PedClearGuard, {double(leader_)});
  EXPECT_EQ(ped->guardTarget.Get(), nullptr);
  // Emotions outside 0..8 are refused; without an emotion record the answer is 0.
  Call(ScriptCmd_PedSetEmotionTowardsPed, {double(leader_), double(follower_), 12});
  ASSERT_EQ(Call(ScriptCmd_PedGetEmotionTowardsPed, {double(leader_), double(follower_ + 1)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0);
}

}  // namespace
