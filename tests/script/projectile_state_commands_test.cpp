// Faction respect, the weapons' draw distance, projectiles named by what
// names none, and animation groups that do not exist.
#include "peds/player_slot.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "world/models/model_info.h"
#include "world/models/weapon_model_info.h"

namespace {

using ProjectileStateCommandsTest = WorldCommandTest;

// Respect is clamped on the way in, so 150 reads back as 100 and -5 as 0. The 1e30 case lies far
// outside the range of an int and must still end at 100.
TEST_F(ProjectileStateCommandsTest, RespectIsKeptBetweenNoneAndAHundred) {
  const std::pair<double, double> cases[] = {{150, 100}, {-5, 0}, {42, 42}, {1e30, 100}};
  for (const auto& [in, out] : cases) {
    Call(ScriptCmd_SetFactionRespect, {3.0, in});
    ASSERT_EQ(Call(ScriptCmd_GetFactionRespect, {3.0}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), out) << in;
  }
  // A faction outside the table is neither kept nor read.
  Call(ScriptCmd_SetFactionRespect, {99.0, 50.0});
  // The getter pushes one number even for faction 99. That number is 0 and not the 50 just
  // offered, so the setter dropped the write.
  ASSERT_EQ(Call(ScriptCmd_GetFactionRespect, {99.0}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
}

TEST_F(ProjectileStateCommandsTest, OnlyAWeaponModelHasADrawDistance) {
  constexpr int32_t kBat = 301, kCrate = 302;
  CModelInfo::AddWeaponModel(kBat, "testbat");
  CModelInfo::AddSimpleModel(kCrate, "testcrate");
  // The distance is written and read by model id alone; no weapon needs to exist in the world.
  Call(ScriptCmd_SetWeaponLOD, {double(kBat), 55.0});
  ASSERT_EQ(Call(ScriptCmd_GetWeaponLOD, {double(kBat)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 55.0);
  // The crate is a simple model, so the setter ignores it and the getter still answers one number,
  // 0.
  Call(ScriptCmd_SetWeaponLOD, {double(kCrate), 55.0});
  ASSERT_EQ(Call(ScriptCmd_GetWeaponLOD, {double(kCrate)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0.0);
  // A negative distance is refused and not clamped to 0, so the earlier 55 survives.
  Call(ScriptCmd_SetWeaponLOD, {double(kBat), -1.0});
  ASSERT_EQ(Call(ScriptCmd_GetWeaponLOD, {double(kBat)}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 55.0);
}

TEST_F(ProjectileStateCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_DestroyProjectile, ScriptCmd_DetonateProjectiles,
               ScriptCmd_E3DodgeballHackCleanObjects, ScriptCmd_LoadAnimationGroup,
               ScriptCmd_UnLoadAnimationGroup, ScriptCmd_SetFactionRespect,
               ScriptCmd_GetFactionRespect, ScriptCmd_GetWeaponLOD, ScriptCmd_SetWeaponLOD,
               ScriptCmd_DumpMemoryHistory});
}

}  // namespace
