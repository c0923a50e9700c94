#pragma once
// The sound engine: wave banks (mono 16-bit waves), sound banks (named cues,
// each playing one wave of a wave bank once or in a loop), cues prepared from
// a sound bank and played with two variables ("Volume" in decibels, "Pitch"
// in semitones) and a speaker matrix, and a notice when a cue is destroyed.
//
// Two back ends sit behind this one contract. The recording one (the default:
// tests and headless runs) keeps every bank and cue with its variables,
// matrix and play position and mixes nothing. The OpenAL one plays through
// the desktop's sound device, or renders to memory through a loopback device
// (sound_engine_control.h). In both, a cue's state and play position follow
// the platform clock (clock.h) at each DoWork, so the game sees the same
// states whichever back end runs; the device only makes them heard.
//
// Main thread only. Notices are delivered on the calling thread: from
// Cue::Destroy, SoundBank::Destroy, Engine::ShutDown and Engine::DoWork.
// Deterministic on the fake clock.
#include <cstdint>

namespace plat::sound {

// Results: 0 success, negative failure.
using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFailed = -1;       // the engine cannot do it (no device, not initialised)
constexpr Result kInvalidCall = -2;  // a bad argument or index
constexpr Result kBadData = -3;      // a bank's bytes are not a bank
constexpr Result kNotReady = -4;     // the cue's wave bank is not there

// State bits of wave banks and cues.
constexpr uint32_t kStateCreated = 0x01;
constexpr uint32_t kStatePreparing = 0x02;
constexpr uint32_t kStatePrepared = 0x04;
constexpr uint32_t kStatePlaying = 0x08;
constexpr uint32_t kStateStopping = 0x10;
constexpr uint32_t kStateStopped = 0x20;
constexpr uint32_t kStatePaused = 0x40;

constexpr uint16_t kNoIndex = 0xFFFF;   // no cue, no variable
constexpr uint32_t kStopImmediate = 1;  // stops are always immediate here
constexpr uint32_t kNoticeCueDestroyed = 4;
constexpr uint32_t kNoticePersistent = 1;
constexpr uint8_t kLoopForever = 255;      // a cue's loop count: 0 plays once
constexpr int kMaxMatrixSources = 2;       // 0 the wave, 1 the effect send
constexpr int kMaxMatrixDestinations = 6;  // front left, right, centre, LFE, rear left, rear right
constexpr int kCueNameSize = 80;           // with its terminator
constexpr int kBankNameSize = 32;

class Cue;
class SoundBank;

struct Notice {
  uint32_t type = 0;
  Cue* cue = nullptr;
  SoundBank* soundBank = nullptr;
  uint16_t cueIndex = kNoIndex;
};
using NoticeHandler = void (*)(const Notice& notice);

struct NoticeRequest {
  uint32_t type = 0;
  uint32_t flags = 0;
  uint16_t cueIndex = kNoIndex;  // kNoIndex: every cue
  SoundBank* soundBank = nullptr;
  Cue* cue = nullptr;
  void* context = nullptr;
};

// What the engine plays through: "recording", or an OpenAL device.
struct RendererDetails {
  char id[64] = {};
  char name[64] = {};
  bool isDefault = false;
};

struct EngineSettings {
  uint32_t lookAheadMs = 0;
  // The global settings: carried, not read; the engine keeps the pointer, so
  // the caller keeps the bytes until ShutDown.
  const void* globalSettings = nullptr;
  uint32_t globalSettingsSize = 0;
  uint32_t settingsFlags = 0;
  uint32_t allocationAttributes = 0;
  NoticeHandler onNotice = nullptr;
  const char* rendererId = nullptr;
};

// A wave bank read from an open file (overlapped_file.h) at an offset.
struct StreamingWaveBankParams {
  int32_t file = -1;
  uint32_t offset = 0;
  uint32_t flags = 0;
  uint32_t packetSize = 0;
};
static_assert(sizeof(StreamingWaveBankParams) == 16, "the streaming parameter block is 16 bytes");

struct CueProperties {
  char name[kCueNameSize] = {};
  uint16_t waveIndex = 0;
  uint8_t loopCount = 0;
};

// Per prepared cue. The progress count is the pass of a looping cue's wave
// (1 for the first, one more each time it loops, at most 255); a cue that
// plays once counts 0.
struct CueInstanceProperties {
  uint32_t progressCount = 0;
  uint32_t state = 0;
};

class WaveBank {
 public:
  virtual Result GetState(uint32_t* state) = 0;
  // Stops the cues that play from it; their objects stay until destroyed.
  virtual Result Destroy() = 0;

