#pragma once
// What the sound banks and their scripts ask of the audio manager and the
// bank registry, filled by their owners. Unset: no bank information (no bank
// loads), the sound-effect volume level at 10, and a slot's own wave bank.
#include <cstdint>

// The fields of a bank-information entry the loader reads and writes.
struct SoundBankInfoRef {
  const char* name = nullptr;
  uint8_t* flags = nullptr;
  int32_t* cachedSize = nullptr;    // -1 not yet measured
  int32_t* cachedHandle = nullptr;  // -1 none; an overlapped file
};

struct SoundScriptHooks {
  bool (*bankInfo)(int32_t bankIndex, SoundBankInfoRef* out) = nullptr;
  // The audio manager's sound-effect volume level, 0-10.
  int32_t (*soundEffectVolumeLevel)() = nullptr;
  // The wave bank of a slot as the bank registry's loaded-bank table holds
  // it; -1 for none.
  int32_t (*loadedBankWaveBankId)(int32_t slotIndex) = nullptr;
};
void SetSoundScriptHooks(const SoundScriptHooks& hooks);
const SoundScriptHooks& GetSoundScriptHooks();
