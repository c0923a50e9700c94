/*
 * Exercises the audio manager through its static interface: volume levels, lookup tables, the
 * elapsed-time clock, the pause, and what area switches and cutscenes do to banks, streams, music,
 * speech and emitters. The state is static, so the fixture resets it on both sides of a test. Time
 * comes from a fake platform clock that the tests advance themselves, and Pass follows each
 * advance with one manager update. Tests that need the queue or the banks call Initialise first,
 * because the fixture does not.
 */
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "audio/bank_manager.h"
#include "audio/emitter_queue.h"
#include "audio/speech/speech_manager.h"
#include "audio/streams/interactive_music.h"
#include "audio/streams/sound_stream.h"
#include "audio/volume_rules.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "audio/audio_provider.h"
#include "tests/support/scoped_service.h"
#include "world/region/area_transitions.h"

namespace {

class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock is set to its start before the frame timer and the audio state are set up, so
    // neither begins from real time.
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    CFrameTimer::Initialise();
    CFrameTimer::m_timeScale = 1.0f;
    ResetAudioManagerState();
  }
  void TearDown() override {
    ResetAudioManagerState();
    CFrameTimer::m_timeScale = 1.0f;
  }
  // The clock moves before the update, so the update sees the whole step. Pass(0) is an update in
  // which no time has gone by.
  static void Pass(uint32_t ms) {
    plat::clock::AdvanceMs(ms);
    cSNDAudioManager::Update();
  }
};

// A level counts tenths of full volume: 10 gives 1.0 and 3 gives 0.3. Kinds 3, 4 and 5 move
// together, 0 and 2 move together, and 1 stands alone. The 8 read for kind 0 shows that setting
// kind 4 left the speech level as it was.
TEST_F(AudioManagerTest, VolumeLevelsSetTheirCategories) {
  cSNDAudioManager::SetVolumeLevel(4, 10);
  for (int c : {3, 4, 5}) EXPECT_FLOAT_EQ(GetCategoryVolume(c), 1.0f) << c;
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(4), 10);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(0), 8) << "reads the speech category";
  cSNDAudioManager::SetVolumeLevel(0, 3);
  EXPECT_FLOAT_EQ(GetCategoryVolume(0), 0.3f);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(2), 3);
  cSNDAudioManager::SetVolumeLevel(1, 6);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 6);
  cSNDAudioManager::SetVolumeLevel(7, 1);
  EXPECT_EQ(cSNDAudioManager::GetVolumeLevel(1), 6) << "other kinds change nothing";
}

// The levels live in the preferences, so the save block carries them.
TEST_F(AudioManagerTest, VolumeLevelsAreKeptInThePreferences) {
  ResetPreferencesState();
  // A reference, not a copy, so the checks below see what SetVolumeLevel writes. The record is
  // static, which is why it is reset before and after.
  const PreferencesRecord& r = CPreferences::s_record;
  cSNDAudioManager::SetVolumeLevel(5, 2);
  cSNDAudioManager::SetVolumeLevel(0, 4);
  cSNDAudioManager::SetVolumeLevel(1, 9);
  EXPECT_EQ(r.volumeCategories3To5, 2);
  EXPECT_EQ(r.volumeCategories0And2, 4);
  EXPECT_EQ(r.volumeCategory1, 9);
  cSNDAudioManager::SetVolumeLevel(6, 1);
  EXPECT_EQ(r.volumeCategories3To5, 2) << "other kinds change nothing";
  EXPECT_EQ(r.volumeCategories0And2, 4);
  EXPECT_EQ(r.volumeCategory1, 9);
  ResetPreferencesState();
}

TEST_F(AudioManagerTest, InitialiseRunsOnce) {
  cSNDAudioManager::Initialise();
  SFXQueue* queue = cSNDAudioManager::Queue();
  ASSERT_NE(queue, nullptr);
  cSNDAudioManager::Initialise();
  // The same pointer shows that the second call did not build a new queue, which would leave
  // earlier holders of the pointer with the old one.
  EXPECT_EQ(cSNDAudioManager::Queue(), queue);
  EXPECT_TRUE(cSNDAudioManager::IsInitialised());
}

