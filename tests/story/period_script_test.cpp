// A school period's start and end functions run in the time-cycle script,
// which is loaded on first use and kept.
#include <gtest/gtest.h>

#include "gameplay/game_clock.h"
#include "story/schedule/school_period_schedule.h"
#include "script/script_provider.h"
#include "tests/script/script_test_support.h"
#include "tests/support/scoped_service.h"

namespace {

class PeriodScriptTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    ASSERT_TRUE(WriteScriptArchive(root_, {{"util.lur", CompiledScriptBytes("util")},
                                           {"main.lur", CompiledScriptBytes("test_main")},
                                           {"STimeCycle.lur", CompiledScriptBytes("STimeCycle")}}));
  }
  ScopedProvider<ScriptService, ScriptProvider> script_;
};

TEST_F(PeriodScriptTest, FunctionsRunInTheTimeCycleScriptLoadedOnce) {
  CScriptMgr::Initialise();
  const auto call = [](const char* script, const char* function) {
    svc::Script().CallPeriodFunction(script, function);
  };
  const int before = CScriptMgr::GetScriptCount();
  call("STimeCycle.lua", "F_Start");
  call("STimeCycle.lua", "F_End");
  call("STimeCycle.lua", "F_Start");
  EXPECT_EQ(Counter(1), 2);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), before + 1);
  EXPECT_NE(CScriptMgr::FindScript("STimeCycle.lua"), nullptr);
  // A function the script lacks, no script name and no function: nothing happens.
  call("STimeCycle.lua", "F_NoSuch");
  call(nullptr, "F_Start");
  call("STimeCycle.lua", nullptr);
  EXPECT_EQ(Counter(1), 2);
  EXPECT_EQ(lua_gettop(CScriptMgr::GetLuaState()), 0) << "the calls leave the stack as it was";
}

}  // namespace
