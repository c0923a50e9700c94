// The trigger and transition commands: triggers named by name, key or
// index, and what names none.
#include <algorithm>
#include <cstring>

#include "app/core/name_hash.h"
#include "app/core/pool.h"
#include "script/script_command_handlers.h"
#include "story/missions/persistent_entities.h"
#include "story/save/save_block.h"
#include "tests/script/ped_command_support.h"
#include "tests/script/world_command_support.h"
#include "world/entities/pools.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

// Puts one trigger, known by name, key and index, into a fresh DAT manager. SetUp builds the world
// before the manager and TearDown undoes them in the reverse order.
class AreaTriggerCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    DATManager::Initialise();
    trigger_ = new Trigger(0);
    ASSERT_NE(trigger_, nullptr);
    trigger_->position = CVector(4, 5, 6);
    trigger_->nameKey = ComputeNameHash("TRIG_DEMO");
    // The ped test flag is left out, so the monitoring rules test sees it go from clear to set and
    // back.
    trigger_->flags = TriggerRecord::kFlagMissionSpecific;
    index_ = GetTriggerIndex(trigger_);
  }
  void TearDown() override {
    ResetDatManagerState();
    WorldCommandTest::TearDown();
  }
  Trigger* trigger_ = nullptr;
  int32_t index_ = -1;
};

TEST_F(AreaTriggerCommandsTest, ATriggerIsNamedByNameKeyOrIndexAndNothingElse) {
  struct Case {
    ScriptArg selector;
    bool valid;
  };
  // Names match whatever their case. A number has to be the index of an existing trigger: -1 and
  // the index after the last one fail, and 1e30 has to be turned away before it is converted,
  // since it fits no 32-bit integer.
  const Case cases[] = {{std::string("TRIG_DEMO"), true},
                        {std::string("trig_demo"), true},
                        {double(index_), true},
                        {std::string("NO_SUCH"), false},
                        {-1.0, false},
                        {double(index_ + 1), false},
                        {1e30, false},
                        {ScriptNil{}, false},
                        {true, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(Call(ScriptCmd_AreaTriggerIsValid, {c.selector}), 1);
    // The pointer difference prints the number of the failing row.
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.valid) << &c - cases;
  }
  // A name key passed as the opaque value scripts hold.
  lua_settop(L, 0);
  lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(ComputeNameHash("TRIG_DEMO"))));
  ASSERT_EQ(ScriptCmd_AreaTriggerIsValid(L), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
}

