#pragma once
// Services of the audio layer that start-up, the frame, restart and
// shutdown call.
#include <cstdint>

class cSNDAudioManager {
 public:
  static void InitialiseBankManager();
  static void Initialise();
  static void Update();
};

void AudioRestartReset();
void ShutdownAudio();
void ReleaseAudioBankRecords();
