// The sound engine's core, shared by both back ends: bank parsing, cue
// states and play positions on the platform clock, variables and matrices.
// An output (sound_output.h), when there is one, only makes cues heard.
#include "platform/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/log.h"
#include "platform/overlapped_file.h"
#include "platform/recycled_blocks.h"
#include "platform/sound_bank_format.h"
#include "platform/sound_engine_control.h"
#include "platform/sound_output.h"

namespace plat::sound {
namespace {

// GetVariableIndex hands out these two indexes and SetVariable accepts no others, so a new
// variable needs a change in both.
constexpr uint16_t kVariableVolume = 0;
constexpr uint16_t kVariablePitch = 1;
constexpr float kMinVolumeDb = -96.0f;
constexpr float kMaxVolumeDb = 6.0f;
constexpr float kMaxSemitones = 24.0f;
// A streamed wave bank is read whole; more than this is not a wave bank.
constexpr uint64_t kMaxStreamedBankBytes = 256ull << 20;
// A streamed bank's packet size counts disc sectors; a bank naming none reads this many.
constexpr uint32_t kPacketUnitBytes = 2048;
constexpr uint32_t kDefaultPacketBytes = 8 * kPacketUnitBytes;
// Caps a packet at 1024 * 2048 bytes, that is 2 MiB, however large a size the bank's creator asks
// for.
constexpr uint32_t kMaxPacketUnits = 1024;
// Bytes the streamed banks read from their files (the test control's count).
uint64_t g_streamedBytes = 0;

// Builds the value byte by byte, so the field may lie at an unaligned address and the host's byte
// order does not matter.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A zero-terminated text inside a fixed field; false when the field has no
// terminator.
bool ReadName(const uint8_t* p, size_t field, std::string* out) {
  // The search stops at the field's end, so a field without a zero byte is refused instead of
  // being read into its neighbour. A field that starts with zero gives an empty name and succeeds.
  const void* end = std::memchr(p, 0, field);
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
  return true;
}

// Replaces NaN only. It has to run before std::clamp in SetVariable, because a NaN compares false
// with both limits and would come through the clamp unchanged. Infinities pass here and are
// bounded by that clamp.
float Finite(float v) { return std::isnan(v) ? 0.0f : v; }

class EngineImpl;
class SoundBankImpl;

// The address of a Wave is the key under which the output knows it (Start, StartStream,
// ForgetWave), so a bank's vector of waves must not grow or move its elements once cues can play.
struct Wave {
  WaveData data;
};

// Holds the wave table and, for a streamed bank, the buffer its samples are read into. An
// in-memory bank has no buffer and no file, so Feed returns at once and Available reports whole
// waves. The engine lists banks by raw pointer; Destroy takes the bank off that list and deletes
// it.
class WaveBankImpl final : public WaveBank {
 public:
  WaveBankImpl(EngineImpl* engine, std::string name, std::vector<Wave> waves,
               std::vector<uint8_t> owned, bool streaming)
      : engine_(engine),
        name_(std::move(name)),
        waves_(std::move(waves)),
        owned_(std::move(owned)),
        streaming_(streaming) {}
  Result GetState(uint32_t* state) override {
    if (!state) return kInvalidCall;
    *state = kStatePrepared;
    return kOk;
  }
  Result Destroy() override;

  const std::string& Name() const { return name_; }
  const std::vector<Wave>& Waves() const { return waves_; }
  bool Streaming() const { return streaming_; }
  ~WaveBankImpl() override = default;

  // A streamed bank reads its samples a packet (`packet` sectors) at a time from where its
  // table ends.
  void SetSource(int32_t file, uint64_t offset, uint32_t packet, uint64_t loaded) {
    // The bank keeps the file number and never closes it. Reads go on while cues play, so the file
    // has to stay open until the samples are in.
    file_ = file;
    fileOffset_ = offset;
    // A size of 16 gives 16 * 2048 = 32,768 bytes; 0 gives the default of 16,384.
    packet_ = packet ? std::min(packet, kMaxPacketUnits) * kPacketUnitBytes : kDefaultPacketBytes;
    loaded_ = loaded;
  }
  // How many of the wave's frames are read in; a bank whose reads failed
  // plays the rest silent, so all of them count.
  uint32_t Available(const Wave& wave) const {
    if (!streaming_ || file_ < 0 || owned_.empty()) return wave.data.frames;
    // The bank is read in from front to back, so one counter covers all its waves. With loaded_ at
    // 10,240 and a wave starting at 2,048, (10,240 - 2,048) / 2 = 4,096 frames are ready; a wave
    // starting beyond loaded_ has none.
    const uint64_t start = static_cast<uint64_t>(wave.data.bytes - owned_.data());
    if (loaded_ <= start) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>((loaded_ - start) / 2, wave.data.frames));
  }
  // The wave's first `frames` frames, and a packet beyond, are read in.
  void Feed(const Wave& wave, double frames) {
    if (file_ < 0 || owned_.empty()) return;
    const uint64_t start = static_cast<uint64_t>(wave.data.bytes - owned_.data());
    // The play position can be past the wave's end when Advance calls, so the request is held to
    // the wave's length before it is turned into bytes.
    const double want = std::min<double>(std::max(frames, 0.0), wave.data.frames);
    const uint64_t upTo =
        std::min<uint64_t>(start + static_cast<uint64_t>(want) * 2 + packet_, owned_.size());
    // Reads continue from loaded_, not from the wave's own start, so playing a wave late in the
    // bank first reads in everything before it. Once the range is loaded the loop does nothing,
    // which makes repeated calls for a looping wave cheap.
    while (loaded_ < upTo) {
      const uint32_t n =
          static_cast<uint32_t>(std::min<uint64_t>(packet_, owned_.size() - loaded_));
      if (ReadOverlappedFileAt(file_, owned_.data() + loaded_, n, fileOffset_ + loaded_) != n) {
        Log("sound: streamed wave bank %s: a read at %llu failed; the rest plays silent",
            name_.c_str(), static_cast<unsigned long long>(fileOffset_ + loaded_));
        // Dropping the file ends all further reads and makes Available report whole waves. The
        // unread part of the buffer is still the zeros it was resized with, which is why it plays
        // as silence.
        file_ = -1;
        return;
      }
      g_streamedBytes += n;
      loaded_ += n;
    }
  }

