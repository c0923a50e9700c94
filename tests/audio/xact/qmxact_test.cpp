/*
 * Drives the QMXact functions by id against a controllable sound engine and checks statuses, cue
 * states, fades, pausing, reverb and shutdown. The fixture clears the shared state around each
 * test and puts a fake clock in place of real time. A typical test calls Init(), builds a wave
 * bank and a sound bank, prepares a cue by name, plays it and steps time with Frame(). Cue states
 * are published by the work done in Frame(), so tests read them after a frame. Some tests also
 * look into the cue and bank objects behind the ids.
 */
#include "audio/xact/qmxact.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "audio/xact/speaker_levels.h"
#include "audio/xact/qmxact_internal.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/overlapped_file.h"
#include "platform/overlapped_file_control.h"
#include "platform/sound_engine_control.h"
#include "tests/support/engine_scope.h"
#include "services/audio_service.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/sound_bank_writer.h"

namespace snd = plat::sound;

namespace {

// Gives the bytes a new[] block of their own, because the Bytes passed in are locals of Banks()
// and StreamedBanks() and die on return, while the banks stay in use for the rest of the test.
uint8_t* Copy(const Bytes& b) {
  auto* p = new uint8_t[b.size()];
  std::memcpy(p, b.data(), b.size());
  return p;
}

class QMXactTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // With the fake clock, time moves only when Frame() advances it, so fade and wave lengths can
    // be checked to the millisecond.
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    QMXact_ResetState();
    ResetSpeakerLevelState();
  }
  void TearDown() override {
    QMXact_ResetState();
    ResetSpeakerLevelState();
    // A fault that was armed but not used up would otherwise strike in a later test.
    plat::DisarmAllFaults();
    EngineTest::TearDown();
  }
  bool Init() {
    const uint8_t settings[8] = {1};
    return QMXact_Initialise(settings, sizeof settings);
  }
  // A wave bank of one 100 ms tone, and a sound bank whose "Loop" cue loops.
  void Banks() {
    const Bytes waves = WriteWaveBank("W", {{SineTone(440, 0.1, 22050, 0.5), 22050}});
    const Bytes sounds =
        WriteEngineSoundBank("W", {{"Shot", 0, 0}, {"Loop", 0, snd::kLoopForever}});
    waveBank_ =
        QMXact_CreateInMemoryWaveBank(Copy(waves), static_cast<uint32_t>(waves.size()), 0, 0);
    soundBank_ = QMXact_CreateSoundBank(Copy(sounds), static_cast<uint32_t>(sounds.size()), 0, 0);
  }
  // The same banks with the wave bank streamed from a file: its cues
  // prepare over a frame and read their properties when played.
  void StreamedBanks() {
    const Bytes waves = WriteWaveBank("W", {{SineTone(440, 0.1, 22050, 0.5), 22050}});
    const Bytes sounds =
        WriteEngineSoundBank("W", {{"Shot", 0, 0}, {"Loop", 0, snd::kLoopForever}});
    const std::string path = testing::TempDir() + "qmxact_streamed.bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for streaming below.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(waves.data()),
               static_cast<std::streamsize>(waves.size()));
    snd::StreamingWaveBankParams params;
    params.file = plat::OpenOverlappedFile(path);
    waveBank_ = QMXact_CreateStreamingWaveBank(params);
    plat::overlapped::Reset();
    std::remove(path.c_str());
    soundBank_ = QMXact_CreateSoundBank(Copy(sounds), static_cast<uint32_t>(sounds.size()), 0, 0);
  }
  // Moves the platform clock and the time handed to DoWork by the same amount, so the two stay in
  // step. The cast drops fractions, so pass whole milliseconds; Frame(0) runs a work pass with no
  // time gone by.
  void Frame(double ms) {
    plat::clock::AdvanceMs(ms);
    now_ += static_cast<int32_t>(ms);
    QMXact_DoWork(now_);
  }
  // Starts from 0, so a cue whose state has not been published yet reads as 0.
  uint32_t CueState(int32_t cue) {
    uint32_t s = 0;
    QMXact_GetCueState(cue, &s);
    return s;
  }
  // Ids count up from 0, so -1 stands for a bank that has not been created.
  int32_t waveBank_ = -1, soundBank_ = -1, now_ = 1000;
};

