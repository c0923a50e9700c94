/*
 * Plays small hand-built grain scripts through the sound system and reads back what they leave:
 * register values, live cues in the engine and the state of each player. Play loads the bank on
 * its first call and starts a sound by name, which already runs the grains that need no delay;
 * Frame then lets time pass and steps the scripts before the command layer. Writing a number to a
 * global register is how a script shows that a grain ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/banks/grains.h"
#include "audio/banks/sound_script.h"
#include "audio/xact/qmxact.h"
#include "audio/xact/qmxact_internal.h"
#include "platform/crand.h"
#include "platform/sound_engine_control.h"
#include "tests/audio/banks/sound_bank_fixture.h"

namespace snd = plat::sound;

namespace {

// Negative registers are global, counted from -1: -1 is global 0 and -32 is global 31. Zero and up
// belong to the player. The delay is in milliseconds.
Bytes SetGlobal(int8_t reg, int8_t value, int32_t delay = 0) {
  return grain::Make(kGrainSetRegister, delay,
                     {static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
}

class GrainMachineTest : public SoundBankTest {
 protected:
  void SetUp() override {
    SoundBankTest::SetUp();
    CFrameTimer::m_gameTimeMs = 0;
    // A fixed seed makes the random grains pick the same blocks on every run.
    plat::CSRand(1);
  }
  void TearDown() override {
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  // Loads one bank of the given sounds and plays one of them.
  SoundScriptPlayer* Play(const std::vector<SeaSound>& sounds, const char* name,
                          bool releaseWhenDone = false) {
    // The bank is loaded once per test, so later calls use the sounds of the first call and only
    // their name argument matters.
    if (!slot_) {
      slot_ = Sys().LoadBank(AddBank("G", Sea(sounds)), false);
      EXPECT_NE(slot_, nullptr);
      // Wave grains wait until a frame's work has shown the wave bank prepared.
      QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    }
    const float levels[6] = {0.5f, 0.25f, 0, 0, 0, 0};
    return Sys().PlaySoundById(HashSoundName(name), releaseWhenDone, levels, 6);
  }
  // One frame: time passes, the scripts and the command layer step.
  void Frame(uint32_t ms = 33) {
    CFrameTimer::m_gameTimeMs += ms;
    plat::clock::AdvanceMs(ms);
    // Scripts step before the command layer, so a cue that ends in the layer's work is noticed by
    // its script one frame later.
    Sys().Update();
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
  }
  int8_t Global(int i) { return Sys().m_globalRegisters[i]; }
  SoundBankSlot* slot_ = nullptr;
};

TEST_F(GrainMachineTest, AWaveGrainStartsItsCueWithTheRootLevels) {
  SoundScriptPlayer* p = Play({{"shot", "Beep", 1.0f, {grain::Wave(2, 127)}}}, "shot");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(slot_->InstanceCount(0), 1);
  EXPECT_EQ(QMXact_GetCuesPlayed(), 1u);
  const auto cues = snd::LiveCues(QMXact_Engine());
  ASSERT_EQ(cues.size(), 1u);
  // The cue name is the sound's base name with the grain's number added: "Beep" and 2. Full
  // volume, 127, with a factor of 1 gives 0 dB.
  EXPECT_EQ(cues[0].name, "Beep2");
  EXPECT_FLOAT_EQ(cues[0].volumeDb, 0.0f);
  Frame(1);  // the levels reach the engine with the frame's matrix
  EXPECT_FLOAT_EQ(snd::LiveCues(QMXact_Engine())[0].levels[0], 0.5f);
  EXPECT_FLOAT_EQ(snd::LiveCues(QMXact_Engine())[0].levels[1], 0.25f);
  EXPECT_TRUE(p->AnyVoiceInUse());
}

TEST_F(GrainMachineTest, AFinishedPlayerReportsAtItsNextStepAndIsReleasedAfter) {
  SoundScriptPlayer* p = Play({{"shot", "Beep", 0.5f, {grain::Wave(1, 127)}}}, "shot", true);
  EXPECT_FLOAT_EQ(snd::LiveCues(QMXact_Engine())[0].volumeDb, -6.0f) << "its volume factor";
  EXPECT_EQ(p->m_current, -1);
  EXPECT_EQ(p->m_state, kPlayerEnded) << "the script ended, its voice still sounds";
  Frame(50);
  EXPECT_EQ(p->m_state, kPlayerEnded);
  // At 110 ms the wave is over, but the scripts stepped before the engine's work, so the voice
  // still counts as in use.
  Frame(60);  // the 100 ms wave ends in this frame's work
  EXPECT_TRUE(p->AnyVoiceInUse());
  Frame();  // the next step sees it stopped, frees the voice and finishes
  EXPECT_FALSE(p->AnyVoiceInUse());
  EXPECT_EQ(p->m_state, kPlayerFinished);
  EXPECT_EQ(p->m_inUse, 1);
  // A finished player stays in use for one more step, so its state can still be read before the
  // release.
  Frame();
  EXPECT_EQ(p->m_inUse, 0);
  EXPECT_EQ(slot_->InstanceCount(0), 0);
  EXPECT_TRUE(snd::LiveCues(QMXact_Engine()).empty());
}

// Both tests compare global 0, which holds 3, with 4. The equality test fails and skips the 5
// meant for global 1, but not the 7 after it. The less-than test passes, so both grains behind it
// run.
TEST_F(GrainMachineTest, AFailedRegisterTestSkipsExactlyOneGrain) {
  Play({{"t",
         "Beep",
         1.0f,
         {SetGlobal(-1, 3), grain::Make(kGrainTestRegister, 0, {0xFF, 1, 4}), SetGlobal(-2, 5),
          SetGlobal(-3, 7), grain::Make(kGrainTestRegister, 0, {0xFF, 0, 4}), SetGlobal(-4, 9),
          SetGlobal(-5, 11)}}},
       "t");
  EXPECT_EQ(Global(1), 0) << "3 is not equal to 4: skipped";
  EXPECT_EQ(Global(2), 7);
  EXPECT_EQ(Global(3), 9) << "3 is less than 4: runs";
  EXPECT_EQ(Global(4), 11);
}

// The jump to marker 5 passes over the write to global 0. No marker 77 exists, so the second jump
// does nothing and the script goes on to global 2.
TEST_F(GrainMachineTest, GotoMarkerJumpsAndAnUnknownMarkerGoesOn) {
  Play({{"m",
         "Beep",
         1.0f,
         {grain::Make(kGrainGotoMarker, 0, grain::Int32Field(5)), SetGlobal(-1, 1),
          grain::Make(kGrainMarker, 0, grain::Int32Field(5)), SetGlobal(-2, 2),
          grain::Make(kGrainGotoMarker, 0, grain::Int32Field(77)), SetGlobal(-3, 3)}}},
       "m");
  EXPECT_EQ(Global(0), 0);
  EXPECT_EQ(Global(1), 2);
  EXPECT_EQ(Global(2), 3);
}

// The bytes 3 and 1 mean three blocks of one grain. The position lasts from play to play and moves
// on before it is used, so the blocks run as 1, 2, 0, 1.
TEST_F(GrainMachineTest, PlayCycleWalksItsBlocksAcrossPlays) {
  const std::vector<SeaSound> sounds = {{"c",
                                         "Beep",
                                         1.0f,
                                         {grain::Make(kGrainPlayCycle, 0, {3, 1}), SetGlobal(-1, 0),
                                          SetGlobal(-1, 1), SetGlobal(-1, 2), SetGlobal(-2, 42)}}};
  std::vector<int> blocks;
  for (int i = 0; i < 4; ++i) {
    // Cleared each time, so the 42 must come from this play and not from the one before.
    Sys().m_globalRegisters[1] = 0;
    Play(sounds, "c");
    blocks.push_back(Global(0));
    EXPECT_EQ(Global(1), 42) << "execution goes on after the whole block set";
  }
  EXPECT_EQ(blocks, (std::vector<int>{1, 2, 0, 1}));
}

// Two blocks of two grains: globals 0 and 1, or globals 2 and 3. The sums allow either block, and
// the equality check rules out one grain from each. The fifth grain lies behind the blocks and
// runs in both cases.
TEST_F(GrainMachineTest, RandomPlayPicksOneBlock) {
  plat::CSRand(7);
  Play({{"r",
         "Beep",
         1.0f,
         {grain::Make(kGrainRandomPlay, 0, {2, 2}), SetGlobal(-1, 1), SetGlobal(-2, 1),
          SetGlobal(-3, 1), SetGlobal(-4, 1), SetGlobal(-5, 1)}}},
       "r");
  EXPECT_EQ(Global(0) + Global(2), 1) << "the first grain of one block";
  EXPECT_EQ(Global(1) + Global(3), 1);
  EXPECT_EQ(Global(0), Global(1));
  EXPECT_EQ(Global(4), 1);
}

// The add grain takes the amount first and the register second, the reverse of the set grain:
// local 3 goes from 4 to 1. The closing stop marker keeps the player parked, so its locals can
// still be read.
TEST_F(GrainMachineTest, RegistersMapToLocalsAndGlobals) {
  SoundScriptPlayer* p =
      Play({{"g",
             "Beep",
             1.0f,
             {SetGlobal(-1, 1), SetGlobal(-32, 2), SetGlobal(3, 4),
              grain::Make(kGrainAddToRegister, 0, {static_cast<uint8_t>(-3), 3}),
              grain::Make(kGrainDecRegister, 0, {0}), grain::Make(kGrainOnStopMarker)}}},
           "g");
  EXPECT_EQ(Global(0), 1);
  EXPECT_EQ(Global(31), 2);
  EXPECT_EQ(p->m_localRegisters[3], 1);
  EXPECT_EQ(p->m_localRegisters[0], -1) << "8-bit wrap";
}

// Start, add, end three times makes nine grains, and the tenth is a loop start, so global 0 is 3.
// The next step begins at the add and fits four of them, giving 7. Without the limit the loop
// would never return.
TEST_F(GrainMachineTest, AScriptThatLoopsWithoutDelayRunsTenGrainsAStep) {
  SoundScriptPlayer* p =
      Play({{"l",
             "Beep",
             1.0f,
             {grain::Make(kGrainLoopStart), grain::Make(kGrainAddToRegister, 0, {1, 0xFF}),
              grain::Make(kGrainLoopEnd)}}},
           "l");
  EXPECT_EQ(Global(0), 3) << "ten grains: three turns and the next loop start";
  Frame();
  EXPECT_EQ(Global(0), 7);
  EXPECT_EQ(p->m_inUse, 1);
}

TEST_F(GrainMachineTest, DelaysFollowTheGameClock) {
  Play({{"d", "Beep", 1.0f, {SetGlobal(-1, 1), SetGlobal(-2, 2, 100)}}}, "d");
  EXPECT_EQ(Global(1), 0);
  Frame(100);
  EXPECT_EQ(Global(1), 0) << "the deadline itself still waits";
  // At 101 ms the clock is past the 100 ms deadline; being equal to it was not enough.
  Frame(1);
  EXPECT_EQ(Global(1), 2);
}

TEST_F(GrainMachineTest, APausedPlayerRunsNoGrainsButFreesStoppedVoices) {
  SoundScriptPlayer* p = Play({{"p", "Beep", 1.0f, {grain::Wave(1), SetGlobal(-1, 1, 50)}}}, "p");
  p->Pause(1);
  const int32_t cue = Sys().m_voiceTable[p->m_voices[0]];
  EXPECT_EQ(QMXact_IsCuePaused(cue), 1);
  QMXact_StopCue(p->m_soundBankId, cue, 0);  // stopped from outside while paused
  // 233 ms pass while paused, far more than the grain's 50 ms delay, yet global 0 stays 0.
  Frame(200);
  Frame();
  EXPECT_FALSE(p->AnyVoiceInUse());
  EXPECT_EQ(Global(0), 0);
  p->Pause(0);
  Frame();
  // 93 ms after the pause ends the delayed grain has run.
  Frame(60);
  EXPECT_EQ(Global(0), 1);
}

TEST_F(GrainMachineTest, FinishingRunsTheTailAfterTheStopMarker) {
  SoundScriptPlayer* p = Play(
      {{"s", "Beep", 1.0f, {grain::Wave(1), grain::Make(kGrainOnStopMarker), SetGlobal(-1, 9)}}},
      "s");
  // The script stops at the marker and waits there. Finish keys off the voices at once, but the
  // tail behind the marker runs only at the next step.
  EXPECT_EQ(p->m_state, kPlayerParked);
  p->Finish(1);
  EXPECT_FALSE(p->AnyVoiceInUse()) << "its voices are keyed off";
  Frame();
  EXPECT_EQ(Global(0), 9);
  Frame();
  Frame();
  EXPECT_EQ(p->m_inUse, 0);
}

TEST_F(GrainMachineTest, AChildPlaysInItsParentsBankAndEndsWithIt) {
  const std::vector<SeaSound> sounds = {
      {"parent", "Beep", 0.5f, {grain::Make(kGrainPlayChild, 0, {0, 0}), SetGlobal(-2, 2)}},
      {"child", "Beep", 0.5f, {SetGlobal(-1, 1, 40), grain::Wave(1)}}};
  // The child grain names its sound by sorted index.
  std::vector<SeaSound> fixed = sounds;
  // Sounds are stored in sorted order, so a child's place in the list above need not be its index.
  // The first list serves to find the index, which then replaces the 0 in the parent's grain.
  const int child = SortedSoundIndex(sounds, "child");
  fixed[0].grains[0] = grain::Make(kGrainPlayChild, 0, {static_cast<uint8_t>(child), 0});
  SoundScriptPlayer* p = Play(fixed, "parent", true);
  ASSERT_NE(p->m_firstChild, nullptr);
  SoundScriptPlayer* c = p->m_firstChild;
  EXPECT_EQ(c->m_parent, p);
  // The factors multiply, 0.5 times 0.5, which is why the child's cue is later found at -12 dB.
  EXPECT_FLOAT_EQ(c->GetVolumeFactor(), 0.25f);
  EXPECT_EQ(Global(1), 2);
  Frame(50);
  EXPECT_EQ(Global(0), 1);
  EXPECT_FLOAT_EQ(snd::LiveCues(QMXact_Engine())[0].volumeDb, -12.0f);
  std::vector<int32_t> ids;
  // The parent plays no wave itself, so the one id found is its child's.
  p->CollectCueIds(ids);
  EXPECT_EQ(ids.size(), 1u);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(p->m_inUse, 0);
  EXPECT_EQ(c->m_inUse, 0);
}

TEST_F(GrainMachineTest, FinishingAParentSetsItsChildrenFreeToPlayTheirTails) {
  std::vector<SeaSound> sounds = {
      {"parent",
       "Beep",
       1.0f,
       {grain::Make(kGrainPlayChild, 0, {0, 0}), grain::Make(kGrainOnStopMarker)}},
      {"child", "Beep", 1.0f, {grain::Make(kGrainOnStopMarker), SetGlobal(-1, 5)}}};
  const int child = SortedSoundIndex(sounds, "child");
  sounds[0].grains[0] = grain::Make(kGrainPlayChild, 0, {static_cast<uint8_t>(child), 0});
  SoundScriptPlayer* p = Play(sounds, "parent");
  // Taken before Finish, because the parent's list is empty afterwards.
  SoundScriptPlayer* c = p->m_firstChild;
  ASSERT_NE(c, nullptr);
  p->Finish(0);
  EXPECT_EQ(p->m_firstChild, nullptr) << "the list no longer holds players that go on alone";
  EXPECT_EQ(c->m_parent, nullptr);
  Frame();
  EXPECT_EQ(Global(0), 5) << "the child's tail ran as a top-level player";
  Frame();
  Frame();
  EXPECT_EQ(c->m_inUse, 0);
  EXPECT_EQ(p->m_inUse, 0);
}

TEST_F(GrainMachineTest, ABankTheEngineLosesTakesItsPlayersWithIt) {
  SoundScriptPlayer* p =
      Play({{"x", "Beep", 1.0f, {grain::Wave(1), grain::Make(kGrainOnStopMarker)}}}, "x");
  ASSERT_NE(p, nullptr);
  // The bank is destroyed in the engine directly, without telling the sound system, which has to
  // notice at its next update.
  QMXact_DestroySoundBank(slot_->m_soundBankId);
  Frame();
  EXPECT_EQ(slot_->m_inUse, 0);
  EXPECT_EQ(p->m_inUse, 0) << "released before the records it reads";
}

TEST_F(GrainMachineTest, UnloadingABankStopsItsPlayers) {
  SoundScriptPlayer* p =
      Play({{"u", "Beep", 1.0f, {grain::Wave(1), grain::Make(kGrainOnStopMarker)}}}, "u");
  // Takes effect within the call: player and cue are gone before any frame runs, and the sound's
  // name no longer finds anything to play.
  Sys().UnloadBank(slot_);
  EXPECT_EQ(p->m_inUse, 0);
  EXPECT_TRUE(snd::LiveCues(QMXact_Engine()).empty());
  EXPECT_EQ(Sys().PlaySoundById(HashSoundName("u"), false, nullptr, 0), nullptr);
}

}  // namespace