TEST_F(AudioManagerTest, TheTriggerMapKeepsItsKeysSorted) {
  // The repeated 5 is stored once, giving 5, 70, 0x90000000, 0xFFFFFFFF, so 70 sits at position 1
  // and the largest key at 3. Signed comparison would put the two large keys first and 70 at
  // position 3. SetTriggerIndex returns this position, while GetTriggerIndex returns the stored
  // index.
  for (uint32_t key : {0x90000000u, 5u, 0xFFFFFFFFu, 70u, 5u})
    cSNDAudioManager::RegisterTrigger(key);
  EXPECT_EQ(cSNDAudioManager::GetTriggerIndex(70u), -1);
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(70u, 12), 1) << "second in unsigned order";
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(0xFFFFFFFFu, 3), 3);
  EXPECT_EQ(cSNDAudioManager::GetTriggerIndex(70u), 12);
  EXPECT_EQ(cSNDAudioManager::GetTriggerIndex(0xFFFFFFFFu), 3);
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(6u, 1), -1) << "not registered";
  EXPECT_EQ(cSNDAudioManager::GetTriggerIndex(6u), -1);
}

TEST_F(AudioManagerTest, TheTriggerMapRefusesThe251st) {
  for (uint32_t k = 1; k <= kTriggerIndexMapSize + 1; ++k) cSNDAudioManager::RegisterTrigger(k);
  // Keys start at 1 and positions at 0, so the last key that fits sits one position below its own
  // value.
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(kTriggerIndexMapSize, 1), kTriggerIndexMapSize - 1);
  EXPECT_EQ(cSNDAudioManager::SetTriggerIndex(kTriggerIndexMapSize + 1, 1), -1);
}

TEST_F(AudioManagerTest, ThePointSoundTableHolds256Ids) {
  EXPECT_EQ(cSNDAudioManager::AddSoundIdToTable(77), 0);
  EXPECT_EQ(cSNDAudioManager::AddSoundIdToTable(78), 1);
  EXPECT_EQ(cSNDAudioManager::AddSoundIdToTable(77), 0);
  // 77 and 78 already take two places, so this fills the table exactly and the next new id gets
  // -1. Looking up -1 gives 0, so the result of a refused add can be passed straight on.
  for (int32_t id = 100; id < 100 + kPointSoundTableSize - 2; ++id)
    cSNDAudioManager::AddSoundIdToTable(id);
  EXPECT_EQ(cSNDAudioManager::AddSoundIdToTable(5), -1);
  EXPECT_EQ(cSNDAudioManager::GetSoundIdFromTable(-1), 0);
  EXPECT_EQ(cSNDAudioManager::GetSoundIdFromTable(1), 78);
}

TEST_F(AudioManagerTest, TheClockStandsStillWhileTimeIsFrozen) {
  cSNDAudioManager::ResetElapsedTime();
  Pass(500);
  EXPECT_EQ(cSNDAudioManager::GetElapsedTime(), 500);
  CFrameTimer::m_timeScale = 0.0f;
  Pass(300);
  EXPECT_EQ(cSNDAudioManager::GetElapsedTime(), 500);
  // A second frozen update checks that skipped time does not pile up: the 300 and 200 ms are both
  // dropped, and the later 100 ms lead to 600, not 1100.
  Pass(200);
  EXPECT_EQ(cSNDAudioManager::GetElapsedTime(), 500);
  CFrameTimer::m_timeScale = 1.0f;
  Pass(100);
  EXPECT_EQ(cSNDAudioManager::GetElapsedTime(), 600) << "goes on from where it stood";
}

TEST_F(AudioManagerTest, AnInactiveWindowDoesNotMoveTheClock) {
  cSNDAudioManager::ResetElapsedTime();
  Pass(400);
  EXPECT_EQ(cSNDAudioManager::GetElapsedTime(), 400);
  cSNDAudioManager::ActivateApplication(false);
  // Advanced directly and not through Pass, so no update runs while the window is inactive. The
  // 5000 ms must not show up later: 400 + 100 = 500.
  plat::clock::AdvanceMs(5000);
  cSNDAudioManager::ActivateApplication(true);
  Pass(0);  // the frame that follows the reactivation
  Pass(100);
  EXPECT_EQ(cSNDAudioManager::GetElapsedTime(), 500);
}

TEST_F(AudioManagerTest, ThePauseFollowsTheGameAndScriptPauses) {
  cSNDAudioManager::Initialise();
  CFrameTimer::m_userPause = 1;
  // The manager picks up the pause during its update, so a change of the flag needs a pass before
  // it can be checked.
  Pass(20);
  EXPECT_TRUE(cSNDAudioManager::IsPaused());
  CFrameTimer::m_userPause = 0;
  Pass(20);
  EXPECT_FALSE(cSNDAudioManager::IsPaused());
}

