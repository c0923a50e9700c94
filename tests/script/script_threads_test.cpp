// The host and its threads: start-up, waiting, paused clocks, termination,
// limits and the load-game hook.
#include <cstring>
#include <string>

#include "platform/log.h"
#include "script/script_provider.h"
#include "tests/script/script_test_support.h"
#include "world/region/area_transitions.h"
#include "world/streaming/streaming_kinds.h"

// Runs the script manager on a real compiled script and reads what happened from the stored player
// counters, the thread tables and the Lua stack. Initialise loads main.lua and starts its gamemain
// thread, StartThread adds named functions, and Frame moves the clock before running one Update.
// The counters, the clock and the current script are shared state, so a test that makes a script
// current by hand sets the index back to -1. Later tests drive the same scripts through
// ScriptProvider, the way the area, radar and mission code asks for them.
TEST_F(ScriptHostTest, InitialiseLeavesTheNameSpaceAndGamemain) {
  CScriptMgr::Initialise();
  ASSERT_EQ(CScriptMgr::GetScriptCount(), 1);
  CLuaScript* main = CScriptMgr::GetScript(0);
  EXPECT_STREQ(main->m_name, "main.lua");
  // Entry 0 holds the script's name space and entry 1 its gamemain thread, so a fresh main.lua
  // already counts two. The thread counts in the later tests build on this.
  ASSERT_EQ(main->m_threadCount, 2);
  EXPECT_NE(main->m_threads[0].L, nullptr);
  EXPECT_STREQ(main->m_threads[1].name, "gamemain");
  EXPECT_NE(main->m_threads[1].L, nullptr);
  // Between steps no script is current, which the manager shows as index -1.
  EXPECT_EQ(CScriptMgr::GetCurrentScriptIndex(), -1);
}

TEST_F(ScriptHostTest, MissingArchiveLeavesNoScriptRunning) {
  // SetUp has already written the archive, so it is taken away again before Initialise looks for
  // it.
  std::filesystem::remove_all(std::filesystem::path(root_) / "Scripts");
  CScriptMgr::Initialise();
  CScriptMgr::Update(false);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 0);
  // The Lua state is made even when there is no script to load into it.
  EXPECT_NE(CScriptMgr::GetLuaState(), nullptr);
}

TEST_F(ScriptHostTest, Wait100ResumesOnlyOnceTimePassesTheWakeUp) {
  CScriptMgr::Initialise();
  ASSERT_NE(Main()->StartThread("wait100"), nullptr);
  CScriptMgr::Update(false);  // first run: waits until now + 100
  for (int frame = 1; frame <= 5; ++frame) {
    Frame(20);
    EXPECT_EQ(Counter(1), 0) << "frame " << frame;  // 100 ms is not past the wake-up
  }
  // The first run at 1000 sets the wake-up to 1100, and five frames of 20 only reach 1100. This
  // sixth frame reads 1120, the first time past the wake-up, because equal is not enough.
  Frame(20);
  EXPECT_EQ(Counter(1), 1);
}

TEST_F(ScriptHostTest, WaitZeroDoesNotRunWhileTheClockStands) {
  CScriptMgr::Initialise();
  Main()->StartThread("wait0");
  CScriptMgr::Update(false);
  // A zero wait sets the wake-up to the present time, 1000. Frames of 0 ms leave the clock equal
  // to it, so the thread sleeps on until the clock reads 1001.
  for (int i = 0; i < 3; ++i) Frame(0);
  EXPECT_EQ(Counter(2), 0);
  Frame(1);
  EXPECT_EQ(Counter(2), 1);
}

