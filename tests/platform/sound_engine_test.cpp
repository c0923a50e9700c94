/*
 * Drives the sound engine through its public interface: banks built in memory or streamed from a
 * file, cues prepared from them, and notices when cues go away. SoundEngineTest runs on a fake
 * clock with an output that only records, so cue timing is exact. LoopbackTest adds an OpenAL
 * loopback device and measures the samples it renders. Time moves in Advance, while sound comes
 * out of Render, and the streaming tests use the first to let reads proceed. BadBankTest damages
 * valid banks one field at a time and expects each to be refused.
 */
#include "platform/sound_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/faults.h"
#include "platform/overlapped_file.h"
#include "platform/overlapped_file_control.h"
#include "platform/sound_bank_format.h"
#include "platform/sound_engine_control.h"
#include "tests/support/case_names.h"
#include "tools/lib/sound_bank_writer.h"

namespace snd = plat::sound;

namespace {

constexpr uint32_t kRate = 48000;

// Shared between the callback and the tests; SetUp empties it, so counts start at zero in each
// test.
std::vector<snd::Notice>& Notices() {
  static std::vector<snd::Notice> notices;
  return notices;
}
void Collect(const snd::Notice& n) { Notices().push_back(n); }

// One engine with a wave bank of two tones and a sound bank of three cues:
// "Once" (tone 0), "Twice" (tone 0, looping once more), "Forever" (tone 1).
class SoundEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under the fake clock a cue's position changes when a test advances time, not with the speed
    // of the machine.
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    Notices().clear();
    // At 48000 frames a second the tones are 4800 and 24000 frames long, 100 ms and 500 ms. Later
    // limits on time and bytes are worked out from these lengths.
    waves_ = WriteWaveBank("Waves", {{SineTone(1000, 0.1, kRate, 0.5), kRate},
                                     {SineTone(1000, 0.5, kRate, 0.5), kRate}});
    // The last number counts extra passes, so 1 plays the 100 ms tone for 200 ms in all.
    sounds_ = WriteEngineSoundBank(
        "Waves", {{"Once", 0, 0}, {"Twice", 0, 1}, {"Forever", 1, snd::kLoopForever}});
  }
  // The engine is still null when a test stopped before creating one. The recording output is
  // chosen again so that a loopback test does not leave its device to the next test.
  void TearDown() override {
    if (engine_) engine_->Release();
    snd::UseRecordingOutput();
    plat::DisarmAllFaults();
  }
  // Takes the engine through create, initialise, notice registration and both banks. The wave bank
  // must be there before a cue is prepared, or Prepare answers kNotReady. Tests of streaming or of
  // refusals do these steps themselves, because they need another wave bank or a half-built
  // engine.
  void Start() {
    ASSERT_EQ(snd::CreateEngine(0, &engine_), snd::kOk);
    snd::EngineSettings s;
    s.globalSettings = settings_;
    s.globalSettingsSize = sizeof settings_;
    s.onNotice = Collect;
    ASSERT_EQ(engine_->Initialise(s), snd::kOk);
    snd::NoticeRequest r;
    r.type = snd::kNoticeCueDestroyed;
    ASSERT_EQ(engine_->RegisterNotice(r), snd::kOk);
    ASSERT_EQ(engine_->CreateInMemoryWaveBank(waves_.data(), static_cast<uint32_t>(waves_.size()),
                                              0, 0, &waveBank_),
              snd::kOk);
    ASSERT_EQ(engine_->CreateSoundBank(sounds_.data(), static_cast<uint32_t>(sounds_.size()), 0, 0,
                                       &soundBank_),
              snd::kOk);
  }
  // Prepare takes an index, so the name is looked up first. The cue lives until it is destroyed,
  // by itself or together with its sound bank.
  snd::Cue* Prepare(const char* name) {
    snd::Cue* cue = nullptr;
    EXPECT_EQ(soundBank_->Prepare(soundBank_->GetCueIndex(name), 0, 0, &cue), snd::kOk);
    return cue;
  }
  uint32_t State(snd::Cue* cue) {
    uint32_t s = 0;
    cue->GetState(&s);
    return s;
  }
  // The clock moves first so that DoWork sees the new time; streamed cues become ready and read
  // further packets in that work.
  void Advance(double ms) {
    plat::clock::AdvanceMs(ms);
    engine_->DoWork();
  }

  // Initialise refuses settings left at their defaults with kInvalidCall, so every engine that is
  // meant to start is given this small block.
  const uint8_t settings_[4] = {1, 2, 3, 4};
  Bytes waves_, sounds_;
  snd::Engine* engine_ = nullptr;
  snd::WaveBank* waveBank_ = nullptr;
  snd::SoundBank* soundBank_ = nullptr;
};