 private:
  EngineImpl* engine_;
  std::string name_;
  std::vector<Wave> waves_;
  std::vector<uint8_t> owned_;  // a streamed bank's bytes
  bool streaming_;
  int32_t file_ = -1;
  uint64_t fileOffset_ = 0;
  uint32_t packet_ = kDefaultPacketBytes;
  uint64_t loaded_ = 0;  // bytes of owned_ read so far, from its start
};

struct CueDef {
  std::string name;
  uint16_t wave = 0;
  uint8_t loopCount = 0;
};

// One prepared sound. The state and position come from the clock in Advance; the voice on the
// output only follows them, so everything works with voice_ at -1. state_ holds one state bit at a
// time. The cue is on its bank's live list from Prepare until Destroy, which deletes it.
class CueImpl final : public Cue {
 public:
  // A cue lives for one sound: its storage is kept for the next.
  static void* operator new(size_t size) {
    // The same size test stands in operator delete, so a block goes back to the place it was taken
    // from. Change the two together.
    if (size != sizeof(CueImpl)) return ::operator new(size);
    return RecycledBlocks<sizeof(CueImpl)>::Get().Take();
  }
  static void operator delete(void* p, size_t size) {
    if (size != sizeof(CueImpl)) return ::operator delete(p);
    RecycledBlocks<sizeof(CueImpl)>::Get().Give(p);
  }
  CueImpl(EngineImpl* engine, SoundBankImpl* bank, uint16_t index, const CueDef& def,
          WaveBankImpl* waveBank)
      : engine_(engine),
        bank_(bank),
        index_(index),
        def_(def),
        waveBank_(waveBank),
        // A streamed wave needs a frame's work before it can play.
        state_(waveBank->Streaming() ? kStatePreparing : kStatePrepared) {}
  Result Play() override;
  Result Stop(uint32_t flags) override;
  Result Pause(bool pause) override;
  Result GetState(uint32_t* state) override {
    if (!state) return kInvalidCall;
    *state = state_;
    return kOk;
  }
  Result GetProperties(CueInstanceProperties* out) override {
    if (!out) return kInvalidCall;
    // Stays 0 for a cue that plays once; for a looping cue it is the current pass, starting at 1.
    out->progressCount = def_.loopCount > 0 ? std::min<uint32_t>(pass_, 255) : 0;
    out->state = state_;
    return kOk;
  }
  uint16_t GetVariableIndex(const char* name) override {
    if (!name) return kNoIndex;
    if (std::strcmp(name, "Volume") == 0) return kVariableVolume;
    if (std::strcmp(name, "Pitch") == 0) return kVariablePitch;
    return kNoIndex;
  }
  Result SetVariable(uint16_t index, float value) override;
  Result SetMatrixCoefficients(uint32_t sources, uint32_t destinations,
                               const float* coefficients) override;
  Result Destroy() override;

  // Moves the play position on to `now`; ends or loops the wave.
  void Advance(uint32_t now);
  // Its wave bank went: it stops and can play no more.
  void LoseWaves();
  CueRecord Record() const;
  // The output is about to change: the voice on the old one goes.
  void DropVoice() { StopVoice(); }
  // On the new output a looping cue plays on from its wave's start (paused
  // when it was); a one-shot finishes silently by its own clock.
  void ResumeVoice();
  void StartVoice(const Wave& wave, bool loop);
  WaveBankImpl* WaveBankOf() const { return waveBank_; }
  uint16_t Index() const { return index_; }
  SoundBankImpl* Bank() const { return bank_; }
  ~CueImpl() override = default;

 private:
  void Gains(float* out) const;
  float Send() const;
  float PitchRatio() const { return std::exp2(semitones_ / 12.0f); }
  void PushToOutput();
  void StopVoice();
  const Wave* WaveOf() const;

