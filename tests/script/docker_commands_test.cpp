// Dockers made, tuned and cleared by scripts; what is no listed docker
// changes nothing.
#include "ai/paths/dock_manager.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"

namespace {

class DockerCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    CDockManager::Initialise();
  }
  void TearDown() override {
    CDockManager::Shutdown();
    WorldCommandTest::TearDown();
  }
  CDocker* Add() {
    EXPECT_EQ(Call(ScriptCmd_AreaAddDocker, {}), 1);
    return static_cast<CDocker*>(lua_touserdata(L, -1));
  }
  void OnDocker(Command c, CDocker* d, std::initializer_list<double> rest) {
    lua_settop(L, 0);
    lua_pushlightuserdata(L, d);
    for (double v : rest) lua_pushnumber(L, v);
    c(L);
  }
};

TEST_F(DockerCommandsTest, TheOverrideKeepsItsValueWhenCleared) {
  CDocker* d = Add();
  ASSERT_NE(d, nullptr);
  lua_settop(L, 0);
  lua_pushlightuserdata(L, d);
  lua_pushboolean(L, 0);
  ScriptCmd_DockerSetOverrideActiveSetting(L);
  EXPECT_EQ(d->override & CDocker::kOverrideOn, CDocker::kOverrideOn);
  EXPECT_EQ(d->override & CDocker::kOverrideValue, 0);
  lua_settop(L, 0);
  lua_pushlightuserdata(L, d);
  lua_pushboolean(L, 1);
  ScriptCmd_DockerSetOverrideActiveSetting(L);
  OnDocker(ScriptCmd_DockerClearOverrideActiveSetting, d, {});
  EXPECT_EQ(d->override & CDocker::kOverrideOn, 0);
}

TEST_F(DockerCommandsTest, BytesStayBytesAndPeriodsStayInTheDay) {
  CDocker* d = Add();
  ASSERT_NE(d, nullptr);
  OnDocker(ScriptCmd_AreaSetDockerRunPercentage, d, {300});
  EXPECT_EQ(d->runPercentage, 255);
  OnDocker(ScriptCmd_AreaAddDockPeriod, d, {8, 30, 60});
  OnDocker(ScriptCmd_AreaAddDockPeriod, d, {25, 0, 60});
  OnDocker(ScriptCmd_AreaAddDockPeriod, d, {-1, 0, 60});
  ASSERT_EQ(d->periodCount, 1);
  EXPECT_EQ(d->periods[0].start, 8 * 60 + 30);
  OnDocker(ScriptCmd_DockerSetMinimumRange, d, {4});
  EXPECT_EQ(d->minimumRange, 4.0f);
}

TEST_F(DockerCommandsTest, AnUnlistedDockerChangesNothingAndClearingWithoutAScriptTakesAll) {
  CDocker* d = Add();
  ASSERT_NE(d, nullptr);
  CDocker stray;
  OnDocker(ScriptCmd_AreaSetDockerRunPercentage, &stray, {50});
  EXPECT_EQ(stray.runPercentage, 0);
  Call(ScriptCmd_AreaClearDockers, {});
  EXPECT_EQ(CDockManager::GetDockerCount(), 0);
  // The value kept after its docker went names nothing.
  OnDocker(ScriptCmd_AreaSetDockerRunPercentage, d, {50});
}

TEST_F(DockerCommandsTest, HostileArgumentsNeverFail) {
  Add();
  CallHostile({ScriptCmd_AreaAddDocker, ScriptCmd_AreaAddDockLocation, ScriptCmd_AreaAddDockPeriod,
               ScriptCmd_AreaSetDockerSexReception, ScriptCmd_AreaSetDockerPatrolPedReception,
               ScriptCmd_AreaSetDockerKidReception, ScriptCmd_AreaSetDockerRunPercentage,
               ScriptCmd_AreaSetDockerMinsToRunBeforeEnd, ScriptCmd_AreaSetDockerChanceToDock,
               ScriptCmd_DockerSetMinimumRange, ScriptCmd_DockerSetMaximumRange,
               ScriptCmd_DockerSetUseHeightCheck, ScriptCmd_DockerSetUseFacingCheck,
               ScriptCmd_DockerSetOverrideActiveSetting, ScriptCmd_DockerClearOverrideActiveSetting,
               ScriptCmd_AreaClearDockers});
}

}  // namespace