TEST_F(SoundEngineTest, APreparedCuePlaysForItsWaveAndStops) {
  Start();
  snd::Cue* cue = Prepare("Once");
  EXPECT_EQ(State(cue), snd::kStatePrepared);
  ASSERT_EQ(cue->Play(), snd::kOk);
  EXPECT_EQ(State(cue), snd::kStatePlaying);
  // One millisecond short of the 100 ms wave; the next step of 2 ms takes it to 101, just past the
  // end.
  Advance(99);
  EXPECT_EQ(State(cue), snd::kStatePlaying);
  Advance(2);
  EXPECT_EQ(State(cue), snd::kStateStopped);
  EXPECT_EQ(cue->Play(), snd::kFailed) << "a stopped cue does not play again";
  EXPECT_EQ(snd::CuesStarted(engine_), 1u);
}

TEST_F(SoundEngineTest, ALoopingCueCountsItsPassesAndAPitchOfAnOctaveHalvesItsTime) {
  Start();
  snd::Cue* twice = Prepare("Twice");
  snd::CueInstanceProperties props;
  twice->GetProperties(&props);
  EXPECT_EQ(props.progressCount, 1u) << "a looping cue counts its first pass";
  // Twelve semitones are one octave, which doubles the speed, so the 200 ms of two passes take 100
  // ms.
  twice->SetVariable(twice->GetVariableIndex("Pitch"), 12.0f);
  twice->Play();
  Advance(60);  // 120 ms of wave: the second pass
  twice->GetProperties(&props);
  EXPECT_EQ(props.progressCount, 2u);
  EXPECT_EQ(State(twice), snd::kStatePlaying);
  // 60 + 41 = 101 ms at double speed is 202 ms of wave, past the 200 there are.
  Advance(41);
  EXPECT_EQ(State(twice), snd::kStateStopped);
  snd::Cue* once = Prepare("Once");
  once->GetProperties(&props);
  EXPECT_EQ(props.progressCount, 0u) << "a cue that plays once counts nothing";
}

TEST_F(SoundEngineTest, PausedTimeDoesNotCount) {
  Start();
  snd::Cue* cue = Prepare("Once");
  cue->Play();
  Advance(50);
  cue->Pause(true);
  EXPECT_EQ(State(cue), snd::kStatePaused);
  Advance(500);
  cue->Pause(false);
  // 50 + 49 = 99 ms have counted; had the 500 ms of pause counted too, the cue would be long over.
  Advance(49);
  EXPECT_EQ(State(cue), snd::kStatePlaying);
  Advance(2);
  EXPECT_EQ(State(cue), snd::kStateStopped);
}

TEST_F(SoundEngineTest, VariablesAndMatrixAreKeptAndClamped) {
  Start();
  snd::Cue* cue = Prepare("Forever");
  EXPECT_EQ(cue->GetVariableIndex("Other"), snd::kNoIndex);
  EXPECT_EQ(cue->SetVariable(7, 1.0f), snd::kInvalidCall);
  // Values out of range are accepted and clamped, -200 dB to -96 and 99 semitones to 24, while an
  // unknown variable index is an error.
  cue->SetVariable(cue->GetVariableIndex("Volume"), -200.0f);
  cue->SetVariable(cue->GetVariableIndex("Pitch"), 99.0f);
  // Levels are laid out by destination, then source: with two sources, destination d takes its
  // first at m[2 * d]. So levels[0] is m[0] = 0.5 and levels[1] is m[2] = 0.25.
  const float m[12] = {0.5f, 0.1f, 0.25f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(cue->SetMatrixCoefficients(2, 3, m), snd::kInvalidCall);
  ASSERT_EQ(cue->SetMatrixCoefficients(2, 2, m), snd::kOk);
  const auto cues = snd::LiveCues(engine_);
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].name, "Forever");
  EXPECT_FLOAT_EQ(cues[0].volumeDb, -96.0f);
  EXPECT_FLOAT_EQ(cues[0].semitones, 24.0f);
  EXPECT_EQ(cues[0].destinations, 2u);
  EXPECT_FLOAT_EQ(cues[0].levels[0], 0.5f);
  EXPECT_FLOAT_EQ(cues[0].levels[1], 0.25f);
}

