// The trigger and transition commands: triggers named by name, key or
// index, and what names none.
#include "app/core/name_hash.h"
#include "script/script_command_handlers.h"
#include "tests/script/world_command_support.h"
#include "world/region/area_transitions.h"
#include "world/region/dat_manager.h"
#include "world/region/triggers.h"

namespace {

class AreaTriggerCommandsTest : public WorldCommandTest {
 protected:
  void SetUp() override {
    WorldCommandTest::SetUp();
    DATManager::Initialise();
    trigger_ = new Trigger(0);
    ASSERT_NE(trigger_, nullptr);
    trigger_->position = CVector(4, 5, 6);
    trigger_->nameKey = ComputeNameHash("TRIG_DEMO");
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
  EXPECT_EQ(lua_tonumber(L, -2), 5.0);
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
  const std::pair<double, double> cases[] = {{0, 1000}, {1, 1500}, {2, 0}, {-1, 0}, {1e30, 0}};
  for (const auto& [kind, ms] : cases) {
    ASSERT_EQ(Call(ScriptCmd_AreaGetTransitionTime, {kind}), 1);
    EXPECT_EQ(lua_tonumber(L, -1), ms) << kind;
  }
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

}  // namespace
