// Spawners made and set up by scripts: the commands hand spawners and their
// locations out as light user data and take back only those still listed.
#include "ai/population/spawner_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"
#include "world/region/dat_manager.h"
#include "world/region/point_lists.h"

namespace {

// Calls the spawner commands as a script would and checks the spawners they make, change and
// remove. A command that adds something returns a light user data pointer, which later commands
// take back as their first argument and look up in the spawner list before use. The fixture sets
// up one ped model and one point list with a single point, the least a spawn location needs. The
// last test feeds the commands hostile argument lists.
constexpr int32_t kModel = 40;

class SpawnerCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    CModelInfo::Initialise();
    ASSERT_NE(CModelInfo::AddPedModel(kModel, "kid", true), nullptr);
    // The model number must also lie in the ped range; TearDown empties the range because it is a
    // static that outlives the test.
    CModelInfo::ms_pedRange.Include(kModel);
    DATManager::Initialise();
    CSpawnerList::Create();
    // The list lives in DATManager's pool, so the manager has to be initialised first. Scripts
    // name the list by its pool index, which is what pointList_ keeps.
    auto* list = new PointList(0);
    ASSERT_NE(list, nullptr);
    list->AppendPoint()->position = CVector(10, 0, 0);
    pointList_ = DATManager::PointListPool()->GetIndex(list);
  }
  void TearDown() override {
    CSpawnerList::Shutdown();
    CModelInfo::ms_pedRange = {};
    WorldCommandTest::TearDown();
  }
  // Calls with a light user data first, then numbers.
  int CallWith(Command command, void* p, const std::vector<double>& rest) {
    lua_settop(L, 0);
    lua_pushlightuserdata(L, p);
    for (double d : rest) lua_pushnumber(L, d);
    return command(L);
  }
  int CallWith2(Command command, void* a, void* b, double n) {
    lua_settop(L, 0);
    lua_pushlightuserdata(L, a);
    lua_pushlightuserdata(L, b);
    lua_pushnumber(L, n);
    return command(L);
  }
  // The command's one result, on the top of the stack.
  void* TopPointer() const { return lua_touserdata(L, -1); }
  bool TopBool() const { return lua_toboolean(L, -1) != 0; }
  int32_t pointList_ = -1;
};

TEST_F(SpawnerCommandsTest, AMissionSpawnerTakesItsValuesLocationsAndModels) {
  ASSERT_EQ(Call(ScriptCmd_AreaAddMissionSpawner, {300.0, 2.0, -1.0, 1.0, 500.0, 2000.0}), 1);
  void* handle = TopPointer();
  CMissionSpawner* s = CSpawnerList::FindMission(handle);
  ASSERT_NE(s, nullptr);
  // The script asked for 300, and the value is held at 255 instead of wrapping round to 44.
  EXPECT_EQ(s->total, 255) << "a count of a byte";
  EXPECT_EQ(s->maxAlive, 2);
  EXPECT_EQ(s->startDelay, 500);
  EXPECT_EQ(s->interval, 2000);
  EXPECT_EQ(s->owner, -2);
  EXPECT_EQ(s->trigger, 0u);
  ASSERT_EQ(CallWith(ScriptCmd_AreaAddSpawnLocation, handle, {double(pointList_), -1.0}), 1);
  void* location = TopPointer();
  ASSERT_NE(location, nullptr);
  ASSERT_EQ(s->locationCount, 1);
  CallWith2(ScriptCmd_AreaAddPedModelIdToSpawnLocation, handle, location, kModel);
  // The repeat is not added again and 9999 names no ped model, so the three calls leave one entry.
  CallWith2(ScriptCmd_AreaAddPedModelIdToSpawnLocation, handle, location, kModel);
  CallWith2(ScriptCmd_AreaAddPedModelIdToSpawnLocation, handle, location, 9999.0);
  EXPECT_EQ(static_cast<CMissionSpawnLocation*>(s->locations[0])->pedModels.itemCount, 1u);
  // The address of a local stands in for a location the spawner does not list.
  int stranger = 0;
  CallWith2(ScriptCmd_AreaAddPedModelIdToSpawnLocation, handle, &stranger, kModel);
  lua_settop(L, 0);
  lua_pushlightuserdata(L, handle);
  lua_pushboolean(L, 1);
  ScriptCmd_AreaMissionSpawnerSetActivated(L);
  EXPECT_NE(s->missionFlags & CMissionSpawner::kActivated, 0);
  lua_settop(L, 0);
  lua_pushlightuserdata(L, handle);
  lua_pushboolean(L, 0);
  lua_pushboolean(L, 1);
  ScriptCmd_AreaSpawnerSetSexGeneration(L);
  // The first flag after the handle is for females and the second for males, so false and true
  // leave only the male bit.
  EXPECT_EQ(s->flags & (CSpawner::kFemales | CSpawner::kMales), CSpawner::kMales);

  ASSERT_EQ(CallWith(ScriptCmd_AreaMissionSpawnerExhausted, handle, {}), 1);
  EXPECT_FALSE(TopBool());
  CallWith(ScriptCmd_AreaMissionSpawnerSetExhausted, handle, {});
  ASSERT_EQ(CallWith(ScriptCmd_AreaMissionSpawnerExhausted, handle, {}), 1);
  EXPECT_TRUE(TopBool());
  CallWith(ScriptCmd_AreaRemoveSpawner, handle, {});
  EXPECT_EQ(CSpawnerList::MissionCount(), 0);
  // The handle now points at a spawner that is gone. The command answers from the list and must
  // not read through the pointer, which is why a removed spawner simply counts as exhausted.
  ASSERT_EQ(CallWith(ScriptCmd_AreaMissionSpawnerExhausted, handle, {}), 1);
  EXPECT_TRUE(TopBool()) << "an unlisted spawner is exhausted";
}