TEST_F(SoundEngineTest, DestroyingCuesAndBanksSendsNotices) {
  Start();
  snd::Cue* a = Prepare("Once");
  snd::Cue* b = Prepare("Forever");
  snd::Cue* c = Prepare("Twice");
  a->Destroy();
  ASSERT_EQ(Notices().size(), 1u);
  // Cues in notices are compared by address alone, since a destroyed cue must not be used.
  EXPECT_EQ(Notices()[0].cue, a);
  EXPECT_EQ(Notices()[0].type, snd::kNoticeCueDestroyed);
  snd::DestroyCueFromEngine(engine_, c);
  EXPECT_EQ(Notices().back().cue, c);
  // Destroying the sound bank takes the one remaining cue with it, which gives the third notice.
  soundBank_->Destroy();
  ASSERT_EQ(Notices().size(), 3u);
  EXPECT_EQ(Notices()[2].cue, b);
  EXPECT_TRUE(snd::LiveCues(engine_).empty());
}

TEST_F(SoundEngineTest, ALostWaveBankStopsItsCuesAndCuesWaitForTheirWaveBank) {
  Start();
  snd::Cue* cue = Prepare("Forever");
  cue->Play();
  // The sound bank stays, but its cues have lost their samples: the playing one stops and a new
  // one cannot be prepared.
  waveBank_->Destroy();
  EXPECT_EQ(State(cue), snd::kStateStopped);
  snd::Cue* none = nullptr;
  EXPECT_EQ(soundBank_->Prepare(0, 0, 0, &none), snd::kNotReady);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SoundEngineTest, EngineFaultsAndUninitialisedEnginesRefuse) {
  // The count of 1 lets a single creation fail, so the second attempt below succeeds.
  plat::ArmFault(plat::Fault::kSoundEngine, 1);
  snd::Engine* e = nullptr;
  EXPECT_EQ(snd::CreateEngine(0, &e), snd::kFailed);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(snd::CreateEngine(0, &engine_), snd::kOk);
  snd::WaveBank* w = nullptr;
  // Before Initialise the answer is kFailed, where a started engine calls a damaged bank kBadData.
  EXPECT_EQ(engine_->CreateInMemoryWaveBank(waves_.data(), 100, 0, 0, &w), snd::kFailed);
  snd::EngineSettings empty;
  EXPECT_EQ(engine_->Initialise(empty), snd::kInvalidCall);
  snd::RendererDetails d;
  ASSERT_EQ(engine_->GetRendererDetails(0, &d), snd::kOk);
  EXPECT_STREQ(d.id, "recording");
}

