#pragma once
// The bank-information entry the sound banks ask the audio service for.
#include <cstdint>

// The fields of a bank-information entry the loader reads and writes.
struct SoundBankInfoRef {
  const char* name = nullptr;
  uint8_t* flags = nullptr;
  int32_t* cachedSize = nullptr;    // -1 not yet measured
  int32_t* cachedHandle = nullptr;  // -1 none; an overlapped file
};