TEST_F(SpawnerCommandsTest, AnAmbientSpawnerTakesPeriodsOverridesAndTheRadiusSwitch) {
  ASSERT_EQ(Call(ScriptCmd_AreaAddAmbientSpawner, {1.0, 1.0, 100.0, 400.0}), 1);
  void* handle = TopPointer();
  CAmbientSpawner* s = CSpawnerList::FindAmbient(handle);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->startDelay, 100);
  EXPECT_EQ(s->interval, 400);
  CallWith(ScriptCmd_AreaAddAmbientSpawnPeriod, handle, {22.0, 0.0, 240.0});
  CallWith(ScriptCmd_AreaAddAmbientSpawnPeriod, handle, {25.0, 0.0, 60.0});
  CallWith(ScriptCmd_AreaAddAmbientSpawnPeriod, handle, {});
  // Three calls leave two periods.
  ASSERT_EQ(s->periodCount, 2);
  // Times are minutes of the day: 22:00 is 22 * 60 = 1320, and 240 minutes more make 1560, which
  // wraps past 1440 to 120. An end below the start therefore means a period over midnight.
  EXPECT_EQ(s->periods[0].start, 1320);
  EXPECT_EQ(s->periods[0].end, 120);
  EXPECT_EQ(s->periods[1].start, 0);
  // This period covers the whole day, from 0 to 1440.
  EXPECT_EQ(s->periods[1].end, 1440);
  lua_settop(L, 0);
  lua_pushlightuserdata(L, handle);
  lua_pushboolean(L, 1);
  ScriptCmd_SpawnerSetOverrideActiveSetting(L);
  EXPECT_EQ(s->ambientFlags, CAmbientSpawner::kOverride | CAmbientSpawner::kOverrideValue);
  CallWith(ScriptCmd_SpawnerClearOverrideActiveSetting, handle, {});
  // Clearing drops only the override bit. The value bit stays set but no longer has the override
  // bit beside it.
  EXPECT_EQ(s->ambientFlags, CAmbientSpawner::kOverrideValue);
  CallWith(ScriptCmd_AreaAddSpawnLocation, handle, {double(pointList_), -1.0});
  lua_settop(L, 0);
  // The centre is (10, 1, 0) with radius 2, and the spawner's only point is at (10, 0, 0), 1 away,
  // so the switch reaches it and false disables it.
  for (double d : {10.0, 1.0, 0.0, 2.0}) lua_pushnumber(L, d);
  lua_pushboolean(L, 0);
  ScriptCmd_SpawnerSetActiveWithinRadius(L);
  EXPECT_NE(s->flags & CSpawner::kDisabled, 0);
  Call(ScriptCmd_AreaClearSpawners, {});
  EXPECT_EQ(CSpawnerList::AmbientCount(), 0);
}

TEST_F(SpawnerCommandsTest, HostileArgumentsNeverFail) {
  // One real spawner is listed first, so the hostile calls run against a list that is not empty.
  Call(ScriptCmd_AreaAddMissionSpawner, {1.0, 1.0});
  CallHostile({ScriptCmd_AreaAddAmbientSpawnPeriod, ScriptCmd_AreaSetAmbientSpawnerExclusive,
               ScriptCmd_AreaAddSpawnLocation, ScriptCmd_AreaAddPedModelIdToSpawnLocation,
               ScriptCmd_AreaAddPedTypeToSpawnLocation, ScriptCmd_AreaRemoveSpawner,
               ScriptCmd_AreaMissionSpawnerExhausted, ScriptCmd_AreaMissionSpawnerSetExhausted,
               ScriptCmd_AreaMissionSpawnerSetAttackTarget, ScriptCmd_AreaMissionSpawnerSetCallback,
               ScriptCmd_AreaMissionSpawnerSetActivated, ScriptCmd_AreaSpawnerSetSexGeneration,
               ScriptCmd_SpawnerSetOverrideActiveSetting,
               ScriptCmd_SpawnerClearOverrideActiveSetting, ScriptCmd_SpawnerSetActiveWithinRadius,
               ScriptCmd_AreaClearSpawners});
  // ScriptCmd_AreaClearSpawners is last in the list above, so no mission spawner is left whatever
  // the earlier calls did.
  EXPECT_EQ(CSpawnerList::MissionCount(), 0);
  // Adding with hostile values makes at most one spawner a call.
  CallHostile({ScriptCmd_AreaAddMissionSpawner, ScriptCmd_AreaAddAmbientSpawner});
  // Two commands each run once per argument list, so with ten lists there could be at most twenty
  // spawners.
  EXPECT_LE(CSpawnerList::MissionCount() + CSpawnerList::AmbientCount(),
            2 * static_cast<int32_t>(HostileArgLists().size()));
}

}  // namespace
