#pragma once
// The grains of a sound's script: instructions that start cues, wait,
// branch on registers, jump to markers, pick random or cyclic blocks, start
// child scripts and stop. A grain object is built in place over its record
// in the loaded bank image and reads its fields from there. Every record
// starts with its type (uint32) and a delay (int32 ms).
#include <cstdint>

class SoundScriptPlayer;

enum GrainKind : int8_t {
  kGrainWave = 1,
  kGrainLFOSettings = 4,
  kGrainPlayChild = 5,
  kGrainNULL = 20,
  kGrainLoopStart = 21,
  kGrainLoopEnd = 22,
  kGrainStopCue = 24,
  kGrainRandomPlay = 25,
  kGrainRandomDelay = 26,
  kGrainRandomPitchBend = 27,
  kGrainSetRegister = 30,
  kGrainSetRegisterRandom = 31,
  kGrainDecRegister = 33,
  kGrainTestRegister = 34,
  kGrainMarker = 35,
  kGrainGotoMarker = 36,
  kGrainGotoRandomMarker = 37,
  kGrainWaitForVoices = 38,
  kGrainPlayCycle = 39,
  kGrainAddToRegister = 40,
  kGrainKeyOffVoices = 41,
  kGrainOnStopMarker = 43,
};

class GrainType {
 public:
  explicit GrainType(const uint8_t* record) : m_record(record) {}
  virtual ~GrainType() = default;
  const uint8_t* RecordAndSize(uint32_t* size) const {
    if (size) *size = Size();
    return m_record;
  }
  uint32_t Type() const { return U32(0); }
  virtual bool Execute(SoundScriptPlayer& player) = 0;
  void SetRecord(const uint8_t* record) { m_record = record; }
  virtual uint32_t Size() const = 0;
  int8_t Kind() const { return static_cast<int8_t>(m_record[0]); }

 protected:
  uint32_t U32(uint32_t at) const {
    return uint32_t{m_record[at]} | uint32_t{m_record[at + 1]} << 8 |
           uint32_t{m_record[at + 2]} << 16 | uint32_t{m_record[at + 3]} << 24;
  }
  int32_t I32(uint32_t at) const { return static_cast<int32_t>(U32(at)); }
  int8_t I8(uint32_t at) const { return static_cast<int8_t>(m_record[at]); }
  uint16_t U16(uint32_t at) const {
    return static_cast<uint16_t>(m_record[at] | m_record[at + 1] << 8);
  }
  int32_t Delay() const { return I32(4); }
  const uint8_t* m_record;
};

// The record size of a grain type, 0 for a type that is not a grain.
uint32_t GrainRecordSize(int8_t type);
// Builds the grain of the listed type over the record in the storage (at
// least two pointers, pointer-aligned); none for another type.
GrainType* CreateGrain(int8_t type, const uint8_t* record, void* storage);
// Whether a grain's register and sound fields stay inside the player's 4
// local and the system's 32 global registers and the bank's sound count.
bool GrainFieldsValid(int8_t type, const uint8_t* record, int32_t soundCount);
