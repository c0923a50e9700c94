// A mission slot's script through the host: loaded once, its named
// functions run as threads, held between them and ended by its clean-up.
#include <gtest/gtest.h>

#include "script/mission_script_binding.h"
#include "script/script_provider.h"
#include "services/script_service.h"
#include "tests/support/scoped_service.h"
#include "tests/script/script_test_support.h"
#include "story/missions/mission_mgr.h"

namespace {

// Takes a mission script through its whole life in a slot: load, set-up, main, clean-up and
// release. SetUp writes a small archive of compiled scripts and starts the script manager on it.
// The tests then go through the script service as the missions do, moving the threads along with
// Frame or PumpScripts, and look at the slot's script pointer to see whether it is still held.
class MissionScriptBindingTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    const std::vector<uint8_t> util = CompiledScriptBytes("util");
    const std::vector<uint8_t> main = CompiledScriptBytes("test_main");
    const std::vector<uint8_t> mission = CompiledScriptBytes("Demo_Yard");
    // An empty result means the script did not compile, and the assertion ends the test here
    // instead of in a confusing load failure.
    ASSERT_FALSE(mission.empty());
    ASSERT_TRUE(WriteScriptArchive(
        root_, {{"util.lur", util}, {"main.lur", main}, {"Demo_Yard.lur", mission}}));
    CScriptMgr::Initialise();
    // The binding keeps its state outside the fixture, so it is cleared here and again in
    // TearDown, there before the host is taken down.
    ResetMissionScriptBinding();
  }
  void TearDown() override {
    ResetMissionScriptBinding();
    ScriptHostTest::TearDown();
  }
  // The host's answers to the missions.
  ScopedProvider<ScriptService, ScriptProvider> scripts_;
  static ScriptService& Scripts() { return svc::Script(); }
  static CMissionSlot* Primary() { return CMissionMgr::GetPrimarySlot(); }
};

TEST_F(MissionScriptBindingTest, TheScriptIsHeldBetweenItsFunctionsAndEndsAfterItsCleanUp) {
  // Asked for by its .lua path, although the archive holds the compiled .lur entry.
  ASSERT_TRUE(Scripts().LoadMissionScript(Primary(), "Scripts/Demo_Yard.lua"));
  CLuaScript* script = MissionSlotScript(Primary());
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(MissionSlotScript(CMissionMgr::GetSecondarySlot()), nullptr);

  Scripts().StartMissionFunction(Primary(), "MissionSetup");
  // Counts as running from the moment it is started, before any pump has given it time; one pump
  // then takes it to its end.
  EXPECT_TRUE(Scripts().MissionFunctionRunning(Primary(), "MissionSetup"));
  Scripts().PumpScripts();
  EXPECT_FALSE(Scripts().MissionFunctionRunning(Primary(), "MissionSetup"));
  Frame(100);
  EXPECT_EQ(MissionSlotScript(Primary()), script);  // held with no thread running

  Scripts().StartMissionFunction(Primary(), "main");
  Frame(0);
  EXPECT_TRUE(Scripts().MissionFunctionRunning(Primary(), "main"));
  EXPECT_FALSE(Scripts().IsMissionScriptCurrent(Primary()));  // only while it runs
  // A frame follows before the check, so the test relies on main being gone by the next frame and
  // not at once.
  Scripts().TerminateMissionMain(Primary());
  Frame(100);
  EXPECT_FALSE(Scripts().MissionFunctionRunning(Primary(), "main"));

  // The threads main started go before the clean-up runs.
  Scripts().ResetMissionOtherThreads(Primary());
  Scripts().StartMissionFunction(Primary(), "MissionCleanup");
  // Up to here the slot keeps its script even with no thread alive. With the mark set, the end of
  // the clean-up thread lets the script go.
  Scripts().MarkMissionCleaningUp(Primary());
  Frame(100);
  Frame(100);
  EXPECT_EQ(MissionSlotScript(Primary()), nullptr);
  // The slot having dropped its pointer is not enough: the manager must have unloaded the script
  // too.
  EXPECT_EQ(CScriptMgr::FindScript("Scripts/Demo_Yard.lua"), nullptr);
}

TEST_F(MissionScriptBindingTest, NoPathOrAnUnknownScriptLoadsNothing) {
  EXPECT_FALSE(Scripts().LoadMissionScript(Primary(), nullptr));
  EXPECT_FALSE(Scripts().LoadMissionScript(Primary(), ""));
  EXPECT_FALSE(Scripts().LoadMissionScript(Primary(), "Scripts/NoSuchMission.lua"));
  // A failed load leaves the slot empty, which is the state the calls below must put up with.
  EXPECT_EQ(MissionSlotScript(Primary()), nullptr);
  // Nothing to run or stop: the calls are ignored.
  Scripts().StartMissionFunction(Primary(), "main");
  Scripts().TerminateMissionMain(Primary());
  Scripts().ResetMissionOtherThreads(Primary());
  EXPECT_FALSE(Scripts().MissionFunctionRunning(Primary(), "main"));
}

}  // namespace