  EngineImpl* engine_;
  SoundBankImpl* bank_;
  uint16_t index_;
  CueDef def_;
  WaveBankImpl* waveBank_;
  uint32_t state_;
  // In frames of the wave, with a fraction, within the current pass. It equals the wave's frame
  // count once the cue has played to its end.
  double position_ = 0.0;
  uint32_t pass_ = 1;
  // Counts completed passes without the limit of 255 that pass_ has, so it can be compared with
  // the loop count.
  uint64_t passesDone_ = 0;
  uint32_t lastMs_ = 0;
  float volumeDb_ = 0.0f;
  float semitones_ = 0.0f;
  // Zero for both counts means no matrix has been set; Gains and Send treat that as full level on
  // the front pair and no send.
  uint32_t sources_ = 0;
  uint32_t destinations_ = 0;
  float matrix_[kMaxMatrixSources * kMaxMatrixDestinations] = {};
  // Belongs to the output that issued it and means nothing to another one, so it must be dropped
  // before the engine changes outputs. -1 is no voice, either because there is no output or
  // because the start failed.
  int voice_ = -1;
  bool fedVoice_ = false;  // the voice takes the stream's packets as they are read
};

// Holds the cue definitions and the name of a wave bank, not a pointer to it. The name is looked
// up at each Prepare, so the wave bank may be created after the sound bank.
class SoundBankImpl final : public SoundBank {
 public:
  SoundBankImpl(EngineImpl* engine, std::string waveBankName, std::vector<CueDef> cues)
      : engine_(engine), waveBankName_(std::move(waveBankName)), cues_(std::move(cues)) {}
  uint16_t GetCueIndex(const char* name) override {
    if (!name) return kNoIndex;
    // Searches from the front, so the first of two cues with the same name is the one found.
    for (size_t i = 0; i < cues_.size(); ++i)
      if (cues_[i].name == name) return static_cast<uint16_t>(i);
    return kNoIndex;
  }
  Result GetCueProperties(uint16_t index, CueProperties* out) override {
    if (!out || index >= cues_.size()) return kInvalidCall;
    *out = CueProperties{};
    // The name fits with its terminator: CreateSoundBank found a zero within the 80-byte field, so
    // at most 79 characters are copied, and the reset above leaves the rest zero.
    std::memcpy(out->name, cues_[index].name.data(), cues_[index].name.size());
    out->waveIndex = cues_[index].wave;
    out->loopCount = cues_[index].loopCount;
    return kOk;
  }
  Result Prepare(uint16_t index, uint32_t flags, int32_t timeOffset, Cue** out) override;
  Result Destroy() override;

  std::vector<CueImpl*>& Live() { return live_; }
  void Forget(CueImpl* cue) {
    live_.erase(std::remove(live_.begin(), live_.end(), cue), live_.end());
  }
  ~SoundBankImpl() override = default;

 private:
  EngineImpl* engine_;
  std::string waveBankName_;
  std::vector<CueDef> cues_;
  std::vector<CueImpl*> live_;
};

// Keeps raw pointers to the live banks; each bank removes itself through Forget and then deletes
// itself. The destructor is private, so an engine is freed through Release, which empties both
// lists first.
class EngineImpl final : public Engine {
 public:
  explicit EngineImpl(std::unique_ptr<SoundOutput> output) : output_(std::move(output)) {}
  Result GetRendererDetails(uint16_t index, RendererDetails* out) override {
    if (!out || index != 0) return kInvalidCall;
    *out = RendererDetails{};
    std::snprintf(out->id, sizeof out->id, "%s", OutputName());
    std::snprintf(out->name, sizeof out->name, "%s", OutputName());
    out->isDefault = true;
    return kOk;
  }
  Result Initialise(const EngineSettings& settings) override {
    if (initialised_) return kFailed;
    if (!settings.globalSettings || settings.globalSettingsSize == 0) return kInvalidCall;
    settings_ = settings;
    initialised_ = true;
    noticesOn_ = false;
    return kOk;
  }
  // Sound banks go first so that their cues are destroyed while their waves still exist. The loops
  // end because each Destroy takes its bank off the list. The notice flag is cleared only
  // afterwards, so those cues still send their notices.
  Result ShutDown() override {
    if (!initialised_) return kFailed;
    while (!soundBanks_.empty()) soundBanks_.back()->Destroy();
    while (!waveBanks_.empty()) waveBanks_.back()->Destroy();
    initialised_ = false;
    noticesOn_ = false;
    return kOk;
  }
  Result DoWork() override {
    if (!initialised_) return kFailed;
    // The clock is read once so that all cues move on to the same instant.
    const uint32_t now = TickMs();
    for (SoundBankImpl* bank : soundBanks_)
      for (CueImpl* cue : bank->Live()) cue->Advance(now);
    return kOk;
  }
  Result RegisterNotice(const NoticeRequest& request) override {
    if (!initialised_ || request.type != kNoticeCueDestroyed) return kInvalidCall;
    noticesOn_ = true;
    return kOk;
  }
  Result CreateInMemoryWaveBank(const void* data, uint32_t size, uint32_t, uint32_t,
                                WaveBank** out) override;
  Result CreateStreamingWaveBank(const StreamingWaveBankParams& params, WaveBank** out) override;
  Result CreateSoundBank(const void* data, uint32_t size, uint32_t, uint32_t,
                         SoundBank** out) override;
  Result SetReverb(int32_t preset) override {
    // Kept even without an output, so that SwitchOutputChannels can apply it to the next one.
    reverb_ = preset;
    if (output_ && !output_->SetReverb(preset) && !dryLogged_) {
      dryLogged_ = true;
      Log("sound: %s has no EFX reverb (ALC_EXT_EFX); rooms sound dry", output_->Name());
    }
    return kOk;
  }
  int32_t Reverb() const { return reverb_; }
  void Release() override {
    if (initialised_) ShutDown();
    delete this;
  }