TEST_F(ScriptHostTest, TerminationResumesEachThreadOnceAndKeepsMissionCleanup) {
  CScriptMgr::Initialise();
  // Loaded after main.lua, so it stands behind it in the list. That order matters at the end,
  // where main goes away in the middle of an update.
  CLuaScript* second = CScriptMgr::LoadScript("second.lua", false);
  ASSERT_NE(second, nullptr);
  second->StartThread("gamemain");
  CLuaScript* main = Main();
  main->StartThread("stopper");
  main->StartThread("MissionCleanup");
  Frame(1);
  EXPECT_EQ(Counter(4), 1);
  // Ending a script does not drop it at once: its threads get a last run in which they can see the
  // end coming, and a MissionCleanup thread keeps the script loaded until it returns.
  main->Terminate(false);
  Frame(1);
  EXPECT_EQ(Counter(3), 1);  // stopper saw Alive false once, then went
  EXPECT_EQ(Counter(4), 2);
  EXPECT_FALSE(main->IsThreadRunning("stopper"));
  EXPECT_FALSE(main->IsThreadRunning("gamemain"));
  EXPECT_TRUE(main->IsThreadRunning("MissionCleanup"));
  Frame(0);  // runs whatever its wake-up time
  EXPECT_EQ(Counter(4), 3);
  ASSERT_NE(Main(), nullptr);
  // The step in which MissionCleanup returns removes the script; the script
  // behind it still gets its step in that frame.
  CScriptMgr::FindScript("second.lua")->StartThread("quick");
  Frame(0);
  EXPECT_EQ(Main(), nullptr);
  EXPECT_EQ(Counter(5), 1);
  // Still 1 after two more frames, so the stopper was woken a single time to wind down.
  EXPECT_EQ(Counter(3), 1);
}

TEST_F(ScriptHostTest, NegativeWaitsAndLateGameTimesNeverStopAThread) {
  // This is above the largest signed 32-bit value, so a time held as a signed number would turn
  // negative here.
  CFrameTimer::m_gameTimeMs = 0x80000010u;  // past 2^31 ms
  CScriptMgr::Initialise();
  CScriptThread* t = Main()->StartThread("negwait");
  ASSERT_NE(t, nullptr);
  const int32_t id = t->id;
  Frame(1);
  Frame(1);
  EXPECT_EQ(Counter(6), 1);
  EXPECT_NE(Main()->GetThreadState(id), nullptr);
  // One more frame adds exactly one to the counter: a negative wait still gives up the step, and
  // the thread neither stalls nor runs twice in it.
  Frame(1);
  EXPECT_EQ(Counter(6), 2);
  EXPECT_EQ(Counter(3), 0);
}

TEST_F(ScriptHostTest, TheSixtyFifthThreadIsRefused) {
  CScriptMgr::Initialise();
  Main()->StartThread("spawner");
  Frame(1);
  EXPECT_EQ(Main()->m_threadCount, kMaxScriptThreads);
  // The name space, gamemain and the spawner itself hold three entries, so with room for 64 the
  // spawner can add 61.
  EXPECT_EQ(Counter(9), kMaxScriptThreads - 3);
  // The limit holds for threads started from C++ too, and the refusal is a null pointer.
  EXPECT_EQ(Main()->StartThread("wait0"), nullptr);
}

TEST_F(ScriptHostTest, AThreadThatFailsIsKilledAtOnce) {
  CScriptMgr::Initialise();
  CScriptThread* t = Main()->StartThread("failing");
  // The id is copied before the step, since the thread's record does not outlive its failure and t
  // must not be read afterwards.
  const int32_t id = t->id;
  Frame(1);
  EXPECT_EQ(Counter(10), 1);
  EXPECT_EQ(Main()->GetThreadState(id), nullptr);
  // Back to the name space and gamemain: the failure takes its own thread and leaves the rest of
  // the script alone.
  EXPECT_EQ(Main()->m_threadCount, 2);
}

TEST_F(ScriptHostTest, AScriptWhoseMainReturnsEndsInTheSameStep) {
  CScriptMgr::Initialise();
  // Passing true also starts the script's main; the tests that pass false start the threads they
  // want themselves.
  ASSERT_NE(CScriptMgr::LoadScript("second.lua", true), nullptr);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 2);
  // In this one step main runs, counts itself in counter 11 and returns, and the script is taken
  // off the list before Update is done.
  Frame(1);
  EXPECT_EQ(Counter(11), 1);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 1);
  EXPECT_EQ(CScriptMgr::FindScript("second.lua"), nullptr);
}

