// Stands in for the audio layer until it is built: records each call from
// start-up, the frame, restart and shutdown.
#pragma once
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
