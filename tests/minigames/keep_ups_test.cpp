// Keep-ups: the prompt inputs, the hit taken a frame after the input, misses
// reported once with the missed entry, the sequence's end, the prompt the
// script reads in the gap, the fade of the next prompt, and the commands.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdint>
#include <utility>
#include <vector>

#include "minigames/fairground/keep_ups.h"
#include "minigames/framework/minigame_factory.h"
#include "peds/player_slot.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_command_handlers.h"
#include "script/script_mgr.h"
#include "tests/minigames/minigame_fixture.h"
#include "tools/lib/script_archive_writer.h"

namespace {

// The entry numbers handed to the hit and miss functions, in the order of the calls.
struct Calls {
  std::vector<int32_t> hits, misses;
};

// Starts a keep-ups game for each test with recording functions in place of a script's. The game
// keeps a pointer to calls_, so the record lives in the fixture beside it.
class KeepUpsTest : public MinigameLuaTest {
 protected:
  void SetUp() override {
    MinigameLuaTest::SetUp();
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameKeepUps));
    StartCurrentMinigame();
    game_ = CurrentKeepUps();
    ASSERT_NE(game_, nullptr);
    game_->SetFuncs(
        {[](void* d, int32_t i) { static_cast<Calls*>(d)->hits.push_back(i); }, nullptr, &calls_},
        {[](void* d, int32_t i) { static_cast<Calls*>(d)->misses.push_back(i); }, nullptr,
         &calls_});
    // Centred sticks keep a prompt from being made before the test moves one.
    for (int a = 16; a <= 19; ++a) Stick(a, 0.0f);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Update();
  }
  // Runs a script command as Lua would, with the arguments on a cleared stack. A command that
  // returns nothing gives -12345, which can't be mistaken for the -1 that means no action.
  double One(int (*command)(lua_State*), std::vector<double> args = {}) {
    lua_settop(L, 0);
    for (double a : args) lua_pushnumber(L, a);
    return command(L) == 1 ? lua_tonumber(L, -1) : -12345.0;
  }
  MGKeepUps* game_ = nullptr;
  Calls calls_;
};

TEST(KeepUpsInput, EachCodeIsItsStickDirection) {
  struct Case {
    int axis;
    float value;
    int32_t code;
  };
  const Case cases[] = {{17, 0.5f, 0}, {17, -0.5f, 1}, {16, 0.5f, 2}, {16, -0.5f, 3},
                        {19, 0.5f, 4}, {19, -0.5f, 5}, {18, 0.5f, 6}, {18, -0.5f, 7}};
  // This test has no fixture, so it resets the state itself.
  ResetAllGameState();
  for (const Case& c : cases) {
    for (int a = 16; a <= 19; ++a) MinigameTest::Stick(a, 0.0f);
    MinigameTest::Stick(c.axis, c.value);
    // Going through every code shows that a direction answers no other prompt; code 8 holds
    // whatever the sticks do, and 9 never does here.
    for (int32_t code = 0; code <= 9; ++code)
      EXPECT_EQ(MGKeepUps::CheckPromptInput(code), code == c.code || code == 8)
          << "axis " << c.axis << " at " << c.value << ", code " << code;
    MinigameTest::Stick(c.axis, c.value > 0.0f ? 0.25f : -0.25f);
    EXPECT_FALSE(MGKeepUps::CheckPromptInput(c.code)) << "inside the dead zone";
  }
  for (int a = 16; a <= 19; ++a) MinigameTest::Stick(a, 0.0f);
}

TEST_F(KeepUpsTest, TheHitIsCalledBackTheFrameAfterTheInput) {
  // The arguments are the sequence, the code, the lead before the window and the window's length,
  // so this entry ends at 0.1 + 0.5 = 0.6 s.
  game_->AddAction(0, 0, 0.1f, 0.5f);
  game_->AddAction(0, 4, 0.2f, 0.5f);
  game_->StartSequence(0);
  Stick(17, 1.0f);  // held from the moment the entry is current
  game_->Update();
  EXPECT_TRUE(calls_.hits.empty()) << "seen this frame";
  EXPECT_GT(game_->inputTime, 0.0f);
  // Two frames are only 0.04 s, so the input counts although the lead of 0.1 s isn't over.
  game_->Update();
  EXPECT_EQ(calls_.hits, (std::vector<int32_t>{0}));
  EXPECT_EQ(game_->inputHeld, 1);
  // The stick is still held, but the next entry wants code 4, so no second hit may come.
  Frames(5);
  EXPECT_EQ(calls_.hits.size(), 1u) << "once per entry";
  EXPECT_TRUE(calls_.misses.empty());
}