TEST_F(ScriptHostTest, LoadingALoadedScriptStartsNoSecondMain) {
  CScriptMgr::Initialise();
  CLuaScript* second = CScriptMgr::LoadScript("Second.lua", false);
  ASSERT_NE(second, nullptr);
  const int threads = second->m_threadCount;
  // Script names match whatever their case, so the loaded script comes back, and the request to
  // start main is passed over for it.
  EXPECT_EQ(CScriptMgr::LoadScript("SECOND.lua", true), second);
  EXPECT_EQ(second->m_threadCount, threads);
  EXPECT_EQ(CScriptMgr::FindScript("second.lua"), second);
}

TEST_F(ScriptHostTest, TerminateCurrentScriptFromInsideEndsIt) {
  CScriptMgr::Initialise();
  Main()->StartThread("terminator");
  // The ending is asked for by a thread of the very script that ends, so the script must outlast
  // that call. The count is read only after a second frame has let the threads wind down.
  Frame(1);
  Frame(1);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 0);
}

TEST_F(ScriptHostTest, LoadGameHookCallsTheFirstScript) {
  CScriptMgr::Initialise();
  CScriptMgr::HandleLoadGame();
  EXPECT_EQ(Counter(7), 42);
  lua_State* L = CScriptMgr::GetLuaState();
  const int top = lua_gettop(L);
  // The function returns 5, and the stack height must be the same afterwards, or each call would
  // leave a value behind on the shared state.
  EXPECT_EQ(Main()->CallFunctionForNumber("F_HandleLoadGame", 0, true), 5);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptHostTest, IdsAreSharedAndNeverReused) {
  CScriptMgr::Initialise();
  CLuaScript* main = Main();
  CScriptThread* a = main->StartThread("wait0");
  const int32_t first = a->id;
  main->TerminateThreadsWithKey(first);
  CScriptThread* b = main->StartThread("wait0");
  // The first thread is gone by now, yet its id is not handed out again, so an old id held by a
  // script cannot name a newer thread.
  EXPECT_GT(b->id, first);
  // The script's own id is lower because scripts and threads draw from the same rising sequence.
  EXPECT_GT(first, main->m_id);
}

TEST_F(ScriptHostTest, ShutdownClosesTheStateAndRestartBuildsItAgain) {
  CScriptMgr::Initialise();
  // A second call over a running state starts afresh, so there is one main.lua and not two.
  CScriptMgr::Initialise();
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 1);
  CScriptMgr::Shutdown();
  EXPECT_EQ(CScriptMgr::GetLuaState(), nullptr);
  EXPECT_EQ(CScriptMgr::GetScriptCount(), 0);
  CScriptMgr::Destroy();
}

