#pragma once
// Sound-bank files ("audio\xact\" + bank name + ".sea") and the slots that
// hold them loaded: the sound records (sorted by key), each sound's grain
// script, and the sound bank and wave bank handed to the command layer.
//
// File, little-endian: sound-bank offset S, sound-bank size B, wave-bank
// size W (int32), sound count N; N records of 88 bytes from byte 16; the
// grain scripts up to S; the sound bank at S; the wave bank at S + B.
// Record: grain count (int32), a slot filled at load (not read), key, cue
// name stem (64 bytes), instance count (int32), cycle position (int8), three
// spare bytes, volume factor (float).
#include <cstdint>
#include <vector>

#include "platform/overlapped_file.h"
#include "audio/banks/sound_script_hooks.h"

constexpr int kSoundBankSlots = 32;
constexpr uint32_t kSoundRecordSize = 88;
constexpr uint32_t kSoundBankHeaderSize = 16;
constexpr uint16_t kNoSound = 0xFFFF;
constexpr uint32_t kBankSectorSize = 2048;

// Bank-information flags the loader sets.
constexpr uint8_t kBankInfoLoaded = 0x01;
constexpr uint8_t kBankInfoLoadedOverlapped = 0x02;

// Slot states.
enum SoundBankSlotState : int32_t {
  kSlotReadToStart = 0,
  kSlotReading = 1,
  kSlotReady = 2,
  kSlotCancelRequested = 3,
  kSlotFailed = 4,
};

// Lower-cased, back slash read as slash, enclosing double quotes skipped;
// one-at-a-time hash. The empty text gives 0.
uint32_t HashSoundName(const char* text);

class GrainType;

// Room for one grain object, built in place over its record.
struct GrainStorage {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)];
};

class SoundBankSlot {
 public:
  uint8_t* m_image = nullptr;  // owned; cut to the first S + B bytes once parsed
  uint32_t m_imageSize = 0;
  int32_t m_waveBankId = -1;
  int32_t m_soundBankId = -1;
  plat::OverlappedRead m_overlapped;
  uint8_t m_reading = 0;
  uint8_t m_inUse = 0;
  int32_t m_soundCount = 0;
  uint8_t* m_records = nullptr;  // into the image, at byte 16
  int32_t m_state = kSlotFailed;
  int32_t m_bankIndex = -1;
  int32_t m_fileHandle = -1;
  char m_path[256] = {};
  int32_t m_readOffset = 0;
  int32_t m_sectorCount = 0;

  bool Load(int32_t bankIndex, bool overlapped);
  void Request(int32_t what);  // 0 prepares an overlapped read, 3 cancels it
  void StepRead();
  bool ParseImage();
  void Release();
  uint16_t FindSound(uint32_t key) const;

  // The records' fields.
  int32_t GrainCount(uint16_t sound) const;
  uint32_t Key(uint16_t sound) const;
  // The cue-name stem, cut at 63 characters when the record has no terminator.
  void Stem(uint16_t sound, char* out, size_t size) const;
  int32_t InstanceCount(uint16_t sound) const;
  void AddInstance(uint16_t sound, int32_t delta);
  int8_t CyclePosition(uint16_t sound) const;
  void SetCyclePosition(uint16_t sound, int8_t value);
  float VolumeFactor(uint16_t sound) const;
  // The sound's grain objects, built in place at load; null past the end.
  GrainType* Grain(uint16_t sound, int32_t index) const;
  bool ValidSound(int32_t sound) const { return m_records && sound >= 0 && sound < m_soundCount; }

 private:
  void Reset(int32_t bankIndex);
  void FreeGrains();
  bool BuildGrains(const uint8_t* image, uint32_t scriptsEnd);
  uint8_t* Record(uint16_t sound) const { return m_records + sound * kSoundRecordSize; }
  std::vector<std::vector<GrainStorage>> m_grains;  // per sound
};
