#pragma once
// Inside the platform: what the sound engine asks of an output that makes
// its cues heard. The recording back end has none.
#include <cstdint>
#include <memory>

namespace plat::sound {

// One mono 16-bit wave, little-endian, read in place (not aligned).
struct WaveData {
  const uint8_t* bytes = nullptr;
  uint32_t frames = 0;
  uint32_t rate = 0;
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual const char* Name() const = 0;
  virtual int Channels() const = 0;
  // A voice playing the wave (identified by `key` for its buffers) with one
  // gain per output channel and a pitch ratio; -1 when none can be had.
  virtual int Start(const void* key, const WaveData& wave, bool loop, const float* gains,
                    float pitch) = 0;
  // A voice of a streamed wave, of which only the first `available` frames
  // are read in yet; `Feed` tells it how many are now. An output that does
  // not stream is handed whole waves through `Start` instead.
  virtual bool StreamsWaves() const { return false; }
  virtual int StartStream(const void*, const WaveData&, uint32_t /*available*/, bool /*loop*/,
                          const float*, float) {
    return -1;
  }
  virtual void Feed(int /*voice*/, uint32_t /*available*/) {}
  virtual void Update(int voice, const float* gains, float pitch) = 0;
  virtual void Pause(int voice, bool pause) = 0;
  virtual void Stop(int voice) = 0;
  // Drops the buffers made for a wave (no voice plays it any more).
  virtual void ForgetWave(const void* key) = 0;
  virtual bool Render(float*, uint32_t) { return false; }
  // The room every voice's send feeds: a reverb preset 0-30 (30 and -1:
  // none). False when this output has no reverb to give.
  virtual bool SetReverb(int) { return false; }
  virtual bool HasReverb() const { return false; }
  // A voice's send to the room, as a fraction of its dry gains.
  virtual void SetSend(int, float) {}
};

// The desktop's default device; null when there is none. It is asked for
// `channels` (2 or 6) where the OpenAL library lets a program choose the
// layout; otherwise it plays stereo.
std::unique_ptr<SoundOutput> OpenDeviceOutput(int channels = 2);
// A loopback device rendering to memory; null when OpenAL cannot.
std::unique_ptr<SoundOutput> OpenLoopbackOutput(int channels, int rate);

}  // namespace plat::sound