  SoundOutput* Output() const { return output_.get(); }
  // Where a new output of another layout comes from.
  void SetOutputSource(bool loopback, int rate) {
    loopback_ = loopback;
    rate_ = rate;
  }
  bool SwitchOutputChannels(int channels) {
    if (!output_) return false;
    if (output_->Channels() == channels) return true;
    // The new output is opened while the old one still plays. If it cannot be opened or has
    // another channel count, nothing has been touched yet and the old one carries on.
    std::unique_ptr<SoundOutput> next =
        loopback_ ? OpenLoopbackOutput(channels, rate_) : OpenDeviceOutput(channels);
    if (!next || next->Channels() != channels) return false;
    // The voices must be stopped before output_ is replaced, since their numbers belong to the old
    // output. ResumeVoice runs after the reverb is set and works out the gains again for the new
    // channel count.
    for (SoundBankImpl* bank : soundBanks_)
      for (CueImpl* cue : bank->Live()) cue->DropVoice();
    output_ = std::move(next);
    if (reverb_ >= 0) output_->SetReverb(reverb_);
    for (SoundBankImpl* bank : soundBanks_)
      for (CueImpl* cue : bank->Live()) cue->ResumeVoice();
    return true;
  }
  const char* OutputName() const { return output_ ? output_->Name() : "recording"; }
  WaveBankImpl* FindWaveBank(const std::string& name) const {
    for (WaveBankImpl* b : waveBanks_)
      if (b->Name() == name) return b;
    return nullptr;
  }
  void Notify(CueImpl* cue) {
    // Needs both a registered notice and a handler in the settings. Notices stay on until
    // ShutDown.
    if (!noticesOn_ || !settings_.onNotice) return;
    Notice n;
    n.type = kNoticeCueDestroyed;
    n.cue = cue;
    n.soundBank = cue->Bank();
    n.cueIndex = cue->Index();
    settings_.onNotice(n);
  }
  void Forget(WaveBankImpl* bank) {
    // The order matters: cues stop their voices first, then the output forgets the waves, and only
    // then may the caller delete the bank that holds the samples.
    for (SoundBankImpl* sb : soundBanks_)
      for (CueImpl* cue : sb->Live())
        if (cue->WaveBankOf() == bank) cue->LoseWaves();
    if (output_)
      for (const Wave& w : bank->Waves()) output_->ForgetWave(&w);
    waveBanks_.erase(std::remove(waveBanks_.begin(), waveBanks_.end(), bank), waveBanks_.end());
  }
  void Forget(SoundBankImpl* bank) {
    soundBanks_.erase(std::remove(soundBanks_.begin(), soundBanks_.end(), bank), soundBanks_.end());
  }
  const std::vector<SoundBankImpl*>& SoundBanks() const { return soundBanks_; }
  void CountStart() { ++cuesStarted_; }
  uint64_t CuesStartedCount() const { return cuesStarted_; }

 private:
  ~EngineImpl() override = default;
  Result AddWaveBank(const uint8_t* data, uint32_t size, std::vector<uint8_t> owned, bool streaming,
                     WaveBank** out);

