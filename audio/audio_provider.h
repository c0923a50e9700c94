#pragma once
// The answers the audio manager gives the rest of the game.
#include "services/audio_service.h"

class AudioProvider : public AudioService {
 public:
  // The world's placement files ask:
  bool LoadedBankSound(const char* name, uint32_t& sound) override;
};
