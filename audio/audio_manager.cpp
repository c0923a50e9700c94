#include "audio/audio_manager.h"

#include "platform/call_record.h"

void cSNDAudioManager::InitialiseBankManager() {
  plat::RecordCall("cSNDAudioManager::InitialiseBankManager");
}
void cSNDAudioManager::Initialise() { plat::RecordCall("cSNDAudioManager::Initialise"); }
void cSNDAudioManager::Update() { plat::RecordCall("cSNDAudioManager::Update"); }
void AudioRestartReset() { plat::RecordCall("AudioRestartReset"); }
void ShutdownAudio() { plat::RecordCall("ShutdownAudio"); }
void ReleaseAudioBankRecords() { plat::RecordCall("ReleaseAudioBankRecords"); }
