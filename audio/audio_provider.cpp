#include "audio/audio_provider.h"

#include "audio/audio_manager.h"
#include "audio/banks/sound_bank_slot.h"
#include "audio/bank_manager.h"
#include "audio/volume_rules.h"
#include "world/entities/entity.h"
#include "world/entities/object_data.h"

// The world's placement files ask: a point's sound is its place in the manager's table.
void AudioProvider::StartMissionBanks(int32_t mission) { BankManager().OnMissionStart(mission); }
void AudioProvider::EndMissionBanks(int32_t mission) { BankManager().OnMissionEnd(mission); }

bool AudioProvider::LoadedBankSound(const char* name, uint32_t& sound) {
  const int32_t index = cSNDAudioManager::AddSoundIdToTable(cSNDAudioManager::GetSoundId(name));
  if (index < 0) return false;
  sound = static_cast<uint32_t>(index);
  return true;
}

void AudioProvider::PlayObjectSound(uint32_t sound, const CVector& at, uint8_t sizeClass) {
  ::PlayObjectSound(sound, at, sizeClass);
}
bool AudioProvider::LoadObjectBank(uint16_t bank) {
  BankManager().LoadManualBank(bank, true, true);
  return true;
}
void AudioProvider::UnloadObjectBank(uint16_t bank) {
  BankManager().UnloadManualBank(bank, true, true);
}
bool AudioProvider::IsObjectBankLoaded(uint16_t bank) { return BankManager().IsBankLoaded(bank); }
int32_t AudioProvider::PlayObjectLoop(uint32_t sound, const CVector& at, uint8_t sizeClass,
                                      int32_t cutOff) {
  return StartObjectLoop(sound, at, sizeClass, cutOff);
}
void AudioProvider::StopObjectSound(int32_t handle) { StopObjectLoop(handle); }
bool AudioProvider::IsObjectSoundPlaying(int32_t handle) { return IsObjectLoopPlaying(handle); }
float AudioProvider::SizeClassMaxDistance(uint8_t sizeClass) {
  return static_cast<float>(VolumeTable::GetCutOff(sizeClass));
}

void AudioProvider::PlayPropHitSound(CPropAnim* prop, const CVector& at) {
  PlayPropRecordSound(prop, true, at);
}
void AudioProvider::PlayPropBreakSound(CPropAnim* prop, const CVector& at) {
  PlayPropRecordSound(prop, false, at);
}
void AudioProvider::PlaySoundAt(const char* name, const CVector& at) { PlayNamedSound(name, at); }

void AudioProvider::PlayMovementSound(CEntity* entity, const char* name, int32_t variation) {
  if (!entity || !name) return;
  const int32_t id = cSNDAudioManager::GetSoundId(name);
  if (cSNDAudioManager::IsMovementSound(id)) {
    cSNDAudioManager::PlayFootstep(entity, id, variation);
    return;
  }
  const CVector at = entity->GetPosition() + CVector(0.0f, 0.0f, 0.5f);
  cSNDAudioManager::PlaySFXAt(id, nullptr, at, variation);
}

int32_t AudioProvider::SoundId(const char* name) { return cSNDAudioManager::GetSoundId(name); }

float AudioProvider::ElapsedMs() { return static_cast<float>(cSNDAudioManager::GetElapsedTime()); }

uint16_t AudioProvider::ObjectSoundBank(const char* fileName) {
  const int32_t bank = BankManager().FindBankByFileName(fileName);
  return bank < 0 ? kObjectDataNone : static_cast<uint16_t>(bank);
}

void AudioProvider::ReleaseAudioUsers() { cSNDAudioManager::Shutdown(); }

// The sound banks and their scripts ask:
bool AudioProvider::SoundBankInfo(int32_t bankIndex, SoundBankInfoRef& out) {
  BankRecord* r = BankManager().Bank(bankIndex);
  if (!r) return false;
  out.name = r->name;
  out.flags = &r->flags;
  out.cachedSize = &r->fileSize;
  out.cachedHandle = &r->fileHandle;
  return true;
}

int32_t AudioProvider::SoundEffectVolumeLevel() { return cSNDAudioManager::GetVolumeLevel(4); }

bool AudioProvider::LoadedBankWaveBank(int32_t slotIndex, int32_t& waveBank) {
  const SoundBankSlot* object = BankManager().LoadedSlotObject(slotIndex);
  waveBank = object ? object->m_waveBankId : -1;
  return true;
}

// Area transitions tell: the old area's sounds stop before the banks move to the new one.
void AudioProvider::AreaChanged() {
  cSNDAudioManager::StopSoundsForAreaChange();
  BankManager().ChangeArea();
}

// The menus ask:
void AudioProvider::PlayFrontEndSound(int32_t kind) { cSNDAudioManager::PlayFrontEndSound(kind); }
void AudioProvider::UpdateOnce() { cSNDAudioManager::Update(); }