TEST_F(KeepUpsTest, ACodeEightEntryIsMadeAtOnce) {
  game_->AddAction(0, 8, 0.0f, 0.1f);
  game_->StartSequence(0);
  Frames(2);
  EXPECT_EQ(calls_.hits, (std::vector<int32_t>{0}));
}

TEST_F(KeepUpsTest, AMissIsReportedOnceWithTheMissedEntryAndTheSequenceStillSucceeds) {
  game_->AddAction(0, 0, 0.0f, 0.11f);  // ends on the sixth frame of 0.02 s
  game_->AddAction(0, 0, 0.1f, 0.11f);
  game_->StartSequence(0);
  // Five frames make 0.10 s, just short of the end at 0.11; the sixth reaches 0.12.
  Frames(5);
  EXPECT_TRUE(calls_.misses.empty());
  game_->Update();
  EXPECT_EQ(calls_.misses, (std::vector<int32_t>{0}));
  EXPECT_EQ(game_->missed, 1);
  EXPECT_EQ(game_->currentEntry, 1);
  // The second entry ends 0.1 + 0.11 = 0.21 s after the first, well within these 0.4 s.
  Frames(20);
  EXPECT_EQ(calls_.misses, (std::vector<int32_t>{0, 1})) << "the last entry's miss too";
  EXPECT_EQ(game_->currentSequence, -1);
  EXPECT_EQ(game_->active, 0);
  EXPECT_EQ(game_->success, 1) << "every prompt missed, the sequence is over";
  EXPECT_TRUE(calls_.hits.empty());
}

TEST_F(KeepUpsTest, InTheGapTheScriptReadsThePreviousPromptAndTheNextFadesInFromZero) {
  game_->AddAction(0, 2, 0.0f, 0.11f);
  game_->AddAction(0, 5, 0.4f, 0.2f);
  game_->hudEnabled = 1;
  EXPECT_EQ(One(ScriptCmd_MGKeepUpsGetLastAction), -1.0) << "no sequence";
  game_->StartSequence(0);
  Frames(6);  // the first window passes unmade
  ASSERT_EQ(game_->currentEntry, 1);
  // During the lead of entry 1 the command still answers with entry 0's code, 2, and not with the
  // 5 to come.
  EXPECT_EQ(One(ScriptCmd_MGKeepUpsGetLastAction), 2.0);
  KeepUpsPromptView view = game_->TakePromptView();
  EXPECT_EQ(view.code, 5);
  EXPECT_EQ(view.alpha, 0) << "the next prompt starts from nothing";
  EXPECT_EQ(view.previousCode, 2);
  EXPECT_EQ(view.previousOverlay, KeepUpsPromptView::kFail);
  // TakePromptView clears the miss as it reads it, so a second call in the same frame wouldn't
  // report it again.
  EXPECT_EQ(game_->missed, 0) << "the drawing took the miss";
  Frames(11);  // 0.22 s: past halfway to the window
  view = game_->TakePromptView();
  EXPECT_EQ(view.previousCode, -1) << "faded out";
  EXPECT_NEAR(view.alpha, 105, 1);
  // Now 21 frames, about 0.42 s, into entry 1: past the lead of 0.4 and before the end at 0.6, so
  // the stick makes it inside the window.
  Frames(10);
  Stick(19, -1.0f);
  Frames(2);
  EXPECT_EQ(One(ScriptCmd_MGKeepUpsGetLastAction), 5.0) << "made, in its window";
  view = game_->TakePromptView();
  EXPECT_TRUE(view.made);
  EXPECT_EQ(view.overlay, KeepUpsPromptView::kGlow);
  EXPECT_EQ(calls_.hits, (std::vector<int32_t>{1}));
}