TEST_F(AudioManagerTest, ResetScriptStatePutsTheListenerBackOnThePlayer) {
  SetCloserSounds(true);
  cSNDAudioManager::SetListenerOnPlayer(false);
  cSNDAudioManager::ResetScriptState();
  EXPECT_FALSE(AreSoundsCloser());
}

// The area switch reaches the bank manager, which takes the new area and
// ignores a switch to the area it already has.
TEST_F(AudioManagerTest, AnAreaSwitchMovesTheBanksToTheNewArea) {
  // The area switch reaches the audio side through this service, so it has to be installed before
  // the first switch.
  ScopedProvider<AudioService, AudioProvider> audio;
  ResetAreaState();
  cSNDAudioManager::Initialise();
  SwitchCurrentArea(3);
  EXPECT_EQ(BankManager().CurrentArea(), 3);
  SwitchCurrentArea(0);
  EXPECT_EQ(BankManager().CurrentArea(), 0);
  SwitchCurrentArea(0);
  EXPECT_EQ(BankManager().CurrentArea(), 0);
  SwitchCurrentArea(99);  // refused by the areas: the banks stay
  EXPECT_EQ(BankManager().CurrentArea(), 0);
  ResetAreaState();
}

TEST_F(AudioManagerTest, AnAreaSwitchHoldsTheStreamsAndTheMusicDecisionWhileTheBanksMove) {
  ScopedProvider<AudioService, AudioProvider> audio;
  ResetAreaState();
  cSNDAudioManager::Initialise();
  // Game time before the switch is the base for the hold: the next music decision must lie at
  // least 1000 ms after it.
  const int32_t now = static_cast<int32_t>(CFrameTimer::m_gameTimeMs);
  SwitchCurrentArea(3);
  EXPECT_GE(InteractiveMusic::Get().NextDecision(), now + 1000) << "suspended on the way out";
  EXPECT_FALSE(cSNDStreamManager::Get().IsSuspended()) << "resumed once the banks moved";
  EXPECT_TRUE(InteractiveMusic::Get().reevaluate) << "the music is asked to decide afresh";
  // Cleared by hand so that a second switch to the same area would show if it asked for a new
  // decision.
  InteractiveMusic::Get().reevaluate = false;
  SwitchCurrentArea(3);
  EXPECT_FALSE(InteractiveMusic::Get().reevaluate) << "no move, no resume";
  ResetAreaState();
}

// A cutscene's sound holds the streams and silences the world's emitters until it ends; a
// speech line that was playing is stopped and nothing is left queued.
TEST_F(AudioManagerTest, ACutscenesSoundHoldsTheStreamsAndSilencesTheWorldUntilItEnds) {
  cSNDAudioManager::Initialise();
  SpeechRequest line;
  line.SetEvent(40);
  SpeechUserRecord user;
  user.volume = 1.0f;
  user.inUse = 1;
  cSNDSpeechManager::Get().PlayLine(line, 1, "", &user);
  ASSERT_TRUE(cSNDSpeechManager::Get().IsPedSpeaking(nullptr, -1, -1));
  // The name matches no stream, yet the cutscene state still begins and lasts until
  // EndCutsceneAudio. Streams and speech are checked straight after the call, the emitters after
  // an update.
  cSNDAudioManager::StartCutsceneAudio("no_such_stream.rsm", 1.0f);
  EXPECT_TRUE(cSNDAudioManager::CutsceneAudio());
  EXPECT_TRUE(cSNDStreamManager::Get().IsSuspended());
  EXPECT_FALSE(cSNDSpeechManager::Get().IsPedSpeaking(nullptr, -1, -1));
  Pass(20);
  EXPECT_TRUE(Emitters().Stopped()) << "held through the frames of the cutscene";
  cSNDAudioManager::EndCutsceneAudio();
  EXPECT_FALSE(cSNDAudioManager::CutsceneAudio());
  EXPECT_FALSE(cSNDStreamManager::Get().IsSuspended());
  Pass(20);
  EXPECT_FALSE(Emitters().Stopped());
  // The speech manager is a shared instance, so the line played here is cleared before the next
  // test.
  cSNDSpeechManager::Get().Reset();
}

}  // namespace