 protected:
  virtual ~WaveBank() = default;
};

class Cue {
 public:
  virtual Result Play() = 0;
  virtual Result Stop(uint32_t flags) = 0;
  virtual Result Pause(bool pause) = 0;
  virtual Result GetState(uint32_t* state) = 0;
  virtual Result GetProperties(CueInstanceProperties* out) = 0;
  // kNoIndex for a name other than "Volume" and "Pitch".
  virtual uint16_t GetVariableIndex(const char* name) = 0;
  // Volume: decibels, -96..6; Pitch: semitones, -24..24 (clamped).
  virtual Result SetVariable(uint16_t index, float value) = 0;
  // sources x destinations coefficients, index destination * sources +
  // source; sources 1 or 2, destinations 1, 2 or 6. One destination feeds
  // the front left and right alike. Until set, the cue is heard at full level
  // on the front left and right.
  virtual Result SetMatrixCoefficients(uint32_t sources, uint32_t destinations,
                                       const float* coefficients) = 0;
  // Stops it and sends the cue-destroyed notice; the object is gone after.
  virtual Result Destroy() = 0;

 protected:
  virtual ~Cue() = default;
};

class SoundBank {
 public:
  virtual uint16_t GetCueIndex(const char* name) = 0;  // kNoIndex when absent
  virtual Result GetCueProperties(uint16_t index, CueProperties* out) = 0;
  // The cue's wave bank must exist (kNotReady otherwise). A cue of a
  // streamed wave bank is preparing until the next DoWork, then prepared.
  virtual Result Prepare(uint16_t index, uint32_t flags, int32_t timeOffset, Cue** out) = 0;
  // Destroys its cues first (each with its notice).
  virtual Result Destroy() = 0;

 protected:
  virtual ~SoundBank() = default;
};

class Engine {
 public:
  virtual Result GetRendererDetails(uint16_t index, RendererDetails* out) = 0;
  virtual Result Initialise(const EngineSettings& settings) = 0;
  // Destroys every bank and cue (cues with their notices).
  virtual Result ShutDown() = 0;
  // Moves cues on by the clock since the last call, ends and loops them.
  virtual Result DoWork() = 0;
  virtual Result RegisterNotice(const NoticeRequest& request) = 0;
  // Bank bytes are read in place: the caller keeps them until the bank is
  // destroyed. A wave bank and the sound banks that use it share a name.
  virtual Result CreateInMemoryWaveBank(const void* data, uint32_t size, uint32_t flags,
                                        uint32_t allocationAttributes, WaveBank** out) = 0;
  virtual Result CreateStreamingWaveBank(const StreamingWaveBankParams& params, WaveBank** out) = 0;
  virtual Result CreateSoundBank(const void* data, uint32_t size, uint32_t flags,
                                 uint32_t allocationAttributes, SoundBank** out) = 0;
  // The room the cues' second matrix source (their send) is heard in: a
  // reverb preset 0-30, 30 and -1 none. Kept whatever the output; an output
  // that has no reverb plays the cues dry (logged once).
  virtual Result SetReverb(int32_t preset) = 0;
  // Shuts down when still running, then frees the engine.
  virtual void Release() = 0;

 protected:
  virtual ~Engine() = default;
};

// A new engine on the chosen output (kFailed with Fault::kSoundEngine, or
// when the device output cannot open a device).
Result CreateEngine(uint32_t flags, Engine** out);

// The program's choice of output for engines made from now on: the
// recording back end (default), or the desktop's device when one is there
// (otherwise the recording one, with one log line).
// `channels` is the speaker layout asked of the device: 2 (stereo) or 6 (5.1).
enum class Output : uint8_t { kRecording, kDevice };
void SelectOutput(Output output, int channels = 2);
// Moves an engine's output to another speaker layout, 2 or 6 channels: a
// new device (or loopback) output of that layout replaces the old, looping
// cues play on from their start and one-shots finish silently. False, with
// the output unchanged, when the output cannot give that layout (or there is
// no output: the recording back end).
bool SetOutputChannels(Engine* engine, int channels);

}  // namespace plat::sound
