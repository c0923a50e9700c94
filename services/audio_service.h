#pragma once
// What the rest of the game asks of the audio manager, its banks and the sound layer (`audio/`).
// Its provider: audio/audio_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AudioService {
 public:
  virtual ~AudioService() = default;

  // A bump between peds asks:
  // Plays the named hit voice at the ped.
  virtual void PlayHitVoice(const char* /*name*/, const CPed* /*at*/) {}
};

namespace svc {
inline AudioService& Audio() { return ServiceSlot<AudioService>::Get(); }
}  // namespace svc
