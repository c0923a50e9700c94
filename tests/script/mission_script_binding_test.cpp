// A mission slot's script through the host: loaded once, its named
// functions run as threads, held between them and ended by its clean-up.
#include <gtest/gtest.h>

#include "script/mission_script_binding.h"
#include "tests/script/script_test_support.h"
#include "story/missions/mission_hooks.h"
#include "story/missions/mission_mgr.h"

namespace {

class MissionScriptBindingTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    const std::vector<uint8_t> util = CompiledScriptBytes("util");
    const std::vector<uint8_t> main = CompiledScriptBytes("test_main");
    const std::vector<uint8_t> mission = CompiledScriptBytes("Demo_Yard");
    ASSERT_FALSE(mission.empty());
    ASSERT_TRUE(WriteScriptArchive(
        root_, {{"util.lur", util}, {"main.lur", main}, {"Demo_Yard.lur", mission}}));
    CScriptMgr::Initialise();
    ResetMissionScriptBinding();
    InstallMissionScriptHooks();
  }
  void TearDown() override {
    SetMissionScriptHooks(MissionScriptHooks{});
    ResetMissionScriptBinding();
    ScriptHostTest::TearDown();
  }
  static const MissionScriptHooks& Hooks() { return GetMissionScriptHooks(); }
  static CMissionSlot* Primary() { return CMissionMgr::GetPrimarySlot(); }
};

TEST_F(MissionScriptBindingTest, TheScriptIsHeldBetweenItsFunctionsAndEndsAfterItsCleanUp) {
  ASSERT_TRUE(Hooks().load(Primary(), "Scripts/Demo_Yard.lua"));
  CLuaScript* script = MissionSlotScript(Primary());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(MissionSlotScript(CMissionMgr::GetSecondarySlot()), nullptr);

  Hooks().startFunction(Primary(), "MissionSetup");
  EXPECT_TRUE(Hooks().functionRunning(Primary(), "MissionSetup"));
  Hooks().pump();
  EXPECT_FALSE(Hooks().functionRunning(Primary(), "MissionSetup"));
  Frame(100);
  EXPECT_EQ(MissionSlotScript(Primary()), script);  // held with no thread running

  Hooks().startFunction(Primary(), "main");
  Frame(0);
  EXPECT_TRUE(Hooks().functionRunning(Primary(), "main"));
  EXPECT_FALSE(Hooks().isCurrentScript(Primary()));  // only while it runs
  Hooks().terminateMain(Primary());
  Frame(100);
  EXPECT_FALSE(Hooks().functionRunning(Primary(), "main"));

  // The threads main started go before the clean-up runs.
  Hooks().resetOtherThreads(Primary());
  Hooks().startFunction(Primary(), "MissionCleanup");
  Hooks().markCleaningUp(Primary());
  Frame(100);
  Frame(100);
  EXPECT_EQ(MissionSlotScript(Primary()), nullptr);
  EXPECT_EQ(CScriptMgr::FindScript("Scripts/Demo_Yard.lua"), nullptr);
}

TEST_F(MissionScriptBindingTest, NoPathOrAnUnknownScriptLoadsNothing) {
  EXPECT_FALSE(Hooks().load(Primary(), nullptr));
  EXPECT_FALSE(Hooks().load(Primary(), ""));
  EXPECT_FALSE(Hooks().load(Primary(), "Scripts/NoSuchMission.lua"));
  EXPECT_EQ(MissionSlotScript(Primary()), nullptr);
  // Nothing to run or stop: the calls are ignored.
  Hooks().startFunction(Primary(), "main");
  Hooks().terminateMain(Primary());
  Hooks().resetOtherThreads(Primary());
  EXPECT_FALSE(Hooks().functionRunning(Primary(), "main"));
}

}  // namespace