// Wave banks, sound banks and cues are numbered separately, which is why the first of each kind
// gets 0. A name the bank lacks still uses up cue id 1, and destroying the sound bank takes its
// prepared cue along.
TEST_F(QMXactTest, IdsCountFromZeroAndStatusesGoPendingReadyAbsent) {
  EXPECT_EQ(QMXact_GetSoundBankStatus(0), kQMXactAbsent) << "never handed out";
  ASSERT_TRUE(Init());
  Banks();
  EXPECT_EQ(waveBank_, 0);
  EXPECT_EQ(soundBank_, 0);
  EXPECT_EQ(QMXact_GetWaveBankStatus(waveBank_), kQMXactReady);
  EXPECT_EQ(QMXact_GetSoundBankStatus(soundBank_), kQMXactReady);
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Shot");
  const int32_t missing = QMXact_PrepareCueByName(soundBank_, "Nothing");
  EXPECT_EQ(cue, 0);
  EXPECT_EQ(missing, 1) << "ids are never reused, failed or not";
  EXPECT_EQ(QMXact_GetCueStatus(cue), kQMXactReady);
  EXPECT_EQ(QMXact_GetCueStatus(missing), kQMXactAbsent);
  QMXact_DestroySoundBank(soundBank_);
  EXPECT_EQ(QMXact_GetCueStatus(cue), kQMXactAbsent);
  EXPECT_EQ(QMXact_GetSoundBankStatus(soundBank_), kQMXactAbsent);
}

TEST_F(QMXactTest, WithoutAnEngineIdsStillComeAndStayPending) {
  // The fault must be armed before Init(), which then fails and leaves no engine behind.
  plat::ArmFault(plat::Fault::kSoundEngine, 1);
  EXPECT_FALSE(Init());
  EXPECT_FALSE(QMXact_HasEngine());
  Banks();
  EXPECT_EQ(soundBank_, 0);
  EXPECT_EQ(QMXact_GetSoundBankStatus(soundBank_), kQMXactPending);
  EXPECT_EQ(QMXact_GetWaveBankStatus(waveBank_), kQMXactPending);
  // The odd starting value shows that the failing call still writes 0 to its output.
  uint32_t state = 7;
  EXPECT_FALSE(QMXact_GetWaveBankState(waveBank_, &state));
  EXPECT_EQ(state, 0u);
}

TEST_F(QMXactTest, ABankTheEngineRefusesIsErased) {
  ASSERT_TRUE(Init());
  // Armed with a count of 1, the fault hits the first bank built, the wave bank, and is spent by
  // the time the sound bank is created.
  plat::ArmFault(plat::Fault::kSoundData, 1);
  Banks();
  EXPECT_EQ(QMXact_GetWaveBankStatus(waveBank_), kQMXactAbsent);
  EXPECT_EQ(QMXact_GetSoundBankStatus(soundBank_), kQMXactReady);
}

TEST_F(QMXactTest, AnEighthArgumentIsDropped) {
  QMXactSimpleCommand c(20);
  // Appends 1 to 8. Slot 6 still holding 7 shows that the eighth value was dropped and did not
  // overwrite the last slot.
  for (int i = 0; i < 8; ++i) c.AppendInt(static_cast<uint32_t>(i + 1));
  EXPECT_EQ(c.m_argumentCount, 7);
  EXPECT_EQ(c.m_arguments[6], 7u);
  QMXactSimpleCommand b(9);
  b.AppendInt(0xFFFFFFFFu);
  b.AppendByte(0xAB);
  EXPECT_EQ(b.m_arguments[1], 0xABu) << "a byte keeps the word's upper bytes zero";
}

TEST_F(QMXactTest, ReverbTypeOutsideTheTableIsIgnored) {
  ASSERT_TRUE(Init());
  QMXact_SetReverbAvailable(true);
  QMXact_SetReverbType(nullptr, 5);
  EXPECT_TRUE(QMXact_IsReverbEnabled());
  EXPECT_EQ(QMXact_GetReverbType(), 5);
  // Both sides of the range are tried; neither call changes type 5 or falls back to 0.
  QMXact_SetReverbType(nullptr, 31);
  QMXact_SetReverbType(nullptr, -1);
  EXPECT_EQ(QMXact_GetReverbType(), 5);
  QMXact_ResetReverb();
  EXPECT_EQ(QMXact_GetReverbType(), 0);
}