TEST_F(SoundEngineTest, AStreamedWaveBankIsReadFromItsOffsetAndItsCuesPrepareOverAFrame) {
  ASSERT_EQ(snd::CreateEngine(0, &engine_), snd::kOk);
  snd::EngineSettings s;
  s.globalSettings = settings_;
  s.globalSettingsSize = sizeof settings_;
  ASSERT_EQ(engine_->Initialise(s), snd::kOk);
  const std::string path = testing::TempDir() + "streamed_waves.bin";
  {
    std::ofstream f(path, std::ios::binary);
    // Four bytes of padding put the bank at offset 4, so an engine that ignored the offset would
    // not find the bank's opening bytes.
    f.write("pad!", 4);
    f.write(reinterpret_cast<const char*>(waves_.data()),
            static_cast<std::streamsize>(waves_.size()));
  }
  snd::StreamingWaveBankParams params;
  params.file = plat::OpenOverlappedFile(path);
  ASSERT_GE(params.file, 0);
  params.offset = 4;
  ASSERT_EQ(engine_->CreateStreamingWaveBank(params, &waveBank_), snd::kOk);
  // One byte too far, so the header no longer lines up and the bank is refused.
  params.offset = 5;
  snd::WaveBank* skewed = nullptr;
  EXPECT_EQ(engine_->CreateStreamingWaveBank(params, &skewed), snd::kBadData);
  // The file is dropped and deleted once the bank exists; preparing the cue below needs nothing
  // more from it.
  plat::overlapped::Reset();
  std::remove(path.c_str());
  ASSERT_EQ(engine_->CreateSoundBank(sounds_.data(), static_cast<uint32_t>(sounds_.size()), 0, 0,
                                     &soundBank_),
            snd::kOk);
  snd::Cue* cue = Prepare("Forever");
  // Unlike a cue on a bank in memory, this one waits for the next DoWork, and Play fails until
  // then.
  EXPECT_EQ(State(cue), snd::kStatePreparing);
  EXPECT_EQ(cue->Play(), snd::kFailed);
  Advance(1);
  EXPECT_EQ(State(cue), snd::kStatePrepared);
  EXPECT_EQ(cue->Play(), snd::kOk);
}

TEST_F(SoundEngineTest, AStreamedWaveBankReadsItsSamplesAPacketAtATimeAsTheCuePlays) {
  ASSERT_EQ(snd::CreateEngine(0, &engine_), snd::kOk);
  snd::EngineSettings s;
  s.globalSettings = settings_;
  s.globalSettingsSize = sizeof settings_;
  ASSERT_EQ(engine_->Initialise(s), snd::kOk);
  const std::string path = testing::TempDir() + "packet_waves.bin";
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(waves_.data()),
            static_cast<std::streamsize>(waves_.size()));
  }
  // The packet size is given in sectors, so 2 means 4096 bytes.
  constexpr uint32_t kPacket = 2 * 2048;    // two sectors
  constexpr uint64_t kTable = 40 + 2 * 16;  // the header and two wave entries
  snd::StreamingWaveBankParams params;
  params.file = plat::OpenOverlappedFile(path);
  ASSERT_GE(params.file, 0);
  params.packetSize = 2;
  const uint64_t before = snd::StreamedBytesRead();
  ASSERT_EQ(engine_->CreateStreamingWaveBank(params, &waveBank_), snd::kOk);
  // The header, then the header with the table; no sample.
  const uint64_t made = snd::StreamedBytesRead() - before;
  // The header is read twice, alone and then together with the table: 40 + 72 = 112 bytes.
  EXPECT_EQ(made, 40 + kTable);
  ASSERT_EQ(engine_->CreateSoundBank(sounds_.data(), static_cast<uint32_t>(sounds_.size()), 0, 0,
                                     &soundBank_),
            snd::kOk);
  snd::Cue* cue = Prepare("Forever");  // the second tone: 24,000 frames after the first's 4,800
  Advance(1);
  ASSERT_EQ(cue->Play(), snd::kOk);
  // Whole packets from the table's end, up to a packet past the tone's first sample.
  const uint64_t toFirstSample = made + 4800 * 2;
  const uint64_t atStart = snd::StreamedBytesRead() - before;
  // The limits are above 13807 and at most 17904. Counting whole packets of 4096, only 112 + 4 *
  // 4096 = 16496 fits, which covers the first sample and at least a packet beyond it.
  EXPECT_GT(atStart, toFirstSample + kPacket - 1);
  EXPECT_LE(atStart, toFirstSample + 2 * kPacket);
  Advance(100);  // 4,800 frames in
  const uint64_t later = snd::StreamedBytesRead() - before;
  EXPECT_GT(later, atStart);
  // 100 ms of play use another 9600 bytes, and the reads may be no more than two packets ahead of
  // that.
  EXPECT_LE(later, toFirstSample + 4800 * 2 + 2 * kPacket);
  EXPECT_LT(later, made + waves_.size() - kTable);
  Advance(500);  // past the end: everything is in, and read once
  // waves_.size() - kTable is everything behind the table. An exact match shows that no byte was
  // skipped or read twice, and the same total after another 500 ms shows that looping reads
  // nothing again.
  EXPECT_EQ(snd::StreamedBytesRead() - before, made + waves_.size() - kTable);
  Advance(500);
  EXPECT_EQ(snd::StreamedBytesRead() - before, made + waves_.size() - kTable);
  plat::overlapped::Reset();
  std::remove(path.c_str());
}

