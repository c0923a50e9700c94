#pragma once
// The answers the audio manager gives the rest of the game.
#include "services/audio_service.h"

class AudioProvider : public AudioService {
 public:
  // The world's entities ask:
  float ElapsedMs() override;

  // The world's object data asks while it reads:
  uint16_t ObjectSoundBank(const char* fileName) override;
  uint32_t SoundId(const char* name) override;
};