TEST_F(ScriptHostTest, StreamedScriptRecordsKeepTheirBytes) {
  // The extension is dropped and case is ignored, so this record is later found as "boss".
  EXPECT_EQ(CScriptMgr::AddStreamedScript("Boss.LUC"), 0);
  EXPECT_EQ(CScriptMgr::FindStreamedScript("boss"), 0);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_TRUE(CScriptMgr::StoreStreamedScript(0, bytes, 3));
  EXPECT_EQ(CScriptMgr::GetStreamedScriptSize(0), 3u);
  // Only record 0 exists so far, and bytes for an index without a record are refused.
  EXPECT_FALSE(CScriptMgr::StoreStreamedScript(1, bytes, 3));
  CScriptMgr::FreeStreamedScript(0);
  EXPECT_EQ(CScriptMgr::GetStreamedScriptData(0), nullptr);
  // Freeing dropped the bytes but kept record 0, so the new names take indices from 1 up until the
  // table is full.
  for (int i = 1; i < kMaxStreamedScripts; ++i)
    EXPECT_EQ(CScriptMgr::AddStreamedScript(("s" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(CScriptMgr::AddStreamedScript("one_too_many"), -1);
}

TEST_F(ScriptHostTest, AThreadMadeByAnEarlierThreadRunsInTheSameStep) {
  CScriptMgr::Initialise();
  Main()->StartThread("creator");
  Frame(1);
  EXPECT_EQ(Counter(5), 1);   // "quick" ran in the step that made it
  EXPECT_GT(Counter(12), 0);  // and got an id
  EXPECT_FALSE(Main()->IsThreadRunning("quick"));
  EXPECT_TRUE(Main()->IsThreadRunning("creator"));
  // Thread names are matched with their case, unlike script names.
  EXPECT_FALSE(Main()->IsThreadRunning("Creator"));
}

TEST_F(ScriptHostTest, TerminateThreadWithNilDoesNothingAndAbsentReadsAsZero) {
  CScriptMgr::Initialise();
  lua_State* L = CScriptMgr::GetLuaState();
  // The command acts on the current script, and outside a step there is none, so main is made
  // current by hand.
  CScriptMgr::SetCurrentScript(Main());
  const int threads = Main()->m_threadCount;
  lua_getglobal(L, "TerminateThread");
  lua_pushnil(L);
  ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
  EXPECT_EQ(Main()->m_threadCount, threads);
  CScriptMgr::SetCurrentScriptIndex(-1);
}

TEST_F(ScriptHostTest, CallFunctionPassesArgumentsAndLeavesThemWithTheResults) {
  CScriptMgr::Initialise();
  lua_State* L = CScriptMgr::GetLuaState();
  lua_settop(L, 0);
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 3);
  EXPECT_EQ(Main()->CallFunction("addargs", 2, 1, false), 0);
  // The two arguments stay at 1 and 2 and the result lands at 3. CallFunctionForNumber below
  // clears both away and leaves the stack empty.
  ASSERT_EQ(lua_gettop(L), 3);
  EXPECT_EQ(lua_tonumber(L, 3), 5);
  lua_settop(L, 0);
  lua_pushnumber(L, 2);
  lua_pushnumber(L, 4);
  EXPECT_EQ(Main()->CallFunctionForNumber("addargs", 2, false), 6);
  EXPECT_EQ(lua_gettop(L), 0);
  // A name the script does not define, and one that fails: nil, read as 0.
  EXPECT_EQ(Main()->CallFunctionForNumber("nosuch", 0, false), 0);
  lua_pushstring(L, "x");
  lua_newtable(L);
  // Adding a table to "x" raises a Lua error, reported as a nonzero result. A nil takes the
  // result's place, so the stack is as high as after a good call.
  EXPECT_NE(Main()->CallFunction("addargs", 2, 1, false), 0);
  EXPECT_EQ(lua_gettop(L), 3);
  EXPECT_TRUE(lua_isnil(L, 3));
  lua_settop(L, 0);
}

TEST_F(ScriptHostTest, StreamingHandsStreamedScriptsToTheirRecords) {
  RegisterStreamedScriptHandler();
  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::Script);
  const int32_t slot = h.slotForName("boss");
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(h.slotForName("BOSS"), 0);
  const std::vector<uint8_t> chunk = CompiledScriptBytes("test_main");
  EXPECT_FALSE(h.holdsData(slot));
  ASSERT_TRUE(h.convert(slot, chunk.data(), static_cast<uint32_t>(chunk.size())));
  EXPECT_TRUE(h.holdsData(slot));
  // The bytes were handed over before the manager started, and the record still holds them
  // afterwards.
  CScriptMgr::Initialise();
  // A name without ".lua" is a streamed script: loadable while its bytes are held.
  CLuaScript* boss = CScriptMgr::LoadScript("boss", true);
  ASSERT_NE(boss, nullptr);
  EXPECT_EQ(CScriptMgr::FindScriptByStreamedIndex(0), boss);
  Frame(1);
  EXPECT_EQ(Counter(11), 1);  // its main ran
  h.remove(slot);
  EXPECT_FALSE(h.holdsData(slot));
  // The handler table is not part of the script state the fixture resets, so the test clears it
  // itself.
  ResetStreamedKindHandlers();
}

// A thread that ends a thread below it stays the current one: its own Wait
// still finds it, and the threads after it keep their step.
TEST_F(ScriptHostTest, EndingALowerThreadKeepsTheCurrentThread) {
  CScriptMgr::Initialise();
  CLuaScript* main = Main();
  ASSERT_STREQ(main->m_threads[1].name, "gamemain");
  // Counter 22 tells the killer thread which id to end.
  CPlayerSlot::SetStoredCounter(22, main->m_threads[1].id);
  ASSERT_NE(main->StartThread("killer"), nullptr);
  ASSERT_NE(main->StartThread("wait100"), nullptr);
  Frame(1);
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  // The name space, killer and wait100 are left; with gamemain gone, the two behind it have each
  // moved down one entry.
  ASSERT_EQ(main->m_threadCount, 3);
  EXPECT_STREQ(main->m_threads[1].name, "killer");
  // The killer began the step at entry 2 and now sits at 1. Had the current index stayed at 2,
  // this wait of 5000 would have landed on wait100.
  EXPECT_EQ(main->m_threads[1].wakeUpTime, now + 5000);
  EXPECT_EQ(Counter(23), 0);
  EXPECT_STREQ(main->m_threads[2].name, "wait100");
  EXPECT_EQ(main->m_threads[2].wakeUpTime, now + 100);
  EXPECT_EQ(main->m_currentThread, -1);
}

// Waking a thread and running its commands every frame makes no garbage:
// once warm, steady frames leave the VM's allocator alone.
TEST_F(ScriptHostTest, SteadyFramesMakeNoAllocatorCalls) {
  CScriptMgr::Initialise();
  for (int i = 0; i < 8; ++i) ASSERT_NE(Main()->StartThread("wait0"), nullptr);
  // The warm-up lets the VM's stacks and tables grow to their working size before the allocator
  // calls are counted.
  for (int frame = 0; frame < 20; ++frame) Frame(1);
  const int32_t ran = Counter(2);
  const uint64_t before = GetScriptAllocatorCalls();
  for (int frame = 0; frame < 50; ++frame) Frame(1);
  EXPECT_EQ(GetScriptAllocatorCalls(), before);
  // Eight threads over 50 frames add 400, which proves that the quiet allocator belongs to threads
  // that really ran.
  EXPECT_EQ(Counter(2), ran + 8 * 50);
}

// A name the archive lacks, and a streamed name nobody streamed in, each say so in one line.
TEST_F(ScriptHostTest, AScriptThatCannotBeFoundIsReportedOnce) {
  CScriptMgr::Initialise();
  // The ending decides where a name is looked up: ".lua" in small letters goes to the archive as
  // ".lur", while ".LUA" is taken for a streamed name.
  const struct {
    const char* name;
    const char* says;
  } cases[] = {{"nowhere.lua", "nowhere.lur: not in the script archive"},
               {"elsewhere.LUA", "elsewhere.LUA: no streamed script of that name is loaded"}};
  for (const auto& c : cases) {
    plat::ClearLog();
    // A script object comes back even when there is no code for it, so a caller cannot tell
    // failure from a null pointer.
    EXPECT_NE(CScriptMgr::LoadScript(c.name, false), nullptr) << c.name;
    size_t lines = 0;
    for (const std::string& line : plat::RecentLogLines())
      if (line.find(c.says) != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u) << c.name;
  }
  plat::ClearLog();
  ASSERT_NE(CScriptMgr::LoadScript("second.lua", false), nullptr);
  EXPECT_TRUE(plat::RecentLogLines().empty());
}

// The area transitions wait on the area scripts: loaded by the area's name,
// running until their threads wind down after the stop.
TEST_F(ScriptHostTest, TheAreaScriptsAnswerTheTransitions) {
  CScriptMgr::Initialise();
  ScriptProvider provider;
  EXPECT_FALSE(provider.AreaScriptRunning());
  CLuaScript* area = CScriptMgr::LoadAreaScript("second.lua", false);
  ASSERT_NE(area, nullptr);
  SetAreaScriptName(3, "second.lua");
  SetAreaScriptName(4, "main.lua");  // loaded, but not as an area script
  EXPECT_TRUE(provider.AreaScriptLoaded(3));
  EXPECT_FALSE(provider.AreaScriptLoaded(4));
  EXPECT_FALSE(provider.AreaScriptLoaded(5));
  EXPECT_FALSE(provider.AreaScriptLoaded(-1));
  EXPECT_TRUE(provider.AreaScriptRunning());
  EXPECT_FALSE(area->m_areaExit);
  provider.StopAreaScripts();
  // Only scripts loaded as area scripts are told to leave; main.lua keeps its flag clear.
  EXPECT_TRUE(area->m_areaExit);
  EXPECT_FALSE(Main()->m_areaExit);
  // What the area's data files load while it runs is its own.
  CScriptMgr::SetCurrentScript(area);
  EXPECT_EQ(provider.CurrentScriptId(), area->m_id);
  CScriptMgr::SetCurrentScriptIndex(-1);
  // With no current script the id is -2, not the -1 used for the script index.
  EXPECT_EQ(provider.CurrentScriptId(), -2);
  // The area names are kept outside the script manager, so they are emptied for the tests that
  // follow.
  SetAreaScriptName(3, "");
  SetAreaScriptName(4, "");
}

// A weapon's model stays the running script's to release; a blip gone from
// the radar leaves every script's list.
TEST_F(ScriptHostTest, TheScriptsKeepModelsAndForgetBlipsThatGo) {
  CScriptMgr::Initialise();
  ScriptProvider provider;
  CScriptMgr::SetCurrentScriptIndex(-1);
  EXPECT_FALSE(provider.KeepModelForScript(300));
  CLuaScript* main = Main();
  CScriptMgr::SetCurrentScript(main);
  const int before = main->m_models.count;
  EXPECT_TRUE(provider.KeepModelForScript(300));
  // Keeping a model twice succeeds but adds no second entry, so the count rises by one in all.
  EXPECT_TRUE(provider.KeepModelForScript(300));
  EXPECT_EQ(main->m_models.count, before + 1);
  while (main->m_models.count < kScriptModelCapacity) main->AddModel(1000 + main->m_models.count);
  // The loop above filled the list with numbers from 1000 up, clear of 300 and 301, so the refusal
  // comes from the lack of room.
  EXPECT_FALSE(provider.KeepModelForScript(301));  // full
  CScriptMgr::SetCurrentScriptIndex(-1);
  main->AddBlip(41, 0, 0.0f, 1.0f);
  main->AddBlip(42, 0, 0.0f, 1.0f);
  provider.BlipRemoved(41);
  // Handle 41 sat in front, so its removal moves 42 into the first entry. An unknown handle
  // changes nothing.
  ASSERT_EQ(main->m_blipCount, 1);
  EXPECT_EQ(main->m_blips[0].handle, 42);
  provider.BlipRemoved(99);
  EXPECT_EQ(main->m_blipCount, 1);
}

// The story missions' controller tells the first script; the script-data
// condition reads what scripts saved, and nothing past the slots.
TEST_F(ScriptHostTest, TheFirstScriptHearsOfModelChangesAndItsDataIsRead) {
  CScriptMgr::Initialise();
  ScriptProvider provider;
  const int32_t before = Counter(8);
  provider.UnlockModelChanges();
  provider.UnlockModelChanges();
  EXPECT_EQ(Counter(8), before + 2);
  CPlayerSlot::SetStoredCounter(5, 77);
  struct Case {
    int32_t slot;
    bool found;
    int32_t value;
  } cases[] = {{5, true, 77}, {0, true, Counter(0)}, {-1, false, -9}, {29, false, -9}};
  for (const Case& c : cases) {
    // The value is set to -9 first, so a refused slot shows that it leaves the caller's variable
    // untouched.
    int32_t value = -9;
    EXPECT_EQ(provider.ScriptSaveDatum(c.slot, &value), c.found) << c.slot;
    EXPECT_EQ(value, c.value) << c.slot;
  }
}
