// A script is outside input: whatever it does, the host logs, ends what must
// end and the game goes on.
#include <ostream>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "script/script_events.h"
#include "tests/script/script_test_support.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"

namespace {

int FailingFinaliser(lua_State* L) { return luaL_error(L, "finaliser fails on purpose"); }

// Leaves one unreachable value whose finaliser raises an error, as a script
// could once newproxy was there.
void LeaveFailingFinaliser(lua_State* L) {
  lua_newuserdata(L, 4);
  lua_newtable(L);
  lua_pushcfunction(L, FailingFinaliser);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

TEST_F(ScriptHostTest, FailingFinalisersAreLoggedWhereverTheHostCollects) {
  CScriptMgr::Initialise();
  ASSERT_NE(CScriptMgr::GetLuaState(), nullptr);

  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  CScriptMgr::CollectGarbage();
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));

  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  CScriptMgr::HandleLoadGame();
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));

  // A script's start collects too.
  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  ASSERT_NE(CScriptMgr::LoadScript("second.lua", false), nullptr);
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));

  LeaveFailingFinaliser(CScriptMgr::GetLuaState());
  plat::ClearLog();
  CScriptMgr::Shutdown();
  EXPECT_TRUE(LogMentions("finaliser fails on purpose"));
  EXPECT_EQ(CScriptMgr::GetLuaState(), nullptr);

  // Restart: the host comes back whole and runs.
  CScriptMgr::Initialise();
  ASSERT_NE(Main(), nullptr);
  Main()->StartThread("quick");
  Frame(1);
  EXPECT_EQ(Counter(5), 1);
}

}  // namespace

namespace {

int CountLogLines(std::string_view text) {
  int n = 0;
  for (const std::string& line : plat::RecentLogLines())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// A thread that never waits, plain or catching every error, is ended with
// one log line naming its script; the other threads and the frame go on.
class EndlessLoopTest : public ScriptHostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndlessLoopTest, TheThreadEndsAndTheFrameGoesOn) {
  CScriptMgr::Initialise();
  CLuaScript* second = CScriptMgr::LoadScript("second.lua", false);
  ASSERT_NE(second, nullptr);
  second->StartThread("wait0");
  ASSERT_NE(Main()->StartThread(GetParam()), nullptr);
  plat::ClearLog();
  Frame(1);
  EXPECT_EQ(CountLogLines("instructions without waiting"), 1);
  EXPECT_TRUE(LogMentions("script main.lua:"));
  EXPECT_FALSE(Main()->IsThreadRunning(GetParam()));
  ASSERT_EQ(second->m_threadCount, 2);
  EXPECT_EQ(second->m_threads[1].state, kThreadRunning);  // the other script had its step
  Frame(1);
  EXPECT_EQ(Counter(2), 1);
  EXPECT_EQ(CountLogLines("instructions without waiting"), 1);
}

INSTANTIATE_TEST_SUITE_P(Loops, EndlessLoopTest,
                         ::testing::Values("spin", "spincatching", "spinhandler"), CaseName());

class SpinningCallbackTest : public ScriptHostTest,
                             public ::testing::WithParamInterface<const char*> {};

// Also when the script's own error handler never returns.
TEST_P(SpinningCallbackTest, TheCallbackIsEndedAndDropped) {
  const char* spinevents = GetParam();
  CScriptMgr::Initialise();
  Main()->StartThread(spinevents);
  Main()->StartThread("wait0");
  Frame(1);
  plat::ClearLog();
  void* trigger = reinterpret_cast<void*>(0x3000);
  ScriptEventPedEnteredTrigger(3, trigger, 0x101, false);
  EXPECT_EQ(Counter(14), 1);
  EXPECT_EQ(CountLogLines("instructions without waiting"), 1);
  // The callback is gone; its script and the frame go on.
  EXPECT_FALSE(ScriptEventPedEnteredTrigger(3, trigger, 0x101, false));
  EXPECT_EQ(Counter(14), 1);
  Frame(1);
  Frame(1);
  EXPECT_EQ(Counter(2), 2);
  EXPECT_TRUE(Main()->IsThreadRunning(spinevents));
}

INSTANTIATE_TEST_SUITE_P(Handlers, SpinningCallbackTest,
                         ::testing::Values("spinevents", "spinonerror"), CaseName());

}  // namespace