// ---- bad banks ----

struct BadBank {
  const char* name;
  bool wave;  // a wave bank, else a sound bank
  // Changes a valid bank in place, so each case differs from a sound bank by a single fault.
  void (*spoil)(Bytes& b);
};

// Stores the lowest byte first, as the bank formats do: 0x10000000 becomes 00 00 00 10. The caller
// must make sure that four bytes exist at the offset.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Both kinds have a 40-byte header with a count at 36, and wave entries of 16 bytes follow it. A
// count of 0x10000000 makes 2^32 bytes of table, which is 0 in 32 bits, so a size check in 32 bits
// would let it through; 0xFFFFFFF0 likewise wraps once an offset is added. The sound bank holds
// three cues, so a count of 4 is one too many.
const BadBank kBadBanks[] = {
    {"WaveMagic", true, [](Bytes& b) { b[0] = 'X'; }},
    {"WaveShort", true, [](Bytes& b) { b.resize(39); }},
    {"WaveNameUnterminated", true, [](Bytes& b) { std::fill(b.begin() + 4, b.begin() + 36, 'a'); }},
    {"WaveCountPastEnd", true, [](Bytes& b) { PutU32(b, 36, 0x10000000); }},
    {"WaveSamplesPastEnd", true, [](Bytes& b) { PutU32(b, 44, 0xFFFFFFF0); }},
    {"WaveRateZero", true, [](Bytes& b) { PutU32(b, 48, 0); }},
    {"WaveFormatStereo", true, [](Bytes& b) { PutU32(b, 52, 2); }},
    {"SoundMagic", false, [](Bytes& b) { b[3] = '9'; }},
    {"SoundCountPastEnd", false, [](Bytes& b) { PutU32(b, 36, 4); }},
    {"SoundCueNameUnterminated", false,
     [](Bytes& b) { std::fill(b.begin() + 40, b.begin() + 120, 'c'); }},
};

// Keeps the engine fixture and adds the table row as a parameter, so each damaged bank meets a
// freshly started engine.
class BadBankTest : public SoundEngineTest, public ::testing::WithParamInterface<BadBank> {};