TEST_F(QMXactTest, AzimuthFlagsAndPausedFlags) {
  ASSERT_TRUE(Init());
  Banks();
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Shot");
  // The flag and the stored angle are separate: 0 and -5 leave the flag clear, 90 sets it, and a
  // later 0 does not clear it.
  QMXact_SetCueAzimuth(cue, 0);
  QMXact_SetCueAzimuth(cue, -5);
  EXPECT_EQ(QMXact_CueHasAzimuth(cue), 0);
  EXPECT_EQ(QMXact_FindCue(cue)->m_azimuth, -5) << "stored all the same";
  QMXact_SetCueAzimuth(cue, 90);
  QMXact_SetCueAzimuth(cue, 0);
  EXPECT_EQ(QMXact_CueHasAzimuth(cue), 1) << "once set it stays";
  QMXact_PauseCue(cue, 1);
  EXPECT_EQ(QMXact_IsCuePaused(cue), 1);
  // Id 99 was never handed out, and an unknown cue reads as not paused.
  EXPECT_EQ(QMXact_IsCuePaused(99), 0);
}

TEST_F(QMXactTest, ACuePlaysWithItsLevelsAndEndsWithItsWave) {
  ASSERT_TRUE(Init());
  Banks();
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Shot");
  QMXact_SetCueLevel(cue, 1024, 1);
  QMXact_SetCueVolume(cue, -6.0f);
  QMXact_PlayCue(cue, 0, 0);
  EXPECT_EQ(QMXact_GetCuesPlayed(), 1u);
  EXPECT_EQ(QMXact_FindCue(cue)->m_playState, kCuePlaying) << "no fade-in plays at once";
  Frame(33);
  EXPECT_EQ(CueState(cue), snd::kStatePlaying);
  auto cues = snd::LiveCues(QMXact_Engine());
  ASSERT_EQ(cues.size(), 1u);
  // The volume travels beside the speaker levels and is not multiplied into them: level 1024 gives
  // 0.631, about -4 dB, whatever the -6 dB volume.
  EXPECT_FLOAT_EQ(cues[0].volumeDb, -6.0f);
  EXPECT_EQ(cues[0].destinations, 2u);
  EXPECT_NEAR(cues[0].levels[0], 0.631f, 0.001f);
  // 33 + 100 = 133 ms have now passed, beyond the end of the 100 ms wave, so the cue stops without
  // a StopCue call.
  Frame(100);
  EXPECT_EQ(CueState(cue), snd::kStateStopped);
  QMXact_StopAndDestroyCue(soundBank_, cue, 0);
  EXPECT_EQ(QMXact_GetCueStatus(cue), kQMXactAbsent);
  EXPECT_TRUE(snd::LiveCues(QMXact_Engine()).empty());
}

TEST_F(QMXactTest, OutputModeZeroSendsOneDestination) {
  ASSERT_TRUE(Init());
  Banks();
  SetOutputMode(0);
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Shot");
  QMXact_PlayCue(cue, 0, 0);
  EXPECT_EQ(snd::LiveCues(QMXact_Engine())[0].destinations, 1u);
  // The cue is already playing here. Its destination count goes from 1 to 6 in the next frame's
  // work, without another play call.
  SetOutputMode(2);
  Frame(1);
  EXPECT_EQ(snd::LiveCues(QMXact_Engine())[0].destinations, 6u);
}

TEST_F(QMXactTest, StopOnAPreparedCueDoesNothing) {
  ASSERT_TRUE(Init());
  Banks();
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Shot");
  QMXact_StopCue(soundBank_, cue, 0);
  EXPECT_EQ(CueState(cue), 0u) << "no DoWork yet";
  // The first work pass publishes the state. Prepared, rather than stopped, shows that the stop
  // left the cue alone.
  Frame(1);
  EXPECT_EQ(CueState(cue), snd::kStatePrepared);
}