namespace {

// A script that allocates without end dies alone: the VM's budget refuses
// it, the host collects what it held, and the other scripts run on.
TEST_F(ScriptHostTest, AScriptThatAllocatesWithoutEndDiesAlone) {
  SetScriptMemoryBudget(size_t{4} << 20);
  CScriptMgr::Initialise();
  CLuaScript* second = CScriptMgr::LoadScript("second.lua", false);
  ASSERT_NE(second, nullptr);
  second->StartThread("wait0");
  Main()->StartThread("hog");
  plat::ClearLog();
  int frames = 0;
  while (Main()->IsThreadRunning("hog") && frames < 1000) {
    Frame(1);
    ++frames;
  }
  EXPECT_LT(frames, 1000);
  EXPECT_TRUE(LogMentions("thread 'hog' ran out of the"));
  EXPECT_LE(GetScriptMemoryUsed(), GetScriptMemoryBudget());
  EXPECT_FALSE(LogMentions("failed inside the VM"));
  const int before = Counter(2);
  for (int i = 0; i < 3; ++i) Frame(1);
  EXPECT_EQ(Counter(2), before + 3);
  EXPECT_LT(GetScriptMemoryUsed(), GetScriptMemoryBudget() / 2);
  CScriptMgr::Shutdown();
  EXPECT_EQ(GetScriptMemoryUsed(), 0u);
}

}  // namespace

namespace {

// Run as a script: finalisers, collection, environments, huge repeats and
// deep recursion (Lua and C) are all refused or bounded.
TEST_F(ScriptHostTest, TheSandboxHoldsFromInsideAScript) {
  CScriptMgr::Initialise();
  Main()->StartThread("sandbox");
  Main()->StartThread("recurse");
  Main()->StartThread("wait0");
  Frame(1);
  EXPECT_EQ(Counter(20), 511);
  // Endless recursion ends its own thread only.
  EXPECT_EQ(Counter(21), 1);
  EXPECT_FALSE(Main()->IsThreadRunning("recurse"));
  Frame(1);
  EXPECT_EQ(Counter(2), 1);
  // setfenv(0) was refused: the host still finds its functions.
  EXPECT_EQ(Main()->CallFunctionForNumber("F_HandleLoadGame", 0, true), 5);
}

}  // namespace

namespace {

// Long strings and library walks cost what they do: a loop that is cheap in
// instructions but copies megabytes or walks large tables is ended like a
// spin, with one log line, and the frame goes on. Each budget is one the
// loop would finish within if only its instructions counted.
struct ChargedWork {
  const char* thread;
  uint64_t budget;
};
void PrintTo(const ChargedWork& w, std::ostream* os) { *os << w.thread; }

class ChargedWorkTest : public ScriptHostTest, public ::testing::WithParamInterface<ChargedWork> {
 protected:
  void TearDown() override {
    SetScriptInstructionBudget(0);
    ScriptHostTest::TearDown();
  }
};

TEST_P(ChargedWorkTest, TheThreadIsEndedBeforeItFinishes) {
  SetScriptInstructionBudget(GetParam().budget);
  CScriptMgr::Initialise();
  Main()->StartThread("wait0");
  ASSERT_NE(Main()->StartThread(GetParam().thread), nullptr);
  plat::ClearLog();
  Frame(1);
  EXPECT_EQ(Counter(24), 0);
  EXPECT_FALSE(Main()->IsThreadRunning(GetParam().thread));
  EXPECT_EQ(CountLogLines("instructions without waiting"), 1);
  Frame(1);
  EXPECT_EQ(Counter(2), 1);
}

INSTANTIATE_TEST_SUITE_P(Work, ChargedWorkTest,
                         ::testing::Values(ChargedWork{"concatloop", 50000},
                                           ChargedWork{"findloop", 1000000},
                                           ChargedWork{"insertloop", 1000000},
                                           ChargedWork{"maxnloop", 1000000}),
                         [](const auto& info) { return std::string(info.param.thread); });

TEST_F(ScriptHostTest, SetfenvRefusesLevelZeroInAnyFormAndCountsFromTheCaller) {
  CScriptMgr::Initialise();
  Main()->StartThread("fenvlevels");
  Frame(1);
  EXPECT_EQ(Counter(25), 3);
}

}  // namespace

