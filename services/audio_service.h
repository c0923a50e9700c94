#pragma once
// What the rest of the game asks of the audio manager, its banks and the sound layer (`audio/`).
// Its provider: audio/audio_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AudioService {
 public:
  virtual ~AudioService() = default;

  // The world's entities ask:
  // The audio manager's clock in ms.
  virtual float ElapsedMs() { return 0.0f; }

  // The world's object data asks while it reads:
  // A sound bank by its file name (0xFFFF: none).
  virtual uint16_t ObjectSoundBank(const char* /*fileName*/) { return 0xFFFF; }
  // A sound's id by name (0: none).
  virtual uint32_t SoundId(const char* /*name*/) { return 0; }
  // A stream name's hash; false: unknown (the data takes the name's key).
  virtual bool StreamHash(const char* /*name*/, uint32_t& /*out*/) { return false; }
};

namespace svc {
inline AudioService& Audio() { return ServiceSlot<AudioService>::Get(); }
}  // namespace svc
