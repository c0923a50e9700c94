#pragma once
// What the rest of the game asks of the audio manager, its banks and the sound layer (`audio/`).
// Its provider: audio/audio_provider.
#include "services/service_slot.h"
#include "services/service_types.h"

class AudioService {
 public:
  virtual ~AudioService() = default;

  // The attribute sets ask, binding sound names:
  // The sound id of a cue name; 0 for none.
  virtual int32_t SoundId(const char* /*name*/) { return 0; }

  // The streaming and speech conditions ask:
  // The cutscene stream's state (7 ready).
  virtual int32_t CutsceneStreamState() { return 0; }
  virtual bool MusicPreloadReady() { return false; }
  virtual bool IsBankLoaded(const char* /*fileName*/) { return false; }
  virtual int32_t CurrentSpeechChannel() { return 0; }
  virtual bool SpeechChannelIdle(int32_t /*channel*/) { return false; }
};

namespace svc {
inline AudioService& Audio() { return ServiceSlot<AudioService>::Get(); }
}  // namespace svc
