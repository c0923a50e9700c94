#pragma once
// The answers the audio manager gives the rest of the game.
#include "services/audio_service.h"

class AudioProvider : public AudioService {
 public:
  // The attribute sets ask, binding sound names:
  int32_t SoundId(const char* name) override;
};