TEST_P(BadBankTest, IsRefusedAsBadData) {
  Start();
  // Works on a bank of its own or on a copy of sounds_, so the banks that Start loaded stay
  // intact.
  Bytes bytes = GetParam().wave ? WriteWaveBank("Other", {{SineTone(100, 0.01, kRate, 0.5), kRate}})
                                : sounds_;
  GetParam().spoil(bytes);
  if (GetParam().wave) {
    snd::WaveBank* w = nullptr;
    EXPECT_EQ(engine_->CreateInMemoryWaveBank(bytes.data(), static_cast<uint32_t>(bytes.size()), 0,
                                              0, &w),
              snd::kBadData);
    EXPECT_EQ(w, nullptr);
  } else {
    snd::SoundBank* s = nullptr;
    EXPECT_EQ(engine_->CreateSoundBank(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, &s),
              snd::kBadData);
    EXPECT_EQ(s, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Banks, BadBankTest, ::testing::ValuesIn(kBadBanks), CaseName());

// ---- real samples through the loopback device ----

class LoopbackTest : public SoundEngineTest {
 protected:
  // The output must be chosen before Start, because the engine is created there. channels_ has to
  // match it, since the helpers below use it to step through interleaved samples.
  void StartLoopback(int channels) {
    if (!snd::UseLoopbackOutput(channels, kRate)) GTEST_SKIP() << "no OpenAL loopback device";
    channels_ = channels;
    Start();
    EXPECT_EQ(snd::OutputName(engine_), "openal:loopback");
  }
  // Pulls the given number of frames from the device, each with one float per channel, so 4800
  // stereo frames give 9600 values.
  std::vector<float> Render(uint32_t frames) {
    std::vector<float> out(frames * static_cast<size_t>(channels_));
    EXPECT_TRUE(snd::RenderLoopback(engine_, out.data(), frames));
    return out;
  }
  // Largest absolute sample of one channel from the given frame on. With two channels, channel 1
  // and from = 480, it looks at indexes 961, 963 and so on. Tests pass 480 to leave out the first
  // 10 ms.
  float Peak(const std::vector<float>& s, int channel, uint32_t from) const {
    float peak = 0.0f;
    for (size_t i = from * static_cast<size_t>(channels_) + static_cast<size_t>(channel);
         i < s.size(); i += static_cast<size_t>(channels_))
      peak = std::max(peak, std::fabs(s[i]));
    return peak;
  }
  // Counts sign changes between neighbouring frames of one channel. A sine changes sign twice a
  // cycle, so the count over a fixed time gives the frequency.
  int Crossings(const std::vector<float>& s, int channel) const {
    int n = 0;
    for (size_t i = static_cast<size_t>(channels_ + channel); i < s.size();
         i += static_cast<size_t>(channels_))
      if ((s[i - static_cast<size_t>(channels_)] < 0.0f) != (s[i] < 0.0f)) ++n;
    return n;
  }
  int channels_ = 2;
};

TEST_F(LoopbackTest, HalfTheLinearGainGivesHalfTheAmplitude) {
  StartLoopback(2);
  snd::Cue* full = Prepare("Forever");
  full->Play();
  const float fullPeak = Peak(Render(4800), 0, 480);
  EXPECT_NEAR(fullPeak, 0.5f, 0.01f);
  // Must be gone before the second cue plays, or the two would be mixed in the same output.
  full->Destroy();
  snd::Cue* half = Prepare("Forever");
  // Volume is in decibels: 20 * log10(0.5) is about -6.02, half the amplitude.
  half->SetVariable(half->GetVariableIndex("Volume"), 20.0f * std::log10(0.5f));
  half->Play();
  const auto s = Render(4800);
  EXPECT_NEAR(Peak(s, 0, 480) / fullPeak, 0.5f, 0.01f);
  EXPECT_NEAR(Peak(s, 1, 480) / fullPeak, 0.5f, 0.01f);
}

TEST_F(LoopbackTest, APitchOfTwoDoublesTheFrequency) {
  StartLoopback(2);
  snd::Cue* plain = Prepare("Forever");
  plain->Play();
  const int base = Crossings(Render(kRate / 10), 0);
  plain->Destroy();
  snd::Cue* up = Prepare("Forever");
  up->SetVariable(up->GetVariableIndex("Pitch"), 12.0f);
  up->Play();
  const int doubled = Crossings(Render(kRate / 10), 0);
  EXPECT_NEAR(base, 200, 2);  // 1 kHz over 0.1 s
  // Compares the two counts rather than a fixed number, so only the ratio that the pitch causes is
  // tested.
  EXPECT_NEAR(static_cast<double>(doubled) / base, 2.0, 0.03);
}

TEST_F(LoopbackTest, EachSpeakerLevelReachesItsOwnChannel) {
  StartLoopback(6);
  snd::Cue* cue = Prepare("Forever");
  // By destination, then source: m[4] feeds channel 2 fully and m[10] feeds channel 5 at a
  // quarter, which turns the tone's peak of 0.5 into 0.125.
  const float m[12] = {0.0f, 0, 0.0f, 0, 1.0f, 0, 0, 0, 0, 0, 0.25f, 0};  // front, rear right
  cue->SetMatrixCoefficients(2, 6, m);
  cue->Play();
  const auto s = Render(4800);
  // Checked from frame 0 and for exact zero, so not even a short leak at the start is accepted.
  for (int c : {0, 1, 3, 4}) EXPECT_EQ(Peak(s, c, 0), 0.0f) << "channel " << c;
  EXPECT_NEAR(Peak(s, 2, 480), 0.5f, 0.01f);
  EXPECT_NEAR(Peak(s, 5, 480), 0.125f, 0.005f);
}

// The saved 5.1 mode reopens the output with six channels: a looping cue
// plays on and its rear level reaches the rear speaker; stereo again after.
TEST_F(LoopbackTest, AnotherSpeakerLayoutReopensTheOutputAndLoopsPlayOn) {
  StartLoopback(2);
  snd::Cue* loop = Prepare("Forever");
  loop->Play();
  // Four channels are refused; the layout already in use is accepted.
  EXPECT_FALSE(snd::SetOutputChannels(engine_, 4));
  EXPECT_TRUE(snd::SetOutputChannels(engine_, 2));  // already so
  ASSERT_TRUE(snd::SetOutputChannels(engine_, 6));
  // The helpers' stride must follow the new layout before anything is rendered.
  channels_ = 6;
  EXPECT_EQ(snd::OutputChannels(engine_), 6);
  // Index 8 is destination 4, first source.
  const float rearLeft[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0, 0, 0};
  loop->SetMatrixCoefficients(2, 6, rearLeft);
  auto s = Render(4800);
  EXPECT_NEAR(Peak(s, 4, 480), 0.5f, 0.01f);
  for (int c : {0, 1, 2, 3, 5}) EXPECT_EQ(Peak(s, c, 0), 0.0f) << "channel " << c;

  ASSERT_TRUE(snd::SetOutputChannels(engine_, 2));
  channels_ = 2;
  // With a single source there is one level per destination, so the same tone goes to both sides.
  const float both[2] = {1.0f, 1.0f};
  loop->SetMatrixCoefficients(1, 2, both);
  s = Render(4800);
  EXPECT_NEAR(Peak(s, 0, 480), 0.5f, 0.01f);
  EXPECT_NEAR(Peak(s, 1, 480), 0.5f, 0.01f);
}

// Through the device a streamed wave is queued as its packets are read: the
// start reads a packet, not the wave; the tone plays on without a gap while
// the reads keep a packet ahead, and loops once the whole wave is in.
TEST_F(LoopbackTest, AStreamedWaveReachesTheDeviceAsItsPacketsAreRead) {
  // The steps of Start are written out here because Start would load the wave bank from memory.
  if (!snd::UseLoopbackOutput(2, kRate)) GTEST_SKIP() << "no OpenAL loopback device";
  channels_ = 2;
  ASSERT_EQ(snd::CreateEngine(0, &engine_), snd::kOk);
  snd::EngineSettings s;
  s.globalSettings = settings_;
  s.globalSettingsSize = sizeof settings_;
  ASSERT_EQ(engine_->Initialise(s), snd::kOk);
  const std::string path = testing::TempDir() + "device_stream_waves.bin";
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(waves_.data()),
            static_cast<std::streamsize>(waves_.size()));
  }
  constexpr uint32_t kPacket = 2 * 2048;
  snd::StreamingWaveBankParams params;
  params.file = plat::OpenOverlappedFile(path);
  ASSERT_GE(params.file, 0);
  params.packetSize = 2;
  const uint64_t before = snd::StreamedBytesRead();
  ASSERT_EQ(engine_->CreateStreamingWaveBank(params, &waveBank_), snd::kOk);
  const uint64_t made = snd::StreamedBytesRead() - before;
  ASSERT_EQ(engine_->CreateSoundBank(sounds_.data(), static_cast<uint32_t>(sounds_.size()), 0, 0,
                                     &soundBank_),
            snd::kOk);
  snd::Cue* cue = Prepare("Forever");  // 24,000 frames after the first tone's 4,800
  Advance(1);
  ASSERT_EQ(cue->Play(), snd::kOk);
  EXPECT_LE(snd::StreamedBytesRead() - before, made + 4800 * 2 + 2 * kPacket);
  // A second of play, the wave's length twice, rendered as the clock moves.
  float quietest = 1.0f;
  // Each step moves the clock first, which lets the reads get ahead, and then renders the same 50
  // ms, 2400 frames.
  for (int step = 0; step < 20; ++step) {
    Advance(50);
    const std::vector<float> block = Render(kRate / 20);
    // Cuts each block into five windows of 480 frames, ten cycles of the tone, so each window
    // should reach the full peak. The very first window is left out. A gap as long as one window
    // would pull quietest towards 0.
    for (uint32_t from = step == 0 ? 480 : 0; from + 480 <= kRate / 20; from += 480) {
      const std::vector<float> window(block.begin() + from * 2, block.begin() + (from + 480) * 2);
      quietest = std::min(quietest, Peak(window, 0, 0));
    }
  }
  EXPECT_NEAR(quietest, 0.5f, 0.02f);
  // Read once: the loop plays what is in.
  EXPECT_EQ(snd::StreamedBytesRead() - before, made + waves_.size() - (40 + 2 * 16));
  cue->Destroy();
  // The first 10 ms are left out, which allows the device to finish what it was playing.
  EXPECT_LT(Peak(Render(4800), 0, 480), 0.01f);
  plat::overlapped::Reset();
  std::remove(path.c_str());
}