TEST_F(AreaTriggerCommandsTest, TheAnchorAndTheFlagsOfATrigger) {
  ASSERT_EQ(Call(ScriptCmd_GetAnchorPosition, {double(index_)}), 3);
  // The three results are x, y and z from the bottom up, so -2 is y, 5 for the trigger at (4, 5,
  // 6).
  EXPECT_EQ(lua_tonumber(L, -2), 5.0);
  // An unknown trigger still gives three numbers, so a script that unpacks a position never comes
  // up short.
  ASSERT_EQ(Call(ScriptCmd_GetAnchorPosition, {-1.0}), 3);
  EXPECT_EQ(lua_tonumber(L, -3), 0.0);
  ASSERT_EQ(Call(ScriptCmd_GetIsMissionSpecific, {double(index_)}), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  Call(ScriptCmd_AreaSetTriggerMonitoringRules, {double(index_), true});
  EXPECT_TRUE(trigger_->flags & TriggerRecord::kFlagPedTest);
  Call(ScriptCmd_AreaSetTriggerMonitoringRules, {double(index_), false});
  EXPECT_FALSE(trigger_->flags & TriggerRecord::kFlagPedTest);
}

TEST_F(AreaTriggerCommandsTest, TransitionTimesAreMillisecondsOfTheirKind) {
  // Only kinds 0 and 1 have a time; others, and numbers too large for an integer, give 0 rather
  // than an error.
  const std::pair<double, double> cases[] = {{0, 1000}, {1, 1500}, {2, 0}, {-1, 0}, {1e30, 0}};
  for (const auto& [kind, ms] : cases) {
    ASSERT_EQ(Call(ScriptCmd_AreaGetTransitionTime, {kind}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), ms) << kind;
  }
}

TEST_F(AreaTriggerCommandsTest, AnAreasScriptIsNamedOnlyForAnAreaAndAShortName) {
  struct Case {
    std::vector<ScriptArg> args;
    int32_t area;
    const char* name;
  };
  const std::string longName(101, 'a');
  // The rows build on each other, so their order matters. Row 0 names area 3, and rows 1 and 4
  // show that a name of 101 letters and area -1 leave that name alone. Area 63 is accepted and 64
  // is not, with the name of 63 kept. NaN must not end up as area 0, and nil leaves area 4 without
  // a name.
  const Case cases[] = {{{3.0, std::string("Area3.lua")}, 3, "Area3.lua"},
                        {{3.0, longName}, 3, "Area3.lua"},
                        {{63.0, std::string("Last.lua")}, 63, "Last.lua"},
                        {{64.0, std::string("Past.lua")}, 63, "Last.lua"},
                        {{-1.0, std::string("Past.lua")}, 3, "Area3.lua"},
                        {{std::nan(""), std::string("Nan.lua")}, 0, ""},
                        {{4.0, ScriptNil{}}, 4, ""}};
  for (const Case& c : cases) {
    Call(ScriptCmd_AreaRegisterAreaScript, c.args);
    EXPECT_STREQ(GetAreaScriptName(c.area), c.name) << &c - cases;
  }
}

TEST_F(AreaTriggerCommandsTest, TheStoredWayBackAndTheDoorBeingUsed) {
  // Nothing stored: zeros, five of them.
  ASSERT_EQ(Call(ScriptCmd_AreaGetPlayerPositionBeforeStore, {}), 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(lua_tonumber(L, i), 0.0) << i;
  // Set directly on the manager, so that the null found below can only come from the fix command.
  AreaTransitionManager::SetTransitionDoor(trigger_);
  Call(ScriptCmd_AreaDoorTransitionFix, {});
  EXPECT_EQ(AreaTransitionManager::GetTransitionDoor(), nullptr);
  Call(ScriptCmd_AreaCancelStoredTransition, {});
  // All three output pointers may be null when only the yes or no is wanted.
  EXPECT_FALSE(AreaTransitionManager::GetDoorApproach(nullptr, nullptr, nullptr));
}

TEST_F(AreaTriggerCommandsTest, TheExtraSceneIsRecordedAndCleared) {
  // The arguments are x, y, three flags, the value and the radius; with false in third place z
  // becomes 0.
  Call(ScriptCmd_AreaAddExtraScene, {10.0, 20.0, false, false, false, 7.0, 30.0});
  EXPECT_EQ(g_ExtraScene.set, 1);
  EXPECT_EQ(g_ExtraScene.position.x, 10.0f);
  EXPECT_EQ(g_ExtraScene.position.z, 0.0f);
  EXPECT_EQ(g_ExtraScene.value, 7);
  EXPECT_EQ(g_ExtraScene.radius, 30.0f);
  Call(ScriptCmd_AreaRemoveExtraScene, {});
  EXPECT_EQ(g_ExtraScene.set, 0);
  // The scene was cleared just above, so each bad list has to leave it unset: NaN, a coordinate
  // out of range, a negative radius and a missing radius. 1e30 would still fit a float, so
  // converting it is not enough to catch it.
  for (const auto& bad :
       std::vector<std::vector<ScriptArg>>{{std::nan(""), 20.0, false, false, false, 7.0, 30.0},
                                           {10.0, 1e30, false, false, false, 7.0, 30.0},
                                           {10.0, 20.0, false, false, false, 7.0, -1.0},
                                           {10.0, 20.0, false, false, false, 7.0}}) {
    Call(ScriptCmd_AreaAddExtraScene, bad);
    EXPECT_EQ(g_ExtraScene.set, 0);
  }
}

TEST_F(AreaTriggerCommandsTest, ASavePointIsKeptOnceForItsTriggerAndNeedsAPlace) {
  void* key = reinterpret_cast<void*>(uintptr_t(77));
  // Passes the trigger's key as light userdata and then eight numbers: the place, the heading in
  // degrees, and further values of which the last is the camera's z.
  auto call = [&](double x, double heading) {
    lua_settop(L, 0);
    lua_pushlightuserdata(L, key);
    for (double v : {x, 2.0, 3.0, heading, 5.0, 6.0, 7.0, 8.0}) lua_pushnumber(L, v);
    return ScriptCmd_AreaSetSavePointLocation(L);
  };
  // Tried while nothing is stored, because a refused place must not leave an entry behind.
  call(std::nan(""), 90.0);
  EXPECT_FALSE(CSavePointTable::Has(77));
  call(1.0, 90.0);
  // A second call for the same key changes nothing: x stays 1 and the heading stays that of the
  // first call.
  call(9.0, 0.0);
  ASSERT_TRUE(CSavePointTable::Has(77));
  EXPECT_EQ(CSavePointTable::GetPosition(77).x, 1.0f);
  // The heading goes in as degrees and is kept in radians, so 90 becomes half of pi.
  EXPECT_NEAR(CSavePointTable::GetHeading(77), 3.1415927f / 2.0f, 1e-5f);
  EXPECT_EQ(CSavePointTable::GetCameraPosition(77).z, 8.0f);
  // A number is not the trigger's opaque value.
  Call(ScriptCmd_AreaSetSavePointLocation, {78.0, 1.0, 2.0, 3.0, 0.0, 5.0, 6.0, 7.0, 8.0});
  EXPECT_FALSE(CSavePointTable::Has(78));
}

TEST_F(AreaTriggerCommandsTest, SpecialEntitiesAreLoadedAndDroppedByName) {
  Call(ScriptCmd_AreaLoadSpecialEntities, {std::string("Xmas"), true});
  // A number is not a name, so the count below stays at the one key loaded before.
  Call(ScriptCmd_AreaLoadSpecialEntities, {5.0, true});
  EXPECT_EQ(PersistentEntities::LoadedKeyCount(), 1);
  Call(ScriptCmd_AreaEnsureSpecialEntitiesAreCreatedWithOverride, {std::string("Xmas"), 2.0});
  // The key ignores case, so XMAS drops what Xmas loaded, and the override given in between does
  // not keep it.
  Call(ScriptCmd_AreaLoadSpecialEntities, {std::string("XMAS"), false});
  EXPECT_EQ(PersistentEntities::LoadedKeyCount(), 0);
}

// Only the commands listed here and in the next test are called, so a new area command has to be
// added to one of the lists to be covered.
TEST_F(AreaTriggerCommandsTest, HostileArgumentsNeverFailTheAreasWorldCommands) {
  CallHostile({ScriptCmd_AreaSetNodesSwitchedOffInTrigger, ScriptCmd_AreaSetSavePointLocation,
               ScriptCmd_AreaRegisterAreaScript, ScriptCmd_AreaGetPlayerPositionBeforeStore,
               ScriptCmd_AreaCancelStoredTransition, ScriptCmd_AreaDoorTransitionFix,
               ScriptCmd_AreaAddExtraScene, ScriptCmd_AreaRemoveExtraScene,
               ScriptCmd_AreaLoadCollision, ScriptCmd_AreaIsCollisionLoaded,
               ScriptCmd_AreaRegisterAnimProps, ScriptCmd_AreaLoadSpecialEntities,
               ScriptCmd_AreaEnsureSpecialEntitiesAreCreated,
               ScriptCmd_AreaEnsureSpecialEntitiesAreCreatedWithOverride,
               ScriptCmd_AreaSetPathableInRadius, ScriptCmd_AreaClearAllPeds,
               ScriptCmd_AreaClearAllVehicles, ScriptCmd_AreaClearAllExplosions});
}

TEST_F(AreaTriggerCommandsTest, HostileArgumentsNeverFail) {
  CallHostile({ScriptCmd_AreaTriggerIsValid, ScriptCmd_GetAnchorPosition,
               ScriptCmd_GetIsMissionSpecific, ScriptCmd_AreaSetTriggerMonitoringRules,
               ScriptCmd_AreaSetDoorPathableToPeds, ScriptCmd_AreaIsLoading,
               ScriptCmd_AreaSignalAreaTransitionReadyToLoad,
               ScriptCmd_AreaForceLoadAreaByAreaTransition,
               ScriptCmd_AreaDisableCameraControlForTransition, ScriptCmd_AreaTransitionDestination,
               ScriptCmd_AreaGetTransitionTime, ScriptCmd_AreaGetVisible, ScriptCmd_AreaLoad,
               ScriptCmd_IsStreamingBusy, ScriptCmd_AreaClearAllProjectiles});
}

// The clearing in a world of peds: mission peds, the player and the peds of the mission triggers
// stay, the rest go.
class AreaClearCommandsTest : public PedCommandTest {
 protected:
  // Asks the pool by handle, because a pointer to a deleted ped can no longer be read.
  bool Alive(PoolHandle h) const { return CPools::GetPedPool()->GetAtHandle(h) != nullptr; }
  // Drops the deleted peds from the world fixture's list so that it does not delete them again.
  void Forget(CPed* p) {
    auto& made = AiWorldTest::peds_;
    // Compares the pointer without following it, so it works after the ped is gone; a ped not in
    // the list changes nothing.
    made.erase(std::remove(made.begin(), made.end(), p), made.end());
  }
};

TEST_F(AreaClearCommandsTest, EveryPedButMissionPedsAndThePlayerGoes) {
  CPed* ambient = MakePed({1, 1, 0}, 0);
  CPed* pathFollower = MakePed({2, 1, 0}, 0);
  CPed* mission = MakePed({3, 1, 0}, 0);
  ASSERT_TRUE(ambient && pathFollower && mission);
  ambient->createdBy = kPedCreatedAmbient;
  pathFollower->createdBy = kPedCreatedPathFollower;
  mission->createdBy = kPedCreatedMission;
  // The handles are taken while all four peds exist, since afterwards a deleted ped could not be
  // asked for its own.
  const PoolHandle a = CPools::GetPedHandle(ambient), f = CPools::GetPedHandle(pathFollower);
  const PoolHandle m = CPools::GetPedHandle(mission), p = CPools::GetPedHandle(player_);
  Call(ScriptCmd_AreaClearAllPeds, {});
  EXPECT_FALSE(Alive(a));
  EXPECT_FALSE(Alive(f));
  // Forgotten only if really gone: a ped that wrongly survived must stay in the list so that the
  // fixture still deletes it.
  if (!Alive(a)) Forget(ambient);
  if (!Alive(f)) Forget(pathFollower);
  EXPECT_TRUE(Alive(m));
  EXPECT_TRUE(Alive(p));
  Call(ScriptCmd_AreaClearAllVehicles, {});
  Call(ScriptCmd_AreaClearAllExplosions, {});
  // Clearing vehicles and explosions must not take the mission ped either.
  EXPECT_TRUE(Alive(m));
}

}  // namespace
