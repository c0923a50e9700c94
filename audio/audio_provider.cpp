#include "audio/audio_provider.h"
#include "audio/audio_manager.h"

int32_t AudioProvider::SoundId(const char* name) { return cSNDAudioManager::GetSoundId(name); }