// Cues of in-memory banks are prepared at once, read their properties when
// attached and so never fade; a looping cue of a streamed bank reads them
// when played, and fades.
TEST_F(QMXactTest, FadesScaleTheLevelsAndAFadedOutCueGoes) {
  ASSERT_TRUE(Init());
  Banks();
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Loop");
  QMXact_Cue* c = QMXact_FindCue(cue);
  EXPECT_EQ(c->m_propertiesRead, 1);
  QMXact_PlayCue(cue, 100, 100);
  EXPECT_EQ(c->m_fadeCapable, 0);
  EXPECT_EQ(c->m_playState, kCuePlaying);
  // The in-memory banks go first, since StreamedBanks() overwrites both ids with those of the new
  // banks.
  QMXact_DestroySoundBank(soundBank_);
  QMXact_DestroyWaveBank(waveBank_);
  StreamedBanks();
  EXPECT_EQ(QMXact_GetWaveBankStatus(waveBank_), kQMXactReady);
  const int32_t fading = QMXact_PrepareCueByName(soundBank_, "Loop");
  c = QMXact_FindCue(fading);
  EXPECT_EQ(c->m_propertiesRead, 0) << "still preparing when attached";
  QMXact_PlayCue(fading, 100, 200);
  EXPECT_EQ(c->m_playState, kCueIdle) << "not prepared yet: it does not play";
  // One frame lets the streamed cue finish preparing; the same play call as before then takes
  // effect.
  Frame(1);
  QMXact_PlayCue(fading, 100, 200);
  EXPECT_EQ(c->m_fadeCapable, 1);
  EXPECT_EQ(c->m_playState, kCueFadingIn);
  uint32_t progress = 0;
  EXPECT_TRUE(QMXact_GetCueProgressCount(fading, &progress));
  EXPECT_EQ(progress, 1u) << "its first pass, published by the frame's work";
  // The levels are scaled where they stand, so callers set them each frame.
  const float six[6] = {1, 1, 0, 0, 0, 0};
  // Sets full levels before each frame. Without that, every frame would scale the result of the
  // one before, and the halfway value would not be 0.5.
  auto frame = [&](double ms) {
    QMXact_SetCueSpeakerLevels(fading, six);
    Frame(ms);
  };
  frame(0);  // takes the start
  frame(50);
  EXPECT_NEAR(c->m_dryLevels[0].level, 0.5f, 1e-6f);
  // At exactly 100 ms the cue still counts as fading in. Only the next millisecond, past the fade
  // time, turns it to playing.
  frame(50);
  EXPECT_EQ(c->m_playState, kCueFadingIn);
  frame(1);
  EXPECT_EQ(c->m_playState, kCuePlaying);
  EXPECT_FLOAT_EQ(c->m_dryLevels[0].level, 1.0f);
  QMXact_StopCue(soundBank_, fading, 0);
  EXPECT_EQ(c->m_playState, kCueFadingOut);
  frame(0);
  // Halfway through the 200 ms fade-out the level is 1 - 100 / 200 = 0.5.
  frame(100);
  EXPECT_NEAR(c->m_dryLevels[0].level, 0.5f, 1e-6f);
  // 100 + 101 = 201 ms is just past the fade-out time, so this update removes the cue. From here
  // on c must not be read.
  frame(101);
  EXPECT_EQ(QMXact_GetCueStatus(fading), kQMXactAbsent) << "stopped and removed by the update";
}

TEST_F(QMXactTest, PauseAllTouchesOnlyFadeCapableCues) {
  ASSERT_TRUE(Init());
  StreamedBanks();
  Frame(1);
  const int32_t plain = QMXact_PrepareCueByName(soundBank_, "Shot");
  const int32_t fading = QMXact_PrepareCueByName(soundBank_, "Loop");
  // Streamed cues need this frame to prepare before they can play.
  Frame(1);
  QMXact_PlayCue(plain, 0, 0);
  QMXact_PlayCue(fading, 0, 0);
  QMXact_PauseAll();
  // Publishes the states after the pause. A step of 1 ms also keeps the plain cue well inside its
  // 100 ms wave, so it can still read as playing.
  Frame(1);
  EXPECT_EQ(CueState(plain), snd::kStatePlaying);
  EXPECT_EQ(CueState(fading), snd::kStatePaused);
  uint32_t progress = 0;
  EXPECT_TRUE(QMXact_GetCueProgressCount(fading, &progress));
  EXPECT_EQ(progress, 1u);
  QMXact_ResumeAll();
  Frame(1);
  EXPECT_EQ(CueState(fading), snd::kStatePlaying);
}

