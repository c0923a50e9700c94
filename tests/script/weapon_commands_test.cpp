// The weapon commands on real peds: the targeting range multiplier.
#include <gtest/gtest.h>

#include "script/script_command_handlers.h"
#include "tests/script/ped_command_support.h"
#include "weapons/targeting_system.h"

namespace {

class WeaponCommandTest : public PedCommandTest {
 protected:
  // The peds' targeting systems live in the pools the base ends.
  void TearDown() override {
    ReleaseTargetingSystems(true);
    PedCommandTest::TearDown();
  }
};

TEST_F(WeaponCommandTest, TheRangeMultiplierAppliesToItsWeaponModelOnly) {
  const int32_t handle = HandledPed({0, 0, 0});
  TargetingSystem* civilian = TargetingSystemOf(PedOf(handle)->AsEntity());
  TargetingSystem* player = TargetingSystemOf(player_->AsEntity());
  ASSERT_NE(civilian, nullptr);
  ASSERT_NE(player, nullptr);
  const float playerBase = player->GetRangeMultiplier();
  // Both peds are unarmed: model -1 is the one they hold.
  Call(ScriptCmd_WeaponSetRangeMultiplier, {double(handle), -1, 2.5});
  EXPECT_FLOAT_EQ(civilian->GetRangeMultiplier(), 2.5f);
  Call(ScriptCmd_WeaponSetRangeMultiplier, {double(handle), 7, 4.0});
  EXPECT_FLOAT_EQ(civilian->GetRangeMultiplier(), 1.0f);  // not the weapon in hand
  // Zero names the player.
  Call(ScriptCmd_WeaponSetRangeMultiplier, {0, -1, 3.0});
  EXPECT_FLOAT_EQ(player->GetRangeMultiplier(), playerBase * 3.0f);
}

TEST_F(WeaponCommandTest, AHandleThatNamesNoPedChangesNothing) {
  const int32_t handle = HandledPed({0, 0, 0});
  TargetingSystem* civilian = TargetingSystemOf(PedOf(handle)->AsEntity());
  ASSERT_NE(civilian, nullptr);
  Call(ScriptCmd_WeaponSetRangeMultiplier, {double(handle), -1, 2.0});
  for (double gone : {double(handle + 1), -1.0, 23.0 * 256.0})
    Call(ScriptCmd_WeaponSetRangeMultiplier, {gone, -1, 9.0});
  EXPECT_FLOAT_EQ(civilian->GetRangeMultiplier(), 2.0f);
}

}  // namespace
