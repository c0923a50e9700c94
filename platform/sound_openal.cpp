// The sound engine's OpenAL output. Each output channel of a cue is its own
// source playing a buffer that carries the wave in that channel alone, with
// OpenAL's direct-channel mode on: so a cue's per-speaker levels reach the
// speakers exactly, with no panning of OpenAL's own. OpenAL's distance
// attenuation and Doppler are off; the game computes both. A streamed wave
// is queued to its sources a chunk at a time, as its packets are read.
//
// OpenAL itself is opened with dlopen the first time an output is asked for,
// so a run that stays silent never maps it and the sound servers' libraries
// it pulls in. The prototypes are only read for their types.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/log.h"
#include "platform/sound_output.h"

namespace plat::sound {
namespace {

constexpr int kMaxChannels = 6;
constexpr float kMaxSourceGain = 4.0f;
// A streamed wave goes to its sources in chunks of this many frames, at most
// this many chunks ahead of what they play.
constexpr uint32_t kChunkFrames = 4096;
constexpr int kMaxQueuedChunks = 8;

#define GAME_AL_FUNCTIONS(X)        \
  X(alBufferData)                   \
  X(alDeleteBuffers)                \
  X(alDeleteSources)                \
  X(alDistanceModel)                \
  X(alDopplerFactor)                \
  X(alGenBuffers)                   \
  X(alGenSources)                   \
  X(alGetEnumValue)                 \
  X(alGetError)                     \
  X(alGetProcAddress)               \
  X(alGetSourcei)                   \
  X(alSourcePausev)                 \
  X(alSourcePlayv)                  \
  X(alSourceQueueBuffers)           \
  X(alSourceUnqueueBuffers)         \
  X(alSourceStopv)                  \
  X(alSourcef)                      \
  X(alSourcei)                      \
  X(alcCloseDevice)                 \
  X(alcCreateContext)               \
  X(alcDestroyContext)              \
  X(alcGetIntegerv)                 \
  X(alcGetString)                   \
  X(alcIsExtensionPresent)          \
  X(alcIsRenderFormatSupportedSOFT) \
  X(alcLoopbackOpenDeviceSOFT)      \
  X(alcMakeContextCurrent)          \
  X(alcOpenDevice)                  \
  X(alcRenderSamplesSOFT)

// The OpenAL calls this output makes, filled once from the library.
struct AlFunctions {
#define GAME_AL_MEMBER(name) decltype(&::name) name = nullptr;
  GAME_AL_FUNCTIONS(GAME_AL_MEMBER)
#undef GAME_AL_MEMBER
};

const AlFunctions* LoadAl() {
  constexpr char kLibrary[] = "libopenal.so.1";
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    Log("sound: OpenAL cannot be loaded (%s); sound stays silent", error ? error : kLibrary);
    return nullptr;
  }
  static AlFunctions al;
  const char* missing = nullptr;
#define GAME_AL_FIND(name)                                              \
  al.name = reinterpret_cast<decltype(al.name)>(dlsym(library, #name)); \
  if (!al.name && !missing) missing = #name;
  GAME_AL_FUNCTIONS(GAME_AL_FIND)
#undef GAME_AL_FIND
  if (missing) {
    Log("sound: OpenAL (%s) has no %s; sound stays silent", kLibrary, missing);
    dlclose(library);
    return nullptr;
  }
  // Kept loaded for the rest of the run, as a linked library would be.
  return &al;
}

// The reverb calls, asked of the library once a device offers ALC_EXT_EFX.
#define GAME_EFX_FUNCTIONS(X)     \
  X(alGenEffects)                 \
  X(alDeleteEffects)              \
  X(alEffecti)                    \
  X(alEffectf)                    \
  X(alGenFilters)                 \
  X(alDeleteFilters)              \
  X(alFilteri)                    \
  X(alFilterf)                    \
  X(alGenAuxiliaryEffectSlots)    \
  X(alDeleteAuxiliaryEffectSlots) \
  X(alAuxiliaryEffectSloti)       \
  X(alSource3i)

struct EfxFunctions {
#define GAME_EFX_MEMBER(name) decltype(&::name) name = nullptr;
  GAME_EFX_FUNCTIONS(GAME_EFX_MEMBER)
#undef GAME_EFX_MEMBER
};

// The rooms by preset number: OpenAL's own presets of the same names; the
// six it has no preset of by that name take the nearest room it has.
const EFXEAXREVERBPROPERTIES kRooms[30] = {EFX_REVERB_PRESET_GENERIC,
                                           EFX_REVERB_PRESET_GENERIC,
                                           EFX_REVERB_PRESET_PADDEDCELL,
                                           EFX_REVERB_PRESET_ROOM,
                                           EFX_REVERB_PRESET_BATHROOM,
                                           EFX_REVERB_PRESET_LIVINGROOM,
                                           EFX_REVERB_PRESET_STONEROOM,
                                           EFX_REVERB_PRESET_AUDITORIUM,
                                           EFX_REVERB_PRESET_CONCERTHALL,
                                           EFX_REVERB_PRESET_CAVE,
                                           EFX_REVERB_PRESET_ARENA,
                                           EFX_REVERB_PRESET_HANGAR,
                                           EFX_REVERB_PRESET_CARPETEDHALLWAY,
                                           EFX_REVERB_PRESET_HALLWAY,
                                           EFX_REVERB_PRESET_STONECORRIDOR,
                                           EFX_REVERB_PRESET_ALLEY,
                                           EFX_REVERB_PRESET_FOREST,
                                           EFX_REVERB_PRESET_CITY,
                                           EFX_REVERB_PRESET_MOUNTAINS,
                                           EFX_REVERB_PRESET_QUARRY,
                                           EFX_REVERB_PRESET_PLAIN,
                                           EFX_REVERB_PRESET_PARKINGLOT,
                                           EFX_REVERB_PRESET_SEWERPIPE,
                                           EFX_REVERB_PRESET_UNDERWATER,
                                           EFX_REVERB_PRESET_CASTLE_SMALLROOM,
                                           EFX_REVERB_PRESET_CASTLE_MEDIUMROOM,
                                           EFX_REVERB_PRESET_CASTLE_LARGEROOM,
                                           EFX_REVERB_PRESET_CASTLE_HALL,
                                           EFX_REVERB_PRESET_CONCERTHALL,
                                           EFX_REVERB_PRESET_PIPE_SMALL};

// Null (logged once) when the library is missing or lacks a call we make.
const AlFunctions* Al() {
  static const AlFunctions* const al = LoadAl();
  return al;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A sound server or a sound card; without either, opening the default
// device would only fill stderr with the sound libraries' complaints.
bool DeviceLikelyPresent() {
  if (EnvironmentValue("PULSE_SERVER")) return true;
  if (const std::optional<std::string> run = EnvironmentValue("XDG_RUNTIME_DIR")) {
    const std::string& dir = *run;
    if (Exists(dir + "/pulse/native") || Exists(dir + "/pipewire-0")) return true;
  }
  return Exists("/dev/snd");
}

class AlOutput final : public SoundOutput {
 public:
  AlOutput(const AlFunctions& al, ALCdevice* device, ALCcontext* context, bool loopback,
           int channels, std::string name)
      : al_(al),
        device_(device),
        context_(context),
        loopback_(loopback),
        channels_(channels),
        name_(std::move(name)) {
    Current();
    al_.alDistanceModel(AL_NONE);
    al_.alDopplerFactor(0.0f);
    format_ = channels_ == 6 ? al_.alGetEnumValue("AL_FORMAT_51CHN16") : AL_FORMAT_STEREO16;
    OpenRoom();
  }
  ~AlOutput() override {
    Current();
    for (size_t v = 0; v < voices_.size(); ++v) Stop(static_cast<int>(v));
    if (efxReady_) {
      for (Voice& v : voices_)
        if (v.filter) efx_.alDeleteFilters(1, &v.filter);
      efx_.alDeleteAuxiliaryEffectSlots(1, &slot_);
      efx_.alDeleteEffects(1, &effect_);
    }
    for (auto& [key, buffers] : buffers_) al_.alDeleteBuffers(channels_, buffers.data());
    al_.alcMakeContextCurrent(nullptr);
    al_.alcDestroyContext(context_);
    al_.alcCloseDevice(device_);
  }
  const char* Name() const override { return name_.c_str(); }
  int Channels() const override { return channels_; }

  int Start(const void* key, const WaveData& wave, bool loop, const float* gains,
            float pitch) override {
    Current();
    const std::vector<ALuint>* buffers = BuffersFor(key, wave);
    if (!buffers) return -1;
    Voice* voice = NewVoice();
    if (!voice) return -1;
    for (int c = 0; c < channels_; ++c) {
      const ALuint s = voice->sources[c];
      al_.alSourcei(s, AL_BUFFER, static_cast<ALint>((*buffers)[static_cast<size_t>(c)]));
      al_.alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    Apply(*voice, gains, pitch);
    al_.alSourcePlayv(channels_, voice->sources);
    return static_cast<int>(voice - voices_.data());
  }
  bool StreamsWaves() const override { return true; }
  int StartStream(const void*, const WaveData& wave, uint32_t available, bool loop,
                  const float* gains, float pitch) override {
    if (wave.frames == 0) return -1;
    Current();
    Voice* voice = NewVoice();
    if (!voice) return -1;
    voice->stream = std::make_unique<Stream>();
    voice->stream->wave = wave;
    voice->stream->loop = loop;
    voice->stream->available = std::min(available, wave.frames);
    Apply(*voice, gains, pitch);
    Queue(*voice);
    return static_cast<int>(voice - voices_.data());
  }
  void Feed(int v, uint32_t available) override {
    Voice* voice = VoiceAt(v);
    if (!voice || !voice->stream) return;
    Current();
    voice->stream->available = std::min(available, voice->stream->wave.frames);
    Queue(*voice);
  }
  void Update(int v, const float* gains, float pitch) override {
    if (Voice* voice = VoiceAt(v)) {
      Current();
      Apply(*voice, gains, pitch);
    }
  }
  void Pause(int v, bool pause) override {
    if (Voice* voice = VoiceAt(v)) {
      Current();
      voice->paused = pause;
      if (pause)
        al_.alSourcePausev(channels_, voice->sources);
      else
        al_.alSourcePlayv(channels_, voice->sources);
    }
  }
  void Stop(int v) override {
    if (Voice* voice = VoiceAt(v)) {
      Current();
      al_.alSourceStopv(channels_, voice->sources);
      al_.alDeleteSources(channels_, voice->sources);
      // Deleting the sources let go of their queues.
      if (voice->stream && !voice->stream->buffers.empty())
        al_.alDeleteBuffers(static_cast<ALsizei>(voice->stream->buffers.size()),
                            voice->stream->buffers.data());
      voice->stream.reset();
      voice->paused = false;
      voice->used = false;
    }
  }
  void ForgetWave(const void* key) override {
    auto it = buffers_.find(key);
    if (it == buffers_.end()) return;
    Current();
    al_.alDeleteBuffers(channels_, it->second.data());
    buffers_.erase(it);
  }
  bool SetReverb(int preset) override {
    if (!efxReady_) return false;
    Current();
    if (preset < 0 || preset >= 30) {
      efx_.alAuxiliaryEffectSloti(slot_, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
      return true;
    }
    const EFXEAXREVERBPROPERTIES& r = kRooms[preset];
    efx_.alEffecti(effect_, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    efx_.alEffectf(effect_, AL_REVERB_DENSITY, r.flDensity);
    efx_.alEffectf(effect_, AL_REVERB_DIFFUSION, r.flDiffusion);
    efx_.alEffectf(effect_, AL_REVERB_GAIN, r.flGain);
    efx_.alEffectf(effect_, AL_REVERB_GAINHF, r.flGainHF);
    efx_.alEffectf(effect_, AL_REVERB_DECAY_TIME, r.flDecayTime);
    efx_.alEffectf(effect_, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    efx_.alEffectf(effect_, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    efx_.alEffectf(effect_, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    efx_.alEffectf(effect_, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    efx_.alEffectf(effect_, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    efx_.alEffectf(effect_, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    efx_.alEffectf(effect_, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    efx_.alEffecti(effect_, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
    // The slot copies the effect when it is attached.
    efx_.alAuxiliaryEffectSloti(slot_, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect_));
    return true;
  }
  bool HasReverb() const override { return efxReady_; }
  void SetSend(int v, float send) override {
    Voice* voice = VoiceAt(v);
    if (!voice || !efxReady_) return;
    Current();
    if (!voice->filter) {
      efx_.alGenFilters(1, &voice->filter);
      efx_.alFilteri(voice->filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
      efx_.alFilterf(voice->filter, AL_LOWPASS_GAINHF, 1.0f);
    }
    const float gain = std::min(std::max(send, 0.0f), 1.0f);
    if (gain == voice->send && voice->sendSet) return;
    voice->send = gain;
    voice->sendSet = true;
    efx_.alFilterf(voice->filter, AL_LOWPASS_GAIN, gain);
    // A source copies the filter when the send is set.
    for (int c = 0; c < channels_; ++c)
      efx_.alSource3i(voice->sources[c], AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot_), 0,
                      static_cast<ALint>(voice->filter));
  }
  bool Render(float* out, uint32_t frames) override {
    if (!loopback_) return false;
    Current();
    al_.alcRenderSamplesSOFT(device_, out, static_cast<ALCsizei>(frames));
    return true;
  }

 private:
  // A streamed wave's place: the frames read in so far, the next frame to
  // queue, and every buffer the voice made (a chunk takes one per source).
  struct Stream {
    WaveData wave;
    bool loop = false;
    uint32_t available = 0;
    uint32_t next = 0;
    int queued = 0;  // chunks on the sources now
    std::vector<ALuint> buffers;
    std::vector<ALuint> spare;  // unqueued chunks, a source's buffer each
  };
  struct Voice {
    bool used = false;
    bool paused = false;
    std::unique_ptr<Stream> stream;
    ALuint sources[kMaxChannels] = {};
    ALuint filter = 0;
    float send = 0.0f;
    bool sendSet = false;
  };
  void Current() const { al_.alcMakeContextCurrent(context_); }
  // The reverb's slot and effect, when the device offers EFX.
  void OpenRoom() {
    if (al_.alcIsExtensionPresent(device_, "ALC_EXT_EFX") != ALC_TRUE) return;
    bool complete = true;
#define GAME_EFX_FIND(name)                                                       \
  efx_.name = reinterpret_cast<decltype(efx_.name)>(al_.alGetProcAddress(#name)); \
  if (!efx_.name) complete = false;
    GAME_EFX_FUNCTIONS(GAME_EFX_FIND)
#undef GAME_EFX_FIND
    if (!complete) return;
    al_.alGetError();
    efx_.alGenEffects(1, &effect_);
    efx_.alGenAuxiliaryEffectSlots(1, &slot_);
    efxReady_ = al_.alGetError() == AL_NO_ERROR;
  }
  // A free voice with its sources made and set for direct channels.
  Voice* NewVoice() {
    size_t v = 0;
    while (v < voices_.size() && voices_[v].used) ++v;
    if (v == voices_.size()) voices_.emplace_back();
    Voice& voice = voices_[v];
    al_.alGetError();
    al_.alGenSources(channels_, voice.sources);
    if (al_.alGetError() != AL_NO_ERROR) return nullptr;
    voice.used = true;
    voice.paused = false;
    voice.sendSet = false;
    for (int c = 0; c < channels_; ++c) {
      const ALuint s = voice.sources[c];
      al_.alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
      al_.alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      al_.alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
      al_.alSourcef(s, AL_MAX_GAIN, kMaxSourceGain);
      al_.alSourcei(s, AL_LOOPING, AL_FALSE);
    }
    return &voice;
  }
  // Takes back the chunks every source has played, queues what has been read
  // since (wrapping to the start for a loop once the whole wave is in), and
  // restarts sources that ran dry while the reads caught up.
  void Queue(Voice& voice) {
    Stream& st = *voice.stream;
    ALint done = st.queued;
    for (int c = 0; c < channels_; ++c) {
      ALint processed = 0;
      al_.alGetSourcei(voice.sources[c], AL_BUFFERS_PROCESSED, &processed);
      done = std::min(done, processed);
    }
    for (int c = 0; c < channels_ && done > 0; ++c) {
      ALuint ids[kMaxQueuedChunks];
      al_.alSourceUnqueueBuffers(voice.sources[c], done, ids);
      st.spare.insert(st.spare.end(), ids, ids + done);
    }
    st.queued -= std::max(done, 0);
    bool added = false;
    while (st.queued < kMaxQueuedChunks) {
      if (st.next >= st.wave.frames) {
        if (!st.loop || st.available < st.wave.frames) break;
        st.next = 0;
      }
      const uint32_t end = std::min(st.available, st.wave.frames);
      if (st.next >= end) break;
      const uint32_t n = std::min(kChunkFrames, end - st.next);
      if (!QueueChunk(voice, st.next, n)) break;
      st.next += n;
      ++st.queued;
      added = true;
    }
    if (!added || voice.paused) return;
    ALint state = AL_PLAYING;
    al_.alGetSourcei(voice.sources[0], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) al_.alSourcePlayv(channels_, voice.sources);
  }
  bool QueueChunk(Voice& voice, uint32_t first, uint32_t frames) {
    Stream& st = *voice.stream;
    ALuint ids[kMaxChannels];
    for (int c = 0; c < channels_; ++c) {
      if (!st.spare.empty()) {
        ids[c] = st.spare.back();
        st.spare.pop_back();
        continue;
      }
      al_.alGetError();
      al_.alGenBuffers(1, &ids[c]);
      if (al_.alGetError() != AL_NO_ERROR) {
        st.spare.insert(st.spare.end(), ids, ids + c);
        return false;
      }
      st.buffers.push_back(ids[c]);
    }
    const size_t width = static_cast<size_t>(channels_);
    chunk_.assign(static_cast<size_t>(frames) * width, int16_t{0});
    for (int c = 0; c < channels_; ++c) {
      std::fill(chunk_.begin(), chunk_.end(), int16_t{0});
      const uint8_t* s = st.wave.bytes + static_cast<size_t>(first) * 2;
      for (uint32_t f = 0; f < frames; ++f, s += 2)
        chunk_[f * width + static_cast<size_t>(c)] =
            static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8));
      al_.alBufferData(ids[c], format_, chunk_.data(),
                       static_cast<ALsizei>(chunk_.size() * sizeof(int16_t)),
                       static_cast<ALsizei>(st.wave.rate));
      al_.alSourceQueueBuffers(voice.sources[c], 1, &ids[c]);
    }
    return true;
  }
  Voice* VoiceAt(int v) {
    if (v < 0 || static_cast<size_t>(v) >= voices_.size() || !voices_[static_cast<size_t>(v)].used)
      return nullptr;
    return &voices_[static_cast<size_t>(v)];
  }
  void Apply(const Voice& voice, const float* gains, float pitch) const {
    for (int c = 0; c < channels_; ++c) {
      al_.alSourcef(voice.sources[c], AL_GAIN, gains[c]);
      al_.alSourcef(voice.sources[c], AL_PITCH, pitch);
    }
  }
  // One buffer per output channel, the wave in that channel and silence in
  // the others, made the first time the wave plays.
  const std::vector<ALuint>* BuffersFor(const void* key, const WaveData& wave) {
    auto it = buffers_.find(key);
    if (it != buffers_.end()) return &it->second;
    if (wave.frames == 0) return nullptr;
    std::vector<ALuint> ids(static_cast<size_t>(channels_));
    al_.alGetError();
    al_.alGenBuffers(channels_, ids.data());
    if (al_.alGetError() != AL_NO_ERROR) return nullptr;
    std::vector<int16_t> pcm(static_cast<size_t>(wave.frames) * static_cast<size_t>(channels_));
    for (int c = 0; c < channels_; ++c) {
      std::fill(pcm.begin(), pcm.end(), int16_t{0});
      for (uint32_t f = 0; f < wave.frames; ++f) {
        const uint8_t* s = wave.bytes + f * 2;
        pcm[f * static_cast<size_t>(channels_) + static_cast<size_t>(c)] =
            static_cast<int16_t>(static_cast<uint16_t>(s[0] | s[1] << 8));
      }
      al_.alBufferData(ids[static_cast<size_t>(c)], format_, pcm.data(),
                       static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                       static_cast<ALsizei>(wave.rate));
    }
    if (al_.alGetError() != AL_NO_ERROR) {
      al_.alDeleteBuffers(channels_, ids.data());
      return nullptr;
    }
    return &buffers_.emplace(key, std::move(ids)).first->second;
  }

  const AlFunctions& al_;
  ALCdevice* device_;
  ALCcontext* context_;
  bool loopback_;
  int channels_;
  std::string name_;
  ALenum format_ = AL_FORMAT_STEREO16;
  std::vector<Voice> voices_;
  std::vector<int16_t> chunk_;  // one chunk's samples as they are queued
  std::map<const void*, std::vector<ALuint>> buffers_;
  EfxFunctions efx_;
  bool efxReady_ = false;
  ALuint effect_ = 0;
  ALuint slot_ = 0;
};

// Enough sources for every cue of a busy frame, each a multi-channel source.
constexpr ALCint kSources = 1024;

}  // namespace

// The output-mode choice of newer OpenAL Soft releases (the value a 5.1
// request takes is the loopback layout's); older ones play what their
// configuration says.
constexpr char kOutputModeExtension[] = "ALC_SOFT_output_mode";
constexpr ALCenum kOutputModeAttribute = 0x19AC;
constexpr ALCint kOutputModeStereo = 0x19AE;

std::unique_ptr<SoundOutput> OpenDeviceOutput(int channels) {
  if (!DeviceLikelyPresent()) return nullptr;  // headless: silent, and quietly so
  const AlFunctions* al = Al();
  if (!al) return nullptr;
  ALCdevice* device = al->alcOpenDevice(nullptr);
  if (!device) {
    Log("sound: the sound device cannot be opened; sound stays silent");
    return nullptr;
  }
  const bool choice = al->alcIsExtensionPresent(device, kOutputModeExtension) == ALC_TRUE;
  if (channels == 6 && !choice)
    Log("sound: this OpenAL offers no choice of speaker layout; the device plays stereo");
  const ALCint mode = channels == 6 ? ALC_5POINT1_SOFT : kOutputModeStereo;
  const ALCint attrs[] = {ALC_HRTF_SOFT,
                          ALC_FALSE,
                          ALC_MONO_SOURCES,
                          0,
                          ALC_STEREO_SOURCES,
                          kSources,
                          choice ? kOutputModeAttribute : 0,
                          mode,
                          0};
  ALCcontext* context = al->alcCreateContext(device, attrs);
  if (!context) {
    Log("sound: the sound device refuses a context; sound stays silent");
    al->alcCloseDevice(device);
    return nullptr;
  }
  // The layout the device took, which may differ from the one asked.
  ALCint given = kOutputModeStereo;
  if (choice) al->alcGetIntegerv(device, kOutputModeAttribute, 1, &given);
  const ALCchar* name = al->alcGetString(device, ALC_DEVICE_SPECIFIER);
  return std::make_unique<AlOutput>(*al, device, context, false, given == ALC_5POINT1_SOFT ? 6 : 2,
                                    std::string("openal:") + (name ? name : "default"));
}

std::unique_ptr<SoundOutput> OpenLoopbackOutput(int channels, int rate) {
  const AlFunctions* al = Al();
  if (!al) return nullptr;
  if (!al->alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  ALCdevice* device = al->alcLoopbackOpenDeviceSOFT(nullptr);
  if (!device) return nullptr;
  const ALCint layout = channels == 6 ? ALC_5POINT1_SOFT : ALC_STEREO_SOFT;
  if (!al->alcIsRenderFormatSupportedSOFT(device, rate, layout, ALC_FLOAT_SOFT)) {
    al->alcCloseDevice(device);
    return nullptr;
  }
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          layout,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          rate,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          ALC_MONO_SOURCES,
                          0,
                          ALC_STEREO_SOURCES,
                          kSources,
                          0};
  ALCcontext* context = al->alcCreateContext(device, attrs);
  if (!context) {
    al->alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<AlOutput>(*al, device, context, true, channels, "openal:loopback");
}

}  // namespace plat::sound