TEST_F(KeepUpsTest, CommandsFillAndStartSequencesOnlyOnAKeepUpsGame) {
  One(ScriptCmd_MGKeepUpsAddAction, {2, 6, 0.5, 0.25});
  // Sequences 5 and -1 are out of range and are ignored, as is the start of sequence 7 below.
  One(ScriptCmd_MGKeepUpsAddAction, {5, 6, 0.5, 0.25});
  One(ScriptCmd_MGKeepUpsAddAction, {-1, 6, 0.5, 0.25});
  ASSERT_EQ(game_->entryCount[2], 1);
  EXPECT_EQ(game_->sequences[2][0].code, 6);
  EXPECT_FLOAT_EQ(game_->sequences[2][0].end, 0.75f);
  // More additions than a sequence has room for; those past kEntries are dropped.
  for (int i = 0; i < 40; ++i) One(ScriptCmd_MGKeepUpsAddAction, {3, 1, 0, 1});
  EXPECT_EQ(game_->entryCount[3], MGKeepUps::kEntries);
  One(ScriptCmd_MGKeepUpsSetSpeedScale, {1.5});
  EXPECT_FLOAT_EQ(game_->speedScale, 1.5f);
  One(ScriptCmd_MGKeepUpsStartSeq, {7});
  EXPECT_EQ(game_->currentSequence, -1);
  One(ScriptCmd_MGKeepUpsStartSeq, {2});
  EXPECT_EQ(game_->currentSequence, 2);
  EXPECT_EQ(game_->currentEntry, 0);
  // game_ points to a destroyed game from here on, so the last checks go through the commands
  // alone.
  DestroyCurrentMinigame(false);
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameDarts));
  One(ScriptCmd_MGKeepUpsAddAction, {0, 1, 0, 1});
  EXPECT_EQ(One(ScriptCmd_MGKeepUpsGetLastAction), -1.0);
}

TEST_F(KeepUpsTest, AnEmptySequenceEndsAtOnceAndRestartingClearsTheSequences) {
  game_->StartSequence(1);
  game_->Update();
  EXPECT_EQ(game_->active, 0);
  EXPECT_EQ(game_->success, 1);
  game_->AddAction(0, 1, 0.0f, 1.0f);
  // Starting again empties the sequences, so a script has to add its actions after the start.
  StartCurrentMinigame();
  EXPECT_EQ(game_->entryCount[0], 0);
  EXPECT_EQ(game_->active, 1);
}

// A script of our own: compiled here, run by the script manager.
std::vector<uint8_t> Compile(const char* source) {
  lua_State* S = luaL_newstate();
  std::vector<uint8_t> bytes;
  // Source that doesn't compile leaves the bytes empty, which the caller checks for.
  if (luaL_loadstring(S, source) == 0)
    lua_dump(
        S,
        [](lua_State*, const void* p, size_t n, void* out) {
          auto* v = static_cast<std::vector<uint8_t>*>(out);
          // lua_dump may hand over the chunk in several pieces, so each is appended; returning 0
          // lets it go on.
          v->insert(v->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
          return 0;
        },
        &bytes);
  lua_close(S);
  return bytes;
}

// The hit function adds 1 + 10 x the entry to counter 1, the miss function 100 + the entry to
// counter 2: a code-8 entry made, then a left-stick prompt let pass.
constexpr const char* kKeepUpsScript = R"(
function gamemain() while true do Wait(1000000) end end
function setup()
  MinigameCreate("KEEPUPS", true)
  MGKeepUpsSetFuncs(function(i)
    PlayerSetScriptSavedData(1, PlayerGetScriptSavedData(1) + 1 + 10 * i)
  end, function(i)
    PlayerSetScriptSavedData(2, PlayerGetScriptSavedData(2) + 100 + i)
  end)
  MGKeepUpsAddAction(0, 8, 0, 0.05)
  MGKeepUpsAddAction(0, 1, 0, 0.05)
  MGKeepUpsStartSeq(0)
end
)";

TEST_F(MinigameLuaTest, KeepUpsCallsTheScriptsFunctionsWithTheEntry) {
  const std::vector<uint8_t> util = CompiledScriptBytes("util");
  const std::vector<uint8_t> main = Compile(kKeepUpsScript);
  ASSERT_FALSE(util.empty());
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(WriteScriptArchive(root_, {{"util.lur", util}, {"main.lur", main}}));
  CScriptMgr::Initialise();
  CLuaScript* script = CScriptMgr::FindScript("main.lua");
  ASSERT_NE(script, nullptr);
  // setup is called from the test and not from the manager's own run, so the current script is set
  // by hand first.
  CScriptMgr::SetCurrentScript(script);
  script->CallFunction("setup", 0, 0, false);
  MGKeepUps* k = CurrentKeepUps();
  ASSERT_NE(k, nullptr);
  // Ten frames are 0.2 s, enough for both entries of 0.05 s.
  for (int f = 0; f < 10; ++f) k->Update();
  // Entry 0 adds 1 + 10 x 0 = 1 and entry 1's miss adds 100 + 1 = 101. As the counters add up, a
  // repeated call would show as 2 or 202.
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(1), 1) << "entry 0 made";
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(2), 101) << "entry 1 missed";
  EXPECT_EQ(k->active, 0);
  DestroyCurrentMinigame(false);
  EXPECT_EQ(CountLiveCallbacks(), 0) << "both functions let go with the game";
}

}  // namespace
