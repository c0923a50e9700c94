#include "audio/audio_provider.h"

#include "audio/audio_manager.h"

// The world's placement files ask: a point's sound is its place in the manager's table.
bool AudioProvider::LoadedBankSound(const char* name, uint32_t& sound) {
  const int32_t index = cSNDAudioManager::AddSoundIdToTable(cSNDAudioManager::GetSoundId(name));
  if (index < 0) return false;
  sound = static_cast<uint32_t>(index);
  return true;
}
