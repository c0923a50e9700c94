// The broadcast-stimulus and caused-stimulus commands on real peds.
#include "ai/paths/stimulus_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"

namespace {

class PedStimulusTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    CreateStimulusManager();
    static const StimulusTypeEntry entry{1, 5.0f, 10.0f, 10.0f, 10.0f, 0, 0, 0};
    for (int32_t type : {3, 4}) CBroadcastStimulusManager::SetTypeEntry(type, &entry);
    ped_ = HandledPed({0, 0, 0});
    other_ = HandledPed({2, 0, 0});
  }
  void TearDown() override {
    for (int32_t type : {3, 4}) CBroadcastStimulusManager::SetTypeEntry(type, nullptr);
    ReleaseStimulusManager();
    PedCommandTest::TearDown();
  }
  int32_t ped_ = -1, other_ = -1;
};

TEST_F(PedStimulusTest, AGeneratedStimulusNamesItsTargetWhenItHasOne) {
  CBroadcastStimulusManager::AddStimulus(3, PedOf(ped_), PedOf(other_), nullptr, -1.0f, -1.0f);
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 3}), 2);
  EXPECT_TRUE(lua_toboolean(L, -2));
  EXPECT_EQ(lua_tonumber(L, -1), other_);
  CBroadcastStimulusManager::AddStimulus(4, PedOf(ped_), nullptr, nullptr, -1.0f, -1.0f);
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 4}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 5}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Types outside the table and peds that do not resolve.
  ASSERT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 1e6}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  EXPECT_EQ(Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(other_ + 1), 3}), 0);
  // Removing by type, then everything.
  ASSERT_EQ(Call(ScriptCmd_PedRemoveStimulus, {double(ped_), 3}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedHasGeneratedStimulusOfType, {double(ped_), 3});
  EXPECT_FALSE(lua_toboolean(L, -1));
  ASSERT_EQ(Call(ScriptCmd_PedRemoveStimulus, {double(ped_)}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_PedRemoveStimulus, {double(ped_)});
  EXPECT_FALSE(lua_toboolean(L, -1));
}

TEST_F(PedStimulusTest, TheBroadcastListKeepsOneEntryPerType) {
  Call(ScriptCmd_PedAddBroadcastStimulus, {3, 2.0});
  Call(ScriptCmd_PedAddBroadcastStimulus, {3, 4.0, 1});
  EXPECT_EQ(BroadcastStimulusTypeCount(), 1);
  for (double bad : {-1.0, 87.0, 1e12}) Call(ScriptCmd_PedAddBroadcastStimulus, {bad});
  EXPECT_EQ(BroadcastStimulusTypeCount(), 1);
  Call(ScriptCmd_PedRemoveBroadcastStimulus, {3});
  EXPECT_EQ(BroadcastStimulusTypeCount(), 0);
  lua_settop(L, 0);
  lua_pushnumber(L, ped_);
  lua_pushboolean(L, 1);
  ScriptCmd_PedIgnoreStimuli(L);
  EXPECT_EQ(PedOf(ped_)->GetPedFlag(kPedFlagIgnoresStimuli), 1);
}

}  // namespace