TEST_F(QMXactTest, EngineDestroyedCuesLeaveEveryMapWhileOwnReleasesAreIgnored) {
  ASSERT_TRUE(Init());
  Banks();
  const int32_t a = QMXact_PrepareCueByName(soundBank_, "Shot");
  const int32_t b = QMXact_PrepareCueByName(soundBank_, "Shot");
  // The engine drops the cue by itself here. The id lookup and the bank's own list must both
  // forget it, while the second cue stays in place.
  snd::DestroyCueFromEngine(QMXact_Engine(), QMXact_FindCue(a)->m_engineCue);
  EXPECT_EQ(QMXact_GetCueStatus(a), kQMXactAbsent);
  EXPECT_EQ(QMXact_FindCue(a), nullptr);
  ASSERT_EQ(QMXact_FindSoundBank(soundBank_)->m_cues.size(), 1u);
  EXPECT_EQ(QMXact_FindSoundBank(soundBank_)->m_cues[0], QMXact_FindCue(b));
  QMXact_DestroySoundBank(soundBank_);
  EXPECT_EQ(QMXact_GetCueStatus(b), kQMXactAbsent);
  EXPECT_EQ(QMXact_FindCue(b), nullptr);
}

TEST_F(QMXactTest, ReleaseAllWithoutAnEngineBankLeavesTheCues) {
  ASSERT_TRUE(Init());
  Banks();
  QMXact_PrepareCueByName(soundBank_, "Shot");
  QMXact_SoundBank* bank = QMXact_FindSoundBank(soundBank_);
  snd::SoundBank* engineBank = bank->m_engineSoundBank;
  // Takes the engine bank away for the ReleaseAll() call only, and puts it back afterwards so that
  // the bank can still be released with it.
  bank->m_engineSoundBank = nullptr;
  bank->ReleaseAll();
  EXPECT_EQ(bank->m_cues.size(), 1u);
  bank->m_engineSoundBank = engineBank;
}

TEST_F(QMXactTest, MatrixCarriesTheReverbSendWhileReverbIsOn) {
  ASSERT_TRUE(Init());
  Banks();
  const int32_t cue = QMXact_PrepareCueByName(soundBank_, "Shot");
  QMXact_Cue* c = QMXact_FindCue(cue);
  const float six[6] = {0.5f, 0.25f, 0, 0, 0, 0};
  QMXact_SetCueSpeakerLevels(cue, six);
  QMXact_SetCueReverbLevel(cue, 1.0f);
  // ApplyMatrix() recomputes the reverb levels, so it is called again after each change of reverb.
  // Each result is the dry level times the cue's reverb level times the type's send: 0.5 * 1 * 1.0
  // = 0.5, and for the second speaker 0.25 * 1 * 0.4 = 0.1.
  c->ApplyMatrix();
  EXPECT_EQ(c->m_reverbLevels[0].level, 0.0f) << "reverb is not available";
  QMXact_SetReverbAvailable(true);
  QMXact_SetReverbType(nullptr, 3);  // send 1.0
  c->ApplyMatrix();
  EXPECT_FLOAT_EQ(c->m_reverbLevels[0].level, 0.5f);
  QMXact_SetReverbType(nullptr, 4);  // send 0.4
  c->ApplyMatrix();
  EXPECT_FLOAT_EQ(c->m_reverbLevels[1].level, 0.1f);
  EXPECT_EQ(c->m_reverbLevels[1].channel, 1);
}

TEST_F(QMXactTest, ShutdownLeavesObjectsThatCanStillBeDestroyed) {
  ASSERT_TRUE(Init());
  Banks();
  QMXact_PrepareCueByName(soundBank_, "Shot");
  bool asked = false;
  // A local struct cannot use the automatic variables of the function around it, so it reaches
  // asked through a static pointer. The pointer is assigned in its own statement because a static
  // initialiser runs only once, even if the test is repeated.
  static bool* flag;
  flag = &asked;
  struct FakeAudio : AudioService {
    void ReleaseAudioUsers() override { *flag = true; }
  } audio;
  {
    // The fake service is registered just for the shutdown, which must ask it to release its audio
    // users.
    ScopedService<AudioService> guard{&audio};
    QMXact_Shutdown();
  }
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QMXact_HasEngine());
  // Both ids still resolve after the engine has gone, and destroying the banks makes them absent
  // as usual.
  QMXact_DestroySoundBank(soundBank_);
  QMXact_DestroyWaveBank(waveBank_);
  EXPECT_EQ(QMXact_GetWaveBankStatus(waveBank_), kQMXactAbsent);
}

}  // namespace
