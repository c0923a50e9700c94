#include "audio/audio_provider.h"

#include "audio/audio_manager.h"

float AudioProvider::ElapsedMs() { return static_cast<float>(cSNDAudioManager::GetElapsedTime()); }

#include "audio/bank_manager.h"
#include "world/entities/object_data.h"

uint16_t AudioProvider::ObjectSoundBank(const char* fileName) {
  const int32_t bank = BankManager().FindBankByFileName(fileName);
  return bank < 0 ? kObjectDataNone : static_cast<uint16_t>(bank);
}

uint32_t AudioProvider::SoundId(const char* name) {
  return static_cast<uint32_t>(cSNDAudioManager::GetSoundId(name));
}