  std::unique_ptr<SoundOutput> output_;
  bool loopback_ = false;
  int rate_ = 0;
  int32_t reverb_ = -1;
  bool dryLogged_ = false;
  EngineSettings settings_;
  bool initialised_ = false;
  bool noticesOn_ = false;
  std::vector<WaveBankImpl*> waveBanks_;
  std::vector<SoundBankImpl*> soundBanks_;
  uint64_t cuesStarted_ = 0;
};

// ---- cues ----

const Wave* CueImpl::WaveOf() const {
  // Null mainly means that LoseWaves has cleared the bank; Prepare has already checked the wave
  // index against it.
  if (!waveBank_ || def_.wave >= waveBank_->Waves().size()) return nullptr;
  return &waveBank_->Waves()[def_.wave];
}

// Writes one gain per output channel, so the caller's array needs room for Channels() values.
// Decibels become a factor: -20 gives 0.1, 0 gives 1, 6 gives about 2.
void CueImpl::Gains(float* out) const {
  const int channels = engine_->Output() ? engine_->Output()->Channels() : 0;
  const float gain = std::pow(10.0f, volumeDb_ / 20.0f);
  for (int c = 0; c < channels; ++c) {
    float level = 0.0f;
    if (destinations_ == 0) {
      level = c < 2 ? 1.0f : 0.0f;
    } else if (destinations_ == 1) {
      level = c < 2 ? matrix_[0] : 0.0f;
    } else if (static_cast<uint32_t>(c) < destinations_) {
      // Each destination has a row of sources_ values with the wave's own level first. With two
      // sources, channel 1 reads matrix_[2]. Output channels beyond the matrix stay silent, and
      // rows beyond the output's channels are not used.
      level = matrix_[static_cast<uint32_t>(c) * sources_];
    }
    out[c] = std::max(0.0f, level) * gain;
  }
}

// Reduces the matrix to one send level relative to the dry sound, taken from the first destination
// with a positive dry level. Rows (0, 0.5) and (0.5, 0.25) give 0.25 / 0.5 = 0.5: the first is
// passed over, which also avoids dividing by zero.
float CueImpl::Send() const {
  if (sources_ < 2) return 0.0f;
  for (uint32_t c = 0; c < destinations_; ++c) {
    const float dry = matrix_[c * sources_];
    if (dry > 0.0f) return std::max(0.0f, matrix_[c * sources_ + 1] / dry);
  }
  return 0.0f;
}

void CueImpl::PushToOutput() {
  if (voice_ < 0) return;
  float gains[kMaxMatrixDestinations] = {};
  Gains(gains);
  engine_->Output()->Update(voice_, gains, PitchRatio());
  engine_->Output()->SetSend(voice_, Send());
}

void CueImpl::StopVoice() {
  // A voice number of 0 or more implies an output, so no null check is needed. Clearing the number
  // afterwards makes a second call harmless.
  if (voice_ >= 0) engine_->Output()->Stop(voice_);
  voice_ = -1;
}

Result CueImpl::Play() {
  // Playing again while playing or paused succeeds without a restart. A stopped cue no longer has
  // the prepared bit and fails below, so each cue plays once and a repeat needs a new Prepare.
  if (state_ & (kStatePlaying | kStatePaused)) return kOk;
  if (!(state_ & kStatePrepared)) return kFailed;
  const Wave* wave = WaveOf();
  if (!wave) return kNotReady;
  state_ = kStatePlaying;
  position_ = 0.0;
  pass_ = 1;
  passesDone_ = 0;
  // Starts the clock here, so time that passed between Prepare and Play is not counted as playing.
  lastMs_ = TickMs();
  engine_->CountStart();
  StartVoice(*wave, def_.loopCount > 0);
  return kOk;
}

// An output that streams is fed a packet at a time as the cue plays; one
// that takes whole waves has the rest read in first. Without an output the
// first packet is enough.
void CueImpl::StartVoice(const Wave& wave, bool loop) {
  SoundOutput* out = engine_->Output();
  const bool streamed = waveBank_->Streaming();
  const bool fed = streamed && out && out->StreamsWaves();
  // Zero frames still reads the first packet, because Feed always goes a packet beyond what is
  // asked. Samples have to be read in before the voice starts, since Available is taken just
  // below.
  if (streamed) waveBank_->Feed(wave, out && !fed ? wave.data.frames : 0.0);
  if (!out) return;
  float gains[kMaxMatrixDestinations] = {};
  Gains(gains);
  voice_ = fed ? out->StartStream(&wave, wave.data, waveBank_->Available(wave), loop, gains,
                                  PitchRatio())
               : out->Start(&wave, wave.data, loop, gains, PitchRatio());
  fedVoice_ = fed && voice_ >= 0;
  if (voice_ >= 0) out->SetSend(voice_, Send());
}

void CueImpl::ResumeVoice() {
  const Wave* wave = WaveOf();
  SoundOutput* out = engine_->Output();
  if (!wave || !out || def_.loopCount == 0 || !(state_ & (kStatePlaying | kStatePaused))) return;
  StartVoice(*wave, true);
  if (voice_ >= 0 && (state_ & kStatePaused)) out->Pause(voice_, true);
}

Result CueImpl::Stop(uint32_t) {
  if (!(state_ & (kStatePlaying | kStatePaused))) return kOk;
  state_ = kStateStopped;
  StopVoice();
  return kOk;
}

Result CueImpl::Pause(bool pause) {
  if (pause && (state_ & kStatePlaying)) {
    state_ = kStatePaused;
    if (voice_ >= 0) engine_->Output()->Pause(voice_, true);
  } else if (!pause && (state_ & kStatePaused)) {
    state_ = kStatePlaying;
    // Restarts the clock so that the time spent paused is not added to the position at the next
    // Advance.
    lastMs_ = TickMs();
    if (voice_ >= 0) engine_->Output()->Pause(voice_, false);
  }
  return kOk;
}

Result CueImpl::SetVariable(uint16_t index, float value) {
  value = Finite(value);
  if (index == kVariableVolume) {
    volumeDb_ = std::clamp(value, kMinVolumeDb, kMaxVolumeDb);
  } else if (index == kVariablePitch) {
    semitones_ = std::clamp(value, -kMaxSemitones, kMaxSemitones);
  } else {
    return kInvalidCall;
  }
  PushToOutput();
  return kOk;
}

Result CueImpl::SetMatrixCoefficients(uint32_t sources, uint32_t destinations,
                                      const float* coefficients) {
  // The counts are checked before anything is stored: they size the loop that writes matrix_, and
  // a refused call leaves the earlier matrix in force.
  if (!coefficients || sources < 1 || sources > kMaxMatrixSources ||
      !(destinations == 1 || destinations == 2 || destinations == kMaxMatrixDestinations))
    return kInvalidCall;
  sources_ = sources;
  destinations_ = destinations;
  // Clears what a larger earlier matrix left behind.
  std::fill(std::begin(matrix_), std::end(matrix_), 0.0f);
  for (uint32_t i = 0; i < sources * destinations; ++i) matrix_[i] = Finite(coefficients[i]);
  PushToOutput();
  return kOk;
}

Result CueImpl::Destroy() {
  StopVoice();
  // The cue leaves the live list before the notice goes out, and is deleted only after it, so the
  // handler gets a pointer that is still valid during the call but no longer listed.
  bank_->Forget(this);
  engine_->Notify(this);
  delete this;
  return kOk;
}

void CueImpl::Advance(uint32_t now) {
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
  // gives 32.
  const uint32_t elapsed = now - lastMs_;
  lastMs_ = now;
  // The first DoWork after Prepare makes a streamed cue playable. One whose wave bank has gone
  // stays preparing.
  if (state_ == kStatePreparing && waveBank_) state_ = kStatePrepared;
  if (!(state_ & kStatePlaying)) return;
  const Wave* wave = WaveOf();
  if (!wave || wave->data.frames == 0) {
    state_ = kStateStopped;
    StopVoice();
    return;
  }
  // 16 ms of a 44,100 Hz wave at +12 semitones moves 0.016 * 44,100 * 2 = 1,411.2 frames. The
  // fraction is kept, so rounding does not add up over many short steps.
  position_ += elapsed / 1000.0 * wave->data.rate * PitchRatio();
  if (waveBank_->Streaming()) {
    // Samples are read in before the voice is told how many it may take, and before the end test,
    // so the last stretch of a wave is loaded too.
    waveBank_->Feed(*wave, position_);
    if (fedVoice_ && voice_ >= 0) engine_->Output()->Feed(voice_, waveBank_->Available(*wave));
  }
  const double frames = wave->data.frames;
  if (position_ < frames) return;
  // One long step can finish several passes. With 1,000 frames, a loop count of 2 and a position
  // of 2,500, wraps is 2, which is allowed: the position becomes 500 and the pass 3. The next end
  // makes 3 > 2 and stops the cue. A loop count of 0 stops at the first end.
  const uint64_t wraps = static_cast<uint64_t>(position_ / frames);
  const uint64_t allowed = def_.loopCount == kLoopForever ? UINT64_MAX : def_.loopCount;
  if (passesDone_ + wraps > allowed) {
    passesDone_ = allowed;
    position_ = frames;
    state_ = kStateStopped;
    StopVoice();
    return;
  }
  passesDone_ += wraps;
  position_ -= static_cast<double>(wraps) * frames;
  pass_ = static_cast<uint32_t>(std::min<uint64_t>(passesDone_ + 1, 255));
}

void CueImpl::LoseWaves() {
  StopVoice();
  // A cue that was only prepared keeps that state; its Play then returns kNotReady because WaveOf
  // finds no bank.
  if (state_ & (kStatePlaying | kStatePaused)) state_ = kStateStopped;
  waveBank_ = nullptr;
}

CueRecord CueImpl::Record() const {
  CueRecord r;
  r.name = def_.name;
  r.state = state_;
  r.volumeDb = volumeDb_;
  r.semitones = semitones_;
  r.destinations = destinations_;
  // Copies the wave's own level for each destination; the second source is reported through Send
  // instead.
  for (uint32_t d = 0; d < destinations_; ++d) r.levels[d] = matrix_[d * sources_];
  r.position = position_;
  r.pass = pass_;
  r.send = Send();
  return r;
}

// ---- banks ----

Result SoundBankImpl::Prepare(uint16_t index, uint32_t, int32_t, Cue** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (index >= cues_.size()) return kInvalidCall;
  WaveBankImpl* waves = engine_->FindWaveBank(waveBankName_);
  if (!waves) return kNotReady;
  // Checked here and not when the sound bank is made, since the wave bank may not have existed
  // then.
  if (cues_[index].wave >= waves->Waves().size()) return kBadData;
  auto* cue = new CueImpl(engine_, this, index, cues_[index], waves);
  live_.push_back(cue);
  *out = cue;
  return kOk;
}

Result SoundBankImpl::Destroy() {
  while (!live_.empty()) live_.back()->Destroy();
  engine_->Forget(this);
  delete this;
  return kOk;
}

Result WaveBankImpl::Destroy() {
  engine_->Forget(this);
  delete this;
  return kOk;
}

// Checks the header and table and points each wave into the bytes at p without copying. For an
// in-memory bank those are the caller's; for a streamed one they are inside `owned`, which the new
// bank takes over. On failure *out is left as the caller set it.
Result EngineImpl::AddWaveBank(const uint8_t* p, uint32_t size, std::vector<uint8_t> owned,
                               bool streaming, WaveBank** out) {
  if (size < kBankHeaderSize || std::memcmp(p, kWaveBankMagic, 4) != 0) return kBadData;
  std::string name;
  if (!ReadName(p + kBankNameOffset, kBankNameSize, &name)) return kBadData;
  const uint32_t count = ReadU32(p + kBankCountOffset);
  // Dividing the room left avoids an overflow in count * 16, and the size check above keeps the
  // subtraction from going below zero. 100 bytes leave room for (100 - 40) / 16 = 3 waves.
  if (count > (size - kBankHeaderSize) / kWaveEntrySize) return kBadData;
  std::vector<Wave> waves(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kBankHeaderSize + i * kWaveEntrySize;
    const uint32_t offset = ReadU32(e), frames = ReadU32(e + 4), rate = ReadU32(e + 8);
    // The end of the samples is summed in 64 bits, because offset plus twice the frame count can
    // exceed 32 bits and would otherwise wrap to a small, acceptable value.
    if (ReadU32(e + 12) != kWaveFormatMono16 || rate < kMinWaveRate || rate > kMaxWaveRate ||
        uint64_t{offset} + uint64_t{frames} * 2 > size)
      return kBadData;
    waves[i].data = WaveData{p + offset, frames, rate};
  }
  if (FindWaveBank(name)) return kInvalidCall;  // one wave bank per name
  auto* bank = new WaveBankImpl(this, name, std::move(waves), std::move(owned), streaming);
  waveBanks_.push_back(bank);
  *out = bank;
  return kOk;
}

Result EngineImpl::CreateInMemoryWaveBank(const void* data, uint32_t size, uint32_t, uint32_t,
                                          WaveBank** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!initialised_) return kFailed;
  if (!data || TakeFault(Fault::kSoundData)) return kBadData;
  return AddWaveBank(static_cast<const uint8_t*>(data), size, {}, false, out);
}