TEST_F(SoundEngineTest, TheRecordingOutputHasNoLayoutToChange) {
  Start();
  // Nothing is rendered on this output, so it reports 0 channels and refuses a layout that the
  // loopback output accepts.
  EXPECT_EQ(snd::OutputChannels(engine_), 0);
  EXPECT_FALSE(snd::SetOutputChannels(engine_, 6));
  EXPECT_FALSE(snd::SetOutputChannels(nullptr, 2));
}

TEST_F(LoopbackTest, AStoppedCueFallsSilent) {
  StartLoopback(2);
  snd::Cue* cue = Prepare("Once");
  cue->Play();
  // The clock alone ends the cue before any frame is rendered, so silence here shows that the
  // device voice was stopped too.
  Advance(101);
  EXPECT_EQ(State(cue), snd::kStateStopped);
  EXPECT_EQ(Peak(Render(960), 0, 0), 0.0f);
}

// The recording back end keeps the room it was given, and a cue's send is
// its second matrix source as a fraction of its first.
TEST_F(SoundEngineTest, TheRecordingOutputKeepsTheRoomAndEachCuesSend) {
  Start();
  EXPECT_EQ(snd::ReverbPreset(engine_), -1);
  EXPECT_EQ(engine_->SetReverb(11), snd::kOk);
  EXPECT_EQ(snd::ReverbPreset(engine_), 11);
  EXPECT_FALSE(snd::OutputHasReverb(engine_));
  snd::Cue* cue = Prepare("Forever");
  const float m[4] = {0.8f, 0.2f, 0.8f, 0.2f};
  cue->SetMatrixCoefficients(2, 2, m);
  cue->Play();
  ASSERT_EQ(snd::LiveCues(engine_).size(), 1u);
  // 0.2 / 0.8 = 0.25, from the first two entries of the matrix.
  EXPECT_FLOAT_EQ(snd::LiveCues(engine_)[0].send, 0.25f);
}