namespace {

// A thread that raises an error is ended with one log line that says why.
TEST_F(ScriptHostTest, AFailingThreadIsLoggedOnce) {
  CScriptMgr::Initialise();
  Main()->StartThread("fails");
  plat::ClearLog();
  Frame(1);
  EXPECT_FALSE(Main()->IsThreadRunning("fails"));
  EXPECT_EQ(CountLogLines("thread 'fails' failed and was ended"), 1);
  EXPECT_TRUE(LogMentions("fails on purpose"));
}

}  // namespace

namespace {

// A thread that fills the budget and catches its own memory error keeps it;
// the next thread to allocate goes on and the holder is ended instead.
TEST_F(ScriptHostTest, TheThreadHoldingTheBudgetIsEndedNotTheOneAsking) {
  SetScriptMemoryBudget(size_t{4} << 20);
  CScriptMgr::Initialise();
  ASSERT_NE(Main()->StartThread("hoard"), nullptr);
  Frame(1);
  ASSERT_EQ(Counter(15), 1);
  EXPECT_TRUE(Main()->IsThreadRunning("hoard"));
  ASSERT_NE(Main()->StartThread("sip"), nullptr);
  plat::ClearLog();
  for (int i = 0; i < 5; ++i) Frame(1);
  EXPECT_EQ(Counter(16), 5);
  EXPECT_TRUE(Main()->IsThreadRunning("sip"));
  EXPECT_FALSE(Main()->IsThreadRunning("hoard"));
  EXPECT_EQ(CountLogLines("thread 'hoard' held"), 1);
  EXPECT_FALSE(LogMentions("thread 'sip'"));
  EXPECT_LT(GetScriptMemoryUsed(), GetScriptMemoryBudget() / 2);
}

// Above three quarters of the budget with live data, each resume does a
// bounded step of collection, never a whole one, and garbage made every
// frame is still reclaimed in time.
TEST_F(ScriptHostTest, NearTheBudgetCollectionIsIncremental) {
  SetScriptMemoryBudget(size_t{4} << 20);
  CPlayerSlot::SetStoredCounter(17, 3000);  // about 3.2 MB kept alive
  CScriptMgr::Initialise();
  ASSERT_NE(Main()->StartThread("keeplive"), nullptr);
  Frame(1);
  ASSERT_EQ(Counter(18), 1);
  CScriptMgr::CollectGarbage();
  ASSERT_GT(GetScriptMemoryUsed(), GetScriptMemoryBudget() / 4 * 3);
  ASSERT_NE(Main()->StartThread("litter"), nullptr);
  plat::ClearLog();
  const uint64_t wholeBefore = GetScriptFullCollections();
  for (int i = 0; i < 100; ++i) Frame(1);  // about 10 MB of garbage
  EXPECT_EQ(GetScriptFullCollections(), wholeBefore);
  EXPECT_EQ(Counter(19), 100);
  EXPECT_TRUE(Main()->IsThreadRunning("keeplive"));
  EXPECT_TRUE(Main()->IsThreadRunning("litter"));
  EXPECT_TRUE(plat::RecentLogLines().empty());
}

}  // namespace

namespace {

// An error in an event callback or a function the host calls is logged once,
// with its message and script, and the game goes on.
TEST_F(ScriptHostTest, ScriptErrorsOutsideThreadsGetOneLogLine) {
  CScriptMgr::Initialise();
  Main()->StartThread("failevents");
  Main()->StartThread("wait0");
  Frame(1);
  plat::ClearLog();
  void* trigger = reinterpret_cast<void*>(0x3000);
  ScriptEventPedEnteredTrigger(3, trigger, 0x101, false);
  EXPECT_EQ(CountLogLines("callback fails on purpose"), 1);
  EXPECT_TRUE(LogMentions("script main.lua: event callback failed"));
  plat::ClearLog();
  EXPECT_EQ(Main()->CallFunctionForNumber("F_Fails", 0, true), 0);
  EXPECT_EQ(CountLogLines("host call fails on purpose"), 1);
  EXPECT_EQ(plat::RecentLogLines().size(), 1u);
  Frame(1);
  EXPECT_EQ(Counter(2), 1);
}

}  // namespace