Result EngineImpl::CreateStreamingWaveBank(const StreamingWaveBankParams& params, WaveBank** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!initialised_) return kFailed;
  const int64_t fileSize = OverlappedFileSize(params.file);
  if (fileSize < 0) return kInvalidCall;
  if (TakeFault(Fault::kSoundData) || params.offset > static_cast<uint64_t>(fileSize))
    return kBadData;
  // The bank runs from the offset to the end of its furthest wave.
  const uint64_t avail =
      std::min<uint64_t>(static_cast<uint64_t>(fileSize) - params.offset, kMaxStreamedBankBytes);
  uint8_t head[kBankHeaderSize];
  if (avail < kBankHeaderSize ||
      ReadOverlappedFileAt(params.file, head, kBankHeaderSize, params.offset) !=
          static_cast<int64_t>(kBankHeaderSize))
    return kBadData;
  const uint64_t count = ReadU32(head + kBankCountOffset);
  // Worked out in 64 bits, so a huge count is refused by the next test instead of wrapping. That
  // test also bounds the allocation and makes the later casts to 32 bits exact.
  const uint64_t tableEnd = kBankHeaderSize + count * kWaveEntrySize;
  if (tableEnd > avail) return kBadData;
  std::vector<uint8_t> bytes(static_cast<size_t>(tableEnd));
  if (ReadOverlappedFileAt(params.file, bytes.data(), static_cast<uint32_t>(tableEnd),
                           params.offset) != static_cast<int64_t>(tableEnd))
    return kBadData;
  uint64_t extent = tableEnd;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + kBankHeaderSize + i * kWaveEntrySize;
    extent = std::max(extent, uint64_t{ReadU32(e)} + uint64_t{ReadU32(e + 4)} * 2);
  }
  if (extent > avail) return kBadData;
  // The header is counted twice because it is read twice, alone and then with the table. Two waves
  // give a table end of 72 and a count of 112.
  g_streamedBytes += kBankHeaderSize + tableEnd;
  // The samples come a packet at a time as the cues play them.
  bytes.resize(static_cast<size_t>(extent));
  // Taken before the vector is moved: moving it keeps its storage, so the wave pointers made from
  // p remain valid inside the bank. The resize above must come before this, as it may move the
  // bytes.
  const uint8_t* p = bytes.data();
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const Result made = AddWaveBank(p, size, std::move(bytes), true, out);
  if (made == kOk)
    static_cast<WaveBankImpl*>(*out)->SetSource(params.file, params.offset, params.packetSize,
                                                tableEnd);
  return made;
}