// A short click with its send on: once the click has stopped, the room's
// tail is still heard; with no room the output falls silent at once.
TEST_F(LoopbackTest, TheRoomsTailIsHeardAfterADryClickStops) {
  StartLoopback(2);
  if (!snd::OutputHasReverb(engine_)) GTEST_SKIP() << "this OpenAL has no EFX reverb";
  float tail[2] = {};
  // Room 30 goes first, so its silence cannot be spoiled by a tail from room 11.
  for (int room : {30, 11}) {
    engine_->SetReverb(room);
    snd::Cue* click = Prepare("Once");
    // Both sources are at full level, so the send is 1 and the room gets as much as the direct
    // sound.
    const float m[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    click->SetMatrixCoefficients(2, 2, m);
    click->Play();
    // Renders the click's whole 100 ms before the clock stops the cue; otherwise the room would
    // have heard nothing to echo.
    Render(kRate / 10);
    Advance(101);
    ASSERT_EQ(State(click), snd::kStateStopped);
    // The comparison gives 0 for room 30 and 1 for room 11, which picks the slot.
    tail[room == 11] = Peak(Render(kRate / 4), 0, 0);
    Render(kRate * 4);  // the room falls quiet before the next
  }
  EXPECT_EQ(tail[0], 0.0f) << "no room: nothing after the click";
  EXPECT_GT(tail[1], 0.001f) << "the hangar rings on";
}

}  // namespace