Result EngineImpl::CreateSoundBank(const void* data, uint32_t size, uint32_t, uint32_t,
                                   SoundBank** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!initialised_) return kFailed;
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p || TakeFault(Fault::kSoundData) || size < kBankHeaderSize ||
      std::memcmp(p, kSoundBankMagic, 4) != 0)
    return kBadData;
  std::string waveBank;
  if (!ReadName(p + kBankNameOffset, kBankNameSize, &waveBank)) return kBadData;
  const uint32_t count = ReadU32(p + kBankCountOffset);
  // Cue indexes are 16-bit and 0xFFFF means no cue, so a count that large is refused.
  if (count > (size - kBankHeaderSize) / kCueEntrySize || count >= kNoIndex) return kBadData;
  std::vector<CueDef> cues(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kBankHeaderSize + i * kCueEntrySize;
    if (!ReadName(e, kCueNameSize, &cues[i].name)) return kBadData;
    cues[i].wave = ReadU16(e + kCueWaveIndexOffset);
    cues[i].loopCount = e[kCueLoopCountOffset];
  }
  auto* bank = new SoundBankImpl(this, std::move(waveBank), std::move(cues));
  soundBanks_.push_back(bank);
  *out = bank;
  return kOk;
}

// ---- the output choice ----

struct Choice {
  enum Kind : uint8_t { kRecording, kDevice, kLoopback } kind = kRecording;
  int channels = 2;
  int rate = 48000;
};
Choice g_choice;

// The cast is unchecked and relies on the engine having come from CreateEngine.
EngineImpl* Impl(Engine* engine) { return static_cast<EngineImpl*>(engine); }

}  // namespace

Result CreateEngine(uint32_t, Engine** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (TakeFault(Fault::kSoundEngine)) return kFailed;
  std::unique_ptr<SoundOutput> output;
  // A device that cannot be opened leaves the output null and the engine runs as the recording
  // one. A loopback that cannot be opened fails the call instead.
  if (g_choice.kind == Choice::kDevice) {
    output = OpenDeviceOutput(g_choice.channels);
  } else if (g_choice.kind == Choice::kLoopback) {
    output = OpenLoopbackOutput(g_choice.channels, g_choice.rate);
    if (!output) return kFailed;
  }
  auto* engine = new EngineImpl(std::move(output));
  engine->SetOutputSource(g_choice.kind == Choice::kLoopback, g_choice.rate);
  *out = engine;
  return kOk;
}

void SelectOutput(Output output, int channels) {
  // Affects engines created later; existing ones keep their output. A channel count other than 6
  // is taken as 2.
  g_choice.kind = output == Output::kDevice ? Choice::kDevice : Choice::kRecording;
  g_choice.channels = channels == 6 ? 6 : 2;
}

bool SetOutputChannels(Engine* engine, int channels) {
  if (!engine || (channels != 2 && channels != 6)) return false;
  return Impl(engine)->SwitchOutputChannels(channels);
}

int32_t ReverbPreset(Engine* engine) { return engine ? Impl(engine)->Reverb() : -1; }
bool OutputHasReverb(Engine* engine) {
  return engine && Impl(engine)->Output() && Impl(engine)->Output()->HasReverb();
}

int OutputChannels(Engine* engine) {
  return engine && Impl(engine)->Output() ? Impl(engine)->Output()->Channels() : 0;
}

bool UseLoopbackOutput(int channels, int rate) {
  if ((channels != 2 && channels != 6) || rate < 8000 || rate > 192000) return false;
  // Opens a loopback only as a trial and lets it go at once, so the choice changes only when this
  // layout and rate can be had.
  if (!OpenLoopbackOutput(channels, rate)) return false;
  g_choice = Choice{Choice::kLoopback, channels, rate};
  return true;
}

void UseRecordingOutput() { g_choice = Choice{}; }

bool RenderLoopback(Engine* engine, float* out, uint32_t frames) {
  if (!engine || !out || !Impl(engine)->Output()) return false;
  return Impl(engine)->Output()->Render(out, frames);
}

std::vector<CueRecord> LiveCues(Engine* engine) {
  std::vector<CueRecord> all;
  if (!engine) return all;
  // Lists cues by bank in order of creation, then by order of preparation, whatever their state;
  // stopped cues appear until they are destroyed.
  for (SoundBankImpl* bank : Impl(engine)->SoundBanks())
    for (CueImpl* cue : bank->Live()) all.push_back(cue->Record());
  return all;
}

uint64_t CuesStarted(Engine* engine) { return engine ? Impl(engine)->CuesStartedCount() : 0; }
uint64_t StreamedBytesRead() { return g_streamedBytes; }

std::string OutputName(Engine* engine) { return engine ? Impl(engine)->OutputName() : ""; }

void DestroyCueFromEngine(Engine*, Cue* cue) {
  if (cue) cue->Destroy();
}

}  // namespace plat::sound
